// Freed space used again: pages emptied by deletes, updates and index merges, and the room freed
// long values leave, go to later writes, so that a file under a steady workload stays at a
// steady size; the files stay readable alike everywhere and every page stays accounted for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "api/impl_access.h"
#include "format/layout.h"
#include "jet/jet.h"
#include "oracles.h"
#include "page_accounting.h"
#include "specs.h"
#include "table/usage_map.h"
#include "write_oracle.h"

namespace {

using jet::ColumnType;
using jet::Value;
using jettest::column;

std::vector<jet::TableSpec> memoSpec() {
  return {jettest::table("Tabulka1",
                         {column("ID", ColumnType::Long, 0, true), column("surovina", ColumnType::Text, 100),
                          column("poznámka", ColumnType::Memo)},
                         {jettest::index("PrimaryKey", {"ID"}, true, true)})};
}

// `chars` characters of text from `letters`, different for each row and round.
std::string textOf(const std::vector<std::string>& letters, int row, int round, size_t chars) {
  uint32_t x = static_cast<uint32_t>(row) * 7919u + static_cast<uint32_t>(round) * 104729u + 1u;
  std::string s;
  s.reserve(chars * 2);
  for (size_t i = 0; i < chars; ++i) {
    x = x * 1103515245u + 12345u;
    s += letters[(x >> 16) % letters.size()];
  }
  return s;
}

std::string copyOfCorpusFile(const jettest::TempDir& dir, const std::string& name) {
  std::string to = dir.file(std::filesystem::path(name).filename().string());
  std::filesystem::copy_file(jettest::corpusDir() + name, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return to;
}

// What a reader of the file must find after each step.
void checkStep(const std::string& file, const std::string& table, bool ours, const std::string& step, size_t rows) {
  size_t found = 0;
  ASSERT_EQ(jettest::threeReadersAgree(file, table, &found), "") << "after " << step;
  ASSERT_EQ(found, rows) << "after " << step;
  ASSERT_EQ(jettest::accountPages(file, ours).problems, "") << "after " << step;
}

// A table under the memo workload, and the columns it fills.
struct MemoCase {
  std::string name;
  std::function<std::string(const jettest::TempDir&)> file;
  std::string table;
  bool ours;          // a file we made: every page must be accounted for
  int idColumn = -1;  // numbered by us (-1: an autonumber)
  int nameColumn, memoColumn;
  size_t memoChars;
  std::vector<std::string> letters;
};

// Rows with long memos (a chain of parts each), every memo replaced six times, every row
// deleted, and the rows imported again; twice over. Each step is one transaction, and after
// each all three readers agree and every page is accounted for. The file may not outgrow its
// size after the first import by more than a few pages: the rows take as many pages every
// time, but the index's splits may fall differently, and data pages whose 255 slots are spent
// are given up (a deleted row's number is never used again). When nothing freed was used
// again, the first case's file grew from 8 MB to 57 MB in the six updates, and on with each
// import.
TEST(Space, MemoWorkloadReachesASteadySize) {
  const std::vector<MemoCase> cases = {
      // 200 memos of 20,000 characters; the letters outside one byte keep the text from being
      // compressed: 40,000 bytes, ten parts each.
      {"a new Access 2000 file",
       [](const jettest::TempDir& d) {
         std::string f = d.file("memo.mdb");
         jet::Database::create(f, memoSpec());
         return f;
       },
       "Tabulka1", true, -1, 1, 2, 20000, {"a", "č", "e", "ř", "i", "ů", "o", "ž", " ", "n"}},
      // An Access 97 table with indexes on a number and a text; 5,000 bytes, three parts.
      {"an Access 97 file",
       [](const jettest::TempDir& d) { return copyOfCorpusFile(d, "/jackcess/V1997/test2V1997.mdb"); },
       "MSP_PROJECTS", false, 0, 1, 2, 5000, {"a", "é", "e", "ü", "i", "ñ", "o", " ", "n"}},
  };
  for (const MemoCase& c : cases) {
    SCOPED_TRACE(c.name);
    jettest::TempDir dir;
    const std::string file = c.file(dir);
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    jet::Table& t = db->table(c.table);
    ASSERT_TRUE(t.writable()) << t.readOnlyReason();
    const size_t kept = t.rowCount();  // rows the file had; they stay
    constexpr int kRows = 200;
    std::vector<jet::RowId> ids;
    int round = 0;
    auto memo = [&](int i) { return Value::text(textOf(c.letters, i, round, c.memoChars)); };
    auto import = [&] {
      ++round;
      ids.clear();
      db->transaction([&] {
        for (int i = 0; i < kRows; ++i) {
          std::vector<Value> v(t.columns().size());
          if (c.idColumn >= 0) v[static_cast<size_t>(c.idColumn)] = Value::longInt(1000 + round * kRows + i);
          v[static_cast<size_t>(c.nameColumn)] =
              Value::text("surovina " + std::to_string(round) + "/" + std::to_string(i));
          v[static_cast<size_t>(c.memoColumn)] = memo(i);
          ids.push_back(t.insert(v));
        }
      });
    };
    auto updateAll = [&] {
      ++round;
      db->transaction([&] {
        for (int i = 0; i < kRows; ++i) {
          std::vector<Value> v = t.fetch(ids[static_cast<size_t>(i)])->values;
          v[static_cast<size_t>(c.memoColumn)] = memo(i);
          t.update(ids[static_cast<size_t>(i)], v);
        }
      });
    };

    import();
    checkStep(file, c.table, c.ours, "the first import", kept + kRows);
    const uint64_t imported = std::filesystem::file_size(file);
    uint64_t largest = imported;
    std::string sizes = "import " + std::to_string(imported) + "\n";
    auto step = [&](const std::string& name, size_t rows) {
      checkStep(file, c.table, c.ours, name, rows);
      largest = std::max<uint64_t>(largest, std::filesystem::file_size(file));
      sizes += name + " " + std::to_string(std::filesystem::file_size(file)) + "\n";
    };
    for (int cycle = 1; cycle <= 2; ++cycle) {
      for (int k = 1; k <= 6; ++k) {
        updateAll();
        step("update " + std::to_string(k), kept + kRows);
        // The readers agree with each other, and they read the latest memo.
        ASSERT_EQ(t.fetch(ids[7])->values[static_cast<size_t>(c.memoColumn)], memo(7));
      }
      db->transaction([&] {
        for (const jet::RowId& id : ids) t.remove(id);
      });
      step("delete", kept);
      import();
      step("import", kept + kRows);
    }
    const uint64_t slack = 8 * db->pageSize();
    EXPECT_LE(largest, imported + slack) << sizes;
    std::printf("%s: %llu bytes after the first import, at most %llu later\n", c.name.c_str(),
                static_cast<unsigned long long>(imported), static_cast<unsigned long long>(largest));
  }
}


// Access's own template, and files Jackcess wrote from it, mark pages free in the global map
// that hold rows or index entries. Such pages are never handed out: each stays as it was while
// the table around it grows, shrinks and grows again.
TEST(Space, PagesTheMapCallsFreeButThatAreInUseAreLeftAlone) {
  jettest::TempDir dir;
  const std::string file = copyOfCorpusFile(dir, "/jackcess-written/textkeys-V2003.mdb");
  std::map<uint32_t, std::string> inUse;  // page -> its bytes
  const std::string before = jettest::readBytes(file);
  {
    auto db = jet::Database::open(file);
    jet::Pager& pager = *jet::ImplAccess::of(*db).pager;
    jet::Pager::ReadLock lock(pager);
    for (uint32_t p : jet::readUsageMap(pager, jet::layout::kGlobalMap).pages) {
      const uint8_t* b = pager.page(p)->data();
      if (b[0] != jet::layout::kPageData || jet::rd16(b + pager.format().dataRowCount) != 0)
        inUse[p] = before.substr(static_cast<size_t>(p) * 4096, 4096);
    }
  }
  ASSERT_GE(inUse.size(), 4u) << "the file no longer shows what the test is about";
  const std::string faults = jettest::accountPages(file, false).problems;  // Jackcess's, not ours

  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Znaky");
  ASSERT_TRUE(t.writable()) << t.readOnlyReason();
  std::vector<jet::RowId> ids;
  for (int round = 0; round < 3; ++round) {
    db->transaction([&] {
      for (int i = 0; i < 600; ++i)
        ids.push_back(t.insert({Value(), Value::text("nový znak " + std::to_string(round * 1000 + i)),
                                Value::longInt(5000000 + round * 1000 + i)}));
    });
    db->transaction([&] {
      for (size_t k = 0; k < ids.size(); k += 2) t.remove(ids[k]);
    });
    std::vector<jet::RowId> left;
    for (size_t k = 1; k < ids.size(); k += 2) left.push_back(ids[k]);
    ids = left;
  }
  db.reset();
  const std::string after = jettest::readBytes(file);
  for (const auto& [page, bytes] : inUse)
    EXPECT_EQ(after.substr(static_cast<size_t>(page) * 4096, 4096), bytes) << "page " << page << " was handed out";
  EXPECT_EQ(jettest::threeReadersAgree(file, "Znaky"), "");
  EXPECT_EQ(jettest::accountPages(file, false).problems, faults);
}

// The same when the map calls every page free, hundreds of them in use, among them pages that
// are vacant: the writes take only what is vacant, and the rows stay whole.
TEST(Space, AMapThatCallsEveryPageFreeLosesNothing) {
  jettest::TempDir dir;
  const std::string file = dir.file("allfree.mdb");
  const std::vector<std::string> letters = {"a", "č", "e", "ř", " "};
  size_t rows = 0;
  {
    auto db = jet::Database::create(file, memoSpec());
    jet::Table& t = db->table("Tabulka1");
    std::vector<jet::RowId> ids;
    db->transaction([&] {
      for (int i = 0; i < 300; ++i)
        ids.push_back(t.insert(
            {Value(), Value::text("surovina " + std::to_string(i)), Value::text(textOf(letters, i, 0, 3000))}));
    });
    db->transaction([&] {
      for (size_t i = 0; i < ids.size(); i += 3) t.remove(ids[i]);
    });
    rows = t.rowCount();
    // As a careless writer leaves it: every page of the file marked free.
    jet::Pager& pager = *jet::ImplAccess::of(*db).pager;
    pager.begin();
    for (uint32_t p = 2; p < pager.pageCount(); ++p) jet::setUsageMapBit(pager, jet::layout::kGlobalMap, p, true, true);
    pager.commit();
  }
  ASSERT_GT(jettest::accountPages(file, false).inUse, 300u);  // more than a transaction looks at
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Tabulka1");
  std::vector<jet::RowId> ids;
  db->transaction([&] {
    for (int i = 0; i < 200; ++i)
      ids.push_back(
          t.insert({Value(), Value::text("nová " + std::to_string(i)), Value::text(textOf(letters, i, 1, 3000))}));
  });
  db->transaction([&] {
    for (size_t i = 0; i < ids.size(); i += 2) {
      std::vector<Value> v = t.fetch(ids[i])->values;
      v[2] = Value::text(textOf(letters, static_cast<int>(i), 2, 2000));
      t.update(ids[i], v);
    }
  });
  db.reset();
  size_t found = 0;
  EXPECT_EQ(jettest::threeReadersAgree(file, "Tabulka1", &found), "");
  EXPECT_EQ(found, rows + 200);
  // The only faults are the free marks on pages in use: nothing is two things at once.
  std::string problems = jettest::accountPages(file, false).problems;
  for (size_t at = 0, nl; at < problems.size(); at = nl + 1) {
    nl = problems.find('\n', at);
    const std::string line = problems.substr(at, nl - at);
    EXPECT_NE(line.find("but marked free"), std::string::npos) << line;
  }
}

// A data page whose slots are all spent on rows that were deleted goes back to the file: it is
// given to long values, never to its table again, so the id of a deleted row, which another
// copy of the program may still hold, never comes to name a new row.
TEST(Space, ASpentDataPageGoesToOthersAndNoDeletedRowsIdNamesANewRow) {
  jettest::TempDir dir;
  const std::string file = dir.file("spent.mdb");
  auto db = jet::Database::create(
      file, {jettest::table("Tabulka1", {column("n", ColumnType::Byte), column("poznámka", ColumnType::Memo)})});
  jet::Table& t = db->table("Tabulka1");
  std::vector<jet::RowId> gone;
  db->transaction([&] {
    for (int i = 0; i < 510; ++i) gone.push_back(t.insert({Value::byte(static_cast<uint8_t>(i % 256)), Value()}));
  });
  std::set<uint32_t> pages;
  for (const auto& id : gone) pages.insert(id.page);
  ASSERT_EQ(pages.size(), 2u) << "tiny rows: 255 to a page";
  db->transaction([&] {
    for (const auto& id : gone) t.remove(id);
  });
  const uint32_t emptied = db->pageCount();
  // Memos of one page each: the two spent pages take two of them.
  std::vector<jet::RowId> fresh;
  db->transaction([&] {
    for (int i = 0; i < 10; ++i)
      fresh.push_back(
          t.insert({Value::byte(static_cast<uint8_t>(i)), Value::text(textOf({"x", "y", "ž"}, i, 0, 1500))}));
  });
  for (const auto& id : fresh) EXPECT_EQ(pages.count(id.page), 0u) << "a new row went to a spent page";
  for (const auto& id : gone) EXPECT_FALSE(t.fetch(id)) << "page " << id.page << " slot " << int(id.slot);
  // Ten long-value pages and one data page, two of them the spent pages.
  EXPECT_EQ(db->pageCount(), emptied + 11 - 2);
  db.reset();
  size_t rows = 0;
  EXPECT_EQ(jettest::threeReadersAgree(file, "Tabulka1", &rows), "");
  EXPECT_EQ(rows, 10u);
  EXPECT_EQ(jettest::accountPages(file, true).problems, "");
}

// Memos edited one at a time, each edit its own transaction (as in the catalogue window): a new
// value takes the room the old one left, and the slots of freed parts, so the file keeps its
// size however long the editing goes on.
TEST(Space, MemosEditedOneAtATimeKeepTheFileItsSize) {
  jettest::TempDir dir;
  const std::string file = dir.file("edits.mdb");
  auto db = jet::Database::create(file, memoSpec());
  jet::Table& t = db->table("Tabulka1");
  const std::vector<std::string> letters = {"a", "č", "e", "ř", " "};
  std::vector<jet::RowId> ids;
  db->transaction([&] {
    for (int i = 0; i < 20; ++i)
      ids.push_back(
          t.insert({Value(), Value::text("surovina " + std::to_string(i)), Value::text(textOf(letters, i, 0, 500))}));
  });
  const uint32_t start = db->pageCount();
  for (int k = 1; k <= 2000; ++k) {
    const size_t i = static_cast<size_t>(k * 7 % 20);
    std::vector<Value> v = t.fetch(ids[i])->values;
    v[2] = Value::text(textOf(letters, static_cast<int>(i), k, 300 + static_cast<size_t>(k * 13 % 400)));
    t.update(ids[i], v);
  }
  // The values are up to 40% longer than at the start: a page or two more (33 pages, against
  // 24 at the start, when each edit took a new slot and the pages filled with freed ones).
  EXPECT_LE(db->pageCount(), start + 3);
  db.reset();
  EXPECT_EQ(jettest::threeReadersAgree(file, "Tabulka1"), "");
  EXPECT_EQ(jettest::accountPages(file, true).problems, "");
}

}  // namespace
