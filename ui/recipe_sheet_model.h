// The recipe sheet's table: one row per entry of the mixture and a totals row, from core's
// figures (BuildRecipeSheet), as the user's locale writes numbers. The first column holds the
// ticks of the entries the solver may change; the quantity, volume and bucket columns are
// edited, and an edit goes to the main window's quantity box as tonnes (the window converts
// and hands it on). "–" where a material lacks the value a figure needs.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/number_locale.h"
#include "core/recipe_sheet.h"

namespace murvela::ui {

class RecipeSheetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kFree,    // may the solver change it
    kNumber,  // entry number
    kMaterial,
    kQuantity,   // t
    kVolume,     // m³, with the material's bulk density
    kBuckets,    // loader buckets of bucketSize() m³
    kShare,      // % of the total mass
    kDryMatter,  // t
    kCarbon,     // t
    kNitrogen,   // N, kg
    kPhosphate,  // P2O5, kg
    kPotassium,  // K2O, kg
    kBasis,      // "sušina" or "původní hmota"
    kMoisture,   // %
    kColumnCount
  };

  explicit RecipeSheetModel(const NumberLocale& locale, QObject* parent = nullptr);

  // Shows `sheet`. Ticks stay with their entries; new entries come unticked.
  void setSheet(RecipeSheet sheet);
  const RecipeSheet& sheet() const { return sheet_; }
  int entryCount() const { return static_cast<int>(sheet_.rows.size()); }
  // The row of entry n is n - 1; the totals row follows the entries (none without entries).
  bool isTotalsRow(int row) const { return row == entryCount() && entryCount() > 0; }

  // The texts as shown, also for the print.
  QString text(int row, int column) const;
  static QString heading(int column);

  // The ticked entries, in order.
  std::vector<int> freeEntries() const;
  void setFree(int entry, bool free);
  // Entry `entry` is about to go: the later ticks close up with their entries.
  void removeTicksOf(int entry);
  void clearTicks();

  // The loader's bucket, m³, that the bucket column counts in.
  void setBucketSize(double cubicMetres);
  double bucketSize() const { return bucket_; }

  // Called with the entry and the text the user typed into its quantity, volume or bucket cell.
  std::function<void(int entry, const QString& text)> quantityEdited;
  std::function<void(int entry, const QString& text)> volumeEdited;
  std::function<void(int entry, const QString& text)> bucketsEdited;
  // Called when a tick changes.
  std::function<void()> ticksChanged;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  QString number(double value, const char* pattern) const;
  QString optionalNumber(const std::optional<double>& value, const char* pattern) const;
  std::optional<double> buckets(const std::optional<double>& volume) const;

  const NumberLocale& locale_;
  RecipeSheet sheet_;
  std::vector<bool> free_;  // per entry
  double bucket_ = 1;
};

}  // namespace murvela::ui
