#include "catalogue/material_grid.h"

#include <QAbstractEventDispatcher>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

#include "catalogue/messages.h"

namespace murvela {

int TwipsToPixelsX(int twips, const QWidget* widget) {
  return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0));
}
int TwipsToPixelsY(int twips, const QWidget* widget) {
  return static_cast<int>(std::lround(twips * widget->logicalDpiY() / 1440.0));
}

namespace {

// The grid gives both headers a fixed thickness, which bounds whatever size they hint; the
// stock hint measures the texts of up to two hundred sections on every geometry update.
class GridHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;
  QSize sizeHint() const override {
    if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
      return QSize(length(), minimumHeight());
    if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
      return QSize(minimumWidth(), length());
    return QHeaderView::sizeHint();
  }
};

}  // namespace

// --- Delegate

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(true);  // the floating editor shows as a box over its cell
  editor->setFont(option.font);
  editor_ = editor;
  editorIndex_ = index;
  const QPersistentModelIndex at(index);
  connect(editor, &QLineEdit::textEdited, this, [this, at] { emit typed(at); });
  return editor;
}

namespace {

// The keys that open a drop-down: F4 and Alt+Down, as in every combo box.
bool IsDropDownKey(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  return (key->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
         (key->key() == Qt::Key_Down && mods == Qt::AltModifier);
}

}  // namespace

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress && object == editor_ && editorIndex_.isValid() &&
      gridColumn(editorIndex_.column()).button && IsDropDownKey(static_cast<QKeyEvent*>(event))) {
    emit buttonKey(editorIndex_);
    return true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor == editor_) {
    editor_.clear();
    editorIndex_ = QPersistentModelIndex();
  }
  QStyledItemDelegate::destroyEditor(editor, index);
}

// --- Grid

MaterialGrid::MaterialGrid(MaterialTable& table, QuestionService& questions, const NumberLocale&, QWidget* parent)
    : QTableView(parent), table_(table), questions_(questions) {
  setObjectName(QStringLiteral("DBGrid1"));
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    auto* header = new GridHeader(o, this);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    o == Qt::Horizontal ? setHorizontalHeader(header) : setVerticalHeader(header);
  }
  // The headers take their fixed sizes before there are sections to measure.
  applyLayout();
  model_ = new MaterialModel(table_, this);
  setModel(model_);
  delegate_ = new GridDelegate(this);
  setItemDelegate(delegate_);

  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // No delayed edit on a click into the current cell: keys typed meanwhile would be lost.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setGridStyle(Qt::SolidLine);
  // Dark grey lines between rows: the grid lines take the palette's mid colour. (A style sheet
  // would do it too, but would also override the fonts set below.)
  QPalette lines = palette();
  lines.setColor(QPalette::Mid, QColor(128, 128, 128));
  setPalette(lines);

  QHeaderView* head = horizontalHeader();
  head->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  head->setHighlightSections(false);
  head->setSectionsClickable(false);
  head->setSectionResizeMode(QHeaderView::Interactive);
  QHeaderView* selectors = verticalHeader();
  selectors->setHighlightSections(false);
  selectors->setSectionsClickable(false);
  selectors->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter));
  selectors->setSectionResizeMode(QHeaderView::Interactive);
  // Rows share one height: sizing one row sizes them all.
  connect(selectors, &QHeaderView::sectionResized, this, [this](int, int, int size) {
    if (verticalHeader()->defaultSectionSize() != size) verticalHeader()->setDefaultSectionSize(size);
  });
  connect(head, &QHeaderView::sectionResized, this, [this] { placeButton(); });

  button_ = new QToolButton(viewport());
  button_->setObjectName(QStringLiteral("DBGrid1Button"));
  button_->setArrowType(Qt::DownArrow);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->hide();
  connect(button_, &QToolButton::clicked, this, [this] {
    const QModelIndex cur = currentIndex();
    emit buttonClicked(cur.isValid() ? cur.column() : 1);
  });

  connect(delegate_, &GridDelegate::buttonKey, this, [this](const QModelIndex& at) { emit buttonClicked(at.column()); });
  connect(delegate_, &GridDelegate::typed, this, [this](const QModelIndex& at) {
    if (model_->tableAlive() && model_->isNewRow(at.row()) && !table_.isEditing()) startAdd();
  });
  connect(&table_, &MaterialTable::aboutToClose, this, [this] {
    // Text still in the floating editor belongs to the pending edit written on closing.
    if (QLineEdit* editor = delegate_->editor()) {
      commitData(editor);
      model_->takeProblem();
    }
  });
  connect(&table_, &MaterialTable::currentChanged, this, &MaterialGrid::followTable);
  connect(&table_, &MaterialTable::rowsReset, this, &MaterialGrid::followTable);
  connect(&table_, &MaterialTable::failure, this, [this](const QString& message, const QString& details) {
    if (message == queuedProblem_) queuedProblem_.clear();
    if (!deferReports_) {
      report(message, details);
      return;
    }
    // Inside a change of the current cell: the modal message waits until that is over.
    QMetaObject::invokeMethod(this, [this, message, details] { report(message, details); }, Qt::QueuedConnection);
  });

  applyLayout();
  followTable();
}

namespace {

// Times New Roman, or its metric twin where it is missing. A face the machine lacks sends
// every lookup through the font configuration's substitutes before the twin is found; naming
// the family that is there gives the same font at once.
const QString& CellFamily() {
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}) {
      if (installed.contains(name, Qt::CaseInsensitive)) return name;
    }
    return QStringLiteral("Times New Roman");
  }();
  return family;
}

}  // namespace

void MaterialGrid::applyLayout() {
  QFont cells(CellFamily());
  cells.setPointSizeF(8.25);
  cells.setBold(false);
  setFont(cells);
  verticalHeader()->setFont(cells);
  QFont heads = cells;
  heads.setBold(true);
  horizontalHeader()->setFont(heads);

  const QFontMetrics cellMetrics(cells);
  verticalHeader()->setMinimumSectionSize(cellMetrics.height() / 2);
  verticalHeader()->setDefaultSectionSize(std::max(cellMetrics.height() + 4, TwipsToPixelsY(225, this)));
  // The header row is two text lines high.
  const QFontMetrics headMetrics(heads);
  horizontalHeader()->setFixedHeight(2 * headMetrics.lineSpacing() + 6);
  verticalHeader()->setFixedWidth(TwipsToPixelsX(240, this));
  for (int c = 0; c < kGridColumns; ++c) setColumnWidth(c, TwipsToPixelsX(gridColumn(c).widthTwips, this));
  placeButton();
}

void MaterialGrid::report(const QString& message, const QString& details) {
  // The box takes the focus from an open editor, whose closing finds the same problem again
  // (on closing the window, for one): it is on screen already.
  if (message == shownProblem_) return;
  const QString outer = shownProblem_;
  shownProblem_ = message;
  questions_.tell(window(), message, messages::title(), details);
  shownProblem_ = outer;
}

QModelIndex MaterialGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  announceAllRows();
  const QModelIndex cur = currentIndex();
  if ((action == MoveNext || action == MovePrevious) && cur.isValid()) {
    // Tab moves within the row; at either end it stays, so the focus leaves the grid.
    const int col = cur.column() + (action == MoveNext ? 1 : -1);
    if (col < 0 || col >= kGridColumns) return cur;
    return model_->index(cur.row(), col);
  }
  return QTableView::moveCursor(action, modifiers);
}

void MaterialGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  placeButton();
  if (!model_->tableAlive() || syncing_ || !current.isValid() || current.row() == table_.currentRow()) return;
  deferReports_ = true;
  const bool moved = table_.moveTo(current.row());
  deferReports_ = false;
  if (moved) return;
  // The row being edited could not be written: stay on it (the table said why).
  syncing_ = true;
  const int row = table_.currentRow();
  if (row >= 0 && row < model_->rowCount())
    setCurrentIndex(model_->index(row, previous.isValid() ? previous.column() : current.column()));
  syncing_ = false;
  reopenInvalid();
}

void MaterialGrid::followTable() {
  if (syncing_ || !model_->tableAlive()) return;
  const int row = table_.currentRow();
  if (row >= model_->rowCount()) announceAllRows();
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex cur = currentIndex();
  if (cur.isValid() && cur.row() == row) return;
  syncing_ = true;
  const QModelIndex at = model_->index(row, cur.isValid() ? cur.column() : 0);
  setCurrentIndex(at);
  // On the last record the new-record row below it comes into view too.
  if (row == table_.rowCount() - 1 && row + 1 < model_->rowCount()) scrollTo(model_->index(row + 1, at.column()));
  scrollTo(at);
  syncing_ = false;
  placeButton();
}

bool MaterialGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!model_->tableAlive()) return false;
  const EditTriggers byUser = DoubleClicked | EditKeyPressed | AnyKeyPressed;
  if (index.isValid() && (trigger & byUser) && (editTriggers() & trigger) && table_.isReadOnly()) {
    report(messages::editRefusedReadOnly(table_.problem()), table_.problemDetails());
    return false;
  }
  const bool opened = QTableView::edit(index, trigger, event);
  if (opened) {
    button_->raise();
    table_.setEditorOpen(true);
  }
  return opened;
}

void MaterialGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const QModelIndex at = delegate_->editorIndex();
  const QString problem = model_->takeProblem();
  if (model_->tableAlive()) table_.setEditorOpen(false);
  if (!model_->tableAlive()) {
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return;
  }
  if (hint == QAbstractItemDelegate::RevertModelCache) {
    // Esc in the editor: a text the field could not take is dropped with it.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (at.isValid() && at.row() == table_.currentRow() && table_.isInvalid(gridColumn(at.column()).field))
      table_.revertField(gridColumn(at.column()).field);
    return;
  }
  if (!problem.isEmpty()) {
    // Keep the user's text and come back to it once the editor is gone.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    queuedProblem_ = problem;
    QMetaObject::invokeMethod(this, &MaterialGrid::showQueuedProblem, Qt::QueuedConnection);
    return;
  }
  const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
  if (tab && at.isValid()) {
    const int col = at.column() + (hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
    if (col < 0 || col >= kGridColumns) {
      // Tab past either end of the row leaves the grid, as it does outside the editor.
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
      return;
    }
  }
  QTableView::closeEditor(editor, hint);
}

void MaterialGrid::showQueuedProblem() {
  if (!queuedProblem_.isEmpty()) {
    const QString problem = queuedProblem_;
    queuedProblem_.clear();
    report(problem);
  }
  reopenInvalid();
}

void MaterialGrid::reopenInvalid() {
  if (!model_->tableAlive()) return;
  const int field = table_.invalidField();
  if (field < 0 || !table_.isEditing()) return;
  int col = 0;
  while (col < kGridColumns && gridColumn(col).field != field) ++col;
  const QModelIndex at = model_->index(table_.currentRow(), col);
  if (!at.isValid()) return;
  syncing_ = true;
  setCurrentIndex(at);
  syncing_ = false;
  if (state() != EditingState && QTableView::edit(at, AllEditTriggers, nullptr)) table_.setEditorOpen(true);
}

void MaterialGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    event->accept();  // the grid never deletes a record
    return;
  }
  // The cell button from the keyboard: Space, F4 or Alt+Down on its cell.
  const QModelIndex cur = currentIndex();
  if (cur.isValid() && gridColumn(cur.column()).button && state() != EditingState &&
      (IsDropDownKey(event) || (event->key() == Qt::Key_Space &&
                                (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier))) {
    event->accept();
    emit buttonClicked(cur.column());
    return;
  }
  if (event->key() == Qt::Key_Escape && model_->tableAlive() && state() != EditingState && table_.isEditing()) {
    table_.cancelEdit();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

bool MaterialGrid::saveEdit() {
  if (!model_->tableAlive()) return true;
  if (QLineEdit* editor = delegate_->editor()) {
    // The editor's text is part of the edit; a text the field cannot take stays pending and
    // is refused by the write below.
    commitData(editor);
    model_->takeProblem();
  }
  if (table_.saveEdit()) return true;
  reopenInvalid();
  return false;
}

void MaterialGrid::startAdd() {
  if (table_.beginAdd()) emit newRowStarted();
}

void MaterialGrid::setColumnValue(int column, const QString& text, bool intoEditor) {
  if (!model_->tableAlive()) return;
  const int row = table_.currentRow();
  if (row < 0 || row >= model_->rowCount()) return;
  if (model_->isNewRow(row) && !table_.isEditing()) startAdd();
  const QModelIndex at = model_->index(row, column);
  if (intoEditor && delegate_->editor() && delegate_->editorIndex() == at) delegate_->editor()->setText(text);
  model_->setData(at, text);
  const QString problem = model_->takeProblem();
  if (!problem.isEmpty()) report(problem);
}

void MaterialGrid::placeButton() {
  if (!button_) return;  // while the base class sets up
  const QModelIndex cur = currentIndex();
  if (!cur.isValid() || !gridColumn(cur.column()).button) {
    button_->hide();
    return;
  }
  const QRect cell = visualRect(cur);
  if (!cell.isValid() || !viewport()->rect().intersects(cell)) {
    button_->hide();
    return;
  }
  const int side = cell.height();
  button_->setGeometry(cell.right() - side + 1, cell.top(), side, side);
  button_->show();
  button_->raise();
}

void MaterialGrid::scrollContentsBy(int dx, int dy) {
  if (dy != 0) announceAllRows();
  QTableView::scrollContentsBy(dx, dy);
  placeButton();
}

void MaterialGrid::updateGeometries() {
  QTableView::updateGeometries();
  if (model_ != nullptr && model_->rowsPending()) {
    // The scroll bar already stands as it will for every row, all of one height.
    QScrollBar* bar = verticalScrollBar();
    const int unseen = table_.rowCount() + (model_->hasNewRow() ? 1 : 0) - model_->rowCount();
    const int step = verticalScrollMode() == ScrollPerItem ? 1 : verticalHeader()->defaultSectionSize();
    const QSignalBlocker quiet(bar);
    bar->setRange(bar->minimum(), bar->maximum() + unseen * step);
  }
  placeButton();
}

void MaterialGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  // The first screen is painted. The rest of the record set follows once the event loop has
  // nothing left to do: by then the painted screen has gone out to the window system, which
  // the toolkit does just before the loop waits.
  if (model_ != nullptr && model_->rowsPending() && !announceQueued_) {
    announceQueued_ = true;
    if (auto* loop = QAbstractEventDispatcher::instance())
      connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &MaterialGrid::announceAllRows,
              Qt::SingleShotConnection);
    else
      QMetaObject::invokeMethod(this, &MaterialGrid::announceAllRows, Qt::QueuedConnection);
  }
}

void MaterialGrid::announceAllRows() {
  announceQueued_ = false;
  if (model_ != nullptr) model_->announceAllRows();
}

}  // namespace murvela
