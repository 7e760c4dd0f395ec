// Adding a column to a table of an existing file: the rows stored before read it as Null in our
// reader, mdbtools and mdb-reader alike, values written into it afterwards read back in all
// three, the indexes stay whole, and every refusal leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/impl_access.h"
#include "file/journal.h"
#include "jet/jet.h"
#include "oracles.h"
#include "write_oracle.h"

namespace {

using jet::ColumnType;
using jet::Value;

std::string copyOf(const jettest::TempDir& dir, const std::string& corpusName) {
  std::string to = dir.file(std::filesystem::path(corpusName).filename().string());
  std::filesystem::copy_file(jettest::corpusDir() + corpusName, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return to;
}

std::vector<jet::Row> rowsOf(const jet::Table& t) {
  std::vector<jet::Row> rows;
  auto cur = t.scan();
  jet::Row r;
  while (cur.next(r)) rows.push_back(r);
  return rows;
}

jet::ColumnSpec spec(const std::string& name, ColumnType type) {
  jet::ColumnSpec c;
  c.name = name;
  c.type = type;
  return c;
}

// The pages in which two versions of a file differ.
std::vector<uint32_t> changedPages(const std::string& a, const std::string& b) {
  std::vector<uint32_t> pages;
  for (size_t off = 0; off < std::max(a.size(), b.size()); off += 4096)
    if (a.compare(off, 4096, b, off, 4096) != 0) pages.push_back(static_cast<uint32_t>(off / 4096));
  return pages;
}

struct Case {
  const char* file;
  const char* table;
};

// Access-made tables: with deleted columns (numbers with gaps, a row column count above the
// column count), a composite index over 512 rows, many types and memos, rows moved by updates.
const Case kCases[] = {
    {"/jackcess/V2000/delColTestV2000.mdb", "Table1"},
    {"/jackcess/V2000/compIndexTestV2000.mdb", "Table1"},
    {"/jackcess/V2000/testV2000.mdb", "Table1"},
    {"/jackcess/V2000/overflowTestV2000.mdb", "Table1"},
};

TEST(AddColumn, AccessMadeTablesTakeColumnsThatEveryReaderReads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    jettest::TempDir dir;
    const std::string file = copyOf(dir, c.file);
    const std::string before = jettest::readBytes(file);
    std::vector<jet::Row> old;
    size_t oldColumns = 0;
    uint32_t definitionPage = 0;
    {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(c.table);
      ASSERT_EQ(t.addColumnRefusal(), "");
      old = rowsOf(t);
      oldColumns = t.columns().size();
      definitionPage = t.definitionPage();
      t.addColumn(spec("objemová hmotnost", ColumnType::Single));
      t.addColumn(spec("draslík, K2O", ColumnType::Double));
      // Seen at once by the same handle.
      ASSERT_EQ(t.columns().size(), oldColumns + 2);
    }
    // One page changed: the definition, which the journal covers whole.
    EXPECT_EQ(changedPages(before, jettest::readBytes(file)), std::vector<uint32_t>{definitionPage});

    {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(c.table);
      const auto& cols = t.columns();
      ASSERT_EQ(cols.size(), oldColumns + 2);
      EXPECT_EQ(cols[oldColumns].name, "objemová hmotnost");
      EXPECT_EQ(cols[oldColumns].type, ColumnType::Single);
      EXPECT_EQ(cols[oldColumns + 1].name, "draslík, K2O");
      EXPECT_EQ(cols[oldColumns + 1].type, ColumnType::Double);
      std::vector<jet::Row> now = rowsOf(t);
      ASSERT_EQ(now.size(), old.size());
      for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_EQ(now[i].values.size(), oldColumns + 2);
        for (size_t k = 0; k < oldColumns; ++k) EXPECT_EQ(now[i].values[k], old[i].values[k]) << "row " << i;
        EXPECT_TRUE(now[i].values[oldColumns].isNull());
        EXPECT_TRUE(now[i].values[oldColumns + 1].isNull());
      }
      EXPECT_EQ(jettest::threeReadersAgree(file, c.table), "");

      // Values into the new columns of an old row, the other values as stored.
      ASSERT_FALSE(now.empty());
      std::vector<Value> v = now.front().values;
      v[oldColumns] = Value::single(0.65f);
      v[oldColumns + 1] = Value::dbl(0.71);
      t.update(now.front().id, v);
    }
    {
      auto db = jet::Database::open(file);
      jet::Table& t = db->table(c.table);
      std::vector<jet::Row> now = rowsOf(t);
      auto it = std::find_if(now.begin(), now.end(), [&](const jet::Row& r) { return r.id == old.front().id; });
      ASSERT_NE(it, now.end());
      EXPECT_EQ(it->values[oldColumns], Value::single(0.65f));
      EXPECT_EQ(it->values[oldColumns + 1], Value::dbl(0.71));
    }
    EXPECT_EQ(jettest::threeReadersAgree(file, c.table), "");
    int status = -1;
    jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " check " + jettest::shellQuote(file), &status);
    EXPECT_EQ(status, 0);
  }
}

// A column added and rows written in one transaction reach the file together, or, when the
// transaction fails, neither does.
TEST(AddColumn, IsPartOfItsTransaction) {
  jettest::TempDir dir;
  const std::string file = copyOf(dir, "/jackcess/V2000/testV2000.mdb");
  const std::string before = jettest::readBytes(file);
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    jet::Table& t = db->table("Table1");
    EXPECT_THROW(db->transaction([&] {
                   t.addColumn(spec("nový", ColumnType::Single));
                   throw std::runtime_error("given up");
                 }),
                 std::runtime_error);
    EXPECT_EQ(t.columns().size(), 9u);
  }
  EXPECT_EQ(jettest::readBytes(file), before);

  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Table1");
  const jet::Row first = rowsOf(t).front();
  db->transaction([&] {
    t.addColumn(spec("nový", ColumnType::Single));
    std::vector<Value> v = first.values;
    v.push_back(Value::single(2.5f));
    t.update(first.id, v);
  });
  EXPECT_EQ(rowsOf(t).front().values.back(), Value::single(2.5f));
  // Once a row of the table is written, its writer holds the definition: no column then.
  EXPECT_THROW(db->transaction([&] {
                 t.update(first.id, rowsOf(t).front().values);
                 t.addColumn(spec("další", ColumnType::Single));
               }),
               jet::Error);
  EXPECT_EQ(t.columns().size(), 10u);
}

// A writer that died after writing the new definition page left its journal: the next open
// rolls the column back.
TEST(AddColumn, LeftOverJournalRollsTheColumnBack) {
  jettest::TempDir dir;
  const std::string file = copyOf(dir, "/jackcess/V2000/compIndexTestV2000.mdb");
  const std::string before = jettest::readBytes(file);
  uint32_t page = 0;
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    page = db->table("Table1").definitionPage();
    db->table("Table1").addColumn(spec("objemová hmotnost", ColumnType::Single));
  }
  const std::string after = jettest::readBytes(file);
  jet::JournalContents jc;
  jc.pageSize = 4096;
  jc.originalSize = before.size();
  jc.fileTag = jet::journalTag(reinterpret_cast<const uint8_t*>(before.data()), 0x98);
  jc.pages.emplace_back(page, std::vector<uint8_t>(before.begin() + page * 4096, before.begin() + (page + 1) * 4096));
  const std::vector<uint8_t> journal = jet::serializeJournal(jc, 777);
  jettest::writeBytes(file + "-journal", std::string(journal.begin(), journal.end()));
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    EXPECT_EQ(db->table("Table1").columnIndex("objemová hmotnost"), -1);
  }
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  EXPECT_EQ(jettest::readBytes(file), before);
  EXPECT_NE(after, before);
}

// Each refusal names its reason and leaves the file byte for byte as it was.
TEST(AddColumn, RefusalsLeaveTheFileUntouched) {
  struct Refusal {
    const char* what;
    const char* file;
    const char* table;
    jet::ColumnSpec column;
    bool readOnly;
    jet::Error::Kind kind;
    const char* reason;  // part of the message
  };
  const Refusal cases[] = {
      {"Access 97", "/jackcess/V1997/testV1997.mdb", "Table1", spec("nový", ColumnType::Single), false,
       jet::Error::Kind::Unsupported, "Access 97"},
      {"a name in use, in other case", "/jackcess/V2000/testV2000.mdb", "Table1", spec("a", ColumnType::Single), false,
       jet::Error::Kind::Value, "a column of that name"},
      {"a text column", "/jackcess/V2000/testV2000.mdb", "Table1", spec("nový", ColumnType::Text), false,
       jet::Error::Kind::Unsupported, "type Text"},
      {"no name", "/jackcess/V2000/testV2000.mdb", "Table1", spec("", ColumnType::Single), false,
       jet::Error::Kind::Value, "needs a name"},
      {"a file opened read-only", "/jackcess/V2000/testV2000.mdb", "Table1", spec("nový", ColumnType::Single), true,
       jet::Error::Kind::ReadOnly, "read-only"},
      {"a definition of several pages", "/jackcess/V2000/testV2000.mdb", "Table2", spec("nový", ColumnType::Single),
       false, jet::Error::Kind::Unsupported, "several pages"},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.what);
    jettest::TempDir dir;
    const std::string file = copyOf(dir, r.file);
    const std::string before = jettest::readBytes(file);
    {
      auto db = jet::Database::open(file, r.readOnly ? jet::OpenMode::ReadOnly : jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(r.table);
      const size_t columns = t.columns().size();
      try {
        t.addColumn(r.column);
        ADD_FAILURE() << "added";
      } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), r.kind) << e.what();
        EXPECT_NE(std::string(e.what()).find(r.reason), std::string::npos) << e.what();
      }
      EXPECT_EQ(t.columns().size(), columns);
    }
    EXPECT_EQ(jettest::readBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  }
}

}  // namespace
