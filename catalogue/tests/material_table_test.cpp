// The material table on real files: opening by bare name, the texts of the current record,
// moves, edits written on leaving the record, delete, the catalogues it cannot use, two tables
// on one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <random>

#include "catalogue/material_table.h"
#include "catalogue_fixture.h"
#include "core/numeric_text.h"

namespace murvela {
namespace {

using namespace murvela::testing;

TEST(MaterialTable, OpensTheBareNameInTheWorkingFolderOnTheFirstRecord) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  makeCatalogue(wf.file("org_mat.mdb"), sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  QSignalSpy changed(&table, &MaterialTable::currentChanged);
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  EXPECT_FALSE(table.isReadOnly());
  EXPECT_TRUE(table.problem().isEmpty());
  EXPECT_EQ(table.rowCount(), 3);
  EXPECT_GE(changed.count(), 1);
  ASSERT_TRUE(table.hasCurrent());
  const MaterialRecord r = table.current();
  EXPECT_EQ(r.surovina, QString::fromUtf8("hnůj skotu"));
  EXPECT_EQ(r.vlhkost, "77");
  EXPECT_EQ(r.organickeLatky, "16");
  EXPECT_EQ(r.uhlik, "8,6");
  EXPECT_EQ(r.dusik, "0,5");
  EXPECT_EQ(r.cn, "17,2");
  EXPECT_EQ(r.fosfor, "0,3");
  EXPECT_EQ(r.mereno, "0");
  EXPECT_EQ(ParseFieldNumber(r.uhlik.toStdString(), CzechNumberLocale()), 8.6f);

  // Started from another folder, the file is not found, though it lies next door.
  QDir(wf.path()).mkdir("jinde");
  QDir::setCurrent(wf.file("jinde"));
  MaterialTable elsewhere(CzechNumberLocale());
  elsewhere.open();
  EXPECT_FALSE(elsewhere.isOpen());
  EXPECT_TRUE(elsewhere.problem().contains(QString::fromUtf8("„org_mat.mdb“")));
  EXPECT_TRUE(elsewhere.problem().contains(QString::fromUtf8("ve složce, ze které byl spuštěn")));

  // Any name in any folder opens the same way; a missing one is named with its folder.
  elsewhere.open(wf.file("org_mat.mdb"));
  ASSERT_TRUE(elsewhere.isOpen()) << elsewhere.problem().toStdString();
  EXPECT_EQ(elsewhere.current().surovina, QString::fromUtf8("hnůj skotu"));
  elsewhere.open(QStringLiteral("../chybi/katalog.mdb"));
  EXPECT_FALSE(elsewhere.isOpen());
  EXPECT_TRUE(elsewhere.problem().contains(QDir::toNativeSeparators(wf.file("chybi/katalog.mdb"))))
      << elsewhere.problem().toStdString();
  EXPECT_FALSE(elsewhere.problem().contains(QString::fromUtf8("ze které byl spuštěn")));
}

TEST(MaterialTable, TextsFollowTheLocaleAndNullsAreEmpty) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  CatalogueShape doubles;
  doubles.numberType = jet::ColumnType::Double;
  makeCatalogue(wf.file("org_mat.mdb"), sampleMaterials(), doubles);
  MaterialTable table(EnglishNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  table.moveLast();
  const MaterialRecord r = table.current();
  EXPECT_EQ(r.surovina, QString::fromUtf8("listí"));
  EXPECT_EQ(r.uhlik, "25.5");
  EXPECT_EQ(r.dusik, "0.55");
  EXPECT_EQ(r.fosfor, "");  // Null
  EXPECT_EQ(r.mereno, "0");  // a Yes/No field stores no Null: it reads No
  table.movePrevious();
  EXPECT_EQ(table.current().mereno, "-1");
}

TEST(MaterialTable, MovesStopAtEitherEnd) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  makeCatalogue(wf.file("org_mat.mdb"), sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  table.open();
  table.movePrevious();
  EXPECT_EQ(table.currentRow(), 0);
  table.moveNext();
  table.moveNext();
  table.moveNext();
  EXPECT_EQ(table.currentRow(), 2);
  table.moveFirst();
  EXPECT_EQ(table.currentRow(), 0);
  table.moveLast();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("listí"));
  table.close();
  EXPECT_FALSE(table.isOpen());
  EXPECT_FALSE(table.hasCurrent());
  EXPECT_EQ(table.current(), MaterialRecord{});
}

TEST(MaterialTable, EditsAreWrittenWhenTheRecordIsLeft) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  table.open();
  table.moveNext();
  EXPECT_TRUE(table.setText(kFosfor, "0,35").isEmpty());
  EXPECT_TRUE(table.setText(kCn, "85").isEmpty());
  EXPECT_TRUE(table.isEditing());
  EXPECT_EQ(readBack(path)[1][kFosfor], "0.2");  // pending, not yet written
  table.moveNext();
  EXPECT_FALSE(table.isEditing());
  const auto rows = readBack(path);
  EXPECT_EQ(rows[1][kFosfor], "0.35");
  EXPECT_EQ(rows[1][kCn], "85");
  EXPECT_EQ(rows[1][kSurovina], "sláma pšeničná");  // untouched fields stay
  const auto json = mdbJson(path);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_NEAR(json[1].value("fosfor, P2O5").toDouble(), 0.35, 1e-6);
  EXPECT_NEAR(json[1].value("C:N").toDouble(), 85, 1e-6);
  table.movePrevious();
  EXPECT_EQ(table.current().fosfor, "0,35");
}

TEST(MaterialTable, AddAndDeleteAreWrittenAndSeenByMdbtools) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  table.open();
  QSignalSpy appended(&table, &MaterialTable::rowAppended);
  ASSERT_TRUE(table.moveTo(table.rowCount()));  // the new-record row
  EXPECT_FALSE(table.hasCurrent());
  EXPECT_TRUE(table.beginAdd());
  table.setText(kSurovina, QString::fromUtf8("kůra"));
  table.setText(kMereno, "True");
  table.setText(kVlhkost, "45,5");
  table.moveFirst();
  EXPECT_EQ(appended.count(), 1);
  EXPECT_EQ(table.rowCount(), 4);
  auto json = mdbJson(path);
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[3].value("surovina").toString(), QString::fromUtf8("kůra"));
  EXPECT_EQ(json[3].value(QString::fromUtf8("měřeno v sušině?")).toInt(), 1);
  EXPECT_NEAR(json[3].value("vlhkost").toDouble(), 45.5, 1e-6);
  EXPECT_FALSE(json[3].contains("C:N"));  // Null

  // Delete the second record: no current record until the next move.
  table.moveNext();
  table.deleteCurrent();
  EXPECT_FALSE(table.hasCurrent());
  EXPECT_EQ(table.rowCount(), 3);
  table.moveFirst();
  EXPECT_EQ(table.currentRow(), 0);
  const auto rows = readBack(path);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_NE(r[kSurovina], "sláma pšeničná");
  json = mdbJson(path);
  ASSERT_EQ(json.size(), 3u);
  for (const auto& r : json) EXPECT_NE(r.value("surovina").toString(), QString::fromUtf8("sláma pšeničná"));

  // After a delete, the next move starts from where the record was.
  table.moveNext();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("listí"));
  table.deleteCurrent();
  table.moveNext();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("kůra"));
  table.deleteCurrent();
  table.movePrevious();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("hnůj skotu"));

  // Deleting every record leaves an empty catalogue that still works.
  while (table.hasCurrent()) {
    table.deleteCurrent();
    table.moveFirst();
  }
  EXPECT_EQ(table.rowCount(), 0);
  EXPECT_TRUE(mdbJson(path).empty());
  table.deleteCurrent();
  table.moveLast();
  EXPECT_FALSE(table.hasCurrent());
}

TEST(MaterialTable, AnInvalidTextKeepsTheRecordUntilCorrectedOrCancelled) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  table.open();
  QSignalSpy failures(&table, &MaterialTable::failure);
  const QString problem = table.setText(kVlhkost, "abc");
  EXPECT_TRUE(problem.contains(QString::fromUtf8("„vlhkost“"))) << problem.toStdString();
  table.moveNext();
  EXPECT_EQ(table.currentRow(), 0);
  ASSERT_EQ(failures.count(), 1);
  EXPECT_EQ(table.pendingText(kVlhkost), "abc");
  EXPECT_EQ(readBack(path)[0][kVlhkost], "77");
  // A text too long for its field, a number too large for it.
  EXPECT_FALSE(table.setText(kSurovina, QString(51, QChar('x'))).isEmpty());
  table.revertField(kSurovina);
  EXPECT_FALSE(table.setText(kUhlik, "1E40").isEmpty());
  table.revertField(kUhlik);
  EXPECT_TRUE(table.setText(kVlhkost, "78,5").isEmpty());
  table.moveNext();
  EXPECT_EQ(table.currentRow(), 1);
  EXPECT_EQ(readBack(path)[0][kVlhkost], "78.5");
  // Cancelled, nothing is written.
  table.setText(kVlhkost, "xyz");
  table.cancelEdit();
  table.moveNext();
  EXPECT_EQ(table.currentRow(), 2);
  EXPECT_EQ(readBack(path)[1][kVlhkost], "14");
}

// Two copies of the program on one file: each sees the other's committed edits and neither
// loses any, even with both editing one record at the same time.
TEST(MaterialTable, TwoTablesOnOneFileLoseNoWrites) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable a(CzechNumberLocale()), b(CzechNumberLocale());
  a.open();
  b.open();
  ASSERT_TRUE(a.isOpen() && b.isOpen());
  a.setText(kVlhkost, "70");
  b.setText(kDusik, "0,6");
  a.moveNext();  // writes A's edit
  b.moveNext();  // writes B's edit on top of A's, field by field
  auto rows = readBack(path);
  EXPECT_EQ(rows[0][kVlhkost], "70");
  EXPECT_EQ(rows[0][kDusik], "0.6");
  b.moveFirst();
  EXPECT_EQ(b.current().vlhkost, "70");
  a.moveFirst();
  EXPECT_EQ(a.current().dusik, "0,6");

  // A record added by one shows up in the other after MoveFirst; a delete too.
  ASSERT_TRUE(a.moveTo(a.rowCount()));
  a.setText(kSurovina, QString::fromUtf8("piliny"));
  a.moveFirst();
  b.moveFirst();
  EXPECT_EQ(b.rowCount(), 4);
  b.moveLast();
  EXPECT_EQ(b.current().surovina, QString::fromUtf8("piliny"));
  b.deleteCurrent();
  a.moveFirst();
  EXPECT_EQ(a.rowCount(), 3);
  // A's edit of a record B deleted is refused, not written elsewhere.
  b.moveFirst();
  a.moveLast();
  b.moveLast();
  b.deleteCurrent();
  QSignalSpy failures(&a, &MaterialTable::failure);
  const QString refused = a.setText(kVlhkost, "1");  // refused at once, or when the record is left
  a.moveFirst();
  EXPECT_TRUE(!refused.isEmpty() || failures.count() == 1);
  a.cancelEdit();
  EXPECT_EQ(mdbJson(path).size(), 2u);
}

// Row positions found lazily from both ends agree with the engine's physical order.
TEST(MaterialTable, LazyPositionsFollowThePhysicalOrder) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  std::vector<Material> many;
  for (int i = 0; i < 3000; ++i) many.push_back({"m" + std::to_string(i), i % 2 == 0, i * 0.5, 1, 2, 3, 4, 5});
  makeCatalogue(path, many);
  const auto order = readBack(path);
  MaterialTable table(EnglishNumberLocale());
  table.open();
  ASSERT_EQ(table.rowCount(), 3000);
  table.moveLast();
  EXPECT_EQ(table.current().surovina.toStdString(), order.back()[kSurovina]);
  std::mt19937 random(7);
  for (int k = 0; k < 200; ++k) {
    const int row = static_cast<int>(random() % 3000);
    ASSERT_TRUE(table.moveTo(row));
    ASSERT_EQ(table.current().surovina.toStdString(), order[static_cast<size_t>(row)][kSurovina]) << row;
  }
}

// A catalogue of 3000 records at `path` with a data page in its middle damaged: the page's
// row count becomes larger than its row offset table can hold.
void MakeDamagedCatalogue(const QString& path) {
  std::vector<Material> many;
  for (int i = 0; i < 3000; ++i) many.push_back({"m" + std::to_string(i), false, 1, 2, 3, 4, 5, 6});
  makeCatalogue(path, many);
  uint32_t pageSize = 0, damaged = 0;
  {
    auto db = jet::Database::open(QFile::encodeName(path).toStdString());
    pageSize = db->pageSize();
    const auto pages = db->table("Tabulka1").dataPages();
    ASSERT_GT(pages.size(), 10u);
    damaged = pages[pages.size() / 2];
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(static_cast<qint64>(damaged) * pageSize + 12));
  const char count[2] = {'\xff', '\x0f'};
  ASSERT_EQ(f.write(count, 2), 2);
}

// Browses every 50th record, so that the damaged page is met.
void BrowseAll(MaterialTable& table) {
  table.moveLast();
  for (int row = 0; row < table.rowCount(); row += 50) {
    table.moveTo(row);
    table.current();
  }
  QCoreApplication::processEvents();
}

// A data page damaged in the middle of a large catalogue: browsing goes on past it, the user is
// told, and nothing more is written to the file.
TEST(MaterialTable, ADamagedPageMakesTheCatalogueReadOnlyAndBrowsingGoesOn) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  MakeDamagedCatalogue(path);
  if (HasFatalFailure()) return;
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  QSignalSpy failures(&table, &MaterialTable::failure);
  table.moveLast();
  EXPECT_EQ(table.current().surovina, "m2999");
  BrowseAll(table);
  ASSERT_GE(failures.count(), 1);
  EXPECT_TRUE(failures[0][0].toString().contains(QString::fromUtf8("poškozená"))) << failures[0][0].toString().toStdString();
  EXPECT_TRUE(table.isReadOnly());
  EXPECT_FALSE(table.setText(kVlhkost, "9").isEmpty());
  table.moveFirst();
  EXPECT_EQ(table.current().surovina, "m0");
  table.moveLast();
  EXPECT_EQ(table.current().surovina, "m2999");
}

// One table opening a second file starts afresh: damage met in the first says nothing of the
// second, and damage in the second is met and told again.
TEST(MaterialTable, ASecondFileOpensAfresh) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString damaged = wf.file("org_mat.mdb");
  MakeDamagedCatalogue(damaged);
  if (HasFatalFailure()) return;
  const QString sound = wf.file("zdravy.mdb");
  makeCatalogue(sound, sampleMaterials());

  MaterialTable table(CzechNumberLocale());
  QSignalSpy failures(&table, &MaterialTable::failure);
  for (const QString& path : {damaged, sound, damaged}) {
    table.open(path);
    ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
    failures.clear();
    BrowseAll(table);
    if (path == sound) {
      EXPECT_FALSE(table.isReadOnly()) << table.problem().toStdString();
      EXPECT_TRUE(table.problem().isEmpty()) << table.problem().toStdString();
      EXPECT_EQ(failures.count(), 0);
      EXPECT_TRUE(table.setText(kVlhkost, "9").isEmpty());
      EXPECT_TRUE(table.commitEdit().isEmpty());
    } else {
      EXPECT_TRUE(table.isReadOnly());
      EXPECT_EQ(failures.count(), 1);
      EXPECT_TRUE(table.problem().contains(QString::fromUtf8("poškozená"))) << table.problem().toStdString();
    }
  }
}

// A row count in the table definition that the data pages do not bear out (a damaged file):
// the pages are believed once they are all counted, and nothing breaks on the way.
TEST(MaterialTable, AWrongRowCountGivesWayToThePages) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  uint32_t pageSize = 0, tdef = 0;
  {
    auto db = jet::Database::open(QFile::encodeName(path).toStdString());
    pageSize = db->pageSize();
    tdef = db->table("Tabulka1").definitionPage();
  }
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(tdef) * pageSize + 16));
    const char count[4] = {'\x88', '\x13', 0, 0};  // 5000
    ASSERT_EQ(f.write(count, 4), 4);
  }
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  QSignalSpy resets(&table, &MaterialTable::rowsReset);
  table.moveLast();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("listí"));
  table.moveTo(1000);
  table.current();
  QCoreApplication::processEvents();
  EXPECT_GE(resets.count(), 1);
  EXPECT_EQ(table.rowCount(), 3);
  table.moveFirst();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("hnůj skotu"));
  table.moveLast();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("listí"));
}

struct Unusable {
  const char* name;
  // Prepares "org_mat.mdb" in the folder; false to skip (corpus absent).
  std::function<bool(const QString& folder)> prepare;
  bool opens;             // still open (read-only or empty)
  const char* mentions;   // the message names this (file, table or field)
};

void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

class UnusableCatalogue : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableCatalogue, GivesAMessageAndAUsableState) {
  const Unusable& c = GetParam();
  WorkingFolder wf;
  ASSERT_TRUE(c.prepare(wf.path())) << "the fixture could not be prepared (corpus file missing?)";
  MaterialTable table(CzechNumberLocale());
  table.open();
  EXPECT_EQ(table.isOpen(), c.opens) << table.problem().toStdString();
  EXPECT_FALSE(table.problem().isEmpty());
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8(c.mentions))) << table.problem().toStdString();
  // The engine's English is kept for the details, out of the Czech text.
  for (const char* word : {"page", "bytes", "truncated", "too short", "database"})
    EXPECT_FALSE(table.problem().contains(QLatin1String(word))) << table.problem().toStdString();
  if (!table.problemDetails().isEmpty()) EXPECT_FALSE(table.problem().contains(table.problemDetails()));
  // The operations that need a current record are not carried out, and nothing breaks.
  table.deleteCurrent();
  table.moveFirst();
  table.moveLast();
  table.moveNext();
  if (!table.isOpen()) {
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_FALSE(table.hasCurrent());
    EXPECT_EQ(table.current(), MaterialRecord{});
  }
  table.close();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool created(const QString& folder, const CatalogueShape& shape, std::vector<Material> rows = sampleMaterials()) {
  if (!writerAvailable()) return false;
  makeCatalogue(QDir(folder).filePath("org_mat.mdb"), rows, shape);
  return true;
}

// Prepares the sample records in a table of this shape.
std::function<bool(const QString&)> withShape(CatalogueShape shape) {
  return [shape](const QString& d) { return created(d, shape); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableCatalogue,
    ::testing::Values(
        Unusable{"missing", [](const QString&) { return true; }, false, "org_mat.mdb"},
        Unusable{"not_a_database",
                 [](const QString& d) { return writeBytes(QDir(d).filePath("org_mat.mdb"), QByteArray(8192, 'x')); },
                 false, "org_mat.mdb"},
        Unusable{"zero_length", [](const QString& d) { return writeBytes(QDir(d).filePath("org_mat.mdb"), {}); }, false,
                 "org_mat.mdb"},
        Unusable{"a_folder", [](const QString& d) { return QDir(d).mkdir("org_mat.mdb"); }, false, "složka"},
        Unusable{"password",
                 [](const QString& d) {
                   return !copyFromCorpus("mdb-reader/password/V2000_with-password.mdb", d, "org_mat.mdb").isEmpty();
                 },
                 false, "heslem"},
        Unusable{"no_table",
                 [](const QString& d) { return !copyFromCorpus("jackcess/templates/emptyJet4.mdb", d, "org_mat.mdb").isEmpty(); },
                 false, "Tabulka1"},
        Unusable{"field_missing", withShape({.dropField = "uhlík, C"}), false, "„uhlík, C“"},
        Unusable{"field_of_wrong_kind",
                 withShape({.retypeField = "vlhkost", .retypeTo = jet::ColumnType::Text}), false,
                 "„vlhkost“"},
        Unusable{"flag_not_yes_no",
                 withShape({.retypeField = "měřeno v sušině?", .retypeTo = jet::ColumnType::Long}),
                 false, "„měřeno v sušině?“"},
        Unusable{"empty_table", [](const QString& d) { return created(d, {}, {}); }, true, "neobsahuje žádnou položku"},
        Unusable{"truncated",
                 [](const QString& d) {
                   if (!created(d, {})) return false;
                   QFile f(QDir(d).filePath("org_mat.mdb"));
                   return f.resize(f.size() / 2);
                 },
                 false, "org_mat.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaterialTable, OtherFieldsAreLeftAlone) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  CatalogueShape extra;
  extra.extraColumn = true;
  makeCatalogue(wf.file("org_mat.mdb"), sampleMaterials(), extra);
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("hnůj skotu"));
  table.setText(kVlhkost, "76");
  table.moveNext();
  EXPECT_EQ(readBack(wf.file("org_mat.mdb"))[0][kVlhkost], "76");
}

TEST(MaterialTable, AFileTheUserCannotWriteOpensReadOnlyAndSaysWhy) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(wf.path()).constData(), 0755), 0);
  MaterialTable table(CzechNumberLocale());
  {
    AsUnprivilegedUser user;
    table.open();
  }
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  EXPECT_TRUE(table.isReadOnly());
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8("jen pro čtení"))) << table.problem().toStdString();
  EXPECT_TRUE(table.problem().contains(path));
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("hnůj skotu"));
  table.moveNext();
  EXPECT_EQ(table.currentRow(), 1);
  EXPECT_FALSE(table.setText(kVlhkost, "1").isEmpty());
  EXPECT_FALSE(table.isEditing());
  QSignalSpy failures(&table, &MaterialTable::failure);
  table.deleteCurrent();
  EXPECT_EQ(failures.count(), 1);
  EXPECT_EQ(table.rowCount(), 3);
  EXPECT_FALSE(table.moveTo(3));  // no new-record row
}

// The engine asks access(), which looks at the real user: the catalogue is opened in a child
// that runs wholly as "nobody", and sends back what it would tell the user.
std::optional<std::pair<QString, QString>> OpenAsNobody(const QString& path) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    MaterialTable table(CzechNumberLocale());
    table.open(path);
    const QByteArray out = (table.isReadOnly() ? QByteArray("1") : QByteArray("0")) + '\0' +
                           table.problem().toUtf8() + '\0' + table.problemDetails().toUtf8();
    ::_exit(::write(fds[1], out.constData(), out.size()) == out.size() ? 0 : 3);
  }
  ::close(fds[1]);
  QByteArray in;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) in.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const QList<QByteArray> parts = in.split('\0');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || parts.size() != 3 || parts[0] != "1")
    return std::nullopt;
  return std::pair{QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])};
}

TEST(MaterialTable, AFolderTheUserCannotWriteOpensReadOnlyAndSaysWhyInCzech) {
  REQUIRE_WRITER();
  if (::getuid() != 0) GTEST_SKIP() << "needs root to become another user";
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(wf.path()).constData(), 0555), 0);
  const auto told = OpenAsNobody(path);
  ::chmod(QFile::encodeName(wf.path()).constData(), 0755);
  ASSERT_TRUE(told) << "the child did not open the catalogue read-only";
  const auto& [problem, details] = *told;
  EXPECT_TRUE(problem.contains(QString::fromUtf8("do složky „%1“ nelze zapisovat").arg(wf.path())))
      << problem.toStdString();
  EXPECT_FALSE(problem.contains(QLatin1String("journal"))) << problem.toStdString();
  EXPECT_TRUE(details.contains(QLatin1String("journal"))) << details.toStdString();
}

TEST(MaterialTable, TheLockFileOfAccessBesideTheCatalogueOpensItReadOnly) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  { QFile lock(wf.file("org_mat.ldb")); ASSERT_TRUE(lock.open(QIODevice::WriteOnly)); }
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  EXPECT_TRUE(table.isReadOnly());
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8("Access"))) << table.problem().toStdString();
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8("org_mat.ldb"))) << table.problem().toStdString();
  EXPECT_FALSE(table.setText(kVlhkost, "1").isEmpty());
  table.deleteCurrent();
  table.close();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

}  // namespace
}  // namespace murvela
