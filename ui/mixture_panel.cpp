// The mixture panel of the main window: insert, pick, type and drag. The panel holds no data
// of its own; every quantity change goes through a write of the quantity box, whose change
// stores it, and the window shows what the evaluation returns.
#include "core/mixture_evaluation.h"
#include "core/numeric_text.h"
#include "core/recipe.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/program.h"

namespace murvela::ui {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void Show(Label* label, const ShownResult& shown, bool withText = true) {
  label->setForeColor(shown.color);
  if (withText) label->setCaption(shown.text);
}

}  // namespace

void MainWindow::showResults(const MixtureDisplay& display) {
  if (display.scalePosition) quantityScale->setPosition(*display.scalePosition);
  program_.showResults(display);
  renderResults();
}

void MainWindow::renderResults() {
  const ShownResults& shown = program_.shownResults();
  Show(cnRatioResult, shown.cnRatio);
  Show(moistureResult, shown.moisture);
  Show(moistureUnit, shown.moistureUnit, false);
  Show(phosphateResult, shown.phosphate);
}

void MainWindow::showCurrentQuantity() {
  for (const std::string& text : CurrentQuantityTexts(mixture_.ledger, locale_))
    quantityBox->write(FromUtf8(text));
}

void MainWindow::showEntryHeader() {
  const MixtureLedger& ledger = mixture_.ledger;
  entryHeader->write(FromUtf8(EntryNumberText(ledger.current())) + QStringLiteral(". SUROVINA"));
  entryCountBox->write(FromUtf8(IntegerText(ledger.count())));
}

void MainWindow::onLoad() {
  mixture_.ledger.ResetCounters();
  showEntryHeader();
  program_.showResultsAtStart(startResults_);
}

void MainWindow::onInsertClicked() {
  // What the grid shows goes into the mixture: a pending row edit is written first, as
  // leaving the row writes it; one the catalogue refuses refuses the insert (it said why).
  if (!saveCatalogueEdit()) return;
  const std::optional<MaterialRecord> record = currentRecord();
  if (!record) {
    questions_.tell(this, messages::noRecordToInsert(), messages::title());
    return;
  }
  MixtureLedger& ledger = mixture_.ledger;
  const AddEntryResult result = ledger.AddEntry(
      record->surovina.toStdString(), record->uhlik.toStdString(), record->dusik.toStdString(),
      record->fosfor.toStdString(), record->vlhkost.toStdString(), record->mereno.toStdString(),
      locale_);
  if (!result.added()) {
    questions_.tell(this, messages::insertRefused(result), messages::title());
    return;
  }
  const int16_t n = ledger.count();
  // What the recipe sheet shows beyond the evaluation travels with the entry.
  ledger.SetExtras(n, ReadMaterialExtras(record->organickeLatky.toStdString(),
                                         record->objemovaHmotnost.toStdString(),
                                         record->draslik.toStdString(), locale_));
  const QString label = FromUtf8(ledger.slot(n).label);
  entryList->setListItem(n - 1, label);
  // Marked in the list too, so that the arrow keys step from the entry shown; no pick.
  entryList->setCurrentIndex(n - 1);
  entryList->setText(label);  // shown in the edit field; no pick
  showEntryHeader();
  quantityBox->write(FromUtf8(IntegerText(0)));
}

void MainWindow::onEntryPicked() {
  mixture_.ledger.SelectEntry(entryList->text().toStdString());
  showEntryHeader();
  showCurrentQuantity();
}

char32_t MainWindow::onQuantityKeyPress(char32_t keyAscii) { return DecimalKeyRule(keyAscii); }

void MainWindow::onQuantityChanged() {
  showResults(mixture_.totals.ApplyQuantityText(mixture_.ledger, quantityBox->text().toStdString(), locale_));
}

void MainWindow::onScaleScrolled(int position) {
  // First the division, then the multiplication, in double; stored once as a single.
  mixture_.ledger.SetCurrentQuantity(double(position) / 10000.0 * 100.0);
  showCurrentQuantity();
}

}  // namespace murvela::ui

namespace murvela::ui {

void MainWindow::enterQuantity(int entry, const QString& text) {
  MixtureLedger& ledger = mixture_.ledger;
  if (entry < 1 || entry > ledger.count()) return;
  const QString label = FromUtf8(ledger.slot(entry).label);
  ledger.SelectEntry(label.toStdString());
  entryList->setText(label);
  showEntryHeader();
  quantityBox->write(text);
}

void MainWindow::showMixture() {
  MixtureLedger& ledger = mixture_.ledger;
  entryList->clear();
  for (int16_t i = 1; i <= ledger.count(); ++i) {
    entryList->setListItem(i - 1, FromUtf8(ledger.slot(i).label));
  }
  showEntryHeader();
  if (ledger.count() > 0) {
    const MixtureSlot& current = ledger.slot(ledger.current());
    entryList->setText(FromUtf8(current.label));
    quantityBox->write(FromUtf8(ExactQuantityText(current.quantity, locale_)));
    return;
  }
  // Nothing is left to evaluate: the panel and the results as a load and its activation
  // leave them, and no sum of the entries gone stays behind.
  entryList->setText(QString());
  quantityBox->setText(QString());
  quantityScale->setPosition(0);
  program_.showResultsAtStart(startResults_);
  showResults(mixture_.totals.ResetEvaluation(ledger, locale_));
}

}  // namespace murvela::ui
