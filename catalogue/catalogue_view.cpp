/*
 * Joins the grid and the navigator to one material table and answers the user's commands on it.
 * The navigator's signals move the table's current record; the table then reports the change, and
 * the new record's flag text decides the navigator's caption. Deleting and the cell button first
 * pass a row of refusals, each told to the user, and only then ask. The flag text kept here is the
 * last one seen, so the caption is touched only when that text differs.
 */
#include "catalogue/catalogue_view.h"

#include "catalogue/messages.h"

namespace murvela {

CatalogueView::CatalogueView(QWidget* window, MaterialTable& table, QuestionService& questions,
                             const NumberLocale& locale)
    : QObject(window), window_(window), table_(table), questions_(questions) {
  grid_ = new MaterialGrid(table_, questions_, locale, window);
  navigator_ = new RecordNavigator(window);
  connect(navigator_, &RecordNavigator::first, &table_, &MaterialTable::moveFirst);
  connect(navigator_, &RecordNavigator::previous, &table_, &MaterialTable::movePrevious);
  connect(navigator_, &RecordNavigator::next, &table_, &MaterialTable::moveNext);
  connect(navigator_, &RecordNavigator::last, &table_, &MaterialTable::moveLast);
  connect(grid_, &MaterialGrid::buttonClicked, this, &CatalogueView::onCellButtonClicked);
  connect(grid_, &MaterialGrid::newRowStarted, this, &CatalogueView::onNewRowStarted);
  connect(&table_, &MaterialTable::currentChanged, this, &CatalogueView::bindCurrent);
  // A catalogue opened before the view was made shows its first record now.
  bindCurrent();
}

// The binding refreshes the flag text with the current record's; a new text is a change.
void CatalogueView::bindCurrent() {
  const QString flag = table_.current().mereno;
  if (flag == flagText_) return;
  // Stored before the handler runs, because the handler reads the member. An empty first flag
  // equals the initial text, so nothing is called then.
  flagText_ = flag;
  onFlagTextChanged();
}

void CatalogueView::onFlagTextChanged() {
  // Any other text, the empty one included, leaves the caption as it was.
  if (flagText_ == QStringLiteral("-1")) navigator_->setCaption(QString());
  if (flagText_ == QStringLiteral("0")) navigator_->setCaption(messages::freshMassIndicator());
}

void CatalogueView::onDeleteClicked() {
  if (!table_.isOpen() || table_.rowCount() == 0) {
    questions_.tell(window_, messages::nothingToDelete(), messages::title());
    return;
  }
  if (table_.isReadOnly()) {
    questions_.tell(window_, messages::editRefusedReadOnly(table_.problem()), messages::title(),
                    table_.problemDetails());
    return;
  }
  if (table_.isBusy()) {
    const Message busy = table_.busyMessage();
    questions_.tell(window_, busy.text, messages::title(), busy.details);
    return;
  }
  if (!table_.hasCurrent()) {
    questions_.tell(window_, messages::noRecordSelected(), messages::title());
    return;
  }
  const Answer answer =
      questions_.ask(window_, messages::deleteQuestion(), messages::questionTitle(), Buttons::YesNo);
  // Stays false after a "No", so the closing message about an empty catalogue can follow only a
  // real deletion.
  bool deleted = false;
  if (answer == Answer::Yes) {
    const int before = table_.rowCount();
    table_.deleteCurrent();
    // Success is read from the table itself: fewer rows than before, or no current record left.
    deleted = table_.rowCount() < before || !table_.hasCurrent();
  }
  // Done whatever the answer was: a "No" also returns the user to the first record.
  table_.moveFirst();
  if (deleted && table_.rowCount() == 0)
    questions_.tell(window_, messages::catalogueNowEmpty(), messages::title());
}

void CatalogueView::onCellButtonClicked(int /*column*/) {
  // The answer always goes to the flag column, whichever column's button was clicked.
  if (!table_.isOpen()) return;
  if (table_.isReadOnly()) {
    questions_.tell(window_, messages::editRefusedReadOnly(table_.problem()), messages::title(),
                    table_.problemDetails());
    return;
  }
  const int row = table_.currentRow();
  // An index equal to the row count passes, one beyond the last stored row; only a larger or
  // negative one is dropped.
  if (row < 0 || row > table_.rowCount()) return;
  const Answer answer = questions_.ask(window_, messages::dryMatterQuestion(),
                                       messages::questionTitle(), Buttons::YesNoCancel);
  // Cancel matches neither branch and leaves the cell alone.
  if (answer == Answer::Yes)
    grid_->setColumnValue(1, QStringLiteral("True"), true);
  else if (answer == Answer::No)
    grid_->setColumnValue(1, QStringLiteral("False"), true);
}

void CatalogueView::onNewRowStarted() { grid_->setColumnValue(1, QStringLiteral("True"), false); }

}  // namespace murvela
