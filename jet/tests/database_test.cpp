// The public API on real files: opening and its refusals, the header, tables, columns and
// indexes, row ids, fetch, page-level access and lazy long values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/impl_access.h"
#include "table/long_value.h"
#include "jet/jet.h"
#include "oracles.h"

namespace {

std::string corpus(const std::string& rel) { return jettest::corpusDir() + "/" + rel; }

jet::Error::Kind openError(const std::string& path, std::string* message = nullptr) {
  try {
    jet::Database::open(path);
  } catch (const jet::Error& e) {
    if (message) *message = e.what();
    return e.kind();
  }
  ADD_FAILURE() << path << " opened";
  return jet::Error::Kind::Io;
}

std::string tempCopy(const std::string& from, uint64_t size, const char* name) {
  std::string to = (std::filesystem::temp_directory_path() / name).string();
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(std::min<uint64_t>(bytes.size(), size));
  std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return to;
}

TEST(Open, RefusalsSayWhatAndWhere) {
  std::string msg;
  EXPECT_EQ(openError("/nonexistent/x.mdb", &msg), jet::Error::Kind::Io);
  EXPECT_EQ(openError(corpus("mdb-reader/password/V2000_with-password.mdb"), &msg), jet::Error::Kind::Password);
  EXPECT_NE(msg.find("V2000_with-password.mdb"), std::string::npos) << msg;
  EXPECT_NE(msg.find("password"), std::string::npos) << msg;

  std::string text = (std::filesystem::temp_directory_path() / "jet-not-a-db.mdb").string();
  std::ofstream(text) << std::string(8192, 'x');
  EXPECT_EQ(openError(text, &msg), jet::Error::Kind::Format);
  EXPECT_NE(msg.find("not an Access database"), std::string::npos) << msg;

  // Cut inside the catalog: the open names the page that is missing.
  std::string cut = tempCopy(corpus("jackcess/V2000/testV2000.mdb"), 2 * 4096 + 100, "jet-cut.mdb");
  EXPECT_EQ(openError(cut, &msg), jet::Error::Kind::Format);
  EXPECT_NE(msg.find("page 2"), std::string::npos) << msg;
  EXPECT_NE(msg.find("jet-cut.mdb"), std::string::npos) << msg;
  std::filesystem::remove(text);
  std::filesystem::remove(cut);
}

TEST(Open, TruncatedFileFailsOnTheMissingPageOnly) {
  const std::string full = corpus("jackcess/V2000/testV2000.mdb");
  auto db = jet::Database::open(full);
  // Cut the file just after the catalog but before some table's data: opening works, reading
  // that table fails with an error naming the page.
  std::string cut = tempCopy(full, 40 * 4096, "jet-cut2.mdb");
  auto small = jet::Database::open(cut);
  bool failed = false;
  for (const auto& name : small->tableNames(true)) {
    try {
      jet::Cursor c = small->table(name).scan();
      jet::Row r;
      while (c.next(r)) {
      }
    } catch (const jet::Error& e) {
      failed = true;
      EXPECT_EQ(e.kind(), jet::Error::Kind::Format);
      EXPECT_NE(std::string(e.what()).find("past the end"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(failed);
  std::filesystem::remove(cut);
}

TEST(Open, HeaderFieldsOfEachVersion) {
  struct Case {
    const char* file;
    jet::Version version;
    const char* name;
    uint32_t pageSize;
  } cases[] = {
      {"jackcess/V1997/testV1997.mdb", jet::Version::Jet3, "Jet3", 2048},
      {"jackcess/V2000/testV2000.mdb", jet::Version::Jet4, "Jet4", 4096},
      {"jackcess/V2007/testV2007.accdb", jet::Version::Ace, "ACE12", 4096},
  };
  for (const auto& c : cases) {
    auto db = jet::Database::open(corpus(c.file), jet::OpenMode::ReadWrite);
    EXPECT_EQ(db->version(), c.version) << c.file;
    EXPECT_EQ(db->versionName(), c.name);
    EXPECT_EQ(db->pageSize(), c.pageSize);
    EXPECT_EQ(db->codePage(), 1252);
    EXPECT_EQ(db->sortOrder(), 1033);
    EXPECT_EQ(db->tableNames(), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_FALSE(db->readOnlyReason().empty() && !db->writable());
  }
}

TEST(Tables, ColumnsAndIndexes) {
  auto db = jet::Database::open(corpus("jackcess/V2000/indexTestV2000.mdb"));
  EXPECT_THROW(db->table("NoSuchTable"), jet::Error);
  jet::Table& t = db->table("table1");  // names are case-insensitive
  EXPECT_EQ(t.name(), "Table1");
  ASSERT_EQ(t.columns().size(), 5u);
  EXPECT_EQ(t.columns()[0].name, "id");
  EXPECT_EQ(t.columns()[0].type, jet::ColumnType::Long);
  EXPECT_TRUE(t.columns()[0].fixed);
  EXPECT_EQ(t.columns()[3].type, jet::ColumnType::Text);
  EXPECT_EQ(t.columns()[3].length, 100);  // 50 characters, two bytes each
  EXPECT_EQ(t.columnIndex("DATA"), 3);
  const jet::IndexInfo* pk = nullptr;
  int foreign = 0;
  for (const auto& ix : t.indexes()) {
    if (ix.primary) pk = &ix;
    foreign += ix.foreign;
  }
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->name, "PrimaryKey");
  ASSERT_EQ(pk->columns.size(), 1u);
  EXPECT_EQ(pk->columns[0].name, "id");
  EXPECT_TRUE(pk->unique);
  EXPECT_EQ(foreign, 2);
}

TEST(Rows, IdsAreStableAndPagesAddUpToTheScan) {
  for (const char* file : {"jackcess/V2000/overflowTestV2000.mdb", "jackcess/V1997/delTestV1997.mdb",
                           "jackcess/V2000/testV2000.mdb"}) {
    auto db = jet::Database::open(corpus(file));
    for (const auto& name : db->tableNames()) {
      jet::Table& t = db->table(name);
      std::vector<jet::Row> scanned;
      jet::Cursor c = t.scan();
      jet::Row r;
      while (c.next(r)) scanned.push_back(r);
      EXPECT_EQ(scanned.size(), t.rowCount()) << file << " " << name;
      std::vector<jet::RowId> byPage;
      std::vector<jet::Row> rowsByPage;
      for (uint32_t p : t.dataPages()) {
        for (jet::RowId id : t.rowIdsOnPage(p)) byPage.push_back(id);
        for (auto& r : t.rowsOnPage(p)) rowsByPage.push_back(std::move(r));
      }
      ASSERT_EQ(rowsByPage.size(), scanned.size());
      ASSERT_EQ(byPage.size(), scanned.size()) << file << " " << name;
      for (size_t i = 0; i < scanned.size(); ++i) {
        EXPECT_EQ(byPage[i], scanned[i].id);
        EXPECT_EQ(rowsByPage[i].id, scanned[i].id);
        EXPECT_EQ(rowsByPage[i].values, scanned[i].values);
        auto again = t.fetch(scanned[i].id);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->values, scanned[i].values);
        if (i) EXPECT_LT(scanned[i - 1].id, scanned[i].id) << "physical order";
      }
    }
  }
}

// The field by field reader gives every table of the corpus as the Value reader does: the same
// rows, kinds and values, the plain kinds through their own accessors; columns not asked for
// read as Null.
TEST(Rows, FieldCursorReadsWhatCursorReads) {
  using K = jet::Value::Kind;
  size_t fields = 0;
  jettest::forEachOpenableCorpusFile([&](const std::string& file, jet::Database& db) {
    for (const auto& name : db.tableNames(true)) {
      jet::Table& t = db.table(name);
      const size_t n = t.columns().size();
      jet::Cursor rows = t.scan();
      jet::FieldCursor all = t.fields();
      std::vector<size_t> odd;
      for (size_t i = 1; i < n; i += 2) odd.push_back(i);
      jet::FieldCursor some = t.fields(odd);
      jet::Row r;
      while (rows.next(r)) {
        ASSERT_TRUE(all.next()) << file << " " << name;
        ASSERT_TRUE(some.next());
        ASSERT_EQ(all.id(), r.id);
        for (size_t i = 0; i < n; ++i, ++fields) {
          const jet::Value& v = r.values[i];
          ASSERT_EQ(all.kind(i), v.kind()) << file << " " << name << " " << i;
          EXPECT_EQ(all.value(i), v);
          EXPECT_EQ(some.value(i), i % 2 ? v : jet::Value());
          switch (v.kind()) {
            case K::Boolean: EXPECT_EQ(all.boolean(i), v.asBool()); break;
            case K::Byte:
            case K::Integer:
            case K::Long:
            case K::BigInt:
            case K::Currency: EXPECT_EQ(all.integer(i), v.asInt()); break;
            case K::Single: EXPECT_EQ(jet::Value::single(all.single(i)), v); break;
            case K::Double:
            case K::DateTime: EXPECT_EQ(jet::Value::dbl(all.number(i)), jet::Value::dbl(v.asDouble())); break;
            case K::Text: EXPECT_EQ(all.text(i), v.asText()); break;
            default: break;
          }
        }
      }
      EXPECT_FALSE(all.next()) << file << " " << name;
    }
  });
  EXPECT_GT(fields, 10000u);  // the corpus was read
  auto db = jet::Database::open(corpus("jackcess/V2000/testV2000.mdb"));
  jet::Table& t = db->table(db->tableNames().front());
  EXPECT_THROW(t.fields({t.columns().size()}), jet::Error);
}

TEST(Rows, LazyLongValuesResolveToTheSameValues) {
  auto db = jet::Database::open(corpus("jackcess/V2000/test2V2000.mdb"));
  jet::Table& t = db->table("MSP_PROJECTS");
  jet::Cursor eager = t.scan();
  jet::Cursor lazy = t.scan(jet::ReadOptions{true});
  jet::Row a, b;
  int refs = 0;
  while (eager.next(a)) {
    ASSERT_TRUE(lazy.next(b));
    ASSERT_EQ(a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i) {
      if (b.values[i].kind() == jet::Value::Kind::LongRef) {
        ++refs;
        const jet::LongRef& r = b.values[i].asLongRef();
        EXPECT_EQ(r.length(), jet::readLongValue(jet::ImplAccess::of(t).pager(), r.field.data(), 0).size());
      }
      EXPECT_EQ(t.readLong(b.values[i]), a.values[i]);
    }
  }
  EXPECT_GT(refs, 0) << "the table holds memo values stored outside the row";
}

}  // namespace

namespace {

// A second Database on the same file sees what the first one committed: its caches follow the
// pager's locks, and definitions are read again when their bytes changed.
TEST(Sharing, ReaderSeesAnotherWritersCommits) {
  const std::string file = (std::filesystem::temp_directory_path() / "jet-shared-read.mdb").string();
  std::filesystem::remove(file);
  jet::TableSpec spec;
  spec.name = "T";
  jet::ColumnSpec id, name;
  id.name = "Id";
  id.type = jet::ColumnType::Long;
  name.name = "Name";
  name.type = jet::ColumnType::Text;
  name.length = 50;
  spec.columns = {id, name};
  std::unique_ptr<jet::Database> writer;
  try {
    writer = jet::Database::create(file, {spec});
  } catch (const jet::Error& e) {
    GTEST_SKIP() << "files cannot be created yet: " << e.what();
  }
  auto reader = jet::Database::open(file);
  jet::Table& rt = reader->table("T");
  auto count = [&] {
    jet::Cursor c = rt.scan();
    jet::Row r;
    size_t n = 0;
    while (c.next(r)) ++n;
    return n;
  };
  EXPECT_EQ(count(), 0u);
  jet::Table& wt = writer->table("T");
  jet::RowId first = wt.insert({jet::Value::longInt(1), jet::Value::text("kompost")});
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(rt.rowCount(), 1u) << "the table definition was read again";
  writer->transaction([&] {
    for (int i = 2; i <= 300; ++i) wt.insert({jet::Value::longInt(i), jet::Value::text("sláma " + std::to_string(i))});
  });
  EXPECT_EQ(count(), 300u);
  EXPECT_EQ(rt.rowCount(), 300u);
  wt.remove(first);
  EXPECT_FALSE(rt.fetch(first)) << "a deleted row is gone for the reader too";
  EXPECT_EQ(count(), 299u);
  writer.reset();
  std::filesystem::remove(file);
}

}  // namespace
