// The recipe sheet ("Receptura"): the whole mixture on one sheet, the solver, and the recipe
// file, the print and the PDF. It reads the program-wide mixture and what the main window
// shows of it (Program::shownResults), and changes the mixture only through the main window's
// own roads (MainWindow::enterQuantity, MainWindow::showMixture), so both windows always agree.
#pragma once

#include <QSize>
#include <QWidget>
#include <array>
#include <optional>

#include "catalogue/questions.h"
#include "core/compost_check.h"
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
class QTimer;

namespace murvela::ui {

class CheckPanel;
class FileDialogs;
class MainWindow;
class Program;
class RecipeSheetModel;

class RecipeWindow : public QWidget {
  Q_OBJECT
 public:
  RecipeWindow(Program& program, QuestionService& questions, FileDialogs& dialogs,
               const NumberLocale& locale, Mixture& mixture);
  ~RecipeWindow() override;

  static QSize designSize();
  QSize sizeHint() const override;

  // The recipe as it stands: the fields above the table and the mixture's entries; none when
  // the date box holds no date.
  std::optional<Recipe> recipe() const;
  // What the print shows, from the texts the window shows.
  RecipePrintout printout();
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
  // The loader's bucket in m³, remembered for each catalogue (a site keeps its own).
  QDoubleSpinBox* bucketSizeBox;
  // The material of the selected entry: its organic matter, and its bulk density and potash,
  // used in the mixture or written into the catalogue.
  QLabel* materialTitle;  // its tooltip names the organic matter
  QLineEdit* bulkDensityBox;
  QLineEdit* potassiumBox;
  QPushButton* useInMixtureButton;      // "Použít ve směsi"
  QPushButton* writeToCatalogueButton;  // "Zapsat do katalogu…"
  // The results, as the main window shows them, and the judgements beside them.
  Label* cnRatioValue;
  Label* cnRatioJudgement;
  Label* moistureValue;
  Label* moistureUnit;
  Label* moistureJudgement;
  QSpinBox* moistureBandLowBox;
  QSpinBox* moistureBandHighBox;
  Label* phosphateValue;
  // The mixture's N, K2O and organic matter of its dry matter.
  Label* nitrogenValue;
  Label* potassiumValue;
  Label* organicMatterValue;
  // The mixture against the compost limits, one line per rule (CompostRule's order): the
  // outcome, the rule with its source, the mixture's figure.
  std::array<Label*, 4> checkOutcomes{};
  std::array<QLabel*, 4> checkRules{};
  std::array<Label*, 4> checkFigures{};
  // A line of the check as it reads: "splněno: … nejméně 25 % (…): 82,6 %".
  QString checkText(int rule);
  // The solver.
  QCheckBox* cnTargetTick;
  QDoubleSpinBox* cnTargetBox;
  QCheckBox* moistureTargetTick;
  QDoubleSpinBox* moistureTargetBox;
  QCheckBox* allowMoreTick;
  QCheckBox* bucketsTick;  // answer in whole buckets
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
  void onUseInMixtureClicked();
  void onWriteToCatalogueClicked();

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
  // A volume (m³) or bucket count typed for an entry: its tonnes through the quantity box.
  void onVolumeEdited(int entry, const QString& text, bool buckets);
  // The contents of the dry matter and the check follow the mixture a few dozen times a
  // second (and at once by flushContents, for those who read them).
  void scheduleContents();
  void renderContents();
 public:
  void flushContents();
 private:
  // The selected entry's material in the details.
  int selectedEntry() const;
  void showMaterialDetails();
  // The details' two boxes as values; none after telling the user what is wrong.
  std::optional<MaterialExtras> typedExtras();
  void loadBucketSize();
  void onBucketSizeChanged();
  QString bucketSizeKey() const;
  void onBandChanged();
  void clearProposal(const QString& note = QString());
  MoistureBand moistureBand() const;
  QString suggestedFileName(const QString& suffix) const;
  // The file the user names to write, `suffix` added to a name without one; empty when none.
  QString fileToWrite(const QString& caption, const QString& suffix, const QString& filter);
  std::map<QString, QString> catalogueSources() const;
  QString cataloguePath() const;
  // The main window the sheet's changes go through; none after telling the user so.
  MainWindow* mainWindowOrTell();

  Program& program_;
  QuestionService& questions_;
  FileDialogs& dialogs_;
  const NumberLocale& locale_;
  Mixture& mixture_;
  std::optional<SolverResult> proposal_;
  bool applying_ = false;
  bool stale_ = true;  // the mixture changed while the window was hidden
  bool loadingBucket_ = false;
  bool contentsPending_ = false;
  QTimer* contentsTimer_ = nullptr;
  // The check as last shown, to word again only what changed.
  std::vector<CompostCheckItem> checked_;
  MoistureBand checkedBand_{-1, -1};
  CheckPanel* checkPanel_ = nullptr;
  int detailsEntry_ = -1;  // the entry the details show, 0 for none, -1 before the first
  MaterialExtras detailsShown_;
};

}  // namespace murvela::ui
