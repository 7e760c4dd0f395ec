// Writing rows: inserts, updates (in place and moved), deletes and long values, checked by our
// reader, mdbtools and mdb-reader; refusals that must leave the file untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "api/impl_access.h"
#include "table/long_value.h"
#include "table/encode.h"
#include "format/format.h"
#include "jet/jet.h"
#include "oracles.h"
#include "specs.h"
#include "row_encoding.h"
#include "write_oracle.h"

namespace {

using jet::ColumnType;
using jet::Value;

using jettest::column;

std::vector<jet::TableSpec> materialsSpec() {
  jet::TableSpec t;
  t.name = "Tabulka1";
  t.columns = {column("ID", ColumnType::Long, 0, true), column("surovina", ColumnType::Text, 100),
               column("měřeno v sušině?", ColumnType::Boolean), column("vlhkost", ColumnType::Single),
               column("poznámka", ColumnType::Memo), column("cena", ColumnType::Currency),
               column("datum", ColumnType::DateTime), column("počet", ColumnType::Integer),
               column("podíl", ColumnType::Double), column("třída", ColumnType::Byte)};
  return {t};
}

std::vector<Value> materialRow(int i, const std::string& memo) {
  return {Value(),
          Value::text("sláma č. " + std::to_string(i)),
          Value::boolean(i % 2 == 0),
          Value::single(static_cast<float>(i) + 0.5f),
          memo.empty() ? Value() : Value::text(memo),
          Value::currency(i * 12345),
          Value::dateTime(45000 + i + 0.25),
          Value::integer(static_cast<int16_t>(-i)),
          Value::dbl(i / 8.0),
          Value::byte(static_cast<uint8_t>(i % 256))};
}

// Memo sizes that take each way of storing a long value: inline, one page, a chain.
std::string memoFor(int i) {
  switch (i % 4) {
    case 0: return "";
    case 1: return "krátká poznámka";
    case 2: return std::string(1500, 'p') + "ř";
    default: return std::string(9000 + i, 'q') + "Ž";
  }
}

uint8_t mapType(const std::string& file, uint32_t pointer) {
  std::string b = jettest::readBytes(file);
  uint32_t page = pointer >> 8, row = pointer & 0xFF;
  const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + static_cast<size_t>(page) * 4096;
  uint16_t start = (p[14 + 2 * row] | p[15 + 2 * row] << 8) & 0x1FFF;
  return p[start];
}

// Slot flags on the data pages a table definition owns: deleted (0xC000, as Access leaves them:
// no bytes), pointers to moved rows (0x4000) and the moved copies (0x8000).
struct SlotCounts {
  int deleted = 0, deletedWithBytes = 0, pointers = 0, copies = 0;
};
SlotCounts slotCounts(const std::string& file, uint32_t tdef) {
  SlotCounts c;
  std::string b = jettest::readBytes(file);
  for (size_t off = 0; off + 4096 <= b.size(); off += 4096) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + off;
    if (p[0] != 0x01 || jet::rd32(p + 4) != tdef) continue;
    unsigned n = p[12] | p[13] << 8;
    uint32_t end = 4096;
    for (unsigned i = 0; i < n; ++i) {
      uint16_t raw = static_cast<uint16_t>(p[14 + 2 * i] | p[15 + 2 * i] << 8);
      uint32_t start = raw & 0x1FFF;
      if ((raw & 0xC000) == 0xC000) {
        ++c.deleted;
        if (start != end) ++c.deletedWithBytes;
      } else if (raw & 0x4000) {
        ++c.pointers;
      } else if (raw & 0x8000) {
        ++c.copies;
      }
      end = start;
    }
  }
  return c;
}

TEST(Write, InsertUpdateDeleteAgreeWithBothOracles) {
  jettest::TempDir dir;
  const std::string file = dir.file("w.mdb");
  std::map<int32_t, std::vector<Value>> model;  // by ID
  {
    auto db = jet::Database::create(file, materialsSpec());
    jet::Table& t = db->table("Tabulka1");
    ASSERT_TRUE(t.writable()) << t.readOnlyReason();
    std::vector<jet::RowId> ids;
    db->transaction([&] {
      for (int i = 0; i < 300; ++i) ids.push_back(t.insert(materialRow(i, memoFor(i))));
    });
    EXPECT_EQ(t.rowCount(), 300u);
    // Updates: a longer name moves some rows to other pages; memo values change their form.
    for (int i = 1; i < 300; i += 7) {
      auto v = materialRow(i, memoFor(i + 1));
      v[1] = Value::text(std::string(80, 'd') + " přesunutý " + std::to_string(i));
      t.update(ids[i], v);
    }
    for (int i = 0; i < 300; i += 5) t.remove(ids[i]);
    // Rows read back by id are what was written, moved or not.
    for (int i = 1; i < 300; i += 7) {
      if (i % 5 == 0) continue;
      auto r = t.fetch(ids[i]);
      ASSERT_TRUE(r) << i;
      EXPECT_EQ(r->values[1].asText(), std::string(80, 'd') + " přesunutý " + std::to_string(i));
      EXPECT_EQ(r->values[4], memoFor(i + 1).empty() ? Value() : Value::text(memoFor(i + 1)));
      EXPECT_EQ(r->values[0], Value::longInt(i + 1));
    }
    EXPECT_FALSE(t.fetch(ids[5]));
    EXPECT_EQ(t.rowCount(), 240u);
  }
  size_t rows = 0;
  EXPECT_EQ(jettest::threeReadersAgree(file, "Tabulka1", &rows), "");
  EXPECT_EQ(rows, 240u);
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  SlotCounts c = slotCounts(file, jet::Database::open(file)->table("Tabulka1").definitionPage());
  EXPECT_GE(c.deleted, 60);  // and the copies of moved rows that were deleted
  EXPECT_EQ(c.deletedWithBytes, 0);
  EXPECT_GT(c.pointers, 0) << "no update moved a row: the test does not reach overflow rows";
  EXPECT_EQ(c.pointers, c.copies);
}

TEST(Write, DeletedMemoPagesAreReusedNotLeaked) {
  jettest::TempDir dir;
  const std::string file = dir.file("m.mdb");
  auto db = jet::Database::create(file, materialsSpec());
  jet::Table& t = db->table("Tabulka1");
  auto id = t.insert(materialRow(1, std::string(3000, 'a')));
  uint32_t before = db->pageCount();
  // Replacing a one-page memo many times frees the old value each time.
  for (int k = 0; k < 40; ++k) t.update(id, materialRow(1, std::string(3000, static_cast<char>('a' + k % 26))));
  EXPECT_LE(db->pageCount(), before + 2);
  EXPECT_EQ(t.fetch(id)->values[4].asText(), std::string(3000, 'a' + 39 % 26));
}

TEST(Write, UsageMapsBecomeReferenceMapsWhenTheFileOutgrowsThem) {
  jettest::TempDir dir;
  const std::string file = dir.file("big.mdb");
  {
    auto db = jet::Database::create(file, materialsSpec());
    jet::Table& t = db->table("Tabulka1");
    db->transaction([&] {
      for (int i = 0; i < 40000; ++i) t.insert(materialRow(i, ""));
    });
    EXPECT_GT(db->pageCount(), 600u);  // past the 512 pages an inline map covers
  }
  auto db = jet::Database::open(file);
  // Global map on page 1 and the table's owned-pages map are reference maps now.
  EXPECT_EQ(mapType(file, 1u << 8), 1);
  jet::Table& t = db->table("Tabulka1");
  size_t rows = 0;
  EXPECT_EQ(jettest::threeReadersAgree(file, "Tabulka1", &rows), "");
  EXPECT_EQ(rows, 40000u);
  EXPECT_EQ(t.rowCount(), 40000u);
  // Every page the file has is marked used in the global map.
  std::string b = jettest::readBytes(file);
  const auto* g = reinterpret_cast<const uint8_t*>(b.data()) + 4096;
  uint16_t start = (g[14] | g[15] << 8) & 0x1FFF;
  uint32_t pages = static_cast<uint32_t>(b.size() / 4096);
  for (uint32_t k = 0; k * 32736 < pages; ++k) {
    uint32_t mp = jet::rd32(g + start + 1 + 4 * k);
    ASSERT_NE(mp, 0u);
    const auto* bm = reinterpret_cast<const uint8_t*>(b.data()) + static_cast<size_t>(mp) * 4096;
    for (uint32_t i = 0; i < 32736 && k * 32736 + i < pages; ++i)
      ASSERT_FALSE(bm[4 + i / 8] >> (i % 8) & 1) << "page " << k * 32736 + i << " marked free";
  }
}

TEST(Write, ValuesAColumnCannotTakeAreRefusedAndNothingIsWritten) {
  jettest::TempDir dir;
  const std::string file = dir.file("v.mdb");
  auto db = jet::Database::create(file, materialsSpec());
  jet::Table& t = db->table("Tabulka1");
  t.insert(materialRow(1, "x"));
  struct Case {
    size_t column;
    Value value;
    const char* says;
  } cases[] = {
      {1, Value::text(std::string(101, 'x')), "at most 100"},
      {7, Value::longInt(40000), "out of range"},
      {9, Value::integer(-1), "out of range"},
      {7, Value::dbl(2.5), "whole number"},
      {3, Value::text("dvanáct"), "not a number"},
      {3, Value::dbl(1e300), "out of range"},
      {6, Value::text("2024-02-30"), "not a date"},
      {5, Value::text("1.23456"), "4 decimal places"},
      {5, Value::text("-922337203685477.5809"), "out of range for currency"},
      {5, Value::text("00922337203685477.5808"), "out of range for currency"},
      {5, Value::dbl(9.3e14), "out of range for currency"},
      {1, Value::longInt(5), "text is needed"},
      {2, Value::text("snad"), "yes/no"},
  };
  const std::string before = jettest::readBytes(file);
  for (const auto& c : cases) {
    auto v = materialRow(2, "y");
    v[c.column] = c.value;
    try {
      t.insert(v);
      ADD_FAILURE() << "accepted " << c.value.toString() << " for column " << c.column;
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::Value);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(t.columns()[c.column].name), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(jettest::readBytes(file), before);
  EXPECT_EQ(t.rowCount(), 1u);
  // A failing row inside a batch undoes the whole batch.
  EXPECT_THROW(db->transaction([&] {
    t.insert(materialRow(3, "z"));
    auto bad = materialRow(4, "z");
    bad[7] = Value::longInt(99999);
    t.insert(bad);
  }),
               jet::Error);
  EXPECT_EQ(jettest::readBytes(file), before);
}

// Currency holds -922337203685477.5808 to 922337203685477.5807 exactly, both ends included.
TEST(Write, CurrencyTakesItsWholeRange) {
  jettest::TempDir dir;
  const std::string file = dir.file("c.mdb");
  auto db = jet::Database::create(file, materialsSpec());
  jet::Table& t = db->table("Tabulka1");
  const Value given[] = {Value::text("-922337203685477.5808"), Value::text("922337203685477.5807"),
                         Value::dbl(-922337203685477.5808), Value::currency(INT64_MIN), Value::text("-0.0001")};
  const int64_t stored[] = {INT64_MIN, INT64_MAX, INT64_MIN, INT64_MIN, -1};
  for (const auto& v : given) {
    auto row = materialRow(1, "x");
    row[5] = v;
    t.insert(row);
  }
  auto back = jet::Database::open(file);
  jet::Cursor c = back->table("Tabulka1").scan();
  jet::Row r;
  for (int64_t want : stored) {
    ASSERT_TRUE(c.next(r));
    EXPECT_EQ(r.values[5], Value::currency(want)) << jet::formatCurrency(want);
  }
}

TEST(Write, RequiredColumnsRefuseNullAndKeepTheFlagInTheFile) {
  jettest::TempDir dir;
  const std::string file = dir.file("req.mdb");
  auto spec = materialsSpec();
  spec[0].columns[1].required = true;  // surovina
  spec[0].columns[3].required = true;  // vlhkost
  jet::TableSpec other;
  other.name = "B";
  other.columns = {column("a", ColumnType::Long)};
  other.columns[0].required = true;  // short enough for its properties to stay in the row
  spec.push_back(other);
  {
    auto db = jet::Database::create(file, spec);
    for (size_t column : {1u, 3u}) {
      auto v = materialRow(1, "");
      v[column] = Value();
      try {
        db->table("Tabulka1").insert(v);
        ADD_FAILURE() << "null accepted in required column " << column;
      } catch (const jet::Error& e) {
        EXPECT_NE(std::string(e.what()).find("required"), std::string::npos) << e.what();
      }
    }
    EXPECT_THROW(db->table("B").insert({Value()}), jet::Error);
    db->table("B").insert({Value::longInt(1)});
    db->table("Tabulka1").insert(materialRow(1, ""));  // other columns may stay empty
  }
  std::string props = jettest::run("mdb-prop " + jettest::shellQuote(file) + " Tabulka1");
  EXPECT_NE(props.find("name: surovina\n\tRequired: yes"), std::string::npos) << props;
  EXPECT_NE(props.find("name: vlhkost\n\tRequired: yes"), std::string::npos) << props;
  EXPECT_NE(jettest::run("mdb-prop " + jettest::shellQuote(file) + " B").find("Required: yes"), std::string::npos);
  EXPECT_EQ(jettest::threeReadersAgree(file, "MSysObjects"), "");
}

// Tables whose indexes cannot all be kept stay read-only, with a reason naming the index; so do
// system tables and ACE files.
TEST(Write, TablesWithIndexesWeCannotKeepAndOtherVersionsAreReadOnly) {
  jettest::TempDir dir;
  auto spec = materialsSpec();
  jet::IndexSpec pk;
  pk.name = "PrimaryKey";
  pk.columns = {"ID"};
  pk.primary = true;
  spec[0].indexes = {pk};
  auto db = jet::Database::create(dir.file("pk.mdb"), spec);
  EXPECT_TRUE(db->table("Tabulka1").writable()) << db->table("Tabulka1").readOnlyReason();
  EXPECT_FALSE(db->table("MSysObjects").writable());

  const std::string corpus = jettest::corpusDir();
  struct Case {
    const char* file;
    const char* table;
    const char* says;
  } cases[] = {
      {"/jackcess/V1997/indexTestV1997.mdb", "Table1", "relationship"},  // Access 97
      {"/jackcess/V2000/indexTestV2000.mdb", "Table1", "relationship"},
      {"/jackcess/V2007/testV2007.accdb", "Table1", ".accdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string copy = dir.file(std::filesystem::path(c.file).filename().string());
    std::filesystem::copy_file(corpus + c.file, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    auto other = jet::Database::open(copy, jet::OpenMode::ReadWrite);
    jet::Table& t = other->table(c.table);
    EXPECT_FALSE(t.writable());
    EXPECT_NE(t.readOnlyReason().find(c.says), std::string::npos) << t.readOnlyReason();
    const std::string before = jettest::readBytes(copy);
    std::vector<Value> values(t.columns().size());
    try {
      t.insert(values);
      ADD_FAILURE() << "insert accepted";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::ReadOnly);
    }
    EXPECT_EQ(jettest::readBytes(copy), before);
  }
}

void readOnlyFileOrFolderChecks(const jettest::TempDir& dir, const std::string& file) {
  ::chmod(file.c_str(), 0444);
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    EXPECT_FALSE(db->writable());
    EXPECT_NE(db->readOnlyReason().find("read-only"), std::string::npos) << db->readOnlyReason();
    EXPECT_THROW(db->table("Tabulka1").insert(materialRow(1, "")), jet::Error);
  }
  ::chmod(file.c_str(), 0644);
  ::chmod(dir.path().c_str(), 0555);
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  EXPECT_FALSE(db->writable());
  EXPECT_NE(db->readOnlyReason().find("folder"), std::string::npos) << db->readOnlyReason();
  ::chmod(dir.path().c_str(), 0755);
}

TEST(Write, ReadOnlyFileOrFolderOpensReadOnlyAndSaysWhy) {
  jettest::TempDir dir;
  const std::string file = dir.file("ro.mdb");
  jet::Database::create(file, materialsSpec());
  if (::geteuid() != 0) {
    readOnlyFileOrFolderChecks(dir, file);
    return;
  }
#ifndef _WIN32
  // Permissions do not bind root: the checks run in a child that has become "nobody".
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    readOnlyFileOrFolderChecks(dir, file);
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed as \"nobody\" (3: could not become it)";
#endif
}

TEST(Write, CorpusFilesChangedInPlaceStillReadAlikeEverywhere) {
  const std::string corpus = jettest::corpusDir();
  jettest::TempDir dir;
  // Access-made files with deleted rows and with rows Access itself moved by updates.
  for (const char* name : {"delTestV2000.mdb", "overflowTestV2000.mdb"}) {
    SCOPED_TRACE(name);
    const std::string file = dir.file(name);
    std::filesystem::copy_file(corpus + "/jackcess/V2000/" + name, file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    ASSERT_TRUE(db->writable()) << db->readOnlyReason();
    std::string changed;
    for (const auto& table : db->tableNames()) {
      jet::Table& t = db->table(table);
      if (!t.writable()) continue;
      std::vector<jet::Row> rows;
      auto cur = t.scan();
      jet::Row r;
      while (cur.next(r)) rows.push_back(r);
      if (rows.size() < 2) continue;
      uint32_t count = t.rowCount();
      db->transaction([&] {
        t.remove(rows.front().id);
        t.update(rows.back().id, rows.back().values);
        t.insert(rows.front().values);
      });
      EXPECT_EQ(t.rowCount(), count);
      changed = table;
      break;
    }
    ASSERT_FALSE(changed.empty()) << "no writable table with rows";
    db.reset();
    EXPECT_EQ(jettest::threeReadersAgree(file, changed), "");
  }
}

// Writes on damaged files: a value or an error, never a crash or a write outside a page (the
// sanitizer build makes the latter visible).
TEST(Write, DamagedFilesGiveErrorsNotCrashes) {
  jettest::TempDir dir;
  const std::string pristine = dir.file("pristine.mdb");
  {
    auto db = jet::Database::create(pristine, materialsSpec());
    jet::Table& t = db->table("Tabulka1");
    std::vector<jet::RowId> ids;
    db->transaction([&] {
      for (int i = 0; i < 120; ++i) ids.push_back(t.insert(materialRow(i, memoFor(i))));
    });
    // Freed long-value pages, for the writes below to take again.
    db->transaction([&] {
      for (size_t i = 3; i < ids.size(); i += 8) t.remove(ids[i]);
    });
  }
  const std::string good = jettest::readBytes(pristine);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string file = dir.file("damaged.mdb");
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) {
      size_t page = 1 + rng() % (bytes.size() / 4096 - 1);
      // Mostly the headers and slot tables, where damage matters most.
      size_t at = page * 4096 + (rng() % 3 ? rng() % 128 : rng() % 4096);
      bytes[at] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
    }
    std::filesystem::remove(file);
    jettest::writeBytes(file, bytes);
    try {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table("Tabulka1");
      std::vector<jet::RowId> ids;
      auto cur = t.scan();
      jet::Row r;
      while (cur.next(r) && ids.size() < 50) ids.push_back(r.id);
      db->transaction([&] {
        t.insert(materialRow(500, memoFor(3)));
        if (!ids.empty()) t.update(ids[rng() % ids.size()], materialRow(501, memoFor(2) + memoFor(3)));
        if (ids.size() > 1) t.remove(ids[rng() % ids.size()]);
      });
    } catch (const jet::Error&) {
      ++errors;
    }
  }
  std::printf("%d of 300 damaged files refused a write\n", errors);
}

// Our row encoding against the rows Access wrote: every row of the corpus's Jet4 tables read
// and encoded again must give Access's bytes. Left out: rows moved by updates, rows with long
// values outside the row, tables with deleted columns (Access keeps their old bytes); the
// fixed bytes of a null column are whatever Access left there, so they are not compared.
TEST(Write, RowsEncodeAsAccessEncodedThem) {
  jettest::RowsEncodedAgain n = jettest::encodeAccessRowsAgain("/V2000/", jet::Version::Jet4, false);
  std::printf("%zu Access-made rows and %zu long memo values encoded alike\n", n.compared, n.memos);
  EXPECT_GT(n.compared, 400u);
}

}  // namespace
