// The grid's model: the material table's rows, one column per bound field, and the
// new-record row below the last record while the catalogue can be written. Rows are read only
// when the view asks for them.
//
// The grid's row header keeps state for every row, work that grows with the catalogue. Until
// the grid has been painted once, a record set larger than the first screen shows its first
// kFirstScreenRows rows only; announceAllRows, called by the grid once that first paint is on
// the screen (or as soon as a row beyond them is needed), adds the others in one step. So the
// first paint of a catalogue of a million records costs what that of a small one does.
#pragma once

#include <QAbstractTableModel>

#include "catalogue/field_text.h"
#include "catalogue/material_table.h"

namespace murvela {

struct GridColumn {
  const char* caption;  // UTF-8, exact
  int field;
  DisplayFormat format;
  int widthTwips;
  bool button;
};
// The grid's eight columns in order.
const GridColumn& gridColumn(int index);
constexpr int kGridColumns = 8;

// Marks of the record selectors.
extern const QString kCurrentRowMark;  // "▶"
extern const QString kEditingRowMark;  // "✎"
extern const QString kNewRowMark;      // "*"

class MaterialModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit MaterialModel(MaterialTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Puts the text into the current row's pending edit; the row is written when it is left.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  bool isNewRow(int row) const { return hasNewRow() && !rowsPending_ && row == rows_ - 1; }
  bool hasNewRow() const { return alive_ && table_.isOpen() && !table_.isReadOnly(); }
  // False once the table is destroyed (the window may destroy it before the grid).
  bool tableAlive() const { return alive_; }
  // The problem of the last text set (a Czech message), "" when it was valid; taken once.
  QString takeProblem();

  static constexpr int kFirstScreenRows = 256;
  // Rows of the record set not shown yet (see above).
  bool rowsPending() const { return rowsPending_; }
  // Shows every row from now on.
  void announceAllRows();

 private:
  void reset();
  void appended(int row);
  void refreshed(int recordsBefore);
  void rowChanged(int row);
  void fieldChanged(int row, int field);
  void selectorsChanged();
  int allRows() const { return table_.rowCount() + (hasNewRow() ? 1 : 0); }
  // The rows to show of a record set just built.
  int shownRows();

  MaterialTable& table_;
  bool alive_ = true;
  int rows_ = 0;
  int markedRow_ = -1;
  bool freshReset_ = false;  // reset, and the views have not drawn it yet
  bool allAnnounced_ = false;  // every record set from now on shows all its rows
  bool rowsPending_ = false;
  QString problem_;
};

}  // namespace murvela
