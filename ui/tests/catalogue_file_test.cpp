// The main window over a real catalogue file made by our writer: "Vložit" takes the current
// record of the table, and the results match the worked examples.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ui/look.h"
#include "catalogue_writer.h"
#include "ui_test_support.h"

#ifdef MURVELA_HAVE_CATALOGUE
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "catalogue/material_grid.h"
#include "catalogue/material_table.h"
#endif

namespace murvela::ui {
namespace {

using testing::StartedProgram;
using testing::Settle;

#if defined(MURVELA_HAVE_CATALOGUE) && defined(MURVELA_JET_TOOL)

// A folder holding org_mat.mdb with three records, and the process working in it.
class CatalogueFolder {
 public:
  CatalogueFolder() : previous_(QDir::currentPath()) {}
  ~CatalogueFolder() { QDir::setCurrent(previous_); }

  // Writes the catalogue (none when `withFile` is false) and enters the folder.
  bool Make(bool withFile) {
    return Make(withFile ? "Fresh,0,60,80,40,1,40,0.5\n"
                           "Dry,1,80,90,45,1.5,30,1.0\n"
                           "Empty,1,,,,,,\n"
                         : nullptr);
  }
  // Writes the catalogue with these records (none for nullptr) and enters the folder.
  bool Make(const char* records) {
    if (!dir_.isValid()) return false;
    if (records && !testing::WriteCatalogue(dir_.filePath(QStringLiteral("org_mat.mdb")), records))
      return false;
    return QDir::setCurrent(dir_.path());
  }

 private:
  QTemporaryDir dir_;
  QString previous_;

 public:
  QString path() const { return dir_.path(); }
};

struct LocaleCase {
  const char* name;
  NumberLocale (*make)();
  const char* ratio;
  const char* phosphate;
};

class CatalogueFile : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CatalogueFile, InsertsTheCurrentRecordAndComputesTheWorkedExamples) {
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(true));
  StartedProgram program(GetParam().make());
  MainWindow& f = program.window();
  Settle();
  EXPECT_TRUE(program.questions.told.isEmpty()) << program.questions.told.join('\n').toStdString();
  ASSERT_NE(f.table(), nullptr);
  ASSERT_TRUE(f.table()->hasCurrent());

  const auto typeQuantity = [&](const char* keys) {
    QTest::mouseClick(f.quantityBox, Qt::LeftButton);
    QTest::keyClick(f.quantityBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.quantityBox, QString::fromLatin1(keys));
  };
  QTest::mouseClick(f.insertButton, Qt::LeftButton);  // "Fresh", the first record
  typeQuantity("10");
  f.table()->moveNext();
  QTest::mouseClick(f.insertButton, Qt::LeftButton);  // "Dry"
  typeQuantity("5");
  EXPECT_EQ(f.entryList->itemText(0), QStringLiteral(" 1. Fresh"));
  EXPECT_EQ(f.entryList->itemText(1), QStringLiteral(" 2. Dry"));
  EXPECT_EQ(f.cnRatioResult->text(), QString::fromLatin1(GetParam().ratio));
  EXPECT_EQ(f.cnRatioResult->foreColor(), colors::kRed);
  EXPECT_EQ(f.moistureResult->text(), QStringLiteral("67"));
  EXPECT_EQ(f.phosphateResult->text(), QString::fromLatin1(GetParam().phosphate));

  // A record without contents is refused, naming the field.
  f.table()->moveNext();
  QTest::mouseClick(f.insertButton, Qt::LeftButton);
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(program.questions.told[0].contains(QStringLiteral("uhlík, C")));
  EXPECT_EQ(f.entryList->count(), 2);

  // "Odebrat vše" opens the catalogue again at its first record.
  QTest::mouseClick(f.removeAllButton, Qt::LeftButton);
  Settle();
  ASSERT_TRUE(testing::WaitActive(program.mainWindow()));
  ASSERT_TRUE(program.window().currentRecord().has_value());
  EXPECT_EQ(program.window().currentRecord()->surovina, QStringLiteral("Fresh"));
}

INSTANTIATE_TEST_SUITE_P(Locales, CatalogueFile,
                         ::testing::Values(LocaleCase{"Czech", &CzechNumberLocale, "38,7", "1,20"},
                                           LocaleCase{"English", &EnglishNumberLocale, "38.7",
                                                      "1.20"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueFileGrid, GridAndNavigatorAtTheirPlaces) {
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(true));
  StartedProgram program;
  MainWindow& f = program.window();
  ASSERT_NE(f.grid, nullptr);
  ASSERT_NE(f.navigator, nullptr);
  EXPECT_EQ(f.grid->geometry(), QRect(0, 32, 537, 225));
  EXPECT_EQ(f.navigator->geometry(), QRect(208, 0, 97, 23));
  EXPECT_EQ(f.navigator->focusPolicy(), Qt::NoFocus);
  const QObjectList& stack = f.children();
  EXPECT_GT(stack.indexOf(f.grid), stack.indexOf(f.cnRatioResult));
  // Stack numbers: the scale's start button 3, the grid 4, the scale 5, the navigator 19
  // (lower lies above).
  EXPECT_GT(stack.indexOf(f.scaleStartButton), stack.indexOf(f.grid));
  EXPECT_GT(stack.indexOf(f.grid), stack.indexOf(f.quantityScale));
  EXPECT_GT(stack.indexOf(f.quantityScale), stack.indexOf(f.navigator));
  EXPECT_FALSE(f.grid->accessibleName().isEmpty());
}

TEST(CatalogueFileGrid, AMissingCatalogueIsToldOnceTheWindowIsShownWithTheWaysToAnother) {
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(false));
  StartedProgram program;
  Settle();
  EXPECT_TRUE(program.questions.told.isEmpty());
  ASSERT_EQ(program.questions.offered.size(), 1u);
  const auto& offer = program.questions.offered[0];
  EXPECT_TRUE(offer.text.startsWith(program.window().catalogueProblem().text.left(40)));
  EXPECT_TRUE(offer.text.contains(QStringLiteral("org_mat.mdb")));
  // Without a personal folder: another file, or on without a catalogue (the default answer).
  EXPECT_EQ(offer.buttons, (QStringList{QString::fromUtf8("Vybrat soubor…"), QStringLiteral("Pokračovat bez katalogu")}));
  // The window works without it: "Vložit" says there is nothing to insert.
  QTest::mouseClick(program.window().insertButton, Qt::LeftButton);
  EXPECT_EQ(program.questions.told.size(), 1);
  EXPECT_EQ(program.mixture.ledger.count(), 0);
}

TEST(CatalogueFileGrid, AnEmptyFileIsToldInCzechWithTheEnginesWordsAsDetails) {
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(false));
  {
    QFile empty(QDir(folder.path()).filePath(QStringLiteral("org_mat.mdb")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  StartedProgram program;
  Settle();
  ASSERT_EQ(program.questions.offered.size(), 1u);
  const auto& offer = program.questions.offered[0];
  EXPECT_TRUE(offer.text.contains(QString::fromUtf8("soubor je prázdný"))) << offer.text.toStdString();
  EXPECT_FALSE(offer.text.contains(QLatin1String("too short")));
  EXPECT_TRUE(offer.details.contains(QLatin1String("too short"))) << offer.details.toStdString();
}

// At start-up with the catalogue locked by another program, the window appears at once and says
// the catalogue is busy, offering nothing to choose; once the lock is gone the grid fills.
TEST(CatalogueFileGrid, ALockedCatalogueIsToldAtOnceAndFillsTheGridOnceFree) {
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(true));
  // Another program's lock on the engine's read gate (a byte far past the data).
  const int fd = ::open(QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("org_mat.mdb"))).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x7FFFFF01;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
  QElapsedTimer shown;
  shown.start();
  StartedProgram program;
  EXPECT_LT(shown.elapsed(), 3000) << "the window must appear at once";
  Settle();
  EXPECT_TRUE(program.questions.offered.empty());
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(program.questions.told[0].contains(QString::fromUtf8("uzamčený"))) << program.questions.told[0].toStdString();
  EXPECT_FALSE(program.window().catalogueOpen());
  ::close(fd);  // the lock goes with it
  QElapsedTimer wait;
  wait.start();
  while (!program.window().catalogueOpen() && wait.elapsed() < 10000) QTest::qWait(20);
  ASSERT_TRUE(program.window().catalogueOpen());
  Settle();
  EXPECT_EQ(program.window().grid->model()->index(0, 0).data().toString(), QStringLiteral("Fresh"));
  EXPECT_EQ(program.questions.told.size(), 1);
}

// Another program locks the catalogue while the window is open (its lock on the byte a writer
// announces itself on, then on the read gate): it is told as a lock within about a second,
// clicking rows and typing stay quick, leaving an edited row is refused with a message while
// the lock is held, and once it is gone the rows come back and the edit kept is written.
TEST(CatalogueFileGrid, AnotherProgramsLockNeverFreezesTheWindowNorDropsAnEdit) {
  std::string records;
  for (int i = 0; i < 40; ++i) records += "m" + std::to_string(i) + ",0," + std::to_string(10 + i) + ",80,40,1,40,0.5\n";
  CatalogueFolder folder;
  ASSERT_TRUE(folder.Make(records.c_str()));
  const QString file = QDir(folder.path()).filePath(QStringLiteral("org_mat.mdb"));
  StartedProgram program;
  Settle();
  ASSERT_TRUE(program.window().catalogueOpen());
  ASSERT_TRUE(program.questions.told.isEmpty()) << program.questions.told.join('\n').toStdString();
  auto* grid = qobject_cast<MaterialGrid*>(program.window().grid);
  ASSERT_NE(grid, nullptr);
  const auto clickCell = [&](int row, int column) {
    grid->scrollTo(grid->model()->index(row, column));
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  };
  const auto text = [&](int row) { return grid->model()->index(row, 0).data().toString(); };

  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  const auto lock = [&](off_t byte, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
  };
  constexpr off_t kGateByte = 0x7FFFFF01, kPendingByte = 0x7FFFFF02;
  ASSERT_TRUE(lock(kPendingByte, F_WRLCK));
  QElapsedTimer told;
  told.start();
  while (program.questions.told.isEmpty() && told.elapsed() < 10000) QTest::qWait(10);
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_LT(told.elapsed(), 3000) << "a lock must be told within about a second";
  EXPECT_TRUE(program.questions.told[0].contains(QString::fromUtf8("uzamčený"))) << program.questions.told[0].toStdString();
  EXPECT_FALSE(program.questions.told[0].contains(QString::fromUtf8("poškoz"))) << program.questions.told[0].toStdString();
  ASSERT_TRUE(lock(kGateByte, F_WRLCK)) << "the catalogue let the lock go";

  QElapsedTimer quick;
  quick.start();
  clickCell(5, 2);
  QTest::keyClick(grid, Qt::Key_7);  // opens the cell's editor, which takes the rest
  ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
  clickCell(6, 2);
  clickCell(39, 0);
  EXPECT_LT(quick.elapsed(), 2000) << "the window must not wait for the lock";
  Settle();
  EXPECT_TRUE(program.window().table()->isEditing()) << "the edit is kept";
  ASSERT_GE(program.questions.told.size(), 2);
  EXPECT_TRUE(program.questions.told.last().contains(QString::fromUtf8("změnu teď nelze zapsat"))) << program.questions.told.last().toStdString();
  EXPECT_EQ(program.window().table()->currentRow(), 5);

  lock(kGateByte, F_UNLCK);
  lock(kPendingByte, F_UNLCK);
  QElapsedTimer back;
  back.start();
  while (text(39) != QStringLiteral("m39") && back.elapsed() < 10000) QTest::qWait(20);
  EXPECT_EQ(text(39), QStringLiteral("m39")) << "the rows come back once the lock is gone";
  clickCell(7, 2);
  Settle();
  EXPECT_FALSE(program.window().table()->isEditing());
  EXPECT_EQ(program.window().table()->currentRow(), 7);
  ::close(fd);
  QByteArray out;
  testing::RunJetTool({QStringLiteral("json"), file, QStringLiteral("Tabulka1")}, &out);
  const QList<QByteArray> lines = out.split('\n');
  ASSERT_GT(lines.size(), 6);
  EXPECT_TRUE(lines[5].contains("\"vlhkost\":77")) << lines[5].toStdString();
  EXPECT_TRUE(lines[6].contains("\"vlhkost\":16")) << lines[6].toStdString();
}

// A file cut short at 40,000 bytes is told as damage naming the page it lacks, not as a
// catalogue without its table.
TEST(CatalogueFileGrid, AFileCutShortIsToldAsDamageNamingThePage) {
  CatalogueFolder folder;
  std::string records;
  for (int i = 0; i < 200; ++i) records += "material " + std::to_string(i) + ",0,60,80,40,1,40,0.5\n";
  ASSERT_TRUE(folder.Make(records.c_str()));
  const QString file = QDir(folder.path()).filePath(QStringLiteral("org_mat.mdb"));
  ASSERT_GT(QFileInfo(file).size(), 40000);
  ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 40000), 0);
  StartedProgram program;
  Settle();
  EXPECT_FALSE(program.window().catalogueOpen());
  ASSERT_EQ(program.questions.offered.size(), 1u);
  const QString& text = program.questions.offered[0].text;
  EXPECT_TRUE(text.contains(QString::fromUtf8("zkrácený"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("stránk"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QString::fromUtf8("chybí tabulka"))) << text.toStdString();
}

// The traps a new user met in the first hour, on the main window over a real file.
class FirstUse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Make(true));
    program.emplace();
    Settle();
    grid = qobject_cast<MaterialGrid*>(window().grid);
    ASSERT_NE(grid, nullptr);
  }
  MainWindow& window() { return program->window(); }
  void clickCell(int row, int column) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  QString stored(int row, const char* field) {
    QByteArray out;
    testing::RunJetTool({QStringLiteral("json"), QDir(folder.path()).filePath(QStringLiteral("org_mat.mdb")),
                         QStringLiteral("Tabulka1")},
                        &out);
    const QList<QByteArray> lines = out.split('\n');
    const QByteArray key = QByteArray("\"") + field + "\":";
    const QByteArray& line = lines.value(row);
    const qsizetype at = line.indexOf(key);
    if (at < 0) return QString();
    const qsizetype end = line.indexOf(',', at);
    return QString::fromUtf8(line.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()));
  }

  CatalogueFolder folder;
  std::optional<StartedProgram> program;
  MaterialGrid* grid = nullptr;
};

TEST_F(FirstUse, VlozitWritesThePendingRowEditFirstAndARefusedOneRefusesTheInsert) {
  // "Fresh" is per fresh mass; its cell button sets it to dry matter, and the row is not left.
  clickCell(0, 1);
  program->questions.answers = {Answer::Yes};
  QTest::mouseClick(grid->cellButton(), Qt::LeftButton);
  ASSERT_TRUE(window().table()->isEditing());
  QTest::mouseClick(window().insertButton, Qt::LeftButton);
  ASSERT_EQ(program->mixture.ledger.count(), 1);
  EXPECT_TRUE(program->mixture.ledger.slot(1).dryBasis);
  EXPECT_FLOAT_EQ(program->mixture.ledger.slot(1).basisMoisturePct, 60.0f);
  EXPECT_FALSE(window().table()->isEditing());
  EXPECT_EQ(stored(0, "měřeno v sušině?"), QStringLiteral("true"));
  EXPECT_TRUE(program->questions.told.isEmpty()) << program->questions.told.join('\n').toStdString();

  // A value the field cannot take, still in the cell's editor: the insert is refused, once.
  program->questions.modal = true;
  clickCell(1, 2);
  QTest::keyClicks(grid, QStringLiteral("abc"));
  ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  QTest::mouseClick(window().insertButton, Qt::LeftButton);
  Settle();
  EXPECT_EQ(program->mixture.ledger.count(), 1);
  ASSERT_EQ(program->questions.told.size(), 1) << program->questions.told.join('\n').toStdString();
  EXPECT_TRUE(program->questions.told[0].contains(QString::fromUtf8("„vlhkost“")));
  EXPECT_EQ(stored(1, "vlhkost"), QStringLiteral("80"));
}

TEST_F(FirstUse, ClosingWithABadValuePendingTellsItOnce) {
  program->questions.modal = true;  // the box takes the focus from the cell's editor
  clickCell(1, 2);
  QTest::keyClicks(grid, QStringLiteral("abc"));
  ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  window().close();
  Settle();
  Settle();
  EXPECT_EQ(program->questions.told.size(), 1) << program->questions.told.join('\n').toStdString();
  EXPECT_EQ(stored(1, "vlhkost"), QStringLiteral("80"));
}

TEST_F(FirstUse, TheFlagQuestionOpensFromTheKeyboard) {
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Press press : {Press{Qt::Key_Space, {}}, Press{Qt::Key_F4, {}},
                            Press{Qt::Key_Down, Qt::AltModifier}}) {
    clickCell(0, 1);
    program->questions.asked.clear();
    program->questions.answers = {Answer::Cancel};
    QTest::keyClick(grid, press.key, press.modifiers);
    ASSERT_EQ(program->questions.asked.size(), 1) << press.key;
    EXPECT_TRUE(program->questions.asked[0].startsWith(QString::fromUtf8("Jsou udávané obsahy")));
  }
  // In the cell's editor, F4 asks too; the answer goes into the editor.
  program->questions.asked.clear();
  QTest::keyClicks(grid, QStringLiteral("T"));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  program->questions.answers = {Answer::No};
  QTest::keyClick(editor, Qt::Key_F4);
  EXPECT_EQ(program->questions.asked.size(), 1);
  EXPECT_EQ(editor->text(), QStringLiteral("False"));
  // Space elsewhere starts typing, as any key does.
  program->questions.asked.clear();
  QTest::keyClick(editor, Qt::Key_Escape);
  clickCell(0, 0);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_TRUE(program->questions.asked.isEmpty());
}

TEST_F(FirstUse, ArrowKeysInTheEntryListStepFromTheEntryShown) {
  for (int i = 0; i < 3; ++i) QTest::mouseClick(window().insertButton, Qt::LeftButton);
  ASSERT_EQ(program->mixture.ledger.count(), 3);
  window().entryList->setFocus();
  QTest::keyClick(window().entryList, Qt::Key_Down);  // nothing after the last entry
  EXPECT_EQ(program->mixture.ledger.current(), 3);
  QTest::keyClick(window().entryList, Qt::Key_Up);
  EXPECT_EQ(program->mixture.ledger.current(), 2);
  EXPECT_EQ(window().entryHeader->text(), QStringLiteral(" 2. SUROVINA"));
}

TEST_F(FirstUse, TheScaleHasNoContextMenu) {
  QTest::mouseClick(window().insertButton, Qt::LeftButton);
  window().quantityBox->write(QStringLiteral("5"));
  bool menuShown = false;
  QTimer::singleShot(200, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menuShown = true;
      popup->close();
    }
  });
  const QPoint at = window().quantityScale->rect().center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, window().quantityScale->mapToGlobal(at));
  QApplication::sendEvent(window().quantityScale, &menu);
  QTest::mouseClick(window().quantityScale, Qt::RightButton, {}, at);
  QTest::qWait(300);
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(window().quantityScale->value(), 500);
  EXPECT_EQ(window().quantityBox->text(), QStringLiteral("5"));
}

#else

TEST(CatalogueFile, NeedsTheCatalogueAndTheWriter) {
  GTEST_SKIP() << "built without the catalogue or without murvela-jet";
}

#endif

}  // namespace
}  // namespace murvela::ui
