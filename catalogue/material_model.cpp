#include "catalogue/material_model.h"

namespace murvela {

namespace {
const GridColumn kColumns[kGridColumns] = {
    {"surovina", kSurovina, DisplayFormat::Standard, 2505, false},
    {"údaje v sušině", kMereno, DisplayFormat::TrueFalse, 1185, true},
    {"vlhkost  (%)", kVlhkost, DisplayFormat::Standard, 720, false},
    {"org. látky  (%)", kOrganickeLatky, DisplayFormat::Standard, 870, false},
    {"uhlík  (%)", kUhlik, DisplayFormat::Standard, 600, false},
    {"dusík  (%)", kDusik, DisplayFormat::Standard, 570, false},
    {"C:N", kCn, DisplayFormat::GeneralNumber, 465, false},
    {"fosfor  (%)", kFosfor, DisplayFormat::Standard, 600, false},
};
}  // namespace

const QString kCurrentRowMark = QStringLiteral("▶");
const QString kEditingRowMark = QStringLiteral("✎");
const QString kNewRowMark = QStringLiteral("*");

const GridColumn& gridColumn(int index) { return kColumns[index]; }

MaterialModel::MaterialModel(MaterialTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
  rows_ = shownRows();
  markedRow_ = table_.currentRow();
  connect(&table_, &QObject::destroyed, this, [this] {
    beginResetModel();
    alive_ = false;
    rows_ = 0;
    rowsPending_ = false;
    endResetModel();
  });
  connect(&table_, &MaterialTable::rowsReset, this, &MaterialModel::reset);
  connect(&table_, &MaterialTable::rowsRefreshed, this, &MaterialModel::refreshed);
  connect(&table_, &MaterialTable::rowAppended, this, &MaterialModel::appended);
  connect(&table_, &MaterialTable::rowChanged, this, &MaterialModel::rowChanged);
  connect(&table_, &MaterialTable::fieldChanged, this, &MaterialModel::fieldChanged);
  connect(&table_, &MaterialTable::currentChanged, this, &MaterialModel::selectorsChanged);
  connect(&table_, &MaterialTable::editingChanged, this, &MaterialModel::selectorsChanged);
}

int MaterialModel::shownRows() {
  const int all = allRows();
  rowsPending_ = !allAnnounced_ && all > kFirstScreenRows;
  return rowsPending_ ? kFirstScreenRows : all;
}

void MaterialModel::announceAllRows() {
  allAnnounced_ = true;
  if (!rowsPending_) return;
  rowsPending_ = false;
  const int all = alive_ ? allRows() : 0;
  if (all <= rows_) return;
  beginInsertRows({}, rows_, all - 1);
  rows_ = all;
  endInsertRows();
}

void MaterialModel::reset() {
  const int before = rows_;
  beginResetModel();
  rows_ = shownRows();
  markedRow_ = table_.currentRow();
  endResetModel();
  // A new number of rows has the views redraw every row; until the event loop gets there, a
  // change of the record selectors needs no notice of its own (each one would walk all rows
  // of the header, a million on a large catalogue).
  if (rows_ == before || freshReset_) return;
  freshReset_ = true;
  QMetaObject::invokeMethod(this, [this] { freshReset_ = false; }, Qt::QueuedConnection);
}

// Every row read again: rows come or go at the end of the records (before the new-record row),
// so that an open editor keeps its cell, and every row is drawn again.
void MaterialModel::refreshed(int recordsBefore) {
  if (rowsPending_) {
    rowsPending_ = allRows() > rows_;
  } else {
    const int now = table_.rowCount();
    if (now > recordsBefore) {
      beginInsertRows({}, recordsBefore, now - 1);
      rows_ = allRows();
      endInsertRows();
    } else if (now < recordsBefore) {
      beginRemoveRows({}, now, recordsBefore - 1);
      rows_ = allRows();
      endRemoveRows();
    }
  }
  if (rows_ > 0) {
    emit dataChanged(index(0, 0), index(rows_ - 1, kGridColumns - 1));
    emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
  }
  markedRow_ = table_.currentRow();
}

void MaterialModel::appended(int row) {
  if (rowsPending_) return;  // counted when all rows are announced
  // The new record takes the place of the new-record row, which moves down by one.
  beginInsertRows({}, row + 1, row + 1);
  rows_ = table_.rowCount() + (hasNewRow() ? 1 : 0);
  endInsertRows();
  rowChanged(row);
}

void MaterialModel::rowChanged(int row) {
  if (row < 0 || row >= rows_) return;
  emit dataChanged(index(row, 0), index(row, kGridColumns - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
}

// One cell only: a wider change would also reset the text of an open editor in that row.
void MaterialModel::fieldChanged(int row, int field) {
  if (row < 0 || row >= rows_) return;
  for (int c = 0; c < kGridColumns; ++c)
    if (kColumns[c].field == field) emit dataChanged(index(row, c), index(row, c));
  emit headerDataChanged(Qt::Vertical, row, row);
}

void MaterialModel::selectorsChanged() {
  const int now = table_.currentRow();
  if (freshReset_) {
    markedRow_ = now;
    return;
  }
  if (markedRow_ >= 0 && markedRow_ < rows_) emit headerDataChanged(Qt::Vertical, markedRow_, markedRow_);
  if (now >= 0 && now < rows_) emit headerDataChanged(Qt::Vertical, now, now);
  markedRow_ = now;
}

int MaterialModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int MaterialModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGridColumns; }

QVariant MaterialModel::data(const QModelIndex& index, int role) const {
  if (!alive_ || !index.isValid() || index.row() >= rows_) return {};
  const GridColumn& col = kColumns[index.column()];
  const int row = index.row();
  if (role == Qt::TextAlignmentRole) {
    const bool number = table_.isOpen() && boundField(col.field).kind == FieldKind::Number;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (table_.isEditing() && row == table_.currentRow() && table_.hasPending(col.field))
    return table_.pendingText(col.field);
  if (row >= table_.rowCount()) return QString();
  // Every visible cell is asked for on each paint: no copy of the row for one field.
  const FieldValues* values = table_.storedValues(row);
  if (values == nullptr) return QString();
  const jet::Value& v = (*values)[static_cast<size_t>(col.field)];
  // The editor starts from the plain bound text (no grouping), the flag from its word.
  if (role == Qt::EditRole && col.format != DisplayFormat::TrueFalse) return BoundText(v, table_.locale());
  return DisplayText(v, col.format, table_.locale());
}

QVariant MaterialModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (!alive_ && orientation == Qt::Vertical) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= kGridColumns) return {};
    return QString::fromUtf8(kColumns[section].caption);
  }
  if (section == table_.currentRow()) return table_.isEditing() ? kEditingRowMark : kCurrentRowMark;
  if (isNewRow(section)) return kNewRowMark;
  return QString();
}

Qt::ItemFlags MaterialModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool MaterialModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!alive_ || !index.isValid() || role != Qt::EditRole || index.row() != table_.currentRow()) return false;
  problem_ = table_.setText(kColumns[index.column()].field, value.toString());
  return true;
}

QString MaterialModel::takeProblem() {
  QString p = problem_;
  problem_.clear();
  return p;
}

}  // namespace murvela
