// The catalogue view with real widgets on the offscreen platform, driven by real mouse and key
// events: the grid's settings, the navigator in step with the grid, "Smazat", the flag
// question, new rows, the Delete key, the dry-matter indicator, bad input, read-only and empty
// catalogues. Every write is checked in the file with our reader and with mdbtools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "catalogue/catalogue_view.h"
#include "catalogue/material_model.h"
#include "catalogue_fixture.h"

namespace murvela {
namespace {

using namespace murvela::testing;

class CatalogueViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!writerAvailable()) GTEST_SKIP() << "the Jet writer cannot create files yet";
    path_ = folder_.file("org_mat.mdb");
  }

  // Builds the window part the view lives in, as the main window does, and opens the file.
  void start(const std::vector<Material>& rows = sampleMaterials(), bool readOnly = false) {
    makeCatalogue(path_, rows);
    if (readOnly) {
      ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0444), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
    }
    form_ = std::make_unique<QWidget>();
    form_->resize(541, 453);
    table_ = std::make_unique<MaterialTable>(CzechNumberLocale());
    view_ = std::make_unique<CatalogueView>(form_.get(), *table_, questions_, CzechNumberLocale());
    grid()->setGeometry(0, 32, 537, 225);
    view_->navigator()->setGeometry(208, 0, 97, 23);
    if (readOnly) {
      AsUnprivilegedUser user;
      table_->open();
    } else {
      table_->open();
    }
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    grid()->setFocus();
  }

  void TearDown() override {
    view_.reset();
    form_.reset();
    table_.reset();
  }

  MaterialGrid* grid() const { return view_->grid(); }
  QModelIndex cell(int row, int col) const { return grid()->model()->index(row, col); }
  void click(int row, int col) {
    const QRect r = grid()->visualRect(cell(row, col));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Key presses that carry these characters (QTest's own take ASCII only).
  static void keys(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
      if (ch.unicode() < 128) {
        QTest::keyClicks(widget, QString(ch));
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &release);
    }
  }
  // Lets queued work run (the editor commits Return on the next turn of the event loop).
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Types as a user does, into whatever has the focus: on the grid the first key opens the
  // floating editor, which then takes the rest.
  void type(const QString& text) {
    for (const QChar ch : text) keys(QApplication::focusWidget() ? QApplication::focusWidget() : grid(), QString(ch));
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "no editor open";
  }
  void key(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid(), k);
    settle();
  }
  void clickNavigator(const char* name) {
    auto* b = view_->navigator()->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  QString shown(int row, int col) const { return grid()->model()->data(cell(row, col)).toString(); }
  QString selector(int row) const { return grid()->model()->headerData(row, Qt::Vertical).toString(); }

  WorkingFolder folder_;
  QString path_;
  ScriptedQuestions questions_;
  std::unique_ptr<QWidget> form_;
  std::unique_ptr<MaterialTable> table_;
  std::unique_ptr<CatalogueView> view_;
};

TEST_F(CatalogueViewTest, GridCarriesItsColumnsCaptionsFontsFormatsAndSelectors) {
  start();
  EXPECT_EQ(grid()->objectName(), "DBGrid1");
  EXPECT_EQ(view_->navigator()->objectName(), "Data1");
  const char* captions[] = {"surovina", "údaje v sušině", "vlhkost  (%)", "org. látky  (%)",
                            "uhlík  (%)", "dusík  (%)", "C:N", "fosfor  (%)"};
  const int widths[] = {2505, 1185, 720, 870, 600, 570, 465, 600};
  ASSERT_EQ(grid()->model()->columnCount(), 8);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(grid()->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(captions[c]));
    EXPECT_EQ(grid()->columnWidth(c), qRound(widths[c] * grid()->logicalDpiX() / 1440.0)) << c;
  }
  const QFont head = grid()->horizontalHeader()->font();
  EXPECT_TRUE(QFontInfo(head).family() == "Times New Roman" || QFontInfo(head).family() == "Liberation Serif")
      << QFontInfo(head).family().toStdString();
  EXPECT_TRUE(head.bold());
  EXPECT_DOUBLE_EQ(head.pointSizeF(), 8.25);
  EXPECT_FALSE(grid()->font().bold());
  EXPECT_DOUBLE_EQ(grid()->font().pointSizeF(), 8.25);
  EXPECT_GE(grid()->horizontalHeader()->height(), 2 * QFontMetrics(head).lineSpacing());
  EXPECT_TRUE(grid()->horizontalHeader()->defaultAlignment() & Qt::TextWordWrap);

  // Three records and the new-record row; formats Standard, True/False, General Number.
  ASSERT_EQ(grid()->model()->rowCount(), 4);
  EXPECT_EQ(shown(0, 0), QString::fromUtf8("hnůj skotu"));
  EXPECT_EQ(shown(0, 1), "False");
  EXPECT_EQ(shown(1, 1), "True");
  EXPECT_EQ(shown(0, 2), "77,00");
  EXPECT_EQ(shown(0, 4), "8,60");
  EXPECT_EQ(shown(0, 6), "17,2");
  EXPECT_EQ(shown(2, 7), "");
  EXPECT_EQ(shown(3, 0), "");
  EXPECT_EQ(selector(0), kCurrentRowMark);
  EXPECT_EQ(selector(1), "");
  EXPECT_EQ(selector(3), kNewRowMark);

  // Sizing one row sizes them all.
  grid()->verticalHeader()->resizeSection(1, 40);
  EXPECT_EQ(grid()->rowHeight(0), 40);
  EXPECT_EQ(grid()->rowHeight(3), 40);
}

// The first paint of a large catalogue shows its first screen, scroll bar included, as it
// stands once every row is there; the rest of the rows follow right after it.
TEST_F(CatalogueViewTest, ALargeCatalogueIsFirstPaintedAsItStandsWithAllItsRows) {
  std::vector<Material> many;
  const int records = MaterialModel::kFirstScreenRows + 300;
  for (int i = 0; i < records; ++i) many.push_back({"m" + std::to_string(i), i % 2 == 0, 50, 1, 2, 3, 4, 5});
  makeCatalogue(path_, many);
  form_ = std::make_unique<QWidget>();
  form_->resize(541, 453);
  table_ = std::make_unique<MaterialTable>(CzechNumberLocale());
  view_ = std::make_unique<CatalogueView>(form_.get(), *table_, questions_, CzechNumberLocale());
  grid()->setGeometry(0, 32, 537, 225);
  table_->open();
  ASSERT_EQ(table_->rowCount(), records);
  EXPECT_EQ(grid()->model()->rowCount(), MaterialModel::kFirstScreenRows);
  const QImage first = grid()->grab().toImage();
  const int firstMaximum = grid()->verticalScrollBar()->maximum();
  settle();
  EXPECT_EQ(grid()->model()->rowCount(), MaterialModel::kFirstScreenRows);  // busy still
  {
    // Once the event loop has nothing left to do (and waits), the others, and the new-record
    // row after them.
    QEventLoop idle;
    QTimer::singleShot(100, &idle, &QEventLoop::quit);
    idle.exec();
  }
  EXPECT_EQ(grid()->model()->rowCount(), records + 1);
  EXPECT_EQ(selector(records), kNewRowMark);
  EXPECT_EQ(grid()->grab().toImage(), first);
  EXPECT_EQ(grid()->verticalScrollBar()->maximum(), firstMaximum);

  // A catalogue whose rows are not all shown yet goes to its last row all the same.
  table_->close();
  table_->open();
  EXPECT_EQ(grid()->model()->rowCount(), records + 1);  // painted once: all rows at once now
  table_->moveLast();
  EXPECT_EQ(grid()->currentIndex().row(), records - 1);
}

TEST_F(CatalogueViewTest, NavigatorAndGridMoveTogether) {
  start();
  clickNavigator("Data1Next");
  EXPECT_EQ(table_->currentRow(), 1);
  EXPECT_EQ(grid()->currentIndex().row(), 1);
  clickNavigator("Data1Last");
  EXPECT_EQ(grid()->currentIndex().row(), 2);
  clickNavigator("Data1Next");  // no move past the last record
  EXPECT_EQ(table_->currentRow(), 2);
  clickNavigator("Data1First");
  EXPECT_EQ(grid()->currentIndex().row(), 0);
  click(2, 3);
  EXPECT_EQ(table_->currentRow(), 2);
  EXPECT_EQ(table_->current().surovina, QString::fromUtf8("listí"));
  EXPECT_EQ(selector(2), kCurrentRowMark);
  EXPECT_EQ(selector(0), "");
  clickNavigator("Data1Previous");
  EXPECT_EQ(grid()->currentIndex().row(), 1);
  // Arrow keys move between cells.
  key(Qt::Key_Down);
  EXPECT_EQ(table_->currentRow(), 2);
  key(Qt::Key_Right);
  EXPECT_EQ(grid()->currentIndex(), cell(2, 4));
}

TEST_F(CatalogueViewTest, TheLastRecordComesIntoViewWithTheNewRecordRowBelowIt) {
  std::vector<Material> many;
  for (int i = 0; i < 40; ++i) many.push_back({"m" + std::to_string(i), false, 1, 2, 3, 4, 5, 6});
  start(many);
  const auto inView = [&](int row) {
    return grid()->viewport()->rect().contains(grid()->visualRect(cell(row, 0)));
  };
  ASSERT_FALSE(inView(40));
  clickNavigator("Data1Last");
  settle();
  EXPECT_EQ(table_->currentRow(), 39);
  EXPECT_TRUE(inView(39));
  EXPECT_TRUE(inView(40));
  EXPECT_EQ(selector(40), kNewRowMark);
}

TEST_F(CatalogueViewTest, SmazatAsksAndDeletesOnYesThenShowsTheFirstRecord) {
  start();
  click(1, 0);
  questions_.answers = {Answer::No};
  view_->onDeleteClicked();
  ASSERT_EQ(questions_.asked.size(), 1u);
  EXPECT_EQ(questions_.asked[0].text, QString::fromUtf8("Opravdu chcete položku smazat?"));
  EXPECT_EQ(questions_.asked[0].title, "Dotaz!!!");
  EXPECT_EQ(questions_.asked[0].buttons, Buttons::YesNo);
  EXPECT_EQ(table_->currentRow(), 0);  // No also jumps to the first record
  EXPECT_EQ(mdbJson(path_).size(), 3u);

  click(1, 0);
  questions_.answers = {Answer::Yes};
  view_->onDeleteClicked();
  EXPECT_EQ(table_->currentRow(), 0);
  EXPECT_EQ(grid()->currentIndex().row(), 0);
  EXPECT_EQ(table_->rowCount(), 2);
  EXPECT_EQ(grid()->model()->rowCount(), 3);
  const auto json = mdbJson(path_);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[1].value("surovina").toString(), QString::fromUtf8("listí"));
  table_->close();
  table_->open();
  EXPECT_EQ(table_->rowCount(), 2);
}

TEST_F(CatalogueViewTest, DeletingTheLastRecordLeavesAnEmptyCatalogueThatWorks) {
  start({sampleMaterials()[0]});
  questions_.answers = {Answer::Yes};
  view_->onDeleteClicked();
  EXPECT_EQ(table_->rowCount(), 0);
  ASSERT_EQ(questions_.told.size(), 1u);
  EXPECT_TRUE(questions_.told[0].contains(QString::fromUtf8("prázdný")));
  EXPECT_EQ(grid()->model()->rowCount(), 1);  // the new-record row
  EXPECT_TRUE(mdbJson(path_).empty());
  // Nothing left to delete: no question, a message.
  view_->onDeleteClicked();
  EXPECT_EQ(questions_.asked.size(), 1u);
  ASSERT_EQ(questions_.told.size(), 2u);
  EXPECT_TRUE(questions_.told[1].contains(QString::fromUtf8("není co smazat")));
}

TEST_F(CatalogueViewTest, CellButtonQuestionSetsTheFlagOfTheCurrentRow) {
  start();
  click(0, 1);
  QToolButton* button = grid()->cellButton();
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->objectName(), "DBGrid1Button");

  questions_.answers = {Answer::Cancel};
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(questions_.asked.size(), 1u);
  EXPECT_EQ(questions_.asked[0].text,
            QString::fromUtf8("Jsou udávané obsahy v sušině?  V opačném případě jsou v původní hmotě."));
  EXPECT_EQ(questions_.asked[0].title, "Dotaz!!!");
  EXPECT_EQ(questions_.asked[0].buttons, Buttons::YesNoCancel);
  EXPECT_FALSE(table_->isEditing());
  EXPECT_EQ(shown(0, 1), "False");

  questions_.answers = {Answer::Yes};
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(shown(0, 1), "True");
  EXPECT_EQ(selector(0), kEditingRowMark);
  // The indicator follows only once the record shows its new flag: after it is written.
  EXPECT_EQ(view_->indicatorCaption(), QString::fromUtf8("údaje v původní hmotě"));
  EXPECT_EQ(readBack(path_)[0][kMereno], "false");
  key(Qt::Key_Down);
  EXPECT_EQ(readBack(path_)[0][kMereno], "true");
  EXPECT_EQ(mdbJson(path_)[0].value(QString::fromUtf8("měřeno v sušině?")).toInt(), 1);

  // Whatever column's button is reported, the answer goes to column 1 of the current row.
  click(1, 4);
  questions_.answers = {Answer::No};
  view_->onCellButtonClicked(4);
  EXPECT_EQ(shown(1, 1), "False");
  EXPECT_EQ(shown(1, 4), "46,00");
  clickNavigator("Data1First");
  EXPECT_EQ(readBack(path_)[1][kMereno], "false");
  EXPECT_EQ(mdbJson(path_)[1].value(QString::fromUtf8("měřeno v sušině?")).toInt(), 0);
}

TEST_F(CatalogueViewTest, ANewRowStartsFlaggedTrueAndIsWrittenWhenLeft) {
  start();
  click(3, 0);
  EXPECT_FALSE(table_->hasCurrent());
  type(QString::fromUtf8("kůra"));
  EXPECT_TRUE(table_->isAdding());
  EXPECT_EQ(shown(3, 1), "True");  // before anything is typed into column 1
  EXPECT_EQ(selector(3), kEditingRowMark);
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  type("45,5");
  key(Qt::Key_Return);
  EXPECT_EQ(mdbJson(path_).size(), 3u);  // pending until the row is left
  click(0, 0);
  EXPECT_EQ(table_->rowCount(), 4);
  EXPECT_EQ(grid()->model()->rowCount(), 5);
  const auto json = mdbJson(path_);
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[3].value("surovina").toString(), QString::fromUtf8("kůra"));
  EXPECT_EQ(json[3].value(QString::fromUtf8("měřeno v sušině?")).toInt(), 1);
  EXPECT_NEAR(json[3].value("vlhkost").toDouble(), 45.5, 1e-6);
  table_->close();
  table_->open();
  table_->moveLast();
  EXPECT_EQ(table_->current().surovina, QString::fromUtf8("kůra"));
  EXPECT_EQ(table_->current().mereno, "-1");

  // A new row given up with Esc is not written.
  click(4, 0);
  type("zbytek");
  key(Qt::Key_Return);
  EXPECT_TRUE(table_->isAdding());
  key(Qt::Key_Escape);
  EXPECT_FALSE(table_->isEditing());
  EXPECT_EQ(shown(4, 0), "");
  click(0, 0);
  EXPECT_EQ(mdbJson(path_).size(), 4u);
}

TEST_F(CatalogueViewTest, DeleteKeyRemovesNoRecordAndTabDoesNotWrap) {
  start();
  click(1, 0);
  key(Qt::Key_Delete);
  EXPECT_EQ(table_->rowCount(), 3);
  EXPECT_FALSE(table_->isEditing());
  EXPECT_EQ(mdbJson(path_).size(), 3u);
  click(1, 6);
  key(Qt::Key_Tab);
  EXPECT_EQ(grid()->currentIndex(), cell(1, 7));
  key(Qt::Key_Tab);  // at the end of the row: no wrap to the next row
  EXPECT_EQ(grid()->currentIndex(), cell(1, 7));
  EXPECT_EQ(table_->currentRow(), 1);
  click(1, 0);
  grid()->setFocus();
  QTest::keyClick(grid(), Qt::Key_Backtab);
  EXPECT_EQ(grid()->currentIndex(), cell(1, 0));
  // From the editor too: Tab commits the cell; past the last column it leaves the grid.
  QLineEdit after(form_.get());
  after.move(0, 300);
  after.show();
  click(1, 6);
  type("50");
  key(Qt::Key_Tab);
  EXPECT_EQ(grid()->currentIndex(), cell(1, 7));
  type("1");
  key(Qt::Key_Tab);
  EXPECT_EQ(grid()->currentIndex(), cell(1, 7));
  EXPECT_EQ(table_->currentRow(), 1);
  EXPECT_FALSE(grid()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(table_->pendingText(kFosfor), "1");
}

TEST_F(CatalogueViewTest, IndicatorFollowsTheFlagTextExactly) {
  // Records flagged No, Yes, No; the new-record row has no flag text.
  start();
  EXPECT_EQ(view_->flagText(), "0");
  EXPECT_EQ(view_->indicatorCaption(), QString::fromUtf8("údaje v původní hmotě"));
  // Too wide for the navigator's caption, the text is shown whole beside it.
  auto* beside = form_->findChild<QLabel*>("Data1Indicator");
  ASSERT_TRUE(beside);
  EXPECT_TRUE(beside->isVisible());
  EXPECT_EQ(beside->text(), QString::fromUtf8("údaje v původní hmotě"));
  EXPECT_GE(beside->x(), view_->navigator()->geometry().right());
  // Shown once: the space between the buttons holds no shortened copy.
  auto* inner = view_->navigator()->findChild<QLabel*>("Data1Caption");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->text(), "");
  EXPECT_EQ(inner->accessibleName(), QString::fromUtf8("údaje v původní hmotě"));
  click(1, 0);
  EXPECT_EQ(view_->flagText(), "-1");
  EXPECT_EQ(view_->indicatorCaption(), "");
  EXPECT_FALSE(beside->isVisible());
  click(0, 0);
  EXPECT_EQ(view_->indicatorCaption(), QString::fromUtf8("údaje v původní hmotě"));
  click(3, 0);  // no flag text: the state stays
  EXPECT_EQ(view_->flagText(), "");
  EXPECT_EQ(view_->indicatorCaption(), QString::fromUtf8("údaje v původní hmotě"));
  click(1, 0);
  click(3, 0);
  EXPECT_EQ(view_->indicatorCaption(), "");
}

TEST_F(CatalogueViewTest, IndicatorStartsInItsLoadStateAndIgnoresOtherTexts) {
  start({sampleMaterials()[1]});  // flagged Yes
  EXPECT_EQ(view_->indicatorCaption(), "");
  // Texts other than exactly "-1" and "0" change nothing.
  CatalogueView fresh(form_.get(), *table_, questions_, CzechNumberLocale());
  EXPECT_EQ(fresh.flagText(), "-1");
  table_->close();
  CatalogueView atLoad(form_.get(), *table_, questions_, CzechNumberLocale());
  EXPECT_EQ(atLoad.indicatorCaption(), "");
}

TEST_F(CatalogueViewTest, ABadValueIsReportedKeptAndWrittenOnlyOnceCorrected) {
  start();
  click(0, 2);
  type("abc");
  key(Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(questions_.told.size(), 1u);
  EXPECT_TRUE(questions_.told[0].contains(QString::fromUtf8("„vlhkost“"))) << questions_.told[0].toStdString();
  EXPECT_TRUE(questions_.told[0].contains(QString::fromUtf8("není číslo")));
  // The row stays in editing with the user's text in the editor.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->text(), "abc");
  EXPECT_EQ(selector(0), kEditingRowMark);
  // Leaving the row is refused while the value is wrong.
  click(2, 2);
  settle();
  EXPECT_EQ(questions_.told.size(), 2u);  // told once more, not twice
  EXPECT_EQ(table_->currentRow(), 0);
  EXPECT_EQ(readBack(path_)[0][kVlhkost], "77");
  // Corrected and left, it is written.
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor);
  editor->selectAll();
  QTest::keyClicks(editor, "12,5");
  key(Qt::Key_Return);
  key(Qt::Key_Down);
  EXPECT_EQ(table_->currentRow(), 1);
  EXPECT_EQ(readBack(path_)[0][kVlhkost], "12.5");
  EXPECT_NEAR(mdbJson(path_)[0].value("vlhkost").toDouble(), 12.5, 1e-6);

  // A bad value given up with Esc writes nothing.
  click(1, 0);
  type(QString(60, QChar('x')));
  key(Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(questions_.told.back().contains(QString::fromUtf8("„surovina“")));
  key(Qt::Key_Escape);
  EXPECT_FALSE(table_->isEditing());
  key(Qt::Key_Down);
  EXPECT_EQ(readBack(path_)[1][kSurovina], "sláma pšeničná");
}

TEST_F(CatalogueViewTest, AReadOnlyCatalogueRefusesEditingWithItsReasonButBrowses) {
  start(sampleMaterials(), true);
  ASSERT_TRUE(table_->isReadOnly());
  EXPECT_EQ(grid()->model()->rowCount(), 3);  // no new-record row
  click(1, 2);
  EXPECT_EQ(table_->currentRow(), 1);
  QTest::keyClicks(grid(), "5");
  ASSERT_FALSE(questions_.told.empty());
  EXPECT_TRUE(questions_.told.back().contains(QString::fromUtf8("jen pro čtení"))) << questions_.told.back().toStdString();
  EXPECT_FALSE(table_->isEditing());
  questions_.told.clear();
  view_->onDeleteClicked();
  EXPECT_TRUE(questions_.asked.empty());
  ASSERT_EQ(questions_.told.size(), 1u);
  view_->onCellButtonClicked(1);
  EXPECT_TRUE(questions_.asked.empty());
  EXPECT_EQ(mdbJson(path_).size(), 3u);
  clickNavigator("Data1Last");
  EXPECT_EQ(table_->current().surovina, QString::fromUtf8("listí"));
}

TEST_F(CatalogueViewTest, AnEmptyCatalogueOffersTheNewRowAndNothingToDelete) {
  start({});
  EXPECT_EQ(grid()->model()->rowCount(), 1);
  EXPECT_EQ(selector(0), kCurrentRowMark);
  // The message names the row by the mark it shows.
  EXPECT_TRUE(table_->problem().contains(kCurrentRowMark)) << table_->problem().toStdString();
  EXPECT_FALSE(table_->problem().contains(QString::fromUtf8("hvězdič")));
  view_->onDeleteClicked();
  EXPECT_TRUE(questions_.asked.empty());
  ASSERT_EQ(questions_.told.size(), 1u);
  click(0, 0);
  type("piliny");
  key(Qt::Key_Return);
  table_->moveFirst();
  EXPECT_EQ(table_->rowCount(), 1);
  EXPECT_EQ(mdbJson(path_).size(), 1u);
}

// Closing the window writes what is still in the editor; the window may destroy the table
// before the grid.
TEST_F(CatalogueViewTest, ClosingWritesTheOpenEditorAndTheTableMayGoFirst) {
  start();
  click(1, 6);
  type("99");
  ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
  table_->close();
  EXPECT_EQ(readBack(path_)[1][kCn], "99");
  table_->open();
  click(0, 0);
  type("x");
  table_.reset();  // the table goes while the editor is open
  QApplication::processEvents();
  grid()->viewport()->repaint();
  view_.reset();
  form_.reset();
  EXPECT_EQ(readBack(path_)[0][kSurovina], "x");
}

}  // namespace
}  // namespace murvela
