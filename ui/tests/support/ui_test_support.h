// Helpers for the window tests: scripted answers to the program's questions, a started
// program with its own mixture, and real input events on the controls.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/material_record.h"
#include "catalogue/questions.h"
#include "core/mixture.h"
#include "core/number_locale.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace murvela::ui::testing {

// Answers questions from a script (Cancel when it runs out) and records every notice.
class ScriptedQuestions : public QuestionService {
 public:
  Answer ask(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override;
  void tell(QWidget* parent, const QString& text, const QString& title,
            const QString& details = QString()) override;
  // Picks the button named by the next of `choices` (the last button when they run out or
  // none is named so).
  int choose(QWidget* parent, const QString& text, const QString& title, const QStringList& buttons,
             const QString& details = QString()) override;
  // The next of `files` (empty, as a cancelled dialog, when they run out).
  QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                           const QStringList& filters) override;

  std::deque<Answer> answers;
  QStringList asked;
  QStringList told;
  QStringList toldDetails;  // beside each notice
  std::deque<QString> choices;
  struct Choice {
    QString text;
    QStringList buttons;
    QString details;
  };
  std::vector<Choice> offered;
  std::deque<QString> files;
  QStringList fileDialogFolders;  // where each file dialog started
  QStringList fileDialogFilters;  // the filters of the last one
  // Each question or notice shows a modal dialog for a moment, as a message box does: the
  // focus leaves the window meanwhile and the event loop runs.
  bool modal = false;

 private:
  void showModal(QWidget* parent);
};

// The program started with its own mixture: the main window loaded, shown and active.
struct StartedProgram {
  explicit StartedProgram(NumberLocale locale = EnglishNumberLocale(),
                          std::optional<MainWindow::RecordReader> reader = std::nullopt,
                          const std::function<void(StartedProgram&)>& beforeStart = {});
  ~StartedProgram();

  MainWindow& window() const { return *program.mainWindow(); }
  MainWindow* mainWindow() const { return program.mainWindow(); }
  AboutWindow* aboutWindow() const { return program.aboutWindow(); }

  ScriptedQuestions questions;
  NumberLocale locale;
  Mixture mixture;
  Program program;
  // What "Vložit" inserts, when the test gives a reader: the record the test sets here.
  std::optional<MaterialRecord> record;
};

// A catalogue record from its texts, in the order of the catalogue's columns.
MaterialRecord Record(const QString& name, const QString& moisture, const QString& carbon,
                      const QString& nitrogen, const QString& flag, const QString& phosphate);

// Waits until `window` is the active window; false after a few seconds.
bool WaitActive(QWidget* window);

// Processes the events that are waiting (activation, deferred deletes).
void Settle();

// Presses the left button on the scroll bar's thumb, moves it so that the bar stands at the
// position the style gives for that pixel, and releases it unless `release` is false.
// Returns the positions the bar reported while dragging.
class ThumbDrag {
 public:
  explicit ThumbDrag(QWidget* scrollBar);
  ~ThumbDrag();
  // Moves the mouse so that the thumb's left edge goes to pixel offset `pixel` of the groove.
  void moveToPixel(int pixel);
  // Moves to the far left or far right end.
  void moveToStart();
  void moveToEnd();
  void release();

 private:
  QWidget* bar_;
  QPoint grab_;
  int grabOffset_ = 0;  // from the thumb's left edge
  QPoint at_;
  bool down_ = false;
};

// Left-clicks the track of the scroll bar just right of the thumb.
void ClickTrackAfterThumb(QWidget* scrollBar);

// Picks item `index` of the combo box's list with the mouse (opens the popup, clicks the item).
void PickWithMouse(QWidget* comboBox, int index);

}  // namespace murvela::ui::testing
