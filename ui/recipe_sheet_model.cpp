/*
 * Feeds the recipe table with the texts, ticks and edit rights of its cells, from a sheet of
 * figures worked out elsewhere. setSheet replaces the whole sheet and signals only what differs,
 * while text words a cell for the view and the print alike. Edits are not stored here: setData
 * hands the typed text to a callback, and the cell changes when the next setSheet brings new
 * figures. The ticks live beside the sheet, one per entry by position, so whoever removes an entry
 * has to call removeTicksOf before the shorter sheet arrives.
 */
#include "ui/recipe_sheet_model.h"

#include <QFont>

#include "core/numeric_text.h"

namespace murvela::ui {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

RecipeSheetModel::RecipeSheetModel(const NumberLocale& locale, QObject* parent)
    : QAbstractTableModel(parent), locale_(locale) {}

void RecipeSheetModel::setSheet(RecipeSheet sheet) {
  // Another number of rows changes the table's shape, which a view accepts only through a reset.
  // The ticks are matched by position: resize adds unticked ones at the end or cuts from the end.
  if (sheet.rows.size() != sheet_.rows.size()) {
    beginResetModel();
    sheet_ = std::move(sheet);
    free_.resize(sheet_.rows.size(), false);
    endResetModel();
    return;
  }
  // Only the cells whose figures changed: a quantity step changes one row, every share and the
  // totals, and the view repaints just those.
  std::swap(sheet_, sheet);
  // After the swap the parameter holds the figures shown until now, and sheet_ the new ones, so a
  // view that answers dataChanged at once reads new texts.
  const RecipeSheet& old = sheet;
  const auto cell = [this](int row, int column) {
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
  };
  for (size_t r = 0; r < sheet_.rows.size(); ++r) {
    const RecipeSheetRow &a = old.rows[r], &b = sheet_.rows[r];
    const int row = static_cast<int>(r);
    // Another number, name or basis means the row stands for something else, so it is signalled
    // whole and its figures need no comparing.
    if (a.entry != b.entry || a.material != b.material || a.dryBasis != b.dryBasis) {
      emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
      continue;
    }
    if (a.quantity != b.quantity) cell(row, kQuantity);
    // Buckets are worked out from the volume when the cell is read, so the two columns change
    // together. The comparison of optionals also catches a volume that appears or disappears.
    if (a.volume != b.volume) {
      cell(row, kVolume);
      cell(row, kBuckets);
    }
    if (a.sharePct != b.sharePct) cell(row, kShare);
    if (a.dryMatter != b.dryMatter) cell(row, kDryMatter);
    if (a.carbon != b.carbon) cell(row, kCarbon);
    if (a.nitrogenKg != b.nitrogenKg) cell(row, kNitrogen);
    if (a.phosphateKg != b.phosphateKg) cell(row, kPhosphate);
    if (a.potassiumKg != b.potassiumKg) cell(row, kPotassium);
    if (a.moisturePct != b.moisturePct) cell(row, kMoisture);
  }
  if (entryCount() > 0) {
    const RecipeSheetTotals &a = old.totals, &b = sheet_.totals;
    const int totals = entryCount();
    // The share in the totals row is either 100 or a dash, depending on whether there is a
    // quantity, so it is signalled with the quantity.
    if (a.quantity != b.quantity) {
      cell(totals, kQuantity);
      cell(totals, kShare);
    }
    if (a.dryMatter != b.dryMatter) cell(totals, kDryMatter);
    if (a.carbon != b.carbon) cell(totals, kCarbon);
    if (a.volume != b.volume) {
      cell(totals, kVolume);
      cell(totals, kBuckets);
    }
    if (a.nitrogenKg != b.nitrogenKg) cell(totals, kNitrogen);
    if (a.phosphateKg != b.phosphateKg) cell(totals, kPhosphate);
    if (a.potassiumKg != b.potassiumKg) cell(totals, kPotassium);
  }
}

void RecipeSheetModel::setBucketSize(double cubicMetres) {
  if (cubicMetres == bucket_) return;
  bucket_ = cubicMetres;
  // The range takes in the totals row. With no rows there is no index to signal, hence the test
  // before it.
  if (rowCount() > 0) emit dataChanged(index(0, kBuckets), index(rowCount() - 1, kBuckets));
}

std::optional<double> RecipeSheetModel::buckets(const std::optional<double>& volume) const {
  // The negated comparison refuses a bucket of zero, a negative one and a NaN alike. A volume of 6
  // m³ with a bucket of 1.5 m³ gives 4.
  if (!volume || !(bucket_ > 0)) return std::nullopt;
  return *volume / bucket_;
}

QString RecipeSheetModel::optionalNumber(const std::optional<double>& value, const char* pattern) const {
  return value ? number(*value, pattern) : QStringLiteral("–");
}

QString RecipeSheetModel::number(double value, const char* pattern) const {
  return FromUtf8(FormatPattern(static_cast<float>(value), pattern, locale_));
}

QString RecipeSheetModel::heading(int column) {
  switch (column) {
    case kFree:
      return QStringLiteral("Měnit");
    case kNumber:
      return QStringLiteral("Č.");
    case kMaterial:
      return QStringLiteral("Surovina");
    case kQuantity:
      return QStringLiteral("Množství (t)");
    case kVolume:
      return QStringLiteral("Objem (m³)");
    case kBuckets:
      return QStringLiteral("Lžíce");
    case kShare:
      return QStringLiteral("Podíl (%)");
    case kDryMatter:
      return QStringLiteral("Sušina (t)");
    case kCarbon:
      return QStringLiteral("Uhlík C (t)");
    case kNitrogen:
      return QStringLiteral("N (kg)");
    case kPhosphate:
      return QStringLiteral("P2O5 (kg)");
    case kPotassium:
      return QStringLiteral("K2O (kg)");
    case kBasis:
      return QStringLiteral("Základ");
    case kMoisture:
      return QStringLiteral("Vlhkost (%)");
    default:
      return QString();
  }
}

QString RecipeSheetModel::text(int row, int column) const {
  // A row equal to entryCount passes here because it is the totals row.
  if (row < 0 || row > entryCount()) return QString();
  if (isTotalsRow(row)) {
    const RecipeSheetTotals& t = sheet_.totals;
    switch (column) {
      case kMaterial:
        return QStringLiteral("Celkem");
      case kQuantity:
        return FromUtf8(QuantityLocaleText(static_cast<float>(t.quantity), locale_));
      case kVolume:
        return optionalNumber(t.volume, "###0.00");
      case kBuckets:
        return optionalNumber(buckets(t.volume), "###0.0");
      case kShare:
        return t.quantity > 0 ? number(100, "###0.0") : QStringLiteral("–");
      case kDryMatter:
        return number(t.dryMatter, "###0.00");
      case kCarbon:
        return number(t.carbon, "###0.00");
      case kNitrogen:
        return number(t.nitrogenKg, "###0.0");
      case kPhosphate:
        return number(t.phosphateKg, "###0.0");
      case kPotassium:
        return optionalNumber(t.potassiumKg, "###0.0");
      default:
        return QString();
    }
  }
  // Reached only with an empty mixture: row 0 then equals the entry count but is no totals row,
  // and there is no entry to read below.
  if (row == entryCount()) return QString();
  const RecipeSheetRow& r = sheet_.rows[static_cast<size_t>(row)];
  switch (column) {
    case kNumber:
      return QString::number(r.entry);
    case kMaterial:
      return FromUtf8(r.material);
    case kQuantity:
      return FromUtf8(QuantityLocaleText(static_cast<float>(r.quantity), locale_));
    case kVolume:
      return optionalNumber(r.volume, "###0.00");
    case kBuckets:
      return optionalNumber(buckets(r.volume), "###0.0");
    case kShare:
      return r.sharePct ? number(*r.sharePct, "###0.0") : QStringLiteral("–");
    case kDryMatter:
      return number(r.dryMatter, "###0.00");
    case kCarbon:
      return number(r.carbon, "###0.00");
    case kNitrogen:
      return number(r.nitrogenKg, "###0.0");
    case kPhosphate:
      return number(r.phosphateKg, "###0.0");
    case kPotassium:
      return optionalNumber(r.potassiumKg, "###0.0");
    case kBasis:
      return r.dryBasis ? QStringLiteral("sušina") : QStringLiteral("původní hmota");
    case kMoisture:
      return FromUtf8(QuantityLocaleText(static_cast<float>(r.moisturePct), locale_));
    default:
      return QString();
  }
}

std::vector<int> RecipeSheetModel::freeEntries() const {
  std::vector<int> entries;
  for (size_t i = 0; i < free_.size(); ++i) {
    // Entries are numbered from 1 and ticks from 0: ticks of no, yes, yes give entries 2 and 3.
    if (free_[i]) entries.push_back(static_cast<int>(i) + 1);
  }
  return entries;
}

void RecipeSheetModel::setFree(int entry, bool free) {
  if (entry < 1 || entry > entryCount()) return;
  // A tick set to what it already is must not reach ticksChanged, which makes the window drop its
  // proposal.
  if (free_[static_cast<size_t>(entry - 1)] == free) return;
  free_[static_cast<size_t>(entry - 1)] = free;
  const QModelIndex cell = index(entry - 1, kFree);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
  if (ticksChanged) ticksChanged();
}

// With ticks on entries 2 and 3, removing entry 1 leaves them on 1 and 2. Until setSheet brings
// the shorter sheet there is one tick fewer than entries, so that call has to follow before the
// cells are read.
void RecipeSheetModel::removeTicksOf(int entry) {
  if (entry < 1 || entry > static_cast<int>(free_.size())) return;
  free_.erase(free_.begin() + (entry - 1));
}

// Keeps the length, as data reads one tick per entry without checking.
void RecipeSheetModel::clearTicks() { free_.assign(free_.size(), false); }

int RecipeSheetModel::rowCount(const QModelIndex& parent) const {
  // A table has no children, so a valid parent has no rows; the same holds for the columns below.
  if (parent.isValid()) return 0;
  return entryCount() > 0 ? entryCount() + 1 : 0;
}

int RecipeSheetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant RecipeSheetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  const bool totals = isTotalsRow(row);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The editor starts from the very text shown, which lets setData recognise a volume or
      // bucket cell that was left untouched.
      return text(row, column);
    case Qt::CheckStateRole:
      if (column == kFree && !totals) {
        return free_[static_cast<size_t>(row)] ? Qt::Checked : Qt::Unchecked;
      }
      return {};
    case Qt::TextAlignmentRole:
      if (column == kMaterial || column == kBasis) return int(Qt::AlignLeft | Qt::AlignVCenter);
      return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
      if (totals) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::ToolTipRole:
      if (column == kFree && !totals) return QStringLiteral("Množství smí „Dopočítat“ změnit");
      if (column == kQuantity && !totals)
        return QStringLiteral("Množství v tunách; změna platí i v hlavním okně");
      if ((column == kVolume || column == kBuckets) && !totals) {
        // The volume is missing when the material has no bulk density, so the hint says what to
        // fill in instead of how to type.
        if (!sheet_.rows[static_cast<size_t>(row)].volume)
          return QStringLiteral("Surovina nemá objemovou hmotnost; doplňte ji v údajích suroviny");
        return column == kVolume
                   ? QStringLiteral("Objem v m³; zapíše se jako tuny podle objemové hmotnosti")
                   : QStringLiteral("Počet lžic nakladače; zapíše se jako tuny podle objemové hmotnosti");
      }
      if (column == kPotassium && !totals && !sheet_.rows[static_cast<size_t>(row)].potassiumKg)
        return QStringLiteral("Surovina nemá obsah draslíku");
      return {};
    case Qt::AccessibleTextRole:
      if (column == kFree && !totals) {
        // The tick's cell has no text of its own, so a screen reader would not learn which
        // material it belongs to.
        return QStringLiteral("měnit ") + text(row, kMaterial);
      }
      return {};
    default:
      return {};
  }
}

QVariant RecipeSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // On the screen the unit goes under its heading, so that the figures' columns stay narrow.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return heading(section).replace(QStringLiteral(" ("), QStringLiteral("\n("));
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecipeSheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The totals row can be selected but neither ticked nor edited.
  if (isTotalsRow(index.row())) return f;
  if (index.column() == kFree) f |= Qt::ItemIsUserCheckable;
  if (index.column() == kQuantity || index.column() == kVolume || index.column() == kBuckets)
    f |= Qt::ItemIsEditable;
  return f;
}

bool RecipeSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || isTotalsRow(index.row()) || index.row() >= entryCount()) return false;
  const int entry = index.row() + 1;
  if (index.column() == kFree && role == Qt::CheckStateRole) {
    setFree(entry, value.toInt() == Qt::Checked);
    return true;
  }
  if (role != Qt::EditRole) return false;
  // Picks the callback by column; null marks a column that takes no text, and the edit is refused.
  const std::function<void(int, const QString&)>* edited =
      index.column() == kQuantity ? &quantityEdited
      : index.column() == kVolume ? &volumeEdited
      : index.column() == kBuckets ? &bucketsEdited
                                   : nullptr;
  if (edited == nullptr) return false;
  // A volume or bucket editor left as it was holds the rounded figure: entering it would move
  // the quantity, so nothing is entered.
  if (index.column() != kQuantity && value.toString() == text(index.row(), index.column())) return true;
  // The text goes on as typed, without any check of it here, and the entry number is the row plus
  // one. A callback that was not set is passed over.
  if (*edited) (*edited)(entry, value.toString());
  return true;
}

}  // namespace murvela::ui
