/*
 * Shows the shared mixture as a recipe: its table, its results, a check against compost limits, a
 * solver for quantities, and saving, opening and printing. Typed and proposed quantities go to the
 * main window; when the program announces the mixture as shown, refresh rebuilds the sheet from
 * the ledger and redraws. The results follow at once, while the contents and the check wait for a
 * short timer, so code that reads them from their labels calls flushContents first. A solver's
 * proposal holds only for the mixture and settings it was computed from and is dropped when they
 * change. A hidden window only marks itself stale and catches up when it is shown.
 */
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
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/numeric_text.h"
#include "core/quantity_by_volume.h"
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
#include "catalogue/messages.h"
// Defined only where the build has the catalogue and its header can be found. Without it
// cataloguePath gives an empty path, catalogueSources an empty map, and writing to the catalogue
// ends in a message.
#define MURVELA_RECIPE_SOURCES 1
#endif

namespace murvela::ui {

namespace {

const QString kCaption = QStringLiteral("Receptura");
const QString kRecipeFilter = QStringLiteral("Receptura (*.csv);;Všechny soubory (*)");
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");
// The users' settings are stored under these names; renaming one would lose what they have set.
const QString kBandLowKey = QStringLiteral("receptura/vlhkost_od");
const QString kBandHighKey = QStringLiteral("receptura/vlhkost_do");
// The bucket size: the last one set, and one per catalogue file under its percent-encoded path.
const QString kBucketKey = QStringLiteral("receptura/objem_lzice");
constexpr double kDefaultBucket = 1.5;  // m³, a common bucket of a farm loader
constexpr int kContentsInterval = 40;   // ms between two drawings of the contents and the check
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
  // With the spaces gone, "14. 3. 2025" and "14.3.2025" are the same text, so one pattern serves
  // both.
  t.remove(QLatin1Char(' '));
  // ISO is tried first; "14.3.2025" fails it and falls to the Czech order, while "2025-03-14" is
  // settled here.
  QDate date = QDate::fromString(t, Qt::ISODate);
  if (!date.isValid()) date = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
  if (!date.isValid()) return std::nullopt;
  return ToUtf8(date.toString(Qt::ISODate));
}

// The way back from IsoDate: "2025-03-14" is shown as "14.3.2025". A text that is no date is shown
// as it stands, so the user sees what the file held.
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

#ifdef MURVELA_RECIPE_SOURCES
// Whether the record gives the values an entry was inserted with (as AddEntry reads them).
bool SameValues(const MaterialRecord& record, const MixtureSlot& slot, const NumberLocale& locale) {
  const auto value = [&](const QString& text) { return ParseFieldNumber(ToUtf8(text), locale); };
  // The fields are compared as parsed numbers, not as text, so two spellings of one number still
  // match. In mereno any text but "0" counts as a dry basis, an empty one too.
  return value(record.uhlik) == slot.carbonPct && value(record.dusik) == slot.nitrogenPct &&
         value(record.fosfor) == slot.phosphatePct && value(record.vlhkost) == slot.moisturePct &&
         (record.mereno != QStringLiteral("0")) == slot.dryBasis;
}
#endif

void Show(Label* label, const QString& text, uint32_t color) {
  label->setForeColor(color);
  label->setCaption(text);
  // The value is read by its name, as in the main window.
  label->setAccessibleName(text);
}

}  // namespace

// The check's lines, placed by hand: per line the outcome in a column of its own, the rule with
// its source, then the figure in what is left. The outcome and the figure, which change on
// every quantity step, have fixed sizes, so a new text repaints them and lays out nothing;
// the rule changes with the moisture band only, and place() then moves the figure after it.
class CheckPanel : public QWidget {
 public:
  // Either whole is set, or the other three are; place relies on this. The labels are children of
  // the panel and Qt deletes them with it, so plain pointers do here.
  struct Line {
    Label* outcome = nullptr;
    QLabel* rule = nullptr;
    Label* figure = nullptr;
    QLabel* whole = nullptr;  // a line of one text (the note)
  };
  explicit CheckPanel(QWidget* parent) : QWidget(parent) {}
  void setLines(std::vector<Line> lines) {
    lines_ = std::move(lines);
    // The height follows from the number of lines alone, so it is fixed before the lines are
    // placed and before the size hints, which return it, are asked for.
    setFixedHeight(lineHeight() * int(lines_.size()));
    place();
  }
  QSize sizeHint() const override { return QSize(100, height()); }
  QSize minimumSizeHint() const override { return QSize(0, height()); }
  void place() {
    // The column is as wide as the widest of the three possible outcomes, not of those now shown.
    // A line that turns from one outcome to another therefore leaves the rules where they are.
    int outcome = 0;
    for (const Line& l : lines_) {
      if (l.outcome == nullptr) continue;
      for (const QString& word : {recipe_messages::checkOutcome(CheckOutcome::Met),
                                  recipe_messages::checkOutcome(CheckOutcome::NotMet),
                                  recipe_messages::checkOutcome(CheckOutcome::NoValue)}) {
        outcome = std::max(outcome, l.outcome->fontMetrics().horizontalAdvance(word + QStringLiteral(": ")));
      }
    }
    const int h = lineHeight();
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      const int y = int(i) * h;
      if (l.whole != nullptr) {
        l.whole->setGeometry(0, y, width(), h);
        continue;
      }
      l.outcome->setFixedSize(outcome, h);
      l.outcome->move(0, y);
      // The rule takes the width its text asks for and the figure gets the rest. In a panel 900
      // wide with an outcome column of 90 and a rule of 300, the figure starts at 390 and is 510
      // wide; in a narrow panel its width stops at 0.
      const int rule = l.rule->sizeHint().width();
      l.rule->setGeometry(outcome, y, rule, h);
      l.figure->setFixedSize(std::max(0, width() - outcome - rule), h);
      l.figure->move(outcome + rule, y);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // No layout manages these labels, so a new width reaches them only through this call.
    place();
  }

 private:
  int lineHeight() const { return fontMetrics().lineSpacing() + 2; }
  std::vector<Line> lines_;
};

RecipeWindow::RecipeWindow(Program& program, QuestionService& questions, FileDialogs& dialogs,
                           const NumberLocale& locale, Mixture& mixture)
    : QWidget(nullptr, Qt::Window),
      program_(program),
      questions_(questions),
      dialogs_(dialogs),
      locale_(locale),
      mixture_(mixture) {
  SetUpWindow(this, "recipeWindow", kCaption);
  // The timer is made first because refresh starts it, and the widgets are built before the
  // program's signal is connected, because its slot writes into them. The final refresh fills the
  // window from the mixture as it is now.
  contentsTimer_ = new QTimer(this);
  contentsTimer_->setSingleShot(true);
  contentsTimer_->setInterval(kContentsInterval);
  connect(contentsTimer_, &QTimer::timeout, this, &RecipeWindow::flushContents);
  buildLayout();
  connect(&program_, &Program::mixtureShown, this, &RecipeWindow::onMixtureShown);
  refresh();
}

RecipeWindow::~RecipeWindow() = default;

QSize RecipeWindow::designSize() { return QSize(980, 740); }

// At design size, however tall the table would like to be: the table takes what is left.
QSize RecipeWindow::sizeHint() const { return designSize().expandedTo(minimumSizeHint()); }

// Builds the widgets from top to bottom and connects their signals near the end, so that filling
// in the stored band and the default targets sets off no slot. The bucket size is loaded after the
// connecting and has a flag of its own for that.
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
  // Tab leaves the note for the next field instead of being typed into it.
  noteBox->setTabChangesFocus(true);
  noteBox->setMaximumHeight(QFontMetrics(noteBox->font()).lineSpacing() * 3 + 12);
  fields->addRow(QStringLiteral("Zakládka:"), pileNameBox);
  fields->addRow(QStringLiteral("Datum:"), dateBox);
  fields->addRow(QStringLiteral("Poznámka:"), noteBox);
  layout->addLayout(fields);

  // The table.
  model = new RecipeSheetModel(locale_, this);
  // The model only reports edits. What they do to the mixture is decided here, and the volume and
  // bucket columns share one handler told apart by its last argument.
  model->quantityEdited = [this](int entry, const QString& text) { onQuantityEdited(entry, text); };
  model->volumeEdited = [this](int entry, const QString& text) { onVolumeEdited(entry, text, false); };
  model->bucketsEdited = [this](int entry, const QString& text) { onVolumeEdited(entry, text, true); };
  model->ticksChanged = [this] { clearProposal(); };
  table = new QTableView(this);
  table->setObjectName(QStringLiteral("recipeTable"));
  table->setAccessibleName(QStringLiteral("Receptura"));
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time, since removing and the material's details both work on a single entry.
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
  auto* bucketLabel = new QLabel(QStringLiteral("Objem lžíce nakladače:"), this);
  bucketSizeBox = new QDoubleSpinBox(this);
  bucketSizeBox->setObjectName(QStringLiteral("bucketSizeBox"));
  bucketSizeBox->setAccessibleName(QStringLiteral("objem lžíce nakladače"));
  bucketSizeBox->setDecimals(2);
  // The lower end keeps the size above zero, which the model needs to divide by it. A stored size
  // below it is raised by the box itself.
  bucketSizeBox->setRange(0.05, kLargestBucket);
  bucketSizeBox->setSingleStep(0.1);
  bucketSizeBox->setSuffix(QStringLiteral(" m³"));
  bucketSizeBox->setToolTip(QStringLiteral("Pro sloupec „Lžíce“ a návrh v lžících; pamatuje si "
                                           "ho každý katalog zvlášť"));
  bucketLabel->setBuddy(bucketSizeBox);

  // The selected entry's material, beside the table's action: the values beyond the catalogue
  // grid's.
  QHBoxLayout* details = tableActions;
  details->addSpacing(16);
  materialTitle = new QLabel(this);
  materialTitle->setObjectName(QStringLiteral("materialTitle"));
  // A material's name is the user's text; as plain text a "<" in it is shown, not read as markup.
  materialTitle->setTextFormat(Qt::PlainText);
  QFont titleFont = materialTitle->font();
  titleFont.setBold(true);
  materialTitle->setFont(titleFont);
  materialTitle->setMaximumWidth(260);
  bulkDensityBox = new QLineEdit(this);
  bulkDensityBox->setObjectName(QStringLiteral("bulkDensityBox"));
  bulkDensityBox->setAccessibleName(QStringLiteral("objemová hmotnost"));
  bulkDensityBox->setToolTip(QStringLiteral("Objemová hmotnost suroviny, jak se nakládá: tuny na m³ "
                                            "(např. 0,65); prázdné pole: bez hodnoty"));
  potassiumBox = new QLineEdit(this);
  potassiumBox->setObjectName(QStringLiteral("potassiumBox"));
  potassiumBox->setAccessibleName(QStringLiteral("draslík, K2O"));
  potassiumBox->setToolTip(QStringLiteral("Obsah draslíku jako K2O v %, na týž základ jako ostatní "
                                          "obsahy suroviny; prázdné pole: bez hodnoty"));
  for (QLineEdit* box : {bulkDensityBox, potassiumBox}) box->setMaximumWidth(80);
  useInMixtureButton = MakeButton(this, "useInMixtureButton", QStringLiteral("Použít ve směsi"));
  useInMixtureButton->setToolTip(QStringLiteral("Hodnoty platí pro tuto položku směsi a uloží se "
                                                "s recepturou; katalog zůstane, jak je"));
  writeToCatalogueButton =
      MakeButton(this, "writeToCatalogueButton", QStringLiteral("Zapsat do katalogu…"));
  writeToCatalogueButton->setToolTip(QStringLiteral("Zapíše hodnoty k surovině v katalogu a použije "
                                                    "je ve směsi"));
  auto* densityLabel = new QLabel(QStringLiteral("objemová hmotnost"), this);
  densityLabel->setBuddy(bulkDensityBox);
  auto* potassiumLabel = new QLabel(QStringLiteral("K<sub>2</sub>O"), this);
  potassiumLabel->setBuddy(potassiumBox);
  details->addWidget(materialTitle);
  details->addStretch(1);
  details->addWidget(densityLabel);
  details->addWidget(bulkDensityBox);
  details->addWidget(new QLabel(QStringLiteral("t/m³"), this));
  details->addSpacing(8);
  details->addWidget(potassiumLabel);
  details->addWidget(potassiumBox);
  details->addWidget(new QLabel(QStringLiteral("%"), this));
  details->addSpacing(8);
  details->addWidget(useInMixtureButton);
  details->addWidget(writeToCatalogueButton);
  // This is the row of the table's actions, filled further above, so the remove button and the
  // details stand on one line. It is added to the window once, here.
  layout->addLayout(details);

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
  for (Label* l : {cnRatioJudgement, moistureJudgement}) l->setFixedWidth(170);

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
    // A pair that does not fit is dropped as a whole: 60 to 40 gives both defaults, not one stored
    // end beside a default one. A setting that is no number reads as 0.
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

  // The other contents of the dry matter, smaller: figures of the sheet, not of the main window.
  const auto content = [&](const char* name, const QString& description, const QString& title,
                           int row) {
    Label* value = MakeValue(results, name, description, 11, Label::Align::Right);
    value->setFixedWidth(70);
    // The joined name is a temporary that lives until the call returns, and MakeValue copies it
    // into a QString.
    auto* unit = MakeValue(results, (std::string(name) + "Unit").c_str(),
                           QStringLiteral("jednotka ") + description, 11, Label::Align::Left);
    unit->setCaption(QStringLiteral("% suš."));
    unit->setAccessibleName(QStringLiteral("% suš."));
    unit->setForeColor(0x00808080);
    grid->addWidget(heading(title), row, 5);
    grid->addWidget(value, row, 6);
    grid->addWidget(unit, row, 7);
    return value;
  };
  nitrogenValue = content("nitrogenValue", QStringLiteral("N v sušině"), QStringLiteral("N"), 0);
  potassiumValue = content("potassiumValue", QStringLiteral("K2O v sušině"),
                           QStringLiteral("K<sub>2</sub>O"), 1);
  organicMatterValue = content("organicMatterValue", QStringLiteral("organické látky v sušině"),
                               QStringLiteral("Organické látky"), 2);
  grid->setColumnStretch(4, 1);
  layout->addWidget(results);

  // The mixture against the compost limits.
  layout->addWidget(SectionTitle(this, QStringLiteral("Posouzení směsi (orientační)")));
  checkPanel_ = new CheckPanel(this);
  QWidget* check = checkPanel_;
  // The index ties a name to its outcome, rule and figure, and in renderContents to the item that
  // CheckCompostMixture returns at the same place. A new or moved rule has to change its place in
  // all of them.
  static const char* const kCheckNames[] = {"checkCombustibles", "checkNitrogen", "checkCnRatio",
                                            "checkMoisture"};
  std::vector<CheckPanel::Line> lines;
  for (size_t i = 0; i < checkFigures.size(); ++i) {
    const QString name = QString::fromLatin1(kCheckNames[i]);
    // Opaque, as the figures are: a new text repaints the label alone.
    const auto part = [&](const QString& suffix) {
      auto* label = new Label(check);
      label->setObjectName(name + suffix);
      label->setTextFormat(Qt::PlainText);
      label->setOpaque(true);
      label->setAttribute(Qt::WA_OpaquePaintEvent);
      return label;
    };
    checkOutcomes[i] = part(QStringLiteral("Outcome"));
    checkFigures[i] = part(QStringLiteral("Figure"));
    // A QLabel, because place asks its size hint how much room the rule needs.
    checkRules[i] = new QLabel(check);
    checkRules[i]->setObjectName(name + QStringLiteral("Rule"));
    checkRules[i]->setTextFormat(Qt::PlainText);
    lines.push_back({checkOutcomes[i], checkRules[i], checkFigures[i], nullptr});
  }
  auto* note = new QLabel(recipe_messages::checkNote(), check);
  note->setToolTip(recipe_messages::checkNoteDetails());
  note->setObjectName(QStringLiteral("checkNote"));
  note->setWordWrap(true);
  note->setAccessibleName(note->text());
  QPalette grey = note->palette();
  grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  note->setPalette(grey);
  // The note fills the fourth member only, which makes place stretch it over the whole width.
  lines.push_back({nullptr, nullptr, nullptr, note});
  checkPanel_->setLines(std::move(lines));
  layout->addWidget(check);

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
  bucketsTick = new QCheckBox(QStringLiteral("v celých lžících"), solver);
  bucketsTick->setObjectName(QStringLiteral("bucketsTick"));
  bucketsTick->setToolTip(QStringLiteral("Navrhne celé lžíce nakladače (podle objemu lžíce a "
                                         "objemové hmotnosti zaškrtnutých surovin)"));
  targets->addWidget(cnTargetTick);
  targets->addWidget(cnTargetBox);
  targets->addSpacing(16);
  targets->addWidget(moistureTargetTick);
  targets->addWidget(moistureTargetBox);
  targets->addSpacing(16);
  targets->addWidget(allowMoreTick);
  targets->addSpacing(16);
  targets->addWidget(bucketsTick);
  targets->addStretch(1);
  solverLayout->addLayout(targets);
  auto* hint = new QLabel(QStringLiteral("V prvním sloupci tabulky zaškrtněte suroviny, jejichž "
                                         "množství se smí změnit; ostatní zůstanou."),
                          solver);
  hint->setWordWrap(true);
  auto* hintRow = new QHBoxLayout;
  hintRow->addWidget(hint, 1);
  // The label and the box were made along with the table's row but stand here, since the proposal
  // counts in the same bucket.
  hintRow->addWidget(bucketLabel);
  hintRow->addWidget(bucketSizeBox);
  solverLayout->addLayout(hintRow);
  // The buttons above each other, the proposal beside them.
  auto* proposalRow = new QHBoxLayout;
  auto* solveActions = new QVBoxLayout;
  solveButton = MakeButton(solver, "solveButton", QStringLiteral("Dopočítat"));
  applyButton = MakeButton(solver, "applyButton", QStringLiteral("Použít"));
  // Stays disabled until onSolveClicked has a proposal to apply; clearProposal disables it again.
  applyButton->setEnabled(false);
  applyButton->setToolTip(QStringLiteral("Zapíše navržená množství do směsi"));
  solveActions->addWidget(solveButton);
  solveActions->addWidget(applyButton);
  solveActions->addStretch(1);
  proposalRow->addLayout(solveActions);
  proposalText = new QLabel(solver);
  proposalText->setObjectName(QStringLiteral("proposalText"));
  proposalText->setWordWrap(true);
  proposalText->setTextFormat(Qt::PlainText);
  // Lets the user mark and copy the proposal.
  proposalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  proposalText->setAccessibleName(QStringLiteral("návrh"));
  proposalText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for a proposal of a few entries, so that nothing moves when one appears.
  proposalText->setMinimumHeight(proposalText->fontMetrics().lineSpacing() * 5);
  proposalRow->addWidget(proposalText, 1);
  solverLayout->addLayout(proposalRow);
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
  for (QCheckBox* tick : {cnTargetTick, moistureTargetTick, allowMoreTick, bucketsTick}) {
    // A proposal answers the settings it was asked with, so changing one drops it. The lambda
    // swallows the signal's value, which clearProposal, whose argument is a note, could not take.
    connect(tick, &QCheckBox::toggled, this, [this] { clearProposal(); });
  }
  for (QDoubleSpinBox* box : {cnTargetBox, moistureTargetBox}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { clearProposal(); });
  }
  // The selection model is the one setModel created above; giving the table another model would
  // replace it and this connection would no longer be heard.
  connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    removeButton->setEnabled(table->currentIndex().isValid() &&
                             table->currentIndex().row() < model->entryCount());
    showMaterialDetails();
  });
  connect(useInMixtureButton, &QPushButton::clicked, this, &RecipeWindow::onUseInMixtureClicked);
  connect(writeToCatalogueButton, &QPushButton::clicked, this,
          &RecipeWindow::onWriteToCatalogueClicked);
  // Enter in either box does what the button for the mixture does; writing to the catalogue needs
  // its own click.
  connect(bulkDensityBox, &QLineEdit::returnPressed, this, &RecipeWindow::onUseInMixtureClicked);
  connect(potassiumBox, &QLineEdit::returnPressed, this, &RecipeWindow::onUseInMixtureClicked);
  connect(bucketSizeBox, &QDoubleSpinBox::valueChanged, this, &RecipeWindow::onBucketSizeChanged);
  // The bucket size is remembered per catalogue, so another catalogue may bring another size.
  connect(&program_, &Program::catalogueChanged, this, &RecipeWindow::loadBucketSize);
  loadBucketSize();
}

// --- Following the mixture

void RecipeWindow::onMixtureShown() {
  // The proposal was computed from the quantities before this change. While onApplyClicked is
  // writing, the changes are the proposal's own, and it clears the proposal itself when done.
  if (!applying_) clearProposal();
  if (!isVisible()) {
    stale_ = true;  // caught up when shown again
    return;
  }
  refresh();
}

void RecipeWindow::showEvent(QShowEvent* event) {
  // Caught up before the window is shown, so old figures do not appear first.
  if (stale_) refresh();
  QWidget::showEvent(event);
}

void RecipeWindow::refresh() {
  stale_ = false;
  // Taken before setSheet, to see afterwards whether the number of entries changed. Measuring the
  // columns looks at the cells' contents, which would be too much work for a plain quantity step.
  const int entries = model->entryCount();
  model->setSheet(BuildRecipeSheet(mixture_.ledger, locale_));
  if (model->entryCount() != entries) fitColumns();
  renderResults();
  scheduleContents();
  const QModelIndex current = table->currentIndex();
  // The current index may be gone after a reset or may stand on the totals row; neither can be
  // removed.
  removeButton->setEnabled(current.isValid() && current.row() < model->entryCount());
  showMaterialDetails();
}

void RecipeWindow::fitColumns() {
  table->resizeColumnsToContents();
  // Room for the longer figures a quantity step may bring.
  const int quantity = table->fontMetrics().horizontalAdvance(QStringLiteral("00000,000")) + 12;
  const int figure = table->fontMetrics().horizontalAdvance(QStringLiteral("0000,00")) + 12;
  // Relies on the order of the enum: the figure columns run without a gap from kQuantity to
  // kPotassium. A column is only ever widened here, so contents longer than the sample keep their
  // room.
  for (int c = RecipeSheetModel::kQuantity; c <= RecipeSheetModel::kPotassium; ++c) {
    table->setColumnWidth(c, std::max(table->columnWidth(c), c == RecipeSheetModel::kQuantity ? quantity : figure));
  }
}

MoistureBand RecipeWindow::moistureBand() const {
  return {double(moistureBandLowBox->value()), double(moistureBandHighBox->value())};
}

void RecipeWindow::renderResults() {
  // Texts and colours are taken over as the program shows them, not computed again, so the two
  // windows agree to the last digit.
  const ShownResults& shown = program_.shownResults();
  Show(cnRatioValue, shown.cnRatio.text, shown.cnRatio.color);
  Show(moistureValue, shown.moisture.text, shown.moisture.color);
  moistureUnit->setForeColor(shown.moistureUnit.color);
  Show(phosphateValue, shown.phosphate.text, shown.phosphate.color);

  // The C:N band as the ratio's colour tells it; no judgement while it shows none.
  QString cn;
  uint32_t cnColor = colors::kGrayText;
  // Green means inside the band and red outside; with another colour, or no text, the judgement
  // stays empty. The numbers 30 and 35 stand only in these words, so a change of the band where
  // the colour is chosen has to be repeated here.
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
    // Judged by the band set in this window. Only the totals are filled in; the second part of the
    // results is left empty.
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
  // Narrowing a range can move a value and so call this slot again. In a band of 50 to 60, typing
  // 70 as the lower end makes the line above pull it back to 60; the nested call finds both ends
  // in order and changes nothing more, so it ends there.
  moistureBandHighBox->setMinimum(moistureBandLowBox->value());
  const std::unique_ptr<QSettings> settings = OpenSettings();
  settings->setValue(kBandLowKey, moistureBandLowBox->value());
  settings->setValue(kBandHighKey, moistureBandHighBox->value());
  renderResults();
  scheduleContents();
  // The call before marks the check as waiting, and this one draws it at once instead of after the
  // timer. Without the mark flushContents would return without drawing.
  flushContents();
}

void RecipeWindow::closeEvent(QCloseEvent* event) {
  // Only hidden: the pile's name, the note and the ticks stay for the next opening.
  event->accept();
}

// --- Changing the mixture, always through the main window

void RecipeWindow::onQuantityEdited(int entry, const QString& text) {
  MainWindow* main = mainWindowOrTell();
  if (main == nullptr) return;
  // As if typed into the quantity box: each comma becomes a point on the way in.
  QString typed;
  // Goes by code points, not QChars, because the rule takes a whole character; one outside the
  // basic plane is two QChars and would reach it in halves.
  for (const uint c : text.toUcs4()) {
    const char32_t mapped = DecimalKeyRule(char32_t(c));
    typed += QString::fromUcs4(&mapped, 1);
  }
  main->enterQuantity(entry, typed);
}

void RecipeWindow::onRemoveClicked() {
  const QModelIndex current = table->currentIndex();
  if (!current.isValid() || current.row() >= model->entryCount()) return;
  MainWindow* main = mainWindowOrTell();
  if (main == nullptr) return;
  const int entry = current.row() + 1;
  // The tick goes before the entry does, because setSheet only cuts ticks from the end. Of three
  // entries with 2 and 3 ticked, removing the first has to leave 1 and 2 ticked; cutting the end
  // instead would leave only 2.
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
  // The proposal and the button go together: "Použít" is enabled only while proposal_ holds
  // something. The note, if there is one, takes the place of the proposal's text.
  proposal_.reset();
  applyButton->setEnabled(false);
  proposalText->setText(note);
  proposalText->setAccessibleName(note.isEmpty() ? QStringLiteral("návrh") : note);
}

// Asks the solver for new quantities of the ticked entries and words its answer; the mixture is
// not touched until "Použít". A target whose tick is off stays unset in the request, and the
// solver's own message explains a request it cannot answer.
void RecipeWindow::onSolveClicked() {
  SolverRequest request;
  if (cnTargetTick->isChecked()) request.cnRatio = cnTargetBox->value();
  if (moistureTargetTick->isChecked()) request.moisturePct = moistureTargetBox->value();
  request.freeEntries = model->freeEntries();
  // The usual limit is 100 t of one material, as the tick's caption says; the tick raises it to
  // the solver's own.
  request.maxQuantity = allowMoreTick->isChecked() ? kSolverLargestLimit : 100;
  if (bucketsTick->isChecked()) request.bucketCubicMetres = bucketSizeBox->value();
  SolverResult result = SolveMixture(mixture_.ledger, request, locale_);
  const QString why = FromUtf8(recipe_messages::solverMessage(result, locale_));
  // Having a message does not mean having no proposal: one that misses the targets slightly comes
  // with both, and the message is then added as the last line.
  if (!result.hasProposal()) {
    clearProposal(why);
    return;
  }
  QStringList lines{QStringLiteral("Návrh:")};
  for (const ProposedQuantity& p : result.proposal) {
    const MixtureSlot& slot = mixture_.ledger.slot(p.entry);
    const QString name = QStringLiteral("„%1“").arg(FromUtf8(std::string(MaterialName(slot))));
    const QString now = FromUtf8(QuantityLocaleText(slot.quantity, locale_));
    // The same in buckets where the material has a bulk density.
    const std::optional<double> buckets =
        p.buckets ? p.buckets
                  : BucketsOfTonnes(p.quantity, bucketSizeBox->value(), slot.extras.bulkDensity);
    // Empty where neither the solver nor the bulk density gives a number of buckets, so the line
    // then shows tonnes only.
    const QString inBuckets =
        buckets ? QStringLiteral(" = %1 po %2 m³")
                      .arg(FromUtf8(recipe_messages::bucketsText(*buckets, locale_)),
                           FromUtf8(QuantityLocaleText(float(bucketSizeBox->value()), locale_)))
                : QString();
    if (p.changed) {
      // The entry's number is filled in first and the four texts in one call, so a percent sign in
      // a material's name is not taken for a place to fill.
      lines << QStringLiteral("  %1. %2: %3 t%4 (nyní %5 t)")
                   .arg(p.entry)
                   .arg(name, FromUtf8(QuantityLocaleText(p.quantity, locale_)), inBuckets, now);
    } else {
      lines << QStringLiteral("  %1. %2: beze změny, %3 t%4").arg(p.entry).arg(name, now, inBuckets);
    }
  }
  // The evaluation that came with the result, so the user sees what the mixture would become
  // before anything is written.
  const MixtureDisplay& d = result.evaluation.display;
  lines << QStringLiteral("Směs pak bude mít C:N %1, vlhkost %2 % a P2O5 %3 % v sušině.")
               .arg(FromUtf8(d.cnRatio.text.value_or("–")), FromUtf8(d.moisture.text.value_or("–")),
                    FromUtf8(d.phosphate.text.value_or("–")));
  if (!why.isEmpty()) lines << why;
  const QString text = lines.join(QLatin1Char('\n'));
  // Moved only now, since the loop and d above read from the result. The button is enabled after
  // this, when there is something to apply.
  proposal_ = std::move(result);
  proposalText->setText(text);
  proposalText->setAccessibleName(text);
  applyButton->setEnabled(true);
}

void RecipeWindow::onApplyClicked() {
  if (!proposal_) return;
  MainWindow* main = mainWindowOrTell();
  if (main == nullptr) return;
  // A copy, so that the loop does not depend on proposal_ while the main window works through the
  // changes and may call back into this window.
  const SolverResult proposal = *proposal_;
  applying_ = true;
  for (const ProposedQuantity& p : proposal.proposal) {
    // Unchanged entries are passed over. The solver's own text is entered, as if the user had
    // typed it.
    if (p.changed) main->enterQuantity(p.entry, FromUtf8(p.text));
  }
  applying_ = false;
  clearProposal(QStringLiteral("Návrh je použit: množství jsou zapsána ve směsi."));
}

// --- The recipe file

std::optional<Recipe> RecipeWindow::recipe() const {
  // No value means the box holds something that is no date, and then there is no recipe to save.
  // An empty box is allowed and gives an empty date.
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
  // A pile called "Hromada 3/2025" is offered as "Hromada 3-2025" with the suffix; a name of
  // nothing but spaces counts as empty.
  QString name = pileNameBox->text().trimmed();
  // Characters that no file name may hold on the desktops we meet.
  for (const QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, QLatin1Char('-'));
  if (name.isEmpty()) name = QStringLiteral("receptura");
  return name + suffix;
}

QString RecipeWindow::fileToWrite(const QString& caption, const QString& suffix,
                                  const QString& filter) {
  QString file = dialogs_.fileToSave(this, caption, suggestedFileName(suffix), filter);
  // An empty name means the user cancelled and is passed on as such. A name that has a suffix of
  // its own is kept: "směs.txt" stays, while "směs" becomes "směs.csv".
  if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty()) return file;
  file += suffix;
  // The dialog asked about the name without the suffix.
  if (QFileInfo::exists(file) &&
      questions_.ask(this, recipe_messages::replaceFile(QFileInfo(file).fileName()),
                     messages::title(), Buttons::YesNo) != Answer::Yes) {
    // To the callers a refused overwrite looks like a cancelled dialog, and they stop without a
    // message.
    return QString();
  }
  return file;
}

void RecipeWindow::onSaveClicked() {
  // The date is checked before the file dialog opens, so the user does not choose a name in vain.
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
  // The tests run in this order and stop at the first failure. Only commit puts the new file in
  // the old one's place, so a write that came up short does not get that far.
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
  // Reads one byte past the limit, because the size asked before may be less than what the file
  // gives, for instance while it is still growing. That extra byte shows the file to be too large
  // without reading the rest of it.
  const QByteArray bytes = in.read(kLargestRecipeFile + 1);
  if (in.error() != QFileDevice::NoError || bytes.size() > kLargestRecipeFile) {
    questions_.tell(this,
                    bytes.size() > kLargestRecipeFile ? recipe_messages::fileTooLarge(name)
                                                      : recipe_messages::fileUnreadable(name),
                    messages::title(), in.errorString());
    return;
  }
  // The reader gets a view into bytes, not a copy, so bytes has to stay alive while it works.
  const RecipeReadResult read =
      ReadRecipeFile(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!read.read()) {
    questions_.tell(this,
                    recipe_messages::recipeRefused(name, recipe_messages::recipeReadMessage(read)),
                    messages::title());
    return;
  }
  // The file is fully read and the main window found before the user is asked about replacing, so
  // a "yes" is not asked for when opening cannot go on.
  MainWindow* main = mainWindowOrTell();
  if (main == nullptr) return;
  if (mixture_.ledger.count() > 0 &&
      questions_.ask(this, recipe_messages::replaceMixture(name, mixture_.ledger.count()),
                     messages::title(), Buttons::YesNo) != Answer::Yes) {
    return;
  }
  const AddEntryResult added = RebuildLedger(mixture_.ledger, read.recipe.entries);
  // The pile's name, date and note take the file's values only once its entries were accepted; a
  // refused recipe does not overwrite them.
  if (!added.added()) {
    questions_.tell(this, messages::insertRefused(added), messages::title());
    return;
  }
  // Ticks are kept by position, so those of the old mixture would otherwise pass to whatever
  // entries now stand in the same places.
  model->clearTicks();
  pileNameBox->setText(FromUtf8(read.recipe.pileName));
  dateBox->setText(ShownDate(read.recipe.date));
  noteBox->setPlainText(FromUtf8(read.recipe.note));
  main->showMixture();
}

// --- The print

MainWindow* RecipeWindow::mainWindowOrTell() {
  // The main window may have been closed while this one stayed open. On null the user has been
  // told already, so the caller only has to return.
  MainWindow* main = program_.mainWindow();
  if (main == nullptr) questions_.tell(this, recipe_messages::noMainWindow(), messages::title());
  return main;
}

QString RecipeWindow::cataloguePath() const {
#ifdef MURVELA_RECIPE_SOURCES
  // An open catalogue is needed, not just a main window. The print shows an empty path as no
  // catalogue, and bucketSizeKey then gives no key.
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
  // Ledger entries are numbered from 1. A material used twice is asked for twice; the map returned
  // holds it once.
  for (int i = 1; i <= mixture_.ledger.count(); ++i) {
    materials << FromUtf8(std::string(MaterialName(mixture_.ledger.slot(i))));
  }
  return main->table()->sources(materials);
#else
  return {};
#endif
}

RecipePrintout RecipeWindow::printout() {
  // The contents and the check are read from their labels further down, and a change of the last
  // few milliseconds may still be waiting for the timer.
  flushContents();
  RecipePrintout p;
  p.pileName = pileNameBox->text();
  p.date = dateBox->text().trimmed();
  p.note = noteBox->toPlainText();
  p.catalogue = cataloguePath();
  p.bucket = FromUtf8(QuantityLocaleText(float(bucketSizeBox->value()), locale_)) + QStringLiteral(" m³");
  // The column of ticks is left out, so a printed column is one less than the model's: the
  // material moves from 2 to 1 and the basis from 12 to 11. The headings and the rows below start
  // at the same column to stay in line.
  for (int c = RecipeSheetModel::kNumber; c < RecipeSheetModel::kColumnCount; ++c) {
    p.headings << RecipeSheetModel::heading(c);
    if (c == RecipeSheetModel::kMaterial || c == RecipeSheetModel::kBasis)
      p.textColumns << c - RecipeSheetModel::kNumber;
  }
  // The model's rows end with the totals, which is where the page expects the row it prints bold.
  // An empty mixture gives no rows, and the page says so instead.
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
  for (const auto& [heading, label] : {std::pair{QStringLiteral("N v sušině"), nitrogenValue},
                                       std::pair{QStringLiteral("K2O v sušině"), potassiumValue},
                                       std::pair{QStringLiteral("Organické látky v sušině"), organicMatterValue}}) {
    // The dash is the one renderContents writes for a missing value; a percent sign beside it
    // would make no sense.
    const bool value = label->caption() != QStringLiteral("–");
    p.contents.push_back({heading, label->caption(), value ? QStringLiteral("%") : QString(),
                          ColorFromValue(label->foreColor()), QString(), QColor()});
  }
  for (size_t i = 0; i < checkFigures.size(); ++i) {
    // The outcome's caption ends with a colon and the rule with a colon and a space, so the texts
    // join without anything added.
    p.checks.push_back({checkOutcomes[i]->caption(), checkRules[i]->text() + checkFigures[i]->caption(),
                        ColorFromValue(checkOutcomes[i]->foreColor())});
  }
  p.checkNote = recipe_messages::checkNote();
  // Each material once, in the order of the mixture.
  const std::map<QString, QString> sources = catalogueSources();
  std::set<QString> listed;
  for (int i = 1; i <= mixture_.ledger.count(); ++i) {
    const QString material = FromUtf8(std::string(MaterialName(mixture_.ledger.slot(i))));
    // A material without a source in the catalogue is left out. The insertion reports false for a
    // name already listed, which keeps the second entry of the same material from repeating its
    // source.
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
  // The margins decide the page rectangle that PrintRecipe fits the text into.
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  printer.setDocName(kCaption);
  printer.setCreator(QStringLiteral("MURVELA 2.00"));
  // A file that is missing or empty after printing counts as a failure too, since QFileInfo gives
  // a size of 0 for both.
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
  // Page and margins are set before the dialog, as its starting values; what the user chooses
  // there comes later and holds.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  printer.setDocName(kCaption);
  printer.setCreator(QStringLiteral("MURVELA 2.00"));
  // The texts are gathered only after this, so a cancelled print costs no more than the dialog.
  if (!dialogs_.choosePrinter(this, printer)) return;
  if (!PrintRecipe(printer, printout())) {
    questions_.tell(this, recipe_messages::printFailed(), messages::title());
  }
}

// --- Volume, contents and the material's own values

QString RecipeWindow::bucketSizeKey() const {
  const QString path = cataloguePath();
  if (path.isEmpty()) return QString();
  // In a settings key "/" separates groups, so a path has to be encoded to stay one name:
  // "/data/a" becomes "%2Fdata%2Fa".
  return kBucketKey + QStringLiteral("_katalog/") +
         QString::fromLatin1(QUrl::toPercentEncoding(path));
}

void RecipeWindow::loadBucketSize() {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  const QString key = bucketSizeKey();
  bool ok = false;
  double size = key.isEmpty() ? 0 : settings->value(key).toDouble(&ok);
  // Tried in turn: the size of the open catalogue, the last one set for any, then the default of
  // 1.5 m³. A size that is not a number, not above zero or above the largest allowed counts as
  // missing at either step.
  if (!ok || !(size > 0 && size <= kLargestBucket)) size = settings->value(kBucketKey).toDouble(&ok);
  if (!ok || !(size > 0 && size <= kLargestBucket)) size = kDefaultBucket;
  // Setting the box calls onBucketSizeChanged. The flag keeps that from storing the size, or
  // merely opening a catalogue would make its bucket the last one set.
  loadingBucket_ = true;
  bucketSizeBox->setValue(size);
  loadingBucket_ = false;
  // Given again here because the box signals only a changed value. The box's value is used, not
  // the one read, since the box rounds to two decimals and keeps to its range: a stored 0.01
  // becomes 0.05.
  model->setBucketSize(bucketSizeBox->value());
}

void RecipeWindow::onBucketSizeChanged() {
  model->setBucketSize(bucketSizeBox->value());
  clearProposal();
  if (loadingBucket_) return;
  const std::unique_ptr<QSettings> settings = OpenSettings();
  // Stored twice: as the last size set, for catalogues that have none yet, and under the open
  // catalogue's own key.
  settings->setValue(kBucketKey, bucketSizeBox->value());
  if (const QString key = bucketSizeKey(); !key.isEmpty()) settings->setValue(key, bucketSizeBox->value());
}

// Turns a typed volume or number of buckets into tonnes and enters those as the quantity; the
// mixture stores no volume. Four buckets of 1,5 m³ of a material at 0,5 t/m³ stand for 3 t. When
// there is no conversion, the user is told why and the mixture stays as it was.
void RecipeWindow::onVolumeEdited(int entry, const QString& text, bool buckets) {
  if (entry < 1 || entry > mixture_.ledger.count()) return;
  const MixtureSlot& slot = mixture_.ledger.slot(entry);
  const QString material = FromUtf8(std::string(MaterialName(slot)));
  const QString typed = text.trimmed();
  const std::optional<double> amount = ParseAmount(ToUtf8(typed), locale_);
  VolumeConversion converted{VolumeStatus::BadAmount};
  if (amount) {
    converted = buckets ? TonnesFromBuckets(*amount, bucketSizeBox->value(), slot.extras.bulkDensity)
                        : TonnesFromVolume(*amount, slot.extras.bulkDensity);
  } else if (!slot.extras.bulkDensity || !(*slot.extras.bulkDensity > 0)) {
    // The text is no number, but the material has no usable bulk density either, and correcting
    // the number alone would not help. The missing density is therefore what the user is told.
    converted.status = VolumeStatus::NoDensity;
  }
  if (!converted.converted()) {
    questions_.tell(this, recipe_messages::volumeRefused(material, typed, converted.status, buckets),
                    messages::title());
    return;
  }
  MainWindow* main = mainWindowOrTell();
  if (main == nullptr) return;
  // The tonnes as a typed quantity, so both windows show what the quantity box stores.
  main->enterQuantity(entry, FromUtf8(ExactQuantityText(converted.tonnes, locale_)));
}

void RecipeWindow::scheduleContents() {
  // A dragged scale changes the mixture a few hundred times a second; these figures follow
  // it a few dozen times, which the eye cannot tell from every step.
  contentsPending_ = true;
  // A running timer is left alone. Starting it again on every step would put the drawing off for
  // as long as the user drags; this way it comes about every 40 ms, some 25 times a second.
  if (!contentsTimer_->isActive()) contentsTimer_->start();
}

void RecipeWindow::flushContents() {
  // Both the timer and code that needs the figures now end up here. Without something waiting the
  // labels are up to date; otherwise the timer is stopped so that the same figures are not drawn
  // twice.
  if (!contentsPending_) return;
  contentsTimer_->stop();
  renderContents();
}

void RecipeWindow::renderContents() {
  contentsPending_ = false;
  // The sheet last given to the model is used, so these figures belong to the same mixture as the
  // table.
  const RecipeSheet& sheet = model->sheet();
  // Contents are shares of a mass; without any mass there is nothing to show but dashes, whatever
  // the sheet holds.
  const bool any = sheet.results.totals.allZero != 1 && sheet.results.totals.totalMass > 0;
  const auto show = [&](Label* label, const std::optional<double>& value, const char* pattern) {
    // A value that is infinite or not a number is shown as a dash, the same as a missing one.
    if (any && value && std::isfinite(*value)) {
      Show(label, FromUtf8(FormatPattern(float(*value), pattern, locale_)), colors::kNavy);
    } else {
      Show(label, QStringLiteral("–"), colors::kGrayText);
    }
  };
  show(nitrogenValue, sheet.ofDryMatter.nitrogenPct, "###0.00");
  show(potassiumValue, sheet.ofDryMatter.potassiumPct, "###0.00");
  show(organicMatterValue, sheet.ofDryMatter.organicMatterPct, "###0.0");

  const MoistureBand band = moistureBand();
  std::vector<CompostCheckItem> items = CheckCompostMixture(sheet, band);
  // Only the lines whose judgement changed are worded again (the check follows every step).
  const bool sameBand = band.low == checkedBand_.low && band.high == checkedBand_.high;
  bool moved = false;
  for (size_t i = 0; i < checkFigures.size() && i < items.size(); ++i) {
    const CompostCheckItem& item = items[i];
    // (A line naming entries is worded again: the names may have changed.)
    if (sameBand && i < checked_.size() && checked_[i] == item && item.missing.empty()) continue;
    const recipe_messages::CheckWords words = recipe_messages::checkWords(item, sheet, band, locale_);
    const uint32_t color = item.outcome == CheckOutcome::Met      ? colors::kGreen
                           : item.outcome == CheckOutcome::NotMet ? colors::kRed
                                                                  : colors::kGrayText;
    const QString outcome = recipe_messages::checkOutcome(item.outcome) + QStringLiteral(":");
    // Text and colour are both compared, and a label that would not change is not touched and so
    // not repainted.
    if (checkOutcomes[i]->caption() != outcome || checkOutcomes[i]->foreColor() != color)
      Show(checkOutcomes[i], outcome, color);
    const QString rule = FromUtf8(words.rule) + QStringLiteral(": ");
    if (checkRules[i]->text() != rule) {
      checkRules[i]->setText(rule);
      // The figure stands right after the rule, so a rule of another length has to move it. The
      // panel is placed once after the loop, not for each line.
      moved = true;
    }
    const QString figure = FromUtf8(words.figure);
    if (checkFigures[i]->caption() != figure || checkFigures[i]->foreColor() != color)
      Show(checkFigures[i], figure, color);
  }
  if (moved) checkPanel_->place();
  // Kept for the next comparison. The loop above refers into items, so they are moved only after
  // it.
  checked_ = std::move(items);
  checkedBand_ = band;
}

// One line of the check as a single text: outcome, rule and figure, with rules counted from 0. A
// negative number turns into a huge one in the conversion, so the single test below refuses it as
// well.
QString RecipeWindow::checkText(int rule) {
  flushContents();
  const size_t i = static_cast<size_t>(rule);
  if (i >= checkFigures.size()) return QString();
  return checkOutcomes[i]->caption() + QLatin1Char(' ') + checkRules[i]->text() + checkFigures[i]->caption();
}

// Returns 0 when nothing is selected or the totals row is; entries start at 1, so 0 cannot be
// mistaken for one.
int RecipeWindow::selectedEntry() const {
  const QModelIndex current = table->currentIndex();
  if (!current.isValid() || current.row() >= model->entryCount()) return 0;
  return current.row() + 1;
}

void RecipeWindow::showMaterialDetails() {
  const int entry = selectedEntry();
  // The selection comes from the table and the values from the ledger, so the number is checked
  // against the ledger before it is read there.
  const bool has = entry >= 1 && entry <= mixture_.ledger.count();
  const MaterialExtras extras = has ? mixture_.ledger.slot(entry).extras : MaterialExtras{};
  // What the user is typing stays while the figures of the same entry change.
  if (entry == detailsEntry_ && extras == detailsShown_) return;
  // Remembers whose values the boxes hold. Both buttons go by this entry and not by the table's
  // selection, so typed values reach the entry they were typed for.
  detailsEntry_ = entry;
  detailsShown_ = extras;
  const auto text = [this](const std::optional<float>& v) {
    // A missing value leaves the box empty, and typedExtras reads an empty box as a missing value,
    // so showing and reading back agree.
    return v ? FromUtf8(QuantityLocaleText(*v, locale_)) : QString();
  };
  const QString material = has ? FromUtf8(std::string(MaterialName(mixture_.ledger.slot(entry)))) : QString();
  const QString title =
      has ? QStringLiteral("%1. %2").arg(entry).arg(material) : QStringLiteral("Vyberte surovinu v tabulce");
  materialTitle->setText(title);
  materialTitle->setAccessibleName(title);
  materialTitle->setToolTip(!has ? QString()
                            : extras.organicMatterPct
                                ? QStringLiteral("organické látky %1 %").arg(text(extras.organicMatterPct))
                                : QStringLiteral("organické látky: bez údaje"));
  bulkDensityBox->setText(text(extras.bulkDensity));
  potassiumBox->setText(text(extras.potassiumPct));
  for (QWidget* w : std::initializer_list<QWidget*>{bulkDensityBox, potassiumBox, useInMixtureButton,
                                                     writeToCatalogueButton}) {
    w->setEnabled(has);
  }
}

std::optional<MaterialExtras> RecipeWindow::typedExtras() {
  const int entry = detailsEntry_;
  // The entry is remembered from when the details were shown, and the mixture may have become
  // shorter since.
  if (entry < 1 || entry > mixture_.ledger.count()) return std::nullopt;
  // Starts from the entry's own values, because the organic matter has no box here and would be
  // lost from a fresh set.
  MaterialExtras extras = mixture_.ledger.slot(entry).extras;
  struct Box {
    QLineEdit* box;
    std::optional<float>* value;
    bool density;
  };
  // The pointers lead into extras, so what is typed lands in the copy that is returned, and the
  // ledger stays untouched until the caller stores it.
  for (const Box& b : {Box{bulkDensityBox, &extras.bulkDensity, true},
                       Box{potassiumBox, &extras.potassiumPct, false}}) {
    const QString typed = b.box->text().trimmed();
    if (typed.isEmpty()) {
      b.value->reset();
      continue;
    }
    const std::optional<double> v = ParseAmount(ToUtf8(typed), locale_);
    QString problem;
    if (!v) {
      problem = recipe_messages::valueNotANumber(b.box->accessibleName(), typed);
    } else if (b.density ? !(*v > 0 && *v <= kLargestBulkDensity) : !(*v >= 0 && *v <= kLargestPotassium)) {
      // A bulk density has to be above zero, as tonnes are divided by it to get a volume, while a
      // potassium content of 0 is a valid figure. Both ranges are tested in the negated form,
      // which refuses a NaN too.
      problem = b.density ? recipe_messages::bulkDensityOutOfRange(typed)
                          : recipe_messages::potassiumOutOfRange(typed);
    }
    if (!problem.isEmpty()) {
      questions_.tell(this, problem, messages::title());
      // The checking stops at the first box in trouble and selects its text, so the user can type
      // over it; the other box is checked on the next try.
      b.box->setFocus();
      b.box->selectAll();
      return std::nullopt;
    }
    *b.value = static_cast<float>(*v);
  }
  return extras;
}

void RecipeWindow::onUseInMixtureClicked() {
  const int entry = detailsEntry_;
  const std::optional<MaterialExtras> extras = typedExtras();
  if (!extras) return;
  // Only this entry takes the values. Others of the same material keep theirs, unlike after
  // writing to the catalogue. No quantity changes, so redrawing this window is enough.
  mixture_.ledger.SetExtras(entry, *extras);
  refresh();
}

// Finds the one catalogue record the entry belongs to, writes the values that differ from the
// stored ones, and then gives them to the mixture's entries of that record. The order matters: a
// refusal, a "no" or a failed write returns before the ledger is changed, so the mixture does not
// claim values the catalogue lacks.
void RecipeWindow::onWriteToCatalogueClicked() {
  const int entry = detailsEntry_;
  const std::optional<MaterialExtras> extras = typedExtras();
  if (!extras) return;
#ifdef MURVELA_RECIPE_SOURCES
  MainWindow* main = program_.mainWindow();
  MaterialTable* catalogue = main != nullptr ? main->table() : nullptr;
  if (catalogue == nullptr || !catalogue->isOpen()) {
    questions_.tell(this, recipe_messages::noCatalogue(), messages::title());
    return;
  }
  // A copy, not a reference, since the last loop changes the ledger's entries while still
  // comparing with this one.
  const MixtureSlot slot = mixture_.ledger.slot(entry);
  const QString material = FromUtf8(std::string(MaterialName(slot)));
  // The record the entry came from: of its name, and where several are, of its values.
  std::vector<MaterialTable::NamedRecord> found = catalogue->recordsNamed(material);
  // Counted before the narrowing, for the message. Of three records with the name, two with the
  // entry's values leave found at two, and the user reads that three bear the name; none at all
  // gives the other message.
  const int named = int(found.size());
  // A single record of that name is taken even when its values differ from the entry's; comparing
  // is only for telling several apart.
  if (found.size() > 1) {
    std::vector<MaterialTable::NamedRecord> same;
    for (const MaterialTable::NamedRecord& r : found) {
      if (SameValues(r.record, slot, locale_)) same.push_back(r);
    }
    found = std::move(same);
  }
  const QString path = catalogue->path();
  if (found.size() != 1) {
    questions_.tell(this,
                    named == 0 ? murvela::messages::materialNotInCatalogue(material, path)
                               : murvela::messages::materialAmbiguous(material, named, path),
                    messages::title());
    return;
  }
  OptionalEdit edit;
  // The places follow the field constants used below: the bulk density first, the potassium
  // second.
  edit.value = {extras->bulkDensity, extras->potassiumPct};
  // Only what the user changed against what the record holds now.
  const MaterialRecord& stored = found.front().record;
  const auto storedValue = [this](const QString& text) {
    return text.isEmpty() ? std::optional<float>() : ParseFieldNumber(ToUtf8(text), locale_);
  };
  // Two missing values count as equal, so an empty box against an empty field is no change. A box
  // cleared over a stored value is one, and writes the field empty.
  edit.edited[kObjemovaHmotnost] = storedValue(stored.objemovaHmotnost) != extras->bulkDensity;
  edit.edited[kDraslik] = storedValue(stored.draslik) != extras->potassiumPct;
  bool addAbsent = false;
  const OptionalBinding& binding = catalogue->optionalBinding();
  QStringList absent;
  // Gathers the missing columns the user has typed a value for, so that one question covers them
  // all.
  for (int f = 0; f < kOptionalFieldCount; ++f) {
    // An absent field is added only for a value, not to store a Null.
    if (binding.absent(f) && edit.edited[size_t(f)] && !edit.value[size_t(f)]) edit.edited[size_t(f)] = false;
    if (binding.absent(f) && edit.edited[size_t(f)]) absent << optionalFieldLabel(f);
  }
  if (!absent.isEmpty()) {
    // Whether columns can be added at all is asked first, so the user does not agree to something
    // that is then refused.
    if (const QString why = catalogue->addFieldsRefusal(); !why.isEmpty()) {
      questions_.tell(this, murvela::messages::addColumnsRefused(path, why), messages::title());
      return;
    }
    if (questions_.ask(this, murvela::messages::addOptionalFieldsQuestion(path, absent), messages::title(),
                       Buttons::YesNo) != Answer::Yes) {
      return;
    }
    addAbsent = true;
  }
  // With nothing changed against the record there is nothing to write, but the mixture below still
  // takes the values, as the entry may have differed from its record.
  if (edit.edited[kObjemovaHmotnost] || edit.edited[kDraslik]) {
    const Message problem = catalogue->writeOptionalValues(found.front().id, material, edit, addAbsent);
    if (!problem.isEmpty()) {
      questions_.tell(this, problem.text, messages::title(), problem.details);
      return;
    }
  }
  // The catalogue holds them now: every entry of that record takes them.
  for (int i = 1; i <= mixture_.ledger.count(); ++i) {
    const MixtureSlot& other = mixture_.ledger.slot(i);
    // The chosen entry takes the values in any case. Another one has to match in both name and
    // values, so an entry from a second record of the same name, with other contents, is left
    // alone.
    if (i != entry && (MaterialName(other) != MaterialName(slot) ||
                       !SameValues(found.front().record, other, locale_))) {
      continue;
    }
    // Starts from the entry's own extras so that its organic matter stays as it was.
    MaterialExtras updated = other.extras;
    updated.bulkDensity = extras->bulkDensity;
    updated.potassiumPct = extras->potassiumPct;
    mixture_.ledger.SetExtras(i, updated);
  }
  refresh();
#else
  (void)entry;
  questions_.tell(this, recipe_messages::noCatalogue(), messages::title());
#endif
}

}  // namespace murvela::ui
