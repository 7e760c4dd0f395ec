// Damaged files: deterministic mutations of real files (bytes changed, pages cut off) must give
// values or jet::Error, never a crash or another exception. Under the sanitizer build this also
// catches reads out of bounds; the fuzz target explores further.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "jet/jet.h"
#include "oracles.h"
#include "specs.h"
#include "write_oracle.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads everything; returns false when a jet::Error stopped it.
bool readEverything(const std::string& path) {
  try {
    auto db = jet::Database::open(path);
    for (const auto& name : db->tableNames(true)) {
      jet::Table& t = db->table(name);
      jet::Cursor c = t.scan();
      jet::Row r;
      while (c.next(r))
        for (const auto& v : r.values) (void)v.toString();
    }
    return true;
  } catch (const jet::Error&) {
    return false;
  }
}

TEST(Robustness, MutatedFilesGiveValuesOrErrors) {
  const std::string tmp = (std::filesystem::temp_directory_path() / "jet-mutated.mdb").string();
  std::mt19937 rng(20261222);
  int errors = 0, runs = 0;
  std::vector<std::string> files;
  for (const char* rel : {"jackcess/V1997/testV1997.mdb", "jackcess/V2000/test2V2000.mdb",
                          "jackcess/V2007/overflowTestV2007.accdb", "jackcess/V2000/delColTestV2000.mdb"})
    files.push_back(jettest::corpusDir() + "/" + rel);
  // Calculated and complex columns: wrapped values, hidden tables read for attachments.
  for (const char* rel : {"jackcess/V2010/calcFieldTestV2010.accdb", "jackcess/V2010/complexDataTestV2010.accdb"})
    files.push_back(jettest::extraCorpusDir() + "/" + rel);
  for (const std::string& rel : files) {
    const std::string original = readFile(rel);
    ASSERT_FALSE(original.empty()) << rel;
    for (int i = 0; i < 60; ++i) {
      std::string bytes = original;
      if (i % 10 == 9) {
        bytes.resize(rng() % bytes.size());  // cut anywhere
      } else {
        // A few bytes changed inside the structures readers trust most: page headers,
        // definitions, slot tables.
        int n = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) {
          size_t page = rng() % (bytes.size() / 2048);
          size_t at = page * 2048 + (rng() % 3 == 0 ? rng() % 2048 : rng() % 96);
          bytes[at] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
        }
      }
      jettest::writeBytes(tmp, bytes);
      try {
        errors += !readEverything(tmp);
      } catch (const std::exception& e) {
        ADD_FAILURE() << rel << " mutation " << i << ": not a jet::Error: " << e.what();
      }
      ++runs;
    }
  }
  std::filesystem::remove(tmp);
  EXPECT_GT(errors, 0) << "some mutations must be detected";
  EXPECT_LT(errors, runs);
}

// A file cut short at any place is damage naming a page that could not be read: never a table
// missing, never a table with fewer rows.
TEST(Robustness, AFileCutShortIsDamageNotAMissingTable) {
  jettest::TempDir dir;
  const std::string whole = dir.file("whole.mdb"), cut = dir.file("cut.mdb");
  size_t rows = 0;
  {
    auto db = jet::Database::create(whole, {jettest::table("Tabulka1", {jettest::column("surovina", jet::ColumnType::Text, 200)})});
    jet::Table& t = db->table("Tabulka1");
    db->transaction([&] {
      for (int i = 0; i < 400; ++i) t.insert({jet::Value::text("surovina " + std::to_string(i) + std::string(150, 'x'))});
    });
    rows = t.rowCount();
  }
  const std::string bytes = readFile(whole);
  const size_t ps = 4096, pages = bytes.size() / ps;
  for (size_t at = 2 * ps; at < bytes.size(); at += ps / 2 + 1) {
    SCOPED_TRACE("cut at byte " + std::to_string(at) + " of " + std::to_string(bytes.size()));
    jettest::writeBytes(cut, bytes.substr(0, at));
    try {
      auto db = jet::Database::open(cut);
      ASSERT_TRUE(db->hasTable("Tabulka1"));
      size_t read = 0;
      jet::Cursor c = db->table("Tabulka1").scan();
      for (jet::Row r; c.next(r);) ++read;
      EXPECT_EQ(read, rows) << "rows went missing without a word";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::Format) << e.what();
      ASSERT_TRUE(e.facts().page.has_value()) << e.what();
      EXPECT_GE(*e.facts().page, at / ps) << "the page named is one the cut took: " << e.what();
    }
  }
  EXPECT_GT(pages, 10u);
}

TEST(Robustness, UnknownCodePageIsRefusedByName) {
  std::string file = jettest::withCodePage(jettest::corpusDir() + "/jackcess/V1997/testV1997.mdb", 4321, "jet-cp4321.mdb");
  try {
    jet::Database::open(file);
    ADD_FAILURE() << "opened";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::Error::Kind::Unsupported);
    EXPECT_NE(std::string(e.what()).find("code page 4321"), std::string::npos) << e.what();
  }
  std::filesystem::remove(file);
}

}  // namespace
