// The recipe sheet beside the main window: the same results in every state, its edits through
// the main window's own roads, the solver's proposal, the recipe file and the print.
#include "ui/recipe_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <deque>

#include "core/numeric_text.h"
#include "core/recipe.h"
#include "core/recipe_file.h"
#include "ui/file_dialogs.h"
#include "ui/look.h"
#include "ui/recipe_sheet_model.h"
#include "ui_test_support.h"

#ifdef MURVELA_HAVE_CATALOGUE
#include "catalogue/material_table.h"
#endif

namespace murvela::ui {
namespace {

using testing::Record;
using testing::Settle;
using testing::StartedProgram;
using testing::ThumbDrag;

// Hands out the files a test names, one per dialog, and records the dialogs asked for.
class ScriptedFileDialogs : public FileDialogs {
 public:
  // The parent and the starting folder are ignored; the path comes from the same queue as for
  // saving.
  QString fileToOpen(QWidget*, const QString& caption, const QString&) override {
    return next(caption);
  }
  QString fileToSave(QWidget*, const QString& caption, const QString&, const QString&) override {
    return next(caption);
  }
  // Stands in for the user's choice of printer: an empty printerFile plays a cancelled dialog and
  // returns false, leaving the printer untouched.
  bool choosePrinter(QWidget*, QPrinter& printer) override {
    asked << QStringLiteral("printer");
    if (printerFile.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);  // as a print-to-file printer does
    printer.setOutputFileName(printerFile);
    return true;
  }

  // One queue serves opening and saving, so a test lists its files in the order in which the
  // dialogs will appear. A test may assign a new queue between steps.
  std::deque<QString> files;
  QString printerFile;
  // Captions of the dialogs in the order asked, with "printer" for the printer's; a test can wait
  // on it to know that a shortcut has arrived.
  QStringList asked;

 private:
  // The caption is recorded before the queue is looked at, so a dialog with no file left still
  // leaves its trace. An empty queue gives an empty path.
  QString next(const QString& caption) {
    asked << caption;
    if (files.empty()) return QString();
    QString f = files.front();
    files.pop_front();
    return f;
  }
};

// The three records the tests mix, with their numbers written as text in one locale.
struct Materials {
  MaterialRecord manure, straw, grass;
};

// Builds the records with the locale's own decimal mark: "0.5" stays as it is in English and
// becomes "0,5" in Czech. Without this the same figures could not be read under both locales.
Materials MaterialsIn(const NumberLocale& locale) {
  const bool comma = locale.decimalMark == ",";
  const auto n = [comma](const char* text) {
    QString t = QString::fromLatin1(text);
    return comma ? t.replace(QLatin1Char('.'), QLatin1Char(',')) : t;
  };
  // Own C:N 18 per fresh mass; 90 per dry matter; 16.7 per fresh mass.
  return {
      Record(QStringLiteral("Hnůj skotu"), n("75"), n("9"), n("0.5"), QStringLiteral("0"),
             n("0.3")),
      Record(QStringLiteral("Pšeničná sláma"), n("15"), n("45"), n("0.5"), QStringLiteral("-1"),
             n("0.2")),
      Record(QStringLiteral("Tráva"), n("80"), n("10"), n("0.6"), QStringLiteral("0"), n("0.2"))};
}

// Runs a started program with scripted files and answers. Tests act on the main window or the
// sheet by clicks and keys, then compare the two windows with each other and with
// program.mixture.ledger.
class RecipeWindowTest : public ::testing::Test {
 protected:
  // The locale is moved into the program, so the materials must be built from program.locale, not
  // from the emptied parameter. This relies on program being declared before materials.
  explicit RecipeWindowTest(NumberLocale locale = CzechNumberLocale())
      : program(std::move(locale), MainWindow::RecordReader{}),
        materials(MaterialsIn(program.locale)) {
    program.program.setFileDialogs(&dialogs);
    // Events are run first so that the messages of the start have arrived; clearing earlier would
    // leave them to be counted by a test.
    Settle();
    program.questions.told.clear();  // the catalogue this folder lacks, told at start
  }

  MainWindow& f() { return program.window(); }
  // Opens the sheet by the main window's button when the program has none, otherwise returns the
  // present one. A reference from here must not be used after the main window has closed, since
  // the sheet ends with it.
  RecipeWindow& sheet() {
    if (program.program.recipeWindow() == nullptr) {
      QTest::mouseClick(f().recipeButton, Qt::LeftButton);
      EXPECT_TRUE(testing::WaitActive(program.program.recipeWindow()));
    }
    return *program.program.recipeWindow();
  }
  // Makes the sheet the active window, for its shortcuts.
  RecipeWindow& ActiveSheet() {
    // Activation is settled by the window system a little later, hence the wait; keys sent before
    // it might not trigger the sheet's shortcuts.
    sheet().activateWindow();
    EXPECT_TRUE(testing::WaitActive(&sheet()));
    return sheet();
  }

  // The record has to be in place before the click that inserts it. The new entry becomes the
  // current one, so a following Type sets its quantity.
  void Insert(const MaterialRecord& record) {
    program.record = record;
    QTest::mouseClick(f().insertButton, Qt::LeftButton);
  }
  // Replaces the current entry's quantity key by key, so the windows also pass through the
  // unfinished texts: "20" is first empty, then "2".
  void Type(const QString& text) {
    QTest::mouseClick(f().quantityBox, Qt::LeftButton);
    QTest::keyClick(f().quantityBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f().quantityBox, Qt::Key_Backspace);
    QTest::keyClicks(f().quantityBox, text);
  }
  // Manure 20 t, straw 0 t: C:N 18, red.
  void ManureAndStraw() {
    // 9 % carbon to 0.5 % nitrogen gives the 18. Straw comes last and stays current, so a Type
    // after this sets entry 2.
    Insert(materials.manure);
    Type(QStringLiteral("20"));
    Insert(materials.straw);
  }

  // The sheet's three results and the moisture's unit are the main window's, text and colour.
  void ExpectSameResults(const char* when) {
    // Names the step in any failure below, as this check runs many times within one test.
    SCOPED_TRACE(when);
    RecipeWindow& s = sheet();
    EXPECT_EQ(s.cnRatioValue->caption(), f().cnRatioResult->caption());
    EXPECT_EQ(s.cnRatioValue->foreColor(), f().cnRatioResult->foreColor());
    EXPECT_EQ(s.moistureValue->caption(), f().moistureResult->caption());
    EXPECT_EQ(s.moistureValue->foreColor(), f().moistureResult->foreColor());
    EXPECT_EQ(s.moistureUnit->foreColor(), f().moistureUnit->foreColor());
    EXPECT_EQ(s.phosphateValue->caption(), f().phosphateResult->caption());
  }

  // Entries count from 1 as in the ledger, model rows from 0: entry 2 is row 1.
  QModelIndex Cell(int entry, int column) { return sheet().model->index(entry - 1, column); }

  // Types `text` into entry's quantity cell as a user does: a click on it, F2, the keys, Enter.
  void EditQuantity(int entry, const QString& text) {
    QTableView* table = sheet().table;
    const QModelIndex cell = Cell(entry, RecipeSheetModel::kQuantity);
    Settle();  // the columns take their widths
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the table around it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(cell).center());
    ASSERT_EQ(table->currentIndex(), cell);
    QTest::keyClick(table, Qt::Key_F2);
    // The view creates its editor on F2 and gives it the focus; that is the way to reach it here.
    // If no editor opened, the assertion below stops before keys go to a wrong widget.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor) != nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();  // the view hands the text over once the key's event is done
  }

  // Ticks an entry as free for the solver, from the keyboard.
  void Tick(int entry) {
    QTableView* table = sheet().table;
    table->setFocus();
    // Space acts on the current cell, so the entry's tick column is made current first.
    table->setCurrentIndex(Cell(entry, RecipeSheetModel::kFree));
    QTest::keyClick(table, Qt::Key_Space);
  }

  QStringList ListItems() {
    QStringList items;
    for (int i = 0; i < f().entryList->count(); ++i) items << f().entryList->itemText(i);
    return items;
  }

  // Gives a path in the test's own folder without creating the file; the folder and its contents
  // go when the fixture ends.
  QString TempFile(const char* name) { return folder.filePath(QString::fromLatin1(name)); }

  // Declared before the program, and so destroyed after it: the program holds a pointer to these
  // dialogs for its whole life.
  ScriptedFileDialogs dialogs;
  StartedProgram program;
  Materials materials;
  QTemporaryDir folder;
};

TEST_F(RecipeWindowTest, OneInstanceByButtonOrShortcutThatFollowsRemoveAll) {
  // Kept as a plain pointer to prove that later steps show this very sheet and not a new one.
  RecipeWindow* first = &sheet();
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Receptura"));
  f().activateWindow();
  ASSERT_TRUE(testing::WaitActive(&f()));
  QTest::keyClick(&f(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(program.program.recipeWindow(), first);
  EXPECT_TRUE(first->isVisible());

  ManureAndStraw();
  EXPECT_EQ(sheet().model->entryCount(), 2);
  EXPECT_EQ(sheet().model->rowCount(), 3);  // and the totals
  QTest::mouseClick(f().removeAllButton, Qt::LeftButton);
  Settle();
  // The main window is replaced by the removal, the sheet is not. That is why f() is asked anew
  // for each use rather than stored.
  EXPECT_EQ(program.program.recipeWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(sheet().model->rowCount(), 0);  // an emptied mixture shows empty
  ExpectSameResults("after Odebrat vše");
  Insert(materials.grass);  // the new main window's insert reaches the sheet
  EXPECT_EQ(sheet().model->text(0, RecipeSheetModel::kMaterial), QStringLiteral("Tráva"));

  // Closing keeps what was typed; closing the main window ends the sheet with the mixture.
  sheet().pileNameBox->setText(QStringLiteral("Zakládka 3"));
  first->close();
  EXPECT_FALSE(first->isVisible());
  QTest::mouseClick(f().recipeButton, Qt::LeftButton);
  EXPECT_EQ(program.program.recipeWindow(), first);
  EXPECT_EQ(first->pileNameBox->text(), QStringLiteral("Zakládka 3"));
  // After this the sheet behind first is gone, so the test asks the program for its pointer and no
  // longer touches first.
  f().close();
  Settle();
  EXPECT_EQ(program.program.recipeWindow(), nullptr);
}

// One locale to run the tests under. It holds a function so that each test builds its own locale;
// name becomes the end of the test's name.
struct LocaleCase {
  const char* name;
  NumberLocale (*make)();
};

// Repeats the fixture under each locale in kLocales. The parameter is already set when the
// constructor runs, so it can be passed to the base class.
class RecipeWindowResults : public RecipeWindowTest,
                            public ::testing::WithParamInterface<LocaleCase> {
 protected:
  RecipeWindowResults() : RecipeWindowTest(GetParam().make()) {}
};

TEST_P(RecipeWindowResults, AreTheMainWindowsAfterInsertsTypingAndDrags) {
  // Opened before the first insert, so the sheet has to follow every later change instead of being
  // filled once on opening.
  sheet();
  ExpectSameResults("at start: empty boxes, not a fresh evaluation's grey 0.0");
  EXPECT_TRUE(sheet().cnRatioValue->caption().isEmpty());
  Insert(materials.manure);
  ExpectSameResults("one entry without a quantity");
  // Covers a plain number, a half-typed one ("12,"), texts that are no number, and 1e39, which is
  // beyond the range of a single (about 3.4e38). What is checked is that both windows agree,
  // whatever they show.
  for (const char* typed : {"1", "12", "12,", "12,5", "-", "abc", "1e39"}) {
    Type(QString::fromLatin1(typed));
    ExpectSameResults(typed);
  }
  // Puts an ordinary quantity back after the last, overflowing text, so that the following steps
  // work with usable sums.
  Type(QStringLiteral("20"));
  Insert(materials.straw);
  {
    // The drag moves the scale of the current entry, straw, which is slot 2 in the ledger and row
    // 1 in the sheet. The results are compared at each stop, while the thumb is still held.
    ThumbDrag drag(f().quantityScale);
    for (int pixel : {3, 40, 111, 250, 400}) {
      drag.moveToPixel(pixel);
      ExpectSameResults("drag");
      EXPECT_EQ(sheet().model->text(1, RecipeSheetModel::kQuantity).toStdString(),
                QuantityLocaleText(program.mixture.ledger.slot(2).quantity, program.locale));
    }
  }
  Insert(materials.grass);
  Type(QStringLiteral("3.25"));
  ExpectSameResults("three entries");
  // The totals row sums the entries.
  EXPECT_EQ(sheet().model->text(3, RecipeSheetModel::kMaterial), QStringLiteral("Celkem"));
  // The totals are compared as numbers, not as rounded cell texts, so a difference hidden by
  // rounding would show.
  const RecipeSheet& s = sheet().model->sheet();
  EXPECT_DOUBLE_EQ(s.totals.quantity, s.rows[0].quantity + s.rows[1].quantity + s.rows[2].quantity);
  // A material without nitrogen's quantity alone: "–" in red, in both.
  QTest::mouseClick(f().removeAllButton, Qt::LeftButton);
  // The old main window gives way to a new one here; the next insert must reach the new one.
  Settle();
  // Whole numbers throughout, so the same texts are valid in both locales. With 0 % nitrogen the
  // ratio has no divisor, which is the case wanted.
  MaterialRecord stone = Record(QStringLiteral("Kámen"), QStringLiteral("5"), QStringLiteral("0"),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
  Insert(stone);
  Type(QStringLiteral("4"));
  EXPECT_EQ(sheet().cnRatioValue->caption(), QStringLiteral("–"));
  ExpectSameResults("no nitrogen");
  // A ratio that cannot be computed is judged as outside the band, not left without a judgement.
  EXPECT_EQ(sheet().cnRatioJudgement->caption(), QStringLiteral("mimo pásmo 30 až 35"));
}

const LocaleCase kLocales[] = {{"Czech", CzechNumberLocale}, {"English", EnglishNumberLocale}};
// The last argument turns each case's name into the test's suffix, so a failure reads as Czech or
// English instead of a number.
INSTANTIATE_TEST_SUITE_P(Locales, RecipeWindowResults, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecipeWindowTest, AQuantityEditedInTheSheetGoesThroughTheQuantityBox) {
  ManureAndStraw();
  // Leaves entry 3 current, so the edit of entry 1 also has to move the main window to another
  // entry.
  Insert(materials.grass);
  EditQuantity(1, QStringLiteral("12,5"));  // a typed comma becomes a point, as in the box
  EXPECT_EQ(program.mixture.ledger.current(), 1);
  EXPECT_EQ(f().entryHeader->text(), QStringLiteral(" 1. SUROVINA"));
  EXPECT_EQ(f().entryList->text(), QStringLiteral(" 1. Hnůj skotu"));
  EXPECT_EQ(f().quantityBox->text(), QStringLiteral("12.5"));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 12.5f);
  // The scale counts hundredths of a tonne: 12.5 t is 1250.
  EXPECT_EQ(f().quantityScale->value(), 1250);
  // The sheet writes the locale's comma although the box holds a point for the same quantity.
  EXPECT_EQ(sheet().model->text(0, RecipeSheetModel::kQuantity), QStringLiteral("12,5"));
  ExpectSameResults("after the edit");
}

// The table tells its view of every cell whose text changes (it names only those, for speed).
TEST_F(RecipeWindowTest, EveryChangedCellIsRepainted) {
  ManureAndStraw();
  Insert(materials.grass);
  RecipeSheetModel& m = *sheet().model;
  // Takes a copy of every cell's text, the totals row included, since one quantity also moves
  // shares and sums in rows that were not edited.
  const auto texts = [&m] {
    std::vector<QStringList> all;
    for (int r = 0; r < m.rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < m.columnCount(); ++c) row << m.text(r, c);
      all.push_back(row);
    }
    return all;
  };
  // Entry 3 is typed into. The values go up, to a fraction, back to zero and up to a larger
  // number, so that texts change in different columns.
  for (const char* typed : {"4", "4.5", "0", "100"}) {
    SCOPED_TRACE(typed);
    const std::vector<QStringList> before = texts();
    // Gathers the ranges of all signals sent during one typing. A cell counts as told if any of
    // them covers it, even one for an unfinished text.
    std::vector<std::pair<QModelIndex, QModelIndex>> told;
    const QMetaObject::Connection spy = QObject::connect(
        &m, &QAbstractItemModel::dataChanged,
        [&told](const QModelIndex& a, const QModelIndex& b) { told.emplace_back(a, b); });
    Type(QString::fromLatin1(typed));
    // The lambda holds told by reference, and told ends with this round, so the connection must be
    // gone before then.
    QObject::disconnect(spy);
    const std::vector<QStringList> after = texts();
    // Cells are compared by position, which has a meaning only while the number of rows stays the
    // same.
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int r = 0; r < int(after.size()); ++r) {
      for (int c = 0; c < m.columnCount(); ++c) {
        if (after[size_t(r)][c] == before[size_t(r)][c]) continue;
        ++changed;
        const bool covered = std::any_of(told.begin(), told.end(), [r, c](const auto& range) {
          // Both corners of a dataChanged range belong to it, hence the inclusive comparisons.
          return range.first.row() <= r && r <= range.second.row() && range.first.column() <= c &&
                 c <= range.second.column();
        });
        EXPECT_TRUE(covered) << "row " << r << " column " << c;
      }
    }
    // Without this the round would also pass if the typing had changed nothing.
    EXPECT_GT(changed, 0);
  }
}

TEST_F(RecipeWindowTest, RemovingAnEntryClosesUpTheNumbersInBothWindows) {
  ManureAndStraw();
  Type(QStringLiteral("4"));
  Insert(materials.grass);
  Type(QStringLiteral("2"));
  // The removal applies to the sheet's selected entry, while the main window stands on entry 3, so
  // the two differ on purpose.
  sheet().table->setCurrentIndex(Cell(2, RecipeSheetModel::kMaterial));
  QTest::mouseClick(sheet().removeButton, Qt::LeftButton);

  EXPECT_EQ(ListItems(),
            QStringList({QStringLiteral(" 1. Hnůj skotu"), QStringLiteral(" 2. Tráva")}));
  EXPECT_EQ(f().entryCountBox->text(), QStringLiteral("2"));
  EXPECT_EQ(f().entryHeader->text(), QStringLiteral(" 2. SUROVINA"));
  // Grass keeps its 2 t and stays the current entry, though its number falls from 3 to 2.
  EXPECT_EQ(f().quantityBox->text(), QStringLiteral("2"));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 20.0f);
  EXPECT_EQ(sheet().model->text(1, RecipeSheetModel::kNumber), QStringLiteral("2"));
  ExpectSameResults("after removing entry 2");
  // Compares with an evaluation made afresh from the ledger: a trace of the removed straw in the
  // shown result would make them differ.
  EXPECT_EQ(f().cnRatioResult->caption().toStdString(),
            *EvaluateMixture(program.mixture.ledger, program.locale).display.cnRatio.text);

  // The last ones: both windows as after a load, nothing of the old sums left.
  for (int i = 0; i < 2; ++i) {
    // Entry 1 both times, because the remaining entry moves up after the first removal.
    sheet().table->setCurrentIndex(Cell(1, RecipeSheetModel::kMaterial));
    QTest::mouseClick(sheet().removeButton, Qt::LeftButton);
  }
  EXPECT_TRUE(ListItems().isEmpty());
  EXPECT_EQ(f().entryHeader->text(), QStringLiteral(" 0. SUROVINA"));
  EXPECT_EQ(f().quantityBox->text(), QString());
  EXPECT_TRUE(f().cnRatioResult->caption().isEmpty());
  EXPECT_EQ(f().phosphateResult->caption(), QStringLiteral("0,00"));
  EXPECT_EQ(sheet().model->rowCount(), 0);
  EXPECT_FALSE(sheet().removeButton->isEnabled());
  ExpectSameResults("emptied");
  Insert(materials.straw);
  Type(QStringLiteral("10"));
  // Straw alone gives 45 / 0.5 = 90; anything left of the manure's carbon and nitrogen would pull
  // it below that.
  EXPECT_EQ(f().cnRatioResult->caption(), QStringLiteral("90,0"));
}

TEST_F(RecipeWindowTest, TheProposalChangesBothWindowsOnlyWhenApplied) {
  ManureAndStraw();
  RecipeWindow& s = sheet();
  EXPECT_FALSE(s.applyButton->isEnabled());
  // With no entry ticked the solver has nothing to vary, so it answers with a hint and offers
  // nothing to apply.
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  EXPECT_TRUE(s.proposalText->text().startsWith(QStringLiteral("Zaškrtněte suroviny")));

  Tick(2);
  EXPECT_EQ(s.model->freeEntries(), std::vector<int>{2});
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  ASSERT_TRUE(s.applyButton->isEnabled()) << s.proposalText->text().toStdString();
  EXPECT_TRUE(s.proposalText->text().contains(QStringLiteral("„Pšeničná sláma“")))
      << s.proposalText->text().toStdString();
  // Straw's figures are per dry matter, so at 15 % moisture a tonne carries 0.3825 t C and 0.00425
  // t N. Added to the manure's 1.8 t and 0.1 t, the ratio reaches 30 at about 4.71 t.
  EXPECT_TRUE(s.proposalText->text().contains(QStringLiteral("C:N 30,0")));
  EXPECT_EQ(program.mixture.ledger.slot(2).quantity, 0.0f);  // nothing changed yet
  EXPECT_EQ(f().cnRatioResult->caption(), QStringLiteral("18,0"));

  QTest::mouseClick(s.applyButton, Qt::LeftButton);
  EXPECT_EQ(f().cnRatioResult->caption(), QStringLiteral("30,0"));
  EXPECT_EQ(f().cnRatioResult->foreColor(), colors::kGreen);
  EXPECT_EQ(program.mixture.ledger.current(), 2);
  // The box is compared with the text made from the stored quantity, so the test does not depend
  // on the digits the solver arrives at.
  EXPECT_EQ(f().quantityBox->text().toStdString(),
            RenderQuantityText(program.mixture.ledger.slot(2).quantity, program.locale));
  ExpectSameResults("applied");
  EXPECT_EQ(s.cnRatioJudgement->caption(), QStringLiteral("v pásmu 30 až 35"));
  EXPECT_FALSE(s.applyButton->isEnabled());  // a proposal is used once

  // A proposal of a mixture that changed since is gone.
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  // Typing changes entry 2 in the main window, which has to withdraw the sheet's waiting proposal.
  Type(QStringLiteral("1"));
  EXPECT_FALSE(s.applyButton->isEnabled());

  // No solution: why, in Czech, and the mixture stays.
  const MixtureLedger before = program.mixture.ledger;
  // Straw is released and manure becomes the single free entry. A mixture of the two has a C:N
  // between 18 and 90, so no amount of manure can give the 95 asked for below.
  s.model->setFree(2, false);
  Tick(1);
  s.cnTargetBox->setValue(95);
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  EXPECT_FALSE(s.applyButton->isEnabled());
  EXPECT_TRUE(s.proposalText->text().startsWith(
      QStringLiteral("C:N 95 nelze dosáhnout změnou množství „Hnůj skotu“")))
      << s.proposalText->text().toStdString();
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(program.mixture.ledger.slot(i), before.slot(i));
}

TEST_F(RecipeWindowTest, ASavedRecipeOpensAgainIdentically) {
  ManureAndStraw();
  Type(QStringLiteral("4.7123456"));  // more digits than the box shows for a pick
  RecipeWindow& s = sheet();
  // The name contains a semicolon, the file's own separator, and the note below a line break; both
  // must come back as text and not split a field or a row.
  s.pileNameBox->setText(QStringLiteral("Zakládka; „jarní“"));
  // Typed with spaces, the date is stored as 2025-03-14 and shown again as 14.3.2025, so the three
  // forms are checked separately.
  s.dateBox->setText(QStringLiteral("14. 3. 2025"));
  s.noteBox->setPlainText(QStringLiteral("Překopat po 14 dnech.\nZalít."));
  const MixtureLedger saved = program.mixture.ledger;
  const QString main =
      f().cnRatioResult->caption() + f().moistureResult->caption() + f().phosphateResult->caption();

  const QString file = TempFile("zakladka");  // the suffix is added
  dialogs.files = {file};
  QTest::keyClick(&ActiveSheet(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !dialogs.asked.isEmpty(); }));  // a button's shortcut clicks it a moment later
  QFile written(file + QStringLiteral(".csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Read as bytes so that the UTF-8 mark at the start and the CRLF line ends are part of the
  // check.
  const QByteArray text = written.readAll();
  EXPECT_TRUE(text.startsWith("\xEF\xBB\xBFReceptura MURVELA;verze 2\r\n"))
      << text.left(40).toStdString();
  EXPECT_TRUE(text.contains("Datum;2025-03-14\r\n"));

  // Opening over a mixture asks first; No keeps it.
  QTest::mouseClick(f().removeAllButton, Qt::LeftButton);
  Settle();
  program.questions.told.clear();  // the new window's word on the missing catalogue
  Insert(materials.grass);
  dialogs.files = {file + QStringLiteral(".csv")};
  // The answer has to be waiting before the shortcut, because the question is answered as soon as
  // it is put.
  program.questions.answers = {Answer::No};
  QTest::keyClick(&ActiveSheet(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program.questions.asked.isEmpty(); }));
  ASSERT_EQ(program.questions.asked.size(), 1);
  EXPECT_TRUE(program.questions.asked[0].contains(QStringLiteral("zakladka.csv")));
  EXPECT_EQ(program.mixture.ledger.count(), 1);

  // Emptied so that the name found after opening can have come only from the file.
  s.pileNameBox->clear();
  dialogs.files = {file + QStringLiteral(".csv")};
  program.questions.answers = {Answer::Yes};
  QTest::mouseClick(s.openButton, Qt::LeftButton);
  ASSERT_EQ(program.mixture.ledger.count(), 2);
  // Whole slots are compared, not just shown texts, so a value rounded on its way through the file
  // would be noticed.
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(program.mixture.ledger.slot(i), saved.slot(i)) << i;
  EXPECT_EQ(ListItems(),
            QStringList({QStringLiteral(" 1. Hnůj skotu"), QStringLiteral(" 2. Pšeničná sláma")}));
  EXPECT_EQ(f().quantityBox->text(), QStringLiteral("4.7123456"));  // exactly the stored single
  EXPECT_EQ(
      f().cnRatioResult->caption() + f().moistureResult->caption() + f().phosphateResult->caption(),
      main);
  ExpectSameResults("opened");
  EXPECT_EQ(s.pileNameBox->text(), QStringLiteral("Zakládka; „jarní“"));
  EXPECT_EQ(s.dateBox->text(), QStringLiteral("14.3.2025"));
  EXPECT_EQ(s.noteBox->toPlainText(), QStringLiteral("Překopat po 14 dnech.\nZalít."));
  EXPECT_TRUE(program.questions.told.isEmpty())
      << program.questions.told.join(QLatin1Char('\n')).toStdString();

  // A date that is none is said before any file is chosen.
  s.dateBox->setText(QStringLiteral("31.2.2025"));
  QTest::mouseClick(s.saveButton, Qt::LeftButton);
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(
      program.questions.told[0].startsWith(QStringLiteral("„31.2.2025“ není platné datum")));
}

TEST_F(RecipeWindowTest, RefusedFilesLeaveTheMixtureAndNameTheLine) {
  ManureAndStraw();
  Type(QStringLiteral("3"));
  const MixtureLedger before = program.mixture.ledger;
  const QString results = f().cnRatioResult->caption() + f().moistureResult->caption();
  const std::string head =
      "Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;\r\nPoznámka;\r\n\r\n"
      "Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v "
      "sušině\r\n";
  // One entry more than the 100 that a recipe may have.
  std::string tooMany = head;
  for (int i = 0; i < 101; ++i) tooMany += "Sláma;1;45;0,5;0,2;15;ano\r\n";
  // The name serves as the trace, as the file's name and as a text the message must contain; said
  // is the part of the message that explains the refusal.
  struct Case {
    const char* name;
    std::string text;
    const char* said;
  };
  const Case cases[] = {
      {"bad number", head + "Sláma;1;45;0,5;0,2;15;ano\r\nHnůj;dvacet;9;0,5;0,3;75;ne\r\n",
       "na řádku 8 není ve sloupci „Množství (t)“ číslo"},
      {"too many", tooMany, "101. je na řádku 107"},
      {"not a recipe", "Surovina;Množství\r\n", "není receptura programu MURVELA"},
      {"open quote", head + "\"Sláma;1;45;0,5;0,2;15;ano\r\n", "od řádku 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = TempFile(c.name);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.text.data(), qint64(c.text.size()));
    // Closed before the program opens it, so that the buffered text is on the disk.
    out.close();
    program.questions.told.clear();
    // A Yes lies ready although no question is expected: if one were put, the opening would go on
    // and the checks below would fail.
    program.questions.answers = {Answer::Yes};
    dialogs.files = {file};
    QTest::mouseClick(sheet().openButton, Qt::LeftButton);
    ASSERT_EQ(program.questions.told.size(), 1);
    EXPECT_TRUE(program.questions.told[0].contains(QString::fromUtf8(c.said)))
        << program.questions.told[0].toStdString();
    EXPECT_TRUE(program.questions.told[0].contains(QString::fromUtf8(c.name)));
    EXPECT_TRUE(program.questions.asked.isEmpty());  // refused before any question
    ASSERT_EQ(program.mixture.ledger.count(), 2);
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(program.mixture.ledger.slot(i), before.slot(i));
    EXPECT_EQ(ListItems().size(), 2);
    EXPECT_EQ(f().cnRatioResult->caption() + f().moistureResult->caption(), results);
  }
  // A file that cannot be read at all.
  program.questions.told.clear();
  // This path was never written, so the failure comes from opening the file and not from its
  // contents.
  dialogs.files = {TempFile("missing.csv")};
  QTest::mouseClick(sheet().openButton, Qt::LeftButton);
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(program.questions.told[0].contains(QStringLiteral("„missing.csv“ nelze otevřít")));
  EXPECT_EQ(program.mixture.ledger.count(), 2);
}

TEST_F(RecipeWindowTest, TheMoistureJudgementUsesARememberedBand) {
  Insert(materials.manure);
  Type(QStringLiteral("10"));  // moisture 75 %
  RecipeWindow& s = sheet();
  EXPECT_EQ(s.moistureBandLowBox->value(), 50);
  EXPECT_EQ(s.moistureJudgement->caption(), QStringLiteral("mimo pásmo 50 až 60 %"));
  EXPECT_EQ(s.moistureJudgement->foreColor(), colors::kRed);
  // The upper end is moved first: 50 to 80, then 70 to 80. The other order would pass through a
  // band from 70 to 60.
  s.moistureBandHighBox->setValue(80);
  s.moistureBandLowBox->setValue(70);
  EXPECT_EQ(s.moistureJudgement->caption(), QStringLiteral("v pásmu 70 až 80 %"));
  EXPECT_EQ(s.moistureJudgement->foreColor(), colors::kGreen);
  ExpectSameResults("judged");  // the value keeps the main window's colour

  // A new sheet (after the main window closed) reads the band back.
  f().close();
  Settle();
  // Starts the main window again in the same program; the sheet opened after it is a new one and
  // has to get its band from what was stored.
  program.program.start();
  ASSERT_TRUE(testing::WaitActive(program.mainWindow()));
  EXPECT_EQ(sheet().moistureBandLowBox->value(), 70);
  EXPECT_EQ(sheet().moistureBandHighBox->value(), 80);
  EXPECT_TRUE(sheet().moistureJudgement->caption().isEmpty());  // nothing to judge yet
}

#if defined(MURVELA_HAVE_CATALOGUE) && defined(MURVELA_JET_TOOL)

// True only when the tool started, ended within 30 seconds, did not crash and returned 0.
bool RunJet(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral(MURVELA_JET_TOOL), arguments);
  return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

// The file is closed on return, so a tool started afterwards finds the whole text. A failed open
// ends this helper alone; the test goes on with the failure recorded.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The exit code is not looked at: a tool that fails to start gives an empty text, and the checks
// for expected contents then fail.
QString Output(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The program over a real catalogue with the shipped catalogue's tables, in a folder of its own.
TEST(RecipePrint, OneA4PageWithTheRecipeAndTheCataloguesSources) {
  // The tools are looked for before anything is created; without them the PDF cannot be read back
  // and the test is skipped.
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  if (pdftotext.isEmpty() || pdfinfo.isEmpty())
    GTEST_SKIP() << "poppler-utils missing (scripts/setup.sh)";
  QTemporaryDir dir;
  const QString mdb = dir.filePath(QStringLiteral("org_mat.mdb"));
  ASSERT_TRUE(RunJet(
      {QStringLiteral("create"), mdb, QStringLiteral(MURVELA_SOURCE_DIR "/data/org_mat.schema")}));
  // Headings with a comma or a space are quoted to stay one column. Manure is given per fresh mass
  // (0), straw per dry matter (1), which the organic matter figure further down depends on.
  WriteText(dir.filePath(QStringLiteral("t.csv")),
            "surovina,\"měřeno v sušině?\",vlhkost,\"organické látky\",\"uhlík, C\",\"dusík, "
            "N\",C:N,\"fosfor, P2O5\"\n"
            "Hnůj skotu,0,75,18,9,0.5,18,0.3\n"
            "Pšeničná sláma,1,15,90,45,0.5,90,0.2\n");
  // The material is written in lower case with a space at its end, unlike in the other table, yet
  // its source has to be found. "Jiná" matches no material of the recipe.
  WriteText(
      dir.filePath(QStringLiteral("p.csv")),
      "surovina,prameny\n\"pšeničná sláma \",\"Tabulka sklizňových zbytků, 2001.\"\nJiná,Nic.\n");
  ASSERT_TRUE(RunJet({QStringLiteral("import"), mdb, QStringLiteral("Tabulka1"),
                      dir.filePath(QStringLiteral("t.csv"))}));
  ASSERT_TRUE(RunJet({QStringLiteral("import"), mdb, QStringLiteral("Prameny"),
                      dir.filePath(QStringLiteral("p.csv"))}));
  const QString previous = QDir::currentPath();
  // The program is given no path and takes org_mat.mdb from the current folder, so the folder is
  // changed before it starts.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  {
    // The inner block ends the program, and with it its use of the catalogue, before the folder is
    // left and deleted.
    ScriptedFileDialogs dialogs;
    StartedProgram program(CzechNumberLocale());
    program.program.setFileDialogs(&dialogs);
    MainWindow& f = program.window();
    QTest::mouseClick(f.insertButton, Qt::LeftButton);  // the first record
    QTest::keyClicks(f.quantityBox, QStringLiteral("20"));
    f.table()->moveNext();
    QTest::mouseClick(f.insertButton, Qt::LeftButton);
    QTest::keyClick(f.quantityBox, Qt::Key_Backspace);
    QTest::keyClicks(f.quantityBox, QStringLiteral("4.71"));
    QTest::mouseClick(f.recipeButton, Qt::LeftButton);
    RecipeWindow& s = *program.program.recipeWindow();
    s.pileNameBox->setText(QStringLiteral("Zakládka 3"));
    s.noteBox->setPlainText(QStringLiteral("Překopat po 14 dnech."));

    const QString pdf = dir.filePath(QStringLiteral("receptura.pdf"));
    dialogs.files = {pdf};
    QTest::mouseClick(s.pdfButton, Qt::LeftButton);
    // "Tisk…" paints the same page on the printer the user chose.
    const QString printed = dir.filePath(QStringLiteral("vytisk.pdf"));
    // Set just before the click: an empty name would count as a cancelled dialog and nothing would
    // be printed.
    dialogs.printerFile = printed;
    QTest::mouseClick(s.printButton, Qt::LeftButton);
    EXPECT_TRUE(program.questions.told.isEmpty())
        << program.questions.told.join(QLatin1Char('\n')).toStdString();

    // The exported and the printed file go through the same checks, as both should carry the same
    // page.
    for (const QString& file : {pdf, printed}) {
      SCOPED_TRACE(file.toStdString());
      const QString info = Output(pdfinfo, {file});
      EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
          << info.toStdString();
      EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:[^\\n]*\\(A4\\)"))))
          << info.toStdString();
      // The layout option keeps a table row on one line, and simplified() reduces the gaps between
      // columns to single spaces; this lets a whole row such as the totals be matched as one text.
      const QString text =
          Output(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")}).simplified();
      // The total is 20 + 4.71 = 24.71 t. Organic matter is 3.6 t from manure and 4.71 × 0.85 ×
      // 0.9 = 3.6 t from straw, in 5 + 4 t of dry matter, hence 80.0 %.
      for (const QString& expected :
           {QStringLiteral("Receptura zakládky"), QStringLiteral("Zakládka 3"),
            QStringLiteral("Překopat po 14 dnech."),
            QDir(dir.path()).absoluteFilePath(QStringLiteral("org_mat.mdb")),
            QStringLiteral("Hnůj skotu"), QStringLiteral("Celkem 24,71 – – 100,0"),
            QStringLiteral("Poměr C:N ") + f.cnRatioResult->caption(),
            QStringLiteral("Vlhkost ") + f.moistureResult->caption() + QStringLiteral(" %"),
            QStringLiteral("Pšeničná sláma: Tabulka sklizňových zbytků, 2001."),
            QStringLiteral("Lžíce nakladače: 1,5 m³"),
            QStringLiteral("splněno: spalitelné (organické) látky v sušině nejméně 25 % (vyhláška č. "
                           "474/2000 Sb., typ kompost): 80,0 %")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
      }
      // The colon sets a source line apart from the table, where manure's name does appear.
      EXPECT_FALSE(text.contains(QStringLiteral("Hnůj skotu:")))
          << "no source in the catalogue, none printed";
    }
  }
  Settle();
  // The old folder is restored before dir is destroyed, so the temporary folder is not the current
  // one when it is deleted.
  QDir::setCurrent(previous);
}

#endif

}  // namespace
}  // namespace murvela::ui
