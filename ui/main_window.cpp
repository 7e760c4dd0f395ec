#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QShortcut>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "ui/about_window.h"
#include "ui/look.h"
#include "ui/program.h"
#include "ui/resources.h"
#include "ui/twips.h"

// The catalogue's table and view, as far as this build has them.
#if defined(MURVELA_HAVE_CATALOGUE) && __has_include("catalogue/material_table.h")
#include "catalogue/material_table.h"
#define MURVELA_UI_TABLE 1
#endif
#if defined(MURVELA_UI_TABLE) && __has_include("catalogue/catalogue_view.h")
#include "catalogue/catalogue_view.h"
#define MURVELA_UI_VIEW 1
#endif

namespace murvela::ui {

namespace {

const QString kCaption = QStringLiteral("MURVELA 2.00 - Databáze organických materiálů");

// Place, size, focus order (-1: never takes the focus) and stacking (1 = topmost) of every
// control on the window. Controls that are windows of their own always lie above the ones
// drawn on the window's surface.
struct Place {
  const char* name;
  int left, top, width, height;
  int tab;
  int stack;
  bool windowed;
};

constexpr Place kLayout[] = {
    // Top bar and catalogue.
    {"Command8", 45, 30, 1035, 360, 22, 10, true},
    {"Command3", 1200, 30, 1035, 360, 9, 7, true},
    {"Data1", 3120, 0, 1455, 345, -1, 19, true},
    {"DBGrid1", 0, 480, 8055, 3375, 39, 4, true},
    // Mixture panel.
    {"Command4", 0, 3960, 1035, 360, 10, 6, true},
    {"Command5", 0, 4440, 1035, 360, 14, 12, true},
    {"Text9", 1320, 4080, 1935, 360, 17, 21, true},
    {"Label7(0)", 3360, 4155, 2055, 255, -1, 23, false},
    {"Text6", 4785, 4140, 375, 285, 16, 1, true},
    {"Combo1", 1320, 4560, 3120, 315, 18, 11, true},
    {"Label5", 1275, 4920, 735, 255, -1, 43, false},
    {"Text7", 1995, 4905, 975, 285, 12, 13, true},
    {"Label6", 3000, 4920, 135, 255, -1, 42, false},
    {"Command2", 120, 5280, 375, 255, 41, 3, true},
    {"HScroll1", 240, 5280, 7455, 255, 40, 5, true},
    {"Command6", 7440, 5280, 495, 255, 42, 2, true},
    // Results.
    {"Label10", 0, 5760, 1590, 975, -1, 48, false},
    {"Label9(0)", 180, 5610, 1215, 375, -1, 41, false},
    {"Label8", 75, 5880, 1440, 855, -1, 40, false},
    {"Label12", 1755, 5760, 1485, 975, -1, 49, false},
    {"Label9(1)", 2055, 5610, 855, 375, -1, 35, false},
    {"Label11", 1755, 5865, 1035, 840, -1, 36, false},
    {"Label13(0)", 2640, 6000, 645, 720, -1, 34, false},
    {"Label16", 3360, 5760, 3255, 975, -1, 30, false},
    {"Label9(2)", 4680, 5640, 615, 375, -1, 28, false},
    {"Label9(3)", 4920, 5760, 855, 255, -1, 27, false},
    {"Label18", 4080, 5880, 1455, 855, -1, 25, false},
    {"Label17(0)", 5400, 6000, 645, 720, -1, 29, false},
    {"Label17(1)", 5880, 6360, 645, 360, -1, 26, false},
    {"Shape1", 0, 3960, 8100, 2805, -1, 22, false},
    // Added: the recipe sheet's button in the free top right corner, last in the focus order.
    {"recipeButton", 6795, 30, 1275, 360, 43, 50, true},
};

constexpr uint32_t kGrey = 0x00808080;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QFont font) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(font);
  button->setAutoDefault(false);
  button->setAccessibleName(caption);
  return button;
}

TextBox* MakeTextBox(QWidget* parent, const char* name, const QString& accessibleName,
                     QFont font) {
  auto* box = new TextBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(font);
  box->setAccessibleName(accessibleName);
  return box;
}

struct LabelLook {
  Face face;
  double points;
  bool bold;
  Label::Align align;
  bool opaque;
  uint32_t foreColor = SystemColorValue(syscolor::kButtonText);
  bool border = false;
};

Label* MakeLabel(QWidget* parent, const char* name, const QString& caption, const LabelLook& look,
                 const QString& accessibleName = {}) {
  auto* label = new Label(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(ControlFont(look.face, look.points, look.bold));
  label->setCaption(caption);
  label->setAlign(look.align);
  label->setOpaque(look.opaque);
  label->setForeColor(look.foreColor);
  label->setBorder(look.border);
  label->setAccessibleName(accessibleName.isEmpty() ? caption : accessibleName);
  return label;
}

}  // namespace

MainWindow::MainWindow(Program& program, QuestionService& questions, const NumberLocale& locale,
                       Mixture& mixture, RecordReader reader)
    : QWidget(nullptr, kWindowFrame),
      program_(program),
      questions_(questions),
      locale_(locale),
      mixture_(mixture),
      recordReader_(std::move(reader)) {
  // The window itself holds the focus when shown, so that no visible control shows it.
  SetUpWindow(this, "Form1", kCaption);
  resize(designSize());

  buildLayout();
  buildCatalogue();
  arrangeStackingAndFocus();
  setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
  // The grid, the navigator and the view read the table: they go first.
  delete grid;
  delete navigator;
#ifdef MURVELA_UI_VIEW
  delete catalogue_;
#endif
#ifdef MURVELA_UI_TABLE
  delete table_;
#endif
}

QSize MainWindow::designSize() { return QSize(TwipsToPixels(8115), TwipsToPixels(6795)); }

void MainWindow::buildLayout() {
  const QFont sans = ControlFont(Face::MsSansSerif, 8.25);

  infoButton = MakeButton(this, "Command8", QStringLiteral("Info"), sans);
  deleteButton = MakeButton(this, "Command3", QStringLiteral("Smazat"), sans);

  insertButton = MakeButton(this, "Command4", QStringLiteral("Vložit"), sans);
  removeAllButton = MakeButton(this, "Command5", QStringLiteral("Odebrat vše"), sans);

  entryHeader = MakeTextBox(this, "Text9", QStringLiteral("SUROVINA"),
                            ControlFont(Face::TimesNewRoman, 14.25));
  entryHeader->setFrame(false);
  entryHeader->setLocked(true);
  {
    QPalette p = entryHeader->palette();
    p.setColor(QPalette::Base, SystemColor(syscolor::kScrollBar));
    entryHeader->setPalette(p);
  }

  entryCountCaption = MakeLabel(this, "Label7(0)", QStringLiteral("z celkového počtu"),
                                {Face::MsSansSerif, 8.25, false, Label::Align::Left, true});

  entryCountBox = MakeTextBox(this, "Text6", QStringLiteral("z celkového počtu"),
                              ControlFont(Face::TimesNewRoman, 9.75, true));
  entryCountBox->setFrame(false);
  entryCountBox->setLocked(true);
  {
    QPalette p = entryCountBox->palette();
    p.setColor(QPalette::Base, SystemColor(syscolor::kMenu));
    entryCountBox->setPalette(p);
  }

  entryList = new ComboBox(this);
  entryList->setObjectName(QStringLiteral("Combo1"));
  entryList->setFont(sans);
  entryList->setAccessibleName(QStringLiteral("suroviny směsi"));

  quantityCaption = MakeLabel(this, "Label5", QStringLiteral("množství:"),
                              {Face::MsSansSerif, 8.25, false, Label::Align::Left, true});
  quantityBox = MakeTextBox(this, "Text7", QStringLiteral("množství"), sans);
  quantityUnit = MakeLabel(this, "Label6", QStringLiteral("t"),
                           {Face::MsSansSerif, 8.25, false, Label::Align::Left, true});

  const QFont serif = ControlFont(Face::TimesNewRoman, 8.25);
  scaleStartButton = MakeButton(this, "Command2", QStringLiteral("0 t"), serif);
  quantityScale = new ScrollBar(this);
  quantityScale->setObjectName(QStringLiteral("HScroll1"));
  quantityScale->setAccessibleName(QStringLiteral("množství v tunách"));
  quantityScale->setFocusPolicy(Qt::StrongFocus);  // it has its place in the focus order
  scaleEndButton = MakeButton(this, "Command6", QStringLiteral("100 t"), serif);

  // Results: three framed boxes, their headings across the frames' top edges, the values.
  const LabelLook frame{Face::MsSansSerif, 8.25, false, Label::Align::Left, true,
                        SystemColorValue(syscolor::kButtonText), true};
  const LabelLook heading{Face::TimesNewRoman, 12, true, Label::Align::Center, true};
  cnRatioFrame = MakeLabel(this, "Label10", QString(), frame, QStringLiteral("rámeček poměru C:N"));
  cnRatioHeading = MakeLabel(this, "Label9(0)", QStringLiteral("Poměr C:N"), heading);
  cnRatioResult = MakeLabel(this, "Label8", QString(),
                            {Face::Arial, 36, true, Label::Align::Center, false, colors::kGreen},
                            QStringLiteral("Poměr C:N"));
  moistureFrame = MakeLabel(this, "Label12", QString(), frame, QStringLiteral("rámeček vlhkosti"));
  moistureHeading = MakeLabel(this, "Label9(1)", QStringLiteral("Vlhkost"), heading);
  moistureResult = MakeLabel(this, "Label11", QString(),
                             {Face::Arial, 36, true, Label::Align::Center, false, colors::kNavy},
                             QStringLiteral("Vlhkost"));
  moistureUnit = MakeLabel(this, "Label13(0)", QStringLiteral("%"),
                           {Face::Arial, 27.75, true, Label::Align::Center, false, kGrey});
  phosphateFrame = MakeLabel(this, "Label16", QString(), frame, QStringLiteral("rámeček P2O5"));
  phosphateHeading = MakeLabel(this, "Label9(2)", QStringLiteral("P O"), heading,
                               QStringLiteral("P2O5"));
  phosphateSubscripts = MakeLabel(this, "Label9(3)", QStringLiteral("2   5 "),
                                  {Face::TimesNewRoman, 8.25, true, Label::Align::Left, false},
                                  QStringLiteral("P2O5"));
  phosphateResult = MakeLabel(this, "Label18", QStringLiteral("0,15"),
                              {Face::Arial, 36, true, Label::Align::Left, false, kGrey},
                              QStringLiteral("P2O5 v sušině"));
  phosphateUnit = MakeLabel(this, "Label17(0)", QStringLiteral("%"),
                            {Face::Arial, 27.75, true, Label::Align::Center, false, kGrey});
  dryMatterUnit = MakeLabel(this, "Label17(1)", QStringLiteral("suš."),
                            {Face::Arial, 12, true, Label::Align::Center, false, kGrey});
  // A result's accessible name is the value it shows; its description says what it is.
  for (Label* value : {cnRatioResult, moistureResult, phosphateResult}) {
    value->setAccessibleDescription(value->accessibleName());
    value->setAccessibleName(QString());
  }
  panelOutline = new Shape(this);
  panelOutline->setObjectName(QStringLiteral("Shape1"));
  startResults_ = {{cnRatioResult->caption(), cnRatioResult->foreColor()},
                   {moistureResult->caption(), moistureResult->foreColor()},
                   {QString(), moistureUnit->foreColor()},
                   {phosphateResult->caption(), phosphateResult->foreColor()}};

  recipeButton = MakeButton(this, "recipeButton", QStringLiteral("Receptura…"), sans);
  recipeButton->setToolTip(QStringLiteral("Celá směs na jednom listu (Ctrl+R)"));
  connect(recipeButton, &QPushButton::clicked, this, &MainWindow::onRecipeClicked);
  auto* recipeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  connect(recipeShortcut, &QShortcut::activated, this, &MainWindow::onRecipeClicked);

  // The panel's handlers.
  connect(infoButton, &QPushButton::clicked, this, &MainWindow::onInfoClicked);
  connect(insertButton, &QPushButton::clicked, this, &MainWindow::onInsertClicked);
  connect(removeAllButton, &QPushButton::clicked, this, &MainWindow::onRemoveAllClicked);
  connect(entryList, &ComboBox::click, this, &MainWindow::onEntryPicked);
  connect(quantityBox, &TextBox::change, this, &MainWindow::onQuantityChanged);
  quantityBox->setKeyPressHook([this](char32_t code) { return onQuantityKeyPress(code); });
  connect(quantityScale, &ScrollBar::scroll, this, &MainWindow::onScaleScrolled);
}

void MainWindow::buildCatalogue() {
#ifdef MURVELA_UI_TABLE
  table_ = new MaterialTable(locale_, this);
  connect(table_, &MaterialTable::opened, this, &MainWindow::catalogueOpened);
#endif
#ifdef MURVELA_UI_VIEW
  catalogue_ = new CatalogueView(this, *table_, questions_, locale_);
  catalogue_->setParent(this);
  grid = catalogue_->grid();
  navigator = catalogue_->navigator();
  grid->setObjectName(QStringLiteral("DBGrid1"));
  navigator->setObjectName(QStringLiteral("Data1"));
  if (grid->accessibleName().isEmpty()) grid->setAccessibleName(QStringLiteral("katalog"));
  if (navigator->accessibleName().isEmpty()) navigator->setAccessibleName(QStringLiteral("záznamy"));
  navigator->setFocusPolicy(Qt::NoFocus);
  connect(deleteButton, &QPushButton::clicked, catalogue_, &CatalogueView::onDeleteClicked);
#endif
}

void MainWindow::arrangeStackingAndFocus() {
  std::vector<const Place*> places;
  for (const Place& place : kLayout) {
    QWidget* widget = findChild<QWidget*>(QString::fromLatin1(place.name),
                                          Qt::FindDirectChildrenOnly);
    if (widget == nullptr) continue;  // no catalogue in this build
    widget->setGeometry(TwipsRect(place.left, place.top, place.width, place.height));
    places.push_back(&place);
  }
  // Raise from the bottom up: surface elements first, each layer from its highest number.
  std::vector<const Place*> byStack = places;
  std::sort(byStack.begin(), byStack.end(), [](const Place* a, const Place* b) {
    if (a->windowed != b->windowed) return !a->windowed;
    return a->stack > b->stack;
  });
  for (const Place* place : byStack) {
    findChild<QWidget*>(QString::fromLatin1(place->name), Qt::FindDirectChildrenOnly)->raise();
  }
  // Focus order by the Tab column.
  std::vector<const Place*> byTab;
  for (const Place* place : places) {
    if (place->tab >= 0) byTab.push_back(place);
  }
  std::sort(byTab.begin(), byTab.end(),
            [](const Place* a, const Place* b) { return a->tab < b->tab; });
  QWidget* previous = nullptr;
  for (const Place* place : byTab) {
    QWidget* widget =
        findChild<QWidget*>(QString::fromLatin1(place->name), Qt::FindDirectChildrenOnly);
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

void MainWindow::load() {
  onLoad();
#ifdef MURVELA_UI_TABLE
  table_->open(program_.catalogueFile());
#endif
}

void MainWindow::openCatalogue([[maybe_unused]] const QString& file) {
#ifdef MURVELA_UI_TABLE
  table_->open(file);
#endif
}

bool MainWindow::catalogueOpen() const {
#ifdef MURVELA_UI_TABLE
  return table_ != nullptr && table_->isOpen();
#else
  return false;
#endif
}

bool MainWindow::catalogueWaiting() const {
#ifdef MURVELA_UI_TABLE
  return table_ != nullptr && table_->isWaiting();
#else
  return false;
#endif
}

bool MainWindow::catalogueReadOnly() const {
#ifdef MURVELA_UI_TABLE
  return table_ == nullptr || table_->isReadOnly();
#else
  return true;
#endif
}

QString MainWindow::cataloguePath() const {
#ifdef MURVELA_UI_TABLE
  if (table_ != nullptr) return QDir::toNativeSeparators(table_->path());
#endif
  return QString();
}

void MainWindow::unload() {
#ifdef MURVELA_UI_TABLE
  if (table_ != nullptr) table_->close();
#endif
}

Message MainWindow::catalogueProblem() const {
#ifdef MURVELA_UI_TABLE
  if (table_ != nullptr) return {table_->problem(), table_->problemDetails()};
#endif
  return {};
}

std::optional<MaterialRecord> MainWindow::currentRecord() const {
  if (recordReader_) return recordReader_();
#ifdef MURVELA_UI_TABLE
  if (table_ != nullptr && table_->hasCurrent()) return table_->current();
#endif
  return std::nullopt;
}

bool MainWindow::saveCatalogueEdit() {
  if (recordReader_) return true;
#ifdef MURVELA_UI_VIEW
  if (catalogue_ != nullptr) return catalogue_->saveEdit();
#endif
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing unloads at once: no question, the catalogue closes, the mixture is not kept.
  event->accept();
  if (program_.mainWindow() != this) return;
  program_.unloadMainWindow();
  // The sheet shows and edits this window's mixture, which ends here.
  program_.unloadRecipeWindow();
}

void MainWindow::onActivate() {
  if (!resetOnActivate_) return;
  resetOnActivate_ = false;
  showResults(mixture_.totals.ResetEvaluation(mixture_.ledger, locale_));
}

void MainWindow::onInfoClicked() {
  program_.loadAboutWindow();
  program_.showAboutWindow();
}

void MainWindow::onRemoveAllClicked() { program_.reloadMainWindow(); }

void MainWindow::onRecipeClicked() { program_.showRecipeWindow(); }

}  // namespace murvela::ui
