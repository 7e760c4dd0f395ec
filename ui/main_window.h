// The main window: the catalogue (navigator and grid), the mixture panel and the results.
// Each control is a member named by its role; its layout name is its objectName, its key in
// the layout table and the comment on its declaration.
#pragma once

#include <QPushButton>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "catalogue/material_record.h"
#include "catalogue/message.h"
#include "catalogue/questions.h"
#include "core/mixture.h"
#include "core/number_locale.h"
#include "ui/controls.h"
#include "ui/shown_results.h"

class QTableView;

namespace murvela {
class MaterialTable;
class CatalogueView;
}  // namespace murvela

namespace murvela::ui {

class Program;

class MainWindow : public QWidget {  // Form1
  Q_OBJECT
 public:
  // The current catalogue record, or none when there is no current record.
  using RecordReader = std::function<std::optional<MaterialRecord>()>;

  // `reader` replaces the catalogue as the source of the record that "Vložit" inserts.
  MainWindow(Program& program, QuestionService& questions, const NumberLocale& locale,
             Mixture& mixture, RecordReader reader = {});
  ~MainWindow() override;

  // Client area at design size.
  static QSize designSize();

  // The load: the load handler, then the catalogue opens at its first record.
  void load();
  // The unload: the catalogue closes.
  void unload();

  // What went wrong opening the catalogue, for the user; empty when all is well.
  Message catalogueProblem() const;
  // Opens `file` instead of the catalogue open now, as the load opens one (its first record
  // current, every check and message of the catalogue's).
  void openCatalogue(const QString& file);
  bool catalogueOpen() const;
  bool catalogueReadOnly() const;
  // The catalogue was locked by another program when it was to be opened: it opens by itself
  // once the lock is gone (catalogueOpened).
  bool catalogueWaiting() const;
  // The full path of the catalogue last opened, whether it opened or not.
  QString cataloguePath() const;

  // The current catalogue record that "Vložit" inserts.
  std::optional<MaterialRecord> currentRecord() const;
  // Writes a pending edit of the catalogue's current row, as leaving the row does; false when
  // the catalogue refused it (and said why).
  bool saveCatalogueEdit();

  MaterialTable* table() const { return table_; }

  // The roads of the recipe sheet, the same as the panel's own. A quantity for entry `entry`
  // (1..count): the entry becomes current as by a pick, then `text` is written into the
  // quantity box, whose change stores it. An entry outside 1..count changes nothing.
  void enterQuantity(int entry, const QString& text);
  // The ledger's entries were replaced (an entry removed, a recipe opened): the list, the
  // header and the count show them, the current entry's exact quantity is written into the
  // quantity box, which evaluates the mixture. An emptied mixture shows as after a load.
  void showMixture();

  // Top bar and catalogue.
  QPushButton* infoButton;      // Command8
  QPushButton* deleteButton;    // Command3
  QWidget* navigator = nullptr;  // Data1
  QTableView* grid = nullptr;    // DBGrid1
  // Mixture panel.
  QPushButton* insertButton;     // Command4
  QPushButton* removeAllButton;  // Command5
  TextBox* entryHeader;          // Text9
  Label* entryCountCaption;      // Label7(0)
  TextBox* entryCountBox;        // Text6
  ComboBox* entryList;           // Combo1
  Label* quantityCaption;        // Label5
  TextBox* quantityBox;          // Text7
  Label* quantityUnit;           // Label6
  QPushButton* scaleStartButton;  // Command2
  ScrollBar* quantityScale;       // HScroll1
  QPushButton* scaleEndButton;    // Command6
  // Results.
  Label* cnRatioFrame;         // Label10
  Label* cnRatioHeading;       // Label9(0)
  Label* cnRatioResult;        // Label8
  Label* moistureFrame;        // Label12
  Label* moistureHeading;      // Label9(1)
  Label* moistureResult;       // Label11
  Label* moistureUnit;         // Label13(0)
  Label* phosphateFrame;       // Label16
  Label* phosphateHeading;     // Label9(2)
  Label* phosphateSubscripts;  // Label9(3)
  Label* phosphateResult;      // Label18
  Label* phosphateUnit;        // Label17(0)
  Label* dryMatterUnit;        // Label17(1)
  Shape* panelOutline;         // Shape1
  // Added to the layout: opens the recipe sheet (also Ctrl+R).
  QPushButton* recipeButton;   // recipeButton

 signals:
  // A catalogue that was waited for has opened.
  void catalogueOpened();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void onLoad();                         // Form_Load
  void onActivate();                     // Form_Activate
  void onInsertClicked();                // Command4_Click
  void onRemoveAllClicked();             // Command5_Click
  void onInfoClicked();                  // Command8_Click
  void onRecipeClicked();
  void onEntryPicked();                  // Combo1_Click
  void onQuantityChanged();              // Text7_Change
  void onScaleScrolled(int position);    // HScroll1_Scroll

 private:
  friend class Program;

  char32_t onQuantityKeyPress(char32_t keyAscii);  // Text7_KeyPress
  void showEntryHeader();
  // Shows what the evaluation returned: every part it sets, nothing else.
  void showResults(const MixtureDisplay& display);
  // Writes the result labels from what the program keeps as shown.
  void renderResults();
  // The panel's write of the current slot's quantity into the quantity box.
  void showCurrentQuantity();
  void buildLayout();
  void buildCatalogue();
  void arrangeStackingAndFocus();

  Program& program_;
  QuestionService& questions_;
  const NumberLocale& locale_;
  Mixture& mixture_;
  RecordReader recordReader_;
  MaterialTable* table_ = nullptr;
  CatalogueView* catalogue_ = nullptr;
  // The activation that follows a load resets the evaluation; later ones change nothing.
  bool resetOnActivate_ = true;
  // The result labels' texts and colours at start.
  ShownResults startResults_;
};

}  // namespace murvela::ui
