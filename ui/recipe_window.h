// The recipe sheet ("Receptura"): the whole mixture on one sheet, the solver, and the recipe
// file, the print and the PDF. It reads the program-wide mixture and what the main window
// shows of it (Program::shownResults), and changes the mixture only through the main window's
// own roads (MainWindow::enterQuantity, MainWindow::showMixture), so both windows always agree.
#pragma once

#include <QSize>
#include <QWidget>
#include <optional>

#include "catalogue/questions.h"
#include "core/mixture.h"
#include "core/number_locale.h"
#include "core/recipe.h"
#include "core/recipe_sheet.h"
#include "core/recipe_solver.h"
#include "ui/controls.h"
#include "ui/recipe_print.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace murvela::ui {

class FileDialogs;
class Program;
class RecipeSheetModel;

class RecipeWindow : public QWidget {
  Q_OBJECT
 public:
  RecipeWindow(Program& program, QuestionService& questions, FileDialogs& dialogs,
               const NumberLocale& locale, Mixture& mixture);
  ~RecipeWindow() override;

  static QSize designSize();

  // The recipe as it stands: the fields above the table and the mixture's entries; none when
  // the date box holds no date.
  std::optional<Recipe> recipe() const;
  // What the print shows, from the texts the window shows.
  RecipePrintout printout() const;
  // Writes the printout as a one-page PDF; false, having told the user, when it cannot.
  bool writePdf(const QString& file);

  // The recipe's fields.
  QLineEdit* pileNameBox;
  QLineEdit* dateBox;
  QPlainTextEdit* noteBox;
  // The table and its one action.
  QTableView* table;
  RecipeSheetModel* model;
  QPushButton* removeButton;  // "Odebrat položku"
  // The results, as the main window shows them, and the judgements beside them.
  Label* cnRatioValue;
  Label* cnRatioJudgement;
  Label* moistureValue;
  Label* moistureUnit;
  Label* moistureJudgement;
  QSpinBox* moistureBandLowBox;
  QSpinBox* moistureBandHighBox;
  Label* phosphateValue;
  // The solver.
  QCheckBox* cnTargetTick;
  QDoubleSpinBox* cnTargetBox;
  QCheckBox* moistureTargetTick;
  QDoubleSpinBox* moistureTargetBox;
  QCheckBox* allowMoreTick;
  QPushButton* solveButton;  // "Dopočítat"
  QLabel* proposalText;
  QPushButton* applyButton;  // "Použít"
  // The file, the print.
  QPushButton* openButton;   // "Otevřít…", Ctrl+O
  QPushButton* saveButton;   // "Uložit…", Ctrl+S
  QPushButton* printButton;  // "Tisk…"
  QPushButton* pdfButton;    // "Uložit jako PDF…"
  QPushButton* closeButton;  // "Zavřít"

 public slots:
  void onRemoveClicked();
  void onSolveClicked();
  void onApplyClicked();
  void onOpenClicked();
  void onSaveClicked();
  void onPrintClicked();
  void onPdfClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildLayout();
  // Follows the mixture: the table, the results and their judgements.
  void refresh();
  void renderResults();
  void fitColumns();
  void onMixtureShown();
  void onQuantityEdited(int entry, const QString& text);
  void onBandChanged();
  void clearProposal(const QString& note = QString());
  MoistureBand moistureBand() const;
  QString suggestedFileName(const QString& suffix) const;
  // The file the user names to write, `suffix` added to a name without one; empty when none.
  QString fileToWrite(const QString& caption, const QString& suffix, const QString& filter);
  std::map<QString, QString> catalogueSources() const;
  QString cataloguePath() const;

  Program& program_;
  QuestionService& questions_;
  FileDialogs& dialogs_;
  const NumberLocale& locale_;
  Mixture& mixture_;
  std::optional<SolverResult> proposal_;
  bool applying_ = false;
  bool stale_ = true;  // the mixture changed while the window was hidden
};

}  // namespace murvela::ui
