// Everything through which the user sees and edits the catalogue: the grid, the record
// navigator with the dry-matter indicator in its caption, and the handlers of "Smazat", the
// grid's cell button, a new grid row and the flag text of the current record.
#pragma once

#include <QObject>
#include <QString>

#include "catalogue/material_grid.h"
#include "catalogue/material_table.h"
#include "catalogue/questions.h"
#include "catalogue/record_navigator.h"

namespace murvela {

class CatalogueView : public QObject {
  Q_OBJECT

 public:
  // Creates the grid (objectName "DBGrid1") and the navigator ("Data1") as children of
  // `window`, which places them. The indicator starts with an empty caption.
  CatalogueView(QWidget* window, MaterialTable& table, QuestionService& questions,
                const NumberLocale& locale);

  MaterialGrid* grid() const { return grid_; }
  RecordNavigator* navigator() const { return navigator_; }

  // The dry-matter indicator: the navigator's caption.
  QString indicatorCaption() const { return navigator_->caption(); }
  // The current record's flag text ("-1", "0", or "" without a record), as the indicator
  // last saw it.
  QString flagText() const { return flagText_; }

  // Writes a pending edit of the current row as leaving the row does (an open editor's text
  // included); false when the catalogue refused it, after saying why.
  bool saveEdit() { return grid_->saveEdit(); }

 public slots:
  void onDeleteClicked();                // Command3_Click
  void onCellButtonClicked(int column);  // DBGrid1_ButtonClick
  void onNewRowStarted();                // DBGrid1_OnAddNew
  void onFlagTextChanged();              // Text8_Change

 private:
  void bindCurrent();

  QWidget* window_;
  MaterialTable& table_;
  QuestionService& questions_;
  MaterialGrid* grid_;
  RecordNavigator* navigator_;
  QString flagText_;  // Text8
};

}  // namespace murvela
