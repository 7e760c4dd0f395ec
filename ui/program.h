// The running program as the window system sees it: its two windows, the main window and the
// About window, each loaded at most once; load, show and unload; centred when shown after a
// load; and the activation notification: sent when one of the two becomes active and was not
// the program's last active window (message boxes and other programs do not count). Beside
// them the recipe sheet, at most one, which shows the mixture as the main window does.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "catalogue/questions.h"
#include "core/mixture.h"
#include "core/number_locale.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/recipe_window.h"
#include "ui/shown_results.h"

namespace murvela::ui {

class CataloguePlaces;
class FileDialogs;

class Program : public QObject {
  Q_OBJECT
 public:
  // `questions`, `locale` and `mixture` must outlive the windows; `mixture` is the
  // program-wide one that every load of the main window works on.
  Program(QuestionService& questions, const NumberLocale& locale, Mixture& mixture,
          QObject* parent = nullptr);
  ~Program() override;

  // Where the main window reads the current record for an insert; unset, it reads its
  // catalogue.
  void setRecordReader(MainWindow::RecordReader reader) { recordReader_ = std::move(reader); }

  // The catalogue that every load of the main window opens: "org_mat.mdb" in the working
  // folder, unless the command line or the user's choice in the offers named another.
  void setCatalogueFile(const QString& file) { catalogueFile_ = file; }
  const QString& catalogueFile() const { return catalogueFile_; }
  // The full path of the catalogue open in the main window, for the windows that name it;
  // empty when none is open. catalogueChanged() follows every opening.
  QString cataloguePath() const;
  bool catalogueReadOnly() const;

  // Where the offers after a catalogue that could not be opened find the personal folder, the
  // sample catalogue and the last choice of the file dialog; unset, they offer the dialog and
  // an empty catalogue. `places` must outlive the program.
  void setCataloguePlaces(CataloguePlaces* places) { places_ = places; }
  // A notice told once the main window is first on screen, before what its catalogue has to
  // say.
  void tellOnStart(const QString& text) { startNotices_ << text; }

  // Start-up: load and show the main window.
  void start();

  MainWindow* mainWindow() const { return mainWindow_; }
  AboutWindow* aboutWindow() const { return aboutWindow_; }
  RecipeWindow* recipeWindow() const { return recipeWindow_; }

  // The dialogs the recipe sheet names its files and chooses its printer in; `dialogs` must
  // outlive the program's windows. Unset, Qt's own.
  void setFileDialogs(FileDialogs* dialogs) { fileDialogs_ = dialogs; }

  // Load creates the window and runs its load; a loaded window stays as it is.
  void loadMainWindow();
  // Show makes it visible and active, centred at design size after a load; a shown window
  // comes to the front.
  void showMainWindow();
  // Unload destroys the window (its catalogue closes at once).
  void unloadMainWindow();
  // Unload, load and show the main window without the program ending in between.
  void reloadMainWindow();

  void loadAboutWindow();
  void showAboutWindow();
  void unloadAboutWindow();

  // The recipe sheet: made at its first show (centred), then shown again as it was left, and
  // brought to the front. Closing it only hides it, so what the user typed in it stays;
  // unloading destroys it.
  void showRecipeWindow();
  void unloadRecipeWindow();

  // What the main window's result labels show (see shown_results.h).
  const ShownResults& shownResults() const { return shownResults_; }
  // The main window showed an evaluation's display.
  void showResults(const MixtureDisplay& display);
  // A loaded main window shows `start`, its texts at start.
  void showResultsAtStart(const ShownResults& start);

 signals:
  // The activation notification: `window` became active and was not the last active one.
  void activation(QWidget* window);
  // The main window opened a catalogue (or tried to): cataloguePath() tells which.
  void catalogueChanged();
  // The mixture or what the main window shows of it changed: after every evaluation the main
  // window shows and every load of it.
  void mixtureShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void activated(QWidget* window);
  // Tells what the catalogue of a freshly shown main window has to say; after one that could
  // not be opened, offers the ways to another until one opens or the user goes on without.
  void reportCatalogue(MainWindow* window);
  // Opens `path` in the window's table as a load opens the catalogue; true when it opened.
  bool openInstead(MainWindow* window, const QString& path);
  // The personal catalogue, made from the sample when there is none (then `copied` is what
  // to tell); empty after telling why there is none.
  QString personalCatalogue(MainWindow* window, QString& copied);

  QuestionService& questions_;
  const NumberLocale& locale_;
  Mixture& mixture_;
  MainWindow::RecordReader recordReader_;
  QString catalogueFile_ = QStringLiteral("org_mat.mdb");
  CataloguePlaces* places_ = nullptr;
  QStringList startNotices_;
  QPointer<MainWindow> mainWindow_;
  QPointer<AboutWindow> aboutWindow_;
  QPointer<RecipeWindow> recipeWindow_;
  std::unique_ptr<FileDialogs> systemFileDialogs_;
  FileDialogs* fileDialogs_ = nullptr;
  ShownResults shownResults_;
  QPointer<QWidget> lastActive_;
  bool mainWindowFresh_ = false;
  bool aboutWindowFresh_ = false;
};

// Places `window` so that it is centred on its screen's available area.
void CenterOnScreen(QWidget* window);

// The frame of both windows: sizable border, minimize and close buttons, system menu, no
// maximize button.
inline constexpr Qt::WindowFlags kWindowFrame =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// What both windows share: object name, caption (also their accessible name), the flower
// icon, the button-face background; the window itself takes no focus from the user.
void SetUpWindow(QWidget* window, const char* name, const QString& caption);

}  // namespace murvela::ui
