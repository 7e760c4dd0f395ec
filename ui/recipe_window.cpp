#include "ui/recipe_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/numeric_text.h"
#include "ui/file_dialogs.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/program.h"
#include "ui/recipe_messages.h"
#include "ui/recipe_sheet_model.h"
#include "ui/settings.h"

#if defined(MURVELA_HAVE_CATALOGUE) && __has_include("catalogue/material_table.h")
#include "catalogue/material_table.h"
#define MURVELA_RECIPE_SOURCES 1
#endif

namespace murvela::ui {

namespace {

const QString kCaption = QStringLiteral("Receptura");
const QString kRecipeFilter = QStringLiteral("Receptura (*.csv);;Všechny soubory (*)");
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");
const QString kBandLowKey = QStringLiteral("receptura/vlhkost_od");
const QString kBandHighKey = QStringLiteral("receptura/vlhkost_do");
// A recipe of 100 entries with long names and a long note stays far below this.
constexpr qint64 kLargestRecipeFile = 4 * 1024 * 1024;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The date box's text as the file writes it: ISO 8601, empty for an empty box; none when it
// is no date. Takes "14.3.2025", "14. 3. 2025" and "2025-03-14".
std::optional<std::string> IsoDate(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::string();
  t.remove(QLatin1Char(' '));
  QDate date = QDate::fromString(t, Qt::ISODate);
  if (!date.isValid()) date = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
  if (!date.isValid()) return std::nullopt;
  return ToUtf8(date.toString(Qt::ISODate));
}

QString ShownDate(const std::string& iso) {
  const QDate date = QDate::fromString(FromUtf8(iso), Qt::ISODate);
  return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : FromUtf8(iso);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  button->setAccessibleName(caption);
  return button;
}

Label* MakeValue(QWidget* parent, const char* name, const QString& description, double points,
                 Label::Align align) {
  auto* label = new Label(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(ControlFont(Face::Arial, points, true));
  label->setAlign(align);
  // It paints its own ground whole, so a new figure repaints nothing beneath it.
  label->setOpaque(true);
  label->setAttribute(Qt::WA_OpaquePaintEvent);
  label->setAccessibleDescription(description);
  // A fixed size: a new figure repaints the label alone and lays out nothing again.
  label->setFixedHeight(QFontMetrics(label->font()).height());
  return label;
}

QLabel* SectionTitle(QWidget* parent, const QString& text) {
  auto* title = new QLabel(text, parent);
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  title->setFont(font);
  return title;
}

void Show(Label* label, const QString& text, uint32_t color) {
  label->setForeColor(color);
  label->setCaption(text);
  // The value is read by its name, as in the main window.
  label->setAccessibleName(text);
}

}  // namespace

RecipeWindow::RecipeWindow(Program& program, QuestionService& questions, FileDialogs& dialogs,
                           const NumberLocale& locale, Mixture& mixture)
    : QWidget(nullptr, Qt::Window),
      program_(program),
      questions_(questions),
      dialogs_(dialogs),
      locale_(locale),
      mixture_(mixture) {
  SetUpWindow(this, "recipeWindow", kCaption);
  buildLayout();
  connect(&program_, &Program::mixtureShown, this, &RecipeWindow::onMixtureShown);
  refresh();
}

RecipeWindow::~RecipeWindow() = default;

QSize RecipeWindow::designSize() { return QSize(860, 660); }

void RecipeWindow::buildLayout() {
  auto* layout = new QVBoxLayout(this);

  // The recipe's own fields.
  auto* fields = new QFormLayout;
  pileNameBox = new QLineEdit(this);
  pileNameBox->setObjectName(QStringLiteral("pileNameBox"));
  pileNameBox->setAccessibleName(QStringLiteral("Zakládka"));
  pileNameBox->setPlaceholderText(QStringLiteral("název zakládky nebo hromady"));
  dateBox = new QLineEdit(QDate::currentDate().toString(QStringLiteral("d.M.yyyy")), this);
  dateBox->setObjectName(QStringLiteral("dateBox"));
  dateBox->setAccessibleName(QStringLiteral("Datum"));
  dateBox->setPlaceholderText(QStringLiteral("den.měsíc.rok"));
  dateBox->setMaximumWidth(140);
  noteBox = new QPlainTextEdit(this);
  noteBox->setObjectName(QStringLiteral("noteBox"));
  noteBox->setAccessibleName(QStringLiteral("Poznámka"));
  noteBox->setTabChangesFocus(true);
  noteBox->setMaximumHeight(QFontMetrics(noteBox->font()).lineSpacing() * 3 + 12);
  fields->addRow(QStringLiteral("Zakládka:"), pileNameBox);
  fields->addRow(QStringLiteral("Datum:"), dateBox);
  fields->addRow(QStringLiteral("Poznámka:"), noteBox);
  layout->addLayout(fields);

  // The table.
  model = new RecipeSheetModel(locale_, this);
  model->quantityEdited = [this](int entry, const QString& text) { onQuantityEdited(entry, text); };
  model->ticksChanged = [this] { clearProposal(); };
  table = new QTableView(this);
  table->setObjectName(QStringLiteral("recipeTable"));
  table->setAccessibleName(QStringLiteral("Receptura"));
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->setVisible(false);
  // Widths are set when the entries change (fitColumns), not measured on every quantity step.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->horizontalHeader()->setSectionResizeMode(RecipeSheetModel::kMaterial,
                                                  QHeaderView::Stretch);
  layout->addWidget(table, 1);

  auto* tableActions = new QHBoxLayout;
  removeButton = MakeButton(this, "removeButton", QStringLiteral("Odebrat položku"));
  removeButton->setToolTip(QStringLiteral("Odebere vybranou surovinu ze směsi"));
  tableActions->addWidget(removeButton);
  tableActions->addStretch(1);
  layout->addLayout(tableActions);

  // The results and their judgements, on the window's own ground, which the opaque figures
  // paint too.
  layout->addWidget(SectionTitle(this, QStringLiteral("Směs")));
  auto* results = new QWidget(this);
  auto* grid = new QGridLayout(results);
  const auto heading = [results](const QString& text) {
    auto* label = new QLabel(text, results);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
  };
  cnRatioValue =
      MakeValue(results, "cnRatioValue", QStringLiteral("Poměr C:N"), 16, Label::Align::Right);
  cnRatioJudgement =
      MakeValue(results, "cnRatioJudgement", QStringLiteral("pásmo C:N"), 9, Label::Align::Left);
  moistureValue =
      MakeValue(results, "moistureValue", QStringLiteral("Vlhkost"), 16, Label::Align::Right);
  moistureUnit = MakeValue(results, "moistureUnit", QStringLiteral("jednotka vlhkosti"), 16,
                           Label::Align::Left);
  moistureUnit->setCaption(QStringLiteral("%"));
  moistureUnit->setAccessibleName(QStringLiteral("%"));
  moistureJudgement = MakeValue(results, "moistureJudgement", QStringLiteral("pásmo vlhkosti"), 9,
                                Label::Align::Left);
  phosphateValue = MakeValue(results, "phosphateValue", QStringLiteral("P2O5 v sušině"), 16,
                             Label::Align::Right);
  auto* phosphateUnit =
      MakeValue(results, "phosphateUnit", QStringLiteral("jednotka P2O5"), 16, Label::Align::Left);
  phosphateUnit->setCaption(QStringLiteral("% suš."));
  phosphateUnit->setAccessibleName(QStringLiteral("% suš."));
  phosphateUnit->setForeColor(0x00808080);
  for (Label* l : {cnRatioValue, moistureValue, phosphateValue}) l->setFixedWidth(110);
  for (Label* l : {cnRatioJudgement, moistureJudgement}) l->setFixedWidth(200);

  moistureBandLowBox = new QSpinBox(results);
  moistureBandLowBox->setObjectName(QStringLiteral("moistureBandLowBox"));
  moistureBandLowBox->setAccessibleName(QStringLiteral("vlhkost od"));
  moistureBandHighBox = new QSpinBox(results);
  moistureBandHighBox->setObjectName(QStringLiteral("moistureBandHighBox"));
  moistureBandHighBox->setAccessibleName(QStringLiteral("vlhkost do"));
  for (QSpinBox* box : {moistureBandLowBox, moistureBandHighBox}) {
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral(" %"));
  }
  {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    const MoistureBand defaults;
    int low = settings->value(kBandLowKey, defaults.low).toInt();
    int high = settings->value(kBandHighKey, defaults.high).toInt();
    if (low < 0 || high > 100 || low > high) {
      low = int(defaults.low);
      high = int(defaults.high);
    }
    moistureBandLowBox->setValue(low);
    moistureBandHighBox->setValue(high);
  }
  auto* band = new QHBoxLayout;
  band->addWidget(new QLabel(QStringLiteral("pásmo"), results));
  band->addWidget(moistureBandLowBox);
  band->addWidget(new QLabel(QStringLiteral("až"), results));
  band->addWidget(moistureBandHighBox);
  band->addStretch(1);

  grid->addWidget(heading(QStringLiteral("Poměr C:N")), 0, 0);
  grid->addWidget(cnRatioValue, 0, 1);
  grid->addWidget(cnRatioJudgement, 0, 3, Qt::AlignVCenter);
  grid->addWidget(heading(QStringLiteral("Vlhkost")), 1, 0);
  grid->addWidget(moistureValue, 1, 1);
  grid->addWidget(moistureUnit, 1, 2);
  grid->addWidget(moistureJudgement, 1, 3, Qt::AlignVCenter);
  grid->addLayout(band, 1, 4);
  grid->addWidget(heading(QStringLiteral("P<sub>2</sub>O<sub>5</sub> v sušině")), 2, 0);
  grid->addWidget(phosphateValue, 2, 1);
  grid->addWidget(phosphateUnit, 2, 2);
  grid->setColumnStretch(4, 1);
  layout->addWidget(results);

  // The solver.
  layout->addWidget(SectionTitle(this, QStringLiteral("Dopočítat množství")));
  auto* solver = new QWidget(this);
  auto* solverLayout = new QVBoxLayout(solver);
  auto* targets = new QHBoxLayout;
  cnTargetTick = new QCheckBox(QStringLiteral("cílový poměr C:N"), solver);
  cnTargetTick->setObjectName(QStringLiteral("cnTargetTick"));
  cnTargetTick->setChecked(true);
  cnTargetBox = new QDoubleSpinBox(solver);
  cnTargetBox->setObjectName(QStringLiteral("cnTargetBox"));
  cnTargetBox->setAccessibleName(QStringLiteral("cílový poměr C:N"));
  cnTargetBox->setDecimals(1);
  cnTargetBox->setRange(0.1, kSolverLargestCnRatio);
  cnTargetBox->setValue(30);
  moistureTargetTick = new QCheckBox(QStringLiteral("cílová vlhkost"), solver);
  moistureTargetTick->setObjectName(QStringLiteral("moistureTargetTick"));
  moistureTargetBox = new QDoubleSpinBox(solver);
  moistureTargetBox->setObjectName(QStringLiteral("moistureTargetBox"));
  moistureTargetBox->setAccessibleName(QStringLiteral("cílová vlhkost"));
  moistureTargetBox->setDecimals(1);
  moistureTargetBox->setRange(0, 99.9);
  moistureTargetBox->setValue(55);
  moistureTargetBox->setSuffix(QStringLiteral(" %"));
  allowMoreTick = new QCheckBox(QStringLiteral("povolit víc než 100 t jedné suroviny"), solver);
  allowMoreTick->setObjectName(QStringLiteral("allowMoreTick"));
  targets->addWidget(cnTargetTick);
  targets->addWidget(cnTargetBox);
  targets->addSpacing(16);
  targets->addWidget(moistureTargetTick);
  targets->addWidget(moistureTargetBox);
  targets->addSpacing(16);
  targets->addWidget(allowMoreTick);
  targets->addStretch(1);
  solverLayout->addLayout(targets);
  auto* hint = new QLabel(QStringLiteral("V prvním sloupci tabulky zaškrtněte suroviny, jejichž "
                                         "množství se smí změnit; ostatní zůstanou."),
                          solver);
  hint->setWordWrap(true);
  solverLayout->addWidget(hint);
  auto* solveActions = new QHBoxLayout;
  solveButton = MakeButton(solver, "solveButton", QStringLiteral("Dopočítat"));
  applyButton = MakeButton(solver, "applyButton", QStringLiteral("Použít"));
  applyButton->setEnabled(false);
  applyButton->setToolTip(QStringLiteral("Zapíše navržená množství do směsi"));
  solveActions->addWidget(solveButton);
  solveActions->addWidget(applyButton);
  solveActions->addStretch(1);
  solverLayout->addLayout(solveActions);
  proposalText = new QLabel(solver);
  proposalText->setObjectName(QStringLiteral("proposalText"));
  proposalText->setWordWrap(true);
  proposalText->setTextFormat(Qt::PlainText);
  proposalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  proposalText->setAccessibleName(QStringLiteral("návrh"));
  proposalText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for a proposal of a few entries, so that nothing moves when one appears.
  proposalText->setMinimumHeight(proposalText->fontMetrics().lineSpacing() * 5);
  solverLayout->addWidget(proposalText);
  layout->addWidget(solver);

  // The file and the print.
  auto* fileActions = new QHBoxLayout;
  openButton = MakeButton(this, "openButton", QStringLiteral("Otevřít…"));
  openButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  openButton->setToolTip(QStringLiteral("Otevře uloženou recepturu (Ctrl+O)"));
  saveButton = MakeButton(this, "saveButton", QStringLiteral("Uložit…"));
  saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  saveButton->setToolTip(QStringLiteral("Uloží recepturu do souboru CSV (Ctrl+S)"));
  printButton = MakeButton(this, "printButton", QStringLiteral("Tisk…"));
  pdfButton = MakeButton(this, "pdfButton", QStringLiteral("Uložit jako PDF…"));
  closeButton = MakeButton(this, "closeButton", QStringLiteral("Zavřít"));
  for (QPushButton* b : {openButton, saveButton, printButton, pdfButton}) fileActions->addWidget(b);
  fileActions->addStretch(1);
  fileActions->addWidget(closeButton);
  layout->addLayout(fileActions);

  connect(removeButton, &QPushButton::clicked, this, &RecipeWindow::onRemoveClicked);
  connect(solveButton, &QPushButton::clicked, this, &RecipeWindow::onSolveClicked);
  connect(applyButton, &QPushButton::clicked, this, &RecipeWindow::onApplyClicked);
  connect(openButton, &QPushButton::clicked, this, &RecipeWindow::onOpenClicked);
  connect(saveButton, &QPushButton::clicked, this, &RecipeWindow::onSaveClicked);
  connect(printButton, &QPushButton::clicked, this, &RecipeWindow::onPrintClicked);
  connect(pdfButton, &QPushButton::clicked, this, &RecipeWindow::onPdfClicked);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  connect(moistureBandLowBox, &QSpinBox::valueChanged, this, &RecipeWindow::onBandChanged);
  connect(moistureBandHighBox, &QSpinBox::valueChanged, this, &RecipeWindow::onBandChanged);
  for (QCheckBox* tick : {cnTargetTick, moistureTargetTick, allowMoreTick}) {
    connect(tick, &QCheckBox::toggled, this, [this] { clearProposal(); });
  }
  for (QDoubleSpinBox* box : {cnTargetBox, moistureTargetBox}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { clearProposal(); });
  }
  connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    removeButton->setEnabled(table->currentIndex().isValid() &&
                             table->currentIndex().row() < model->entryCount());
  });
}

// --- Following the mixture

void RecipeWindow::onMixtureShown() {
  if (!applying_) clearProposal();
  if (!isVisible()) {
    stale_ = true;  // caught up when shown again
    return;
  }
  refresh();
}

void RecipeWindow::showEvent(QShowEvent* event) {
  if (stale_) refresh();
  QWidget::showEvent(event);
}

void RecipeWindow::refresh() {
  stale_ = false;
  const int entries = model->entryCount();
  model->setSheet(BuildRecipeSheet(mixture_.ledger, locale_));
  if (model->entryCount() != entries) fitColumns();
  renderResults();
  const QModelIndex current = table->currentIndex();
  removeButton->setEnabled(current.isValid() && current.row() < model->entryCount());
}

void RecipeWindow::fitColumns() {
  table->resizeColumnsToContents();
  // Room for the longer figures a quantity step may bring.
  const int figure = table->fontMetrics().horizontalAdvance(QStringLiteral("00000,000")) + 12;
  for (int c = RecipeSheetModel::kQuantity; c <= RecipeSheetModel::kPhosphate; ++c) {
    table->setColumnWidth(c, std::max(table->columnWidth(c), figure));
  }
}

MoistureBand RecipeWindow::moistureBand() const {
  return {double(moistureBandLowBox->value()), double(moistureBandHighBox->value())};
}

void RecipeWindow::renderResults() {
  const ShownResults& shown = program_.shownResults();
  Show(cnRatioValue, shown.cnRatio.text, shown.cnRatio.color);
  Show(moistureValue, shown.moisture.text, shown.moisture.color);
  moistureUnit->setForeColor(shown.moistureUnit.color);
  Show(phosphateValue, shown.phosphate.text, shown.phosphate.color);

  // The C:N band as the ratio's colour tells it; no judgement while it shows none.
  QString cn;
  uint32_t cnColor = colors::kGrayText;
  if (!shown.cnRatio.text.isEmpty() && shown.cnRatio.color == colors::kGreen) {
    cn = QStringLiteral("v pásmu 30 až 35");
    cnColor = colors::kGreen;
  } else if (!shown.cnRatio.text.isEmpty() && shown.cnRatio.color == colors::kRed) {
    cn = QStringLiteral("mimo pásmo 30 až 35");
    cnColor = colors::kRed;
  }
  Show(cnRatioJudgement, cn, cnColor);

  // The moisture judged from the totals the main window's moisture was written from.
  const MoistureBand band = moistureBand();
  const QString range = QStringLiteral("%1 až %2 %").arg(int(band.low)).arg(int(band.high));
  QString moisture;
  uint32_t moistureColor = colors::kGrayText;
  if (!shown.moisture.text.isEmpty()) {
    switch (JudgeMoisture(MixtureResults{mixture_.totals, {}}, band)) {
      case MoistureJudgement::InBand:
        moisture = QStringLiteral("v pásmu ") + range;
        moistureColor = colors::kGreen;
        break;
      case MoistureJudgement::OutOfBand:
        moisture = QStringLiteral("mimo pásmo ") + range;
        moistureColor = colors::kRed;
        break;
      case MoistureJudgement::NoValue:
        break;
    }
  }
  Show(moistureJudgement, moisture, moistureColor);
}

void RecipeWindow::onBandChanged() {
  // Each end keeps the other on its side.
  moistureBandLowBox->setMaximum(moistureBandHighBox->value());
  moistureBandHighBox->setMinimum(moistureBandLowBox->value());
  const std::unique_ptr<QSettings> settings = OpenSettings();
  settings->setValue(kBandLowKey, moistureBandLowBox->value());
  settings->setValue(kBandHighKey, moistureBandHighBox->value());
  renderResults();
}

void RecipeWindow::closeEvent(QCloseEvent* event) {
  // Only hidden: the pile's name, the note and the ticks stay for the next opening.
  event->accept();
}

// --- Changing the mixture, always through the main window

void RecipeWindow::onQuantityEdited(int entry, const QString& text) {
  MainWindow* main = program_.mainWindow();
  if (main == nullptr) {
    questions_.tell(this, recipe_messages::noMainWindow(), messages::title());
    return;
  }
  // As if typed into the quantity box: each comma becomes a point on the way in.
  QString typed;
  for (const uint c : text.toUcs4()) {
    const char32_t mapped = DecimalKeyRule(char32_t(c));
    typed += QString::fromUcs4(&mapped, 1);
  }
  main->enterQuantity(entry, typed);
}

void RecipeWindow::onRemoveClicked() {
  const QModelIndex current = table->currentIndex();
  if (!current.isValid() || current.row() >= model->entryCount()) return;
  MainWindow* main = program_.mainWindow();
  if (main == nullptr) {
    questions_.tell(this, recipe_messages::noMainWindow(), messages::title());
    return;
  }
  const int entry = current.row() + 1;
  model->removeTicksOf(entry);
  if (!RemoveEntry(mixture_.ledger, entry)) return;
  main->showMixture();
  // The selection stays on the row that took the removed one's place.
  const int rows = model->entryCount();
  if (rows > 0)
    table->setCurrentIndex(model->index(std::min(entry, rows) - 1, RecipeSheetModel::kMaterial));
}

// --- The solver

void RecipeWindow::clearProposal(const QString& note) {
  proposal_.reset();
  applyButton->setEnabled(false);
  proposalText->setText(note);
  proposalText->setAccessibleName(note.isEmpty() ? QStringLiteral("návrh") : note);
}

void RecipeWindow::onSolveClicked() {
  SolverRequest request;
  if (cnTargetTick->isChecked()) request.cnRatio = cnTargetBox->value();
  if (moistureTargetTick->isChecked()) request.moisturePct = moistureTargetBox->value();
  request.freeEntries = model->freeEntries();
  request.maxQuantity = allowMoreTick->isChecked() ? kSolverLargestLimit : 100;
  SolverResult result = SolveMixture(mixture_.ledger, request, locale_);
  const QString why = FromUtf8(recipe_messages::solverMessage(result, locale_));
  if (!result.hasProposal()) {
    clearProposal(why);
    return;
  }
  QStringList lines{QStringLiteral("Návrh:")};
  for (const ProposedQuantity& p : result.proposal) {
    const MixtureSlot& slot = mixture_.ledger.slot(p.entry);
    const QString name = QStringLiteral("„%1“").arg(FromUtf8(std::string(MaterialName(slot))));
    const QString now = FromUtf8(QuantityLocaleText(slot.quantity, locale_));
    if (p.changed) {
      lines << QStringLiteral("  %1. %2: %3 t (nyní %4 t)")
                   .arg(p.entry)
                   .arg(name, FromUtf8(QuantityLocaleText(p.quantity, locale_)), now);
    } else {
      lines << QStringLiteral("  %1. %2: beze změny, %3 t").arg(p.entry).arg(name, now);
    }
  }
  const MixtureDisplay& d = result.evaluation.display;
  lines << QStringLiteral("Směs pak bude mít C:N %1, vlhkost %2 % a P2O5 %3 % v sušině.")
               .arg(FromUtf8(d.cnRatio.text.value_or("–")), FromUtf8(d.moisture.text.value_or("–")),
                    FromUtf8(d.phosphate.text.value_or("–")));
  if (!why.isEmpty()) lines << why;
  const QString text = lines.join(QLatin1Char('\n'));
  proposal_ = std::move(result);
  proposalText->setText(text);
  proposalText->setAccessibleName(text);
  applyButton->setEnabled(true);
}

void RecipeWindow::onApplyClicked() {
  if (!proposal_) return;
  MainWindow* main = program_.mainWindow();
  if (main == nullptr) {
    questions_.tell(this, recipe_messages::noMainWindow(), messages::title());
    return;
  }
  const SolverResult proposal = *proposal_;
  applying_ = true;
  for (const ProposedQuantity& p : proposal.proposal) {
    if (p.changed) main->enterQuantity(p.entry, FromUtf8(p.text));
  }
  applying_ = false;
  clearProposal(QStringLiteral("Návrh je použit: množství jsou zapsána ve směsi."));
}

// --- The recipe file

std::optional<Recipe> RecipeWindow::recipe() const {
  const std::optional<std::string> date = IsoDate(dateBox->text());
  if (!date) return std::nullopt;
  Recipe r;
  r.pileName = ToUtf8(pileNameBox->text());
  r.date = *date;
  r.note = ToUtf8(noteBox->toPlainText());
  r.entries = LedgerEntries(mixture_.ledger);
  return r;
}

QString RecipeWindow::suggestedFileName(const QString& suffix) const {
  QString name = pileNameBox->text().trimmed();
  // Characters that no file name may hold on the desktops we meet.
  for (const QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, QLatin1Char('-'));
  if (name.isEmpty()) name = QStringLiteral("receptura");
  return name + suffix;
}

QString RecipeWindow::fileToWrite(const QString& caption, const QString& suffix,
                                  const QString& filter) {
  QString file = dialogs_.fileToSave(this, caption, suggestedFileName(suffix), filter);
  if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty()) return file;
  file += suffix;
  // The dialog asked about the name without the suffix.
  if (QFileInfo::exists(file) &&
      questions_.ask(this, recipe_messages::replaceFile(QFileInfo(file).fileName()),
                     messages::title(), Buttons::YesNo) != Answer::Yes) {
    return QString();
  }
  return file;
}

void RecipeWindow::onSaveClicked() {
  const std::optional<Recipe> r = recipe();
  if (!r) {
    questions_.tell(this, recipe_messages::badDate(dateBox->text()), messages::title());
    return;
  }
  const QString file =
      fileToWrite(QStringLiteral("Uložit recepturu"), QStringLiteral(".csv"), kRecipeFilter);
  if (file.isEmpty()) return;
  // Written beside the old file and then put in its place: a failure leaves the old one.
  QSaveFile out(file);
  const std::string text = WriteRecipeFile(*r);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit()) {
    const QString details = out.errorString();
    out.cancelWriting();
    questions_.tell(this, recipe_messages::fileUnwritable(QFileInfo(file).fileName()),
                    messages::title(), details);
  }
}

void RecipeWindow::onOpenClicked() {
  const QString file =
      dialogs_.fileToOpen(this, QStringLiteral("Otevřít recepturu"), kRecipeFilter);
  if (file.isEmpty()) return;
  const QString name = QFileInfo(file).fileName();
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    questions_.tell(this, recipe_messages::fileUnreadable(name), messages::title(),
                    in.errorString());
    return;
  }
  if (in.size() > kLargestRecipeFile) {
    questions_.tell(this, recipe_messages::fileTooLarge(name), messages::title());
    return;
  }
  const QByteArray bytes = in.read(kLargestRecipeFile + 1);
  if (in.error() != QFileDevice::NoError || bytes.size() > kLargestRecipeFile) {
    questions_.tell(this,
                    bytes.size() > kLargestRecipeFile ? recipe_messages::fileTooLarge(name)
                                                      : recipe_messages::fileUnreadable(name),
                    messages::title(), in.errorString());
    return;
  }
  const RecipeReadResult read =
      ReadRecipeFile(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!read.read()) {
    questions_.tell(this,
                    recipe_messages::recipeRefused(name, recipe_messages::recipeReadMessage(read)),
                    messages::title());
    return;
  }
  MainWindow* main = program_.mainWindow();
  if (main == nullptr) {
    questions_.tell(this, recipe_messages::noMainWindow(), messages::title());
    return;
  }
  if (mixture_.ledger.count() > 0 &&
      questions_.ask(this, recipe_messages::replaceMixture(name, mixture_.ledger.count()),
                     messages::title(), Buttons::YesNo) != Answer::Yes) {
    return;
  }
  const AddEntryResult added = RebuildLedger(mixture_.ledger, read.recipe.entries);
  if (!added.added()) {
    questions_.tell(this, messages::insertRefused(added), messages::title());
    return;
  }
  model->clearTicks();
  pileNameBox->setText(FromUtf8(read.recipe.pileName));
  dateBox->setText(ShownDate(read.recipe.date));
  noteBox->setPlainText(FromUtf8(read.recipe.note));
  main->showMixture();
}

// --- The print

QString RecipeWindow::cataloguePath() const {
#ifdef MURVELA_RECIPE_SOURCES
  if (MainWindow* main = program_.mainWindow();
      main != nullptr && main->table() != nullptr && main->table()->isOpen()) {
    return main->table()->path();
  }
#endif
  return QString();
}

std::map<QString, QString> RecipeWindow::catalogueSources() const {
#ifdef MURVELA_RECIPE_SOURCES
  MainWindow* main = program_.mainWindow();
  if (main == nullptr || main->table() == nullptr) return {};
  QStringList materials;
  for (int i = 1; i <= mixture_.ledger.count(); ++i) {
    materials << FromUtf8(std::string(MaterialName(mixture_.ledger.slot(i))));
  }
  return main->table()->sources(materials);
#else
  return {};
#endif
}

RecipePrintout RecipeWindow::printout() const {
  RecipePrintout p;
  p.pileName = pileNameBox->text();
  p.date = dateBox->text().trimmed();
  p.note = noteBox->toPlainText();
  p.catalogue = cataloguePath();
  for (int c = RecipeSheetModel::kNumber; c < RecipeSheetModel::kColumnCount; ++c) {
    p.headings << RecipeSheetModel::heading(c);
  }
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList row;
    for (int c = RecipeSheetModel::kNumber; c < RecipeSheetModel::kColumnCount; ++c)
      row << model->text(r, c);
    p.rows.push_back(row);
  }
  p.results = {
      {QStringLiteral("Poměr C:N"), cnRatioValue->caption(), QString(),
       ColorFromValue(cnRatioValue->foreColor()), cnRatioJudgement->caption(),
       ColorFromValue(cnRatioJudgement->foreColor())},
      {QStringLiteral("Vlhkost"), moistureValue->caption(), QStringLiteral("%"),
       ColorFromValue(moistureValue->foreColor()), moistureJudgement->caption(),
       ColorFromValue(moistureJudgement->foreColor())},
      {QStringLiteral("P2O5 v sušině"), phosphateValue->caption(), QStringLiteral("%"),
       ColorFromValue(phosphateValue->foreColor()), QString(), QColor()},
  };
  // Each material once, in the order of the mixture.
  const std::map<QString, QString> sources = catalogueSources();
  std::set<QString> listed;
  for (int i = 1; i <= mixture_.ledger.count(); ++i) {
    const QString material = FromUtf8(std::string(MaterialName(mixture_.ledger.slot(i))));
    if (auto it = sources.find(material); it != sources.end() && listed.insert(material).second) {
      p.sources.emplace_back(material, it->second);
    }
  }
  return p;
}

bool RecipeWindow::writePdf(const QString& file) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  printer.setDocName(kCaption);
  printer.setCreator(QStringLiteral("MURVELA 2.00"));
  if (!PrintRecipe(printer, printout()) || QFileInfo(file).size() == 0) {
    questions_.tell(this, recipe_messages::pdfFailed(QFileInfo(file).fileName()),
                    messages::title());
    return false;
  }
  return true;
}

void RecipeWindow::onPdfClicked() {
  const QString file =
      fileToWrite(QStringLiteral("Uložit recepturu jako PDF"), QStringLiteral(".pdf"), kPdfFilter);
  if (!file.isEmpty()) writePdf(file);
}

void RecipeWindow::onPrintClicked() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  printer.setDocName(kCaption);
  printer.setCreator(QStringLiteral("MURVELA 2.00"));
  if (!dialogs_.choosePrinter(this, printer)) return;
  if (!PrintRecipe(printer, printout())) {
    questions_.tell(this, recipe_messages::printFailed(), messages::title());
  }
}

}  // namespace murvela::ui
