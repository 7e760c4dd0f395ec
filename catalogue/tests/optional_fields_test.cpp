// The catalogue's optional fields (bulk density, potash): read where the table has them, never
// required; written like grid edits; added to a catalogue without them on request; refused
// cleanly where no field can be added. Checked by opening the file again and with mdb-json.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "catalogue/material_table.h"
#include "catalogue/messages.h"
#include "catalogue_fixture.h"
#include "core/number_locale.h"

namespace murvela {
namespace {

using namespace murvela::testing;

const NumberLocale kCzech = CzechNumberLocale();

// Whole-file snapshot, compared to prove that a refused write changed not even one byte. It uses
// EXPECT because ASSERT cannot be used in a function that returns a value.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// The flag and the value are separate: edited with no value means store Null, while not edited
// means leave the stored value alone. Potash stays unedited here.
OptionalEdit densityOnly(std::optional<float> density) {
  OptionalEdit e;
  e.edited[kObjemovaHmotnost] = true;
  e.value[kObjemovaHmotnost] = density;
  return e;
}

OptionalEdit both(std::optional<float> density, std::optional<float> potassium) {
  OptionalEdit e = densityOnly(density);
  e.edited[kDraslik] = true;
  e.value[kDraslik] = potassium;
  return e;
}

// Runs the engine's command line check in a process of its own and returns its exit code. A
// process that does not start or overruns 30 seconds fails the EXPECT.
int checkStatus(const QString& file) {
  QProcess p;
  p.start(QStringLiteral(MURVELA_BINARY_DIR "/tools/murvela-jet/murvela-jet"), {QStringLiteral("check"), file});
  EXPECT_TRUE(p.waitForFinished(30000));
  // A crash gives -1, so it cannot pass for the 0 of a sound file.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(OptionalFields, ReadWhereTheTableHasThemAndNeverRequired) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  CatalogueShape shape;
  shape.optionalFields = true;
  // Two entries for three records: the first has both values, the second has explicit Nulls, the
  // third has no entry.
  shape.optionalValues = {{0.86, 0.6}, {std::nullopt, std::nullopt}};
  makeCatalogue(wf.file("s.mdb"), sampleMaterials(), shape);
  makeCatalogue(wf.file("bez.mdb"), sampleMaterials());

  MaterialTable with(kCzech);
  with.open(wf.file("s.mdb"));
  ASSERT_TRUE(with.isOpen()) << with.problem().toStdString();
  EXPECT_TRUE(with.problem().isEmpty());
  EXPECT_TRUE(with.optionalBinding().bound(kObjemovaHmotnost));
  EXPECT_EQ(with.current().objemovaHmotnost, QStringLiteral("0,86"));
  EXPECT_EQ(with.current().draslik, QStringLiteral("0,6"));
  EXPECT_EQ(with.current().surovina, QStringLiteral("hnůj skotu"));
  with.moveNext();
  EXPECT_EQ(with.current().objemovaHmotnost, QString());
  EXPECT_EQ(with.current().draslik, QString());
  with.moveNext();  // a row beyond the values given: Null too
  EXPECT_EQ(with.current().objemovaHmotnost, QString());

  // Without the fields the catalogue opens as it always did, every record as before.
  MaterialTable without(kCzech);
  without.open(wf.file("bez.mdb"));
  ASSERT_TRUE(without.isOpen());
  EXPECT_TRUE(without.problem().isEmpty());
  EXPECT_TRUE(without.optionalBinding().absent(kObjemovaHmotnost));
  EXPECT_TRUE(without.optionalBinding().absent(kDraslik));
  MaterialRecord first = with.current();
  // Two moveNext calls have left the cursor on the third record, so it must go back before the
  // first records are compared.
  with.moveFirst();
  first = with.current();
  // With the two optional texts emptied, equality covers the remaining fields of the record.
  first.objemovaHmotnost.clear();
  first.draslik.clear();
  EXPECT_EQ(without.current(), first);
}

TEST(OptionalFields, WrittenOnlyWhereEditedOverWhatOthersStoredMeanwhile) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString file = wf.file("org_mat.mdb");
  CatalogueShape shape;
  shape.optionalFields = true;
  shape.optionalValues = {{0.86, 0.6}};
  makeCatalogue(file, sampleMaterials(), shape);
  const auto before = readBack(file);

  MaterialTable table(kCzech);
  table.open(file);
  const std::vector<MaterialTable::NamedRecord> found = table.recordsNamed(QStringLiteral("hnůj skotu"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].record.objemovaHmotnost, QStringLiteral("0,86"));
  // Named as stored, else trimmed and in any case.
  EXPECT_EQ(table.recordsNamed(QStringLiteral(" Hnůj Skotu ")).size(), 1u);
  EXPECT_TRUE(table.recordsNamed(QStringLiteral("hnůj")).empty());

  // Another program stores a new potash meanwhile; only the density is edited here.
  {
    // The block ends this second connection before the table writes. The potash goes from the 0.6
    // the table has already read to 0.7.
    auto other = jet::Database::open(QFile::encodeName(file).toStdString(), jet::OpenMode::ReadWrite);
    jet::Table& t = other->table("Tabulka1");
    std::optional<jet::Row> row = t.fetch(found[0].id);
    ASSERT_TRUE(row);
    row->values[static_cast<size_t>(t.columnIndex("draslík, K2O"))] = jet::Value::single(0.7f);
    t.update(found[0].id, row->values);
  }
  const Message written = table.writeOptionalValues(found[0].id, QStringLiteral("hnůj skotu"), densityOnly(0.9f), false);
  EXPECT_TRUE(written.isEmpty()) << written.text.toStdString();
  // The record is shown afresh after the write: 0,9 is the edit, 0,7 the other program's value.
  // Writing back the whole record as first read would bring 0,6 back and fail here.
  EXPECT_EQ(table.current().objemovaHmotnost, QStringLiteral("0,9"));
  EXPECT_EQ(table.current().draslik, QStringLiteral("0,7"));
  table.close();

  EXPECT_EQ(readBack(file), before);  // the eight fields as they were
  const std::vector<QJsonObject> rows = mdbJson(file);
  ASSERT_EQ(rows.size(), 3u);
  // The values are stored from floats, and 0.9f is about 0.89999998 as a double, so the comparison
  // needs a tolerance.
  EXPECT_NEAR(rows[0].value(QStringLiteral("objemová hmotnost")).toDouble(), 0.9, 1e-6);
  EXPECT_NEAR(rows[0].value(QStringLiteral("draslík, K2O")).toDouble(), 0.7, 1e-6);

  // Cleared: Null again. A record gone meanwhile: said, nothing written.
  table.open(file);
  EXPECT_TRUE(table.writeOptionalValues(found[0].id, QStringLiteral("hnůj skotu"), both(std::nullopt, std::nullopt), false).isEmpty());
  // mdb-json leaves Null fields out of the object, so a missing key is the sign of Null.
  EXPECT_FALSE(mdbJson(file)[0].contains(QStringLiteral("objemová hmotnost")));
  {
    auto other = jet::Database::open(QFile::encodeName(file).toStdString(), jet::OpenMode::ReadWrite);
    other->table("Tabulka1").remove(found[0].id);
  }
  // Taken after the deletion, so any byte that differs later was written by the refused call.
  const QByteArray removed = bytesOf(file);
  // The row id was found before the deletion and now points at no record; the call has to notice
  // that itself.
  const Message gone = table.writeOptionalValues(found[0].id, QStringLiteral("hnůj skotu"), densityOnly(1.0f), false);
  EXPECT_TRUE(gone.text.contains(QStringLiteral("smazal jiný program"))) << gone.text.toStdString();
  EXPECT_EQ(bytesOf(file), removed);
}

TEST(OptionalFields, AddedToACatalogueWithoutThemOnRequest) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString file = wf.file("org_mat.mdb");
  makeCatalogue(file, sampleMaterials());
  const auto before = readBack(file);
  const QByteArray original = bytesOf(file);

  MaterialTable table(kCzech);
  table.open(file);
  EXPECT_EQ(table.addFieldsRefusal(), QString());
  // at() throws when the name is not found, which fails the test instead of reading past an empty
  // vector.
  const jet::RowId straw = table.recordsNamed(QStringLiteral("sláma pšeničná")).at(0).id;
  // Not asked for: the question to ask, and nothing written.
  const Message question = table.writeOptionalValues(straw, QStringLiteral("sláma pšeničná"), both(0.12f, 1.1f), false);
  EXPECT_TRUE(question.text.contains(QStringLiteral("nemá pole „objemová hmotnost“ a „draslík, K2O“")))
      << question.text.toStdString();
  EXPECT_EQ(bytesOf(file), original);

  // Asked for, only the field edited is added.
  const Message added = table.writeOptionalValues(straw, QStringLiteral("sláma pšeničná"), densityOnly(0.12f), true);
  ASSERT_TRUE(added.isEmpty()) << added.text.toStdString();
  EXPECT_TRUE(table.optionalBinding().bound(kObjemovaHmotnost));
  EXPECT_TRUE(table.optionalBinding().absent(kDraslik));
  // The cursor still stands on the first record after the write, so one step reaches the straw.
  table.moveNext();
  EXPECT_EQ(table.current().objemovaHmotnost, QStringLiteral("0,12"));
  // The grid's edits go on as before in the widened table.
  ASSERT_TRUE(table.setText(kVlhkost, QStringLiteral("15")).isEmpty());
  ASSERT_TRUE(table.commitEdit().isEmpty());
  // Density is bound by now, so this call has only potash to add, and it has to keep the moisture
  // committed just before.
  ASSERT_TRUE(table.writeOptionalValues(straw, QStringLiteral("sláma pšeničná"), both(0.12f, 1.1f), true).isEmpty());
  table.close();

  // Opened again: both fields, the values where written and Null elsewhere; every reader agrees.
  MaterialTable again(kCzech);
  again.open(file);
  ASSERT_TRUE(again.isOpen());
  EXPECT_TRUE(again.problem().isEmpty());
  EXPECT_EQ(again.current().objemovaHmotnost, QString());
  again.moveNext();
  EXPECT_EQ(again.current().objemovaHmotnost, QStringLiteral("0,12"));
  EXPECT_EQ(again.current().draslik, QStringLiteral("1,1"));
  EXPECT_EQ(again.current().vlhkost, QStringLiteral("15"));
  again.close();
  // Of the original eight fields only the straw's moisture may differ, so the expected table is
  // the first reading with that one cell changed.
  std::vector<std::vector<std::string>> expected = before;
  expected[1][kVlhkost] = "15";
  EXPECT_EQ(readBack(file), expected);
  const std::vector<QJsonObject> rows = mdbJson(file);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].contains(QStringLiteral("objemová hmotnost")));
  EXPECT_NEAR(rows[1].value(QStringLiteral("objemová hmotnost")).toDouble(), 0.12, 1e-6);
  EXPECT_NEAR(rows[1].value(QStringLiteral("draslík, K2O")).toDouble(), 1.1, 1e-6);
  EXPECT_EQ(rows[1].value(QStringLiteral("surovina")).toString(), QStringLiteral("sláma pšeničná"));
  EXPECT_EQ(checkStatus(file), 0);
}

// Another program added the fields after this one read the table: they are not added twice.
TEST(OptionalFields, FieldsAnotherProgramAddedMeanwhileAreUsed) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString file = wf.file("org_mat.mdb");
  makeCatalogue(file, sampleMaterials());
  MaterialTable table(kCzech);
  table.open(file);
  // The table's view must predate the other program's change, or the test would prove nothing.
  ASSERT_TRUE(table.optionalBinding().absent(kObjemovaHmotnost));
  const jet::RowId id = table.recordsNamed(QStringLiteral("listí")).at(0).id;
  {
    auto other = jet::Database::open(QFile::encodeName(file).toStdString(), jet::OpenMode::ReadWrite);
    jet::ColumnSpec density;
    density.name = "objemová hmotnost";
    // The field is a Double although the edit carries a float: a field made elsewhere with another
    // numeric type must be bound and written too.
    density.type = jet::ColumnType::Double;
    other->table("Tabulka1").addColumn(density);
  }
  // Consent to add is given, yet the field now exists; the call has to look at the table again
  // before adding.
  const Message written = table.writeOptionalValues(id, QStringLiteral("listí"), densityOnly(0.2f), true);
  EXPECT_TRUE(written.isEmpty()) << written.text.toStdString();
  EXPECT_TRUE(table.optionalBinding().bound(kObjemovaHmotnost));
  table.close();
  const std::vector<QJsonObject> rows = mdbJson(file);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NEAR(rows[2].value(QStringLiteral("objemová hmotnost")).toDouble(), 0.2, 1e-6);
  auto db = jet::Database::open(QFile::encodeName(file).toStdString());
  // One column more than the standard set: a second copy of the density would make it two.
  EXPECT_EQ(db->table("Tabulka1").columns().size(), size_t(kFieldCount) + 1);
}

TEST(OptionalFields, RefusedCleanlyWhereNoFieldCanBeAdded) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString file = wf.file("org_mat.mdb");
  makeCatalogue(file, sampleMaterials());
  { QFile lock(wf.file("org_mat.ldb")); ASSERT_TRUE(lock.open(QIODevice::WriteOnly)); }
  // Taken with the empty org_mat.ldb already in place; that lock file is what makes the table open
  // read-only below.
  const QByteArray original = bytesOf(file);

  MaterialTable table(kCzech);
  table.open(file);
  ASSERT_TRUE(table.isReadOnly());
  EXPECT_FALSE(table.addFieldsRefusal().isEmpty());
  const jet::RowId id = table.recordsNamed(QStringLiteral("listí")).at(0).id;
  // Consent does not override the read-only state: the text opens with that reason, and the file
  // stays as it was.
  const Message refused = table.writeOptionalValues(id, QStringLiteral("listí"), both(0.2f, 0.5f), true);
  EXPECT_TRUE(refused.text.startsWith(QStringLiteral("Katalog nelze upravovat."))) << refused.text.toStdString();
  table.close();
  EXPECT_EQ(bytesOf(file), original);

  // The Czech reasons the engine's refusals map to, for Access 97 and for .accdb files.
  EXPECT_TRUE(messages::addColumnsRefused(file, messages::addColumnsRefusedAccess97())
                  .contains(QStringLiteral("Access 97")));
  // The same text must also hold this phrase, so rewording it has to keep both.
  EXPECT_TRUE(messages::addColumnsRefused(file, messages::addColumnsRefusedAccess97())
                  .contains(QStringLiteral("Použít ve směsi")));
}

}  // namespace
}  // namespace murvela
