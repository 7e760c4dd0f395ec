// The catalogue grid (DBGrid1). A QTableView over MaterialModel with the catalogue's settings:
// captions two lines high in a bold font, record selectors, the new-record row, editing in a
// floating editor with the row written when it is left, Tab from column to column without
// wrapping to the next row, the Delete key removing nothing, and a cell button in the flag
// column.
#pragma once

#include <QPointer>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include "catalogue/material_model.h"
#include "catalogue/questions.h"

class QLineEdit;
class QToolButton;

namespace murvela {

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  QLineEdit* editor() const { return editor_; }
  QModelIndex editorIndex() const { return editorIndex_; }

 signals:
  // The user changed the editor's text (the first keystroke of a new record starts it).
  void typed(const QModelIndex& index) const;
  // F4 or Alt+Down in the editor of a column with a cell button.
  void buttonKey(const QModelIndex& index) const;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  mutable QPointer<QLineEdit> editor_;
  mutable QPersistentModelIndex editorIndex_;
};

class MaterialGrid : public QTableView {
  Q_OBJECT

 public:
  MaterialGrid(MaterialTable& table, QuestionService& questions, const NumberLocale& locale, QWidget* parent);

  QToolButton* cellButton() const { return button_; }
  // Sets the value of a column in the current row from a text, as if typed; `intoEditor` also
  // puts it into an open editor of that cell.
  void setColumnValue(int column, const QString& text, bool intoEditor);
  // Applies the column widths (twips at the screen's logical DPI), fonts and header height.
  void applyLayout();
  // Shows a Czech message for the user (the table's failures come through here too), with the
  // engine's words, if any, as its details.
  void report(const QString& message, const QString& details = QString());
  // Writes the pending edit of the current row as leaving the row does, with the text of an
  // open editor; false when it was refused (the user is told, and taken to a bad value).
  bool saveEdit();

 signals:
  // The cell button was clicked; `column` is the current cell's column.
  void buttonClicked(int column);
  // The user began a new record on the new-record row.
  void newRowStarted();

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void followTable();
  void startAdd();
  void reopenInvalid();
  void showQueuedProblem();
  void placeButton();
  // Every row of the record set, before anything needs one the model does not show yet.
  void announceAllRows();

  MaterialTable& table_;
  QuestionService& questions_;
  MaterialModel* model_ = nullptr;
  GridDelegate* delegate_ = nullptr;
  QToolButton* button_ = nullptr;
  bool syncing_ = false;
  bool deferReports_ = false;
  bool announceQueued_ = false;
  QString queuedProblem_;
  QString shownProblem_;  // the message on screen now
};

// Twips (1/1440 inch) to pixels at a widget's logical DPI.
int TwipsToPixelsX(int twips, const QWidget* widget);
int TwipsToPixelsY(int twips, const QWidget* widget);

}  // namespace murvela
