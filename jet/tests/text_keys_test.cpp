// Text keys: what the writer puts in an index for a text, checked against Access's own index
// pages, and refusals of texts whose codes we do not know.
#include <gtest/gtest.h>

#include <filesystem>

#include "jet/jet.h"
#include "jet/verify.h"
#include "oracles.h"
#include "write_oracle.h"

namespace {

using jet::Value;

std::string inconsistencies(jet::Database& db) {
  std::string out;
  for (const auto& r : jet::verifyIndexes(db)) {
    if (r.status == jet::IndexReport::Status::Inconsistent)
      out += r.table + " [" + r.index + "]: " + r.problems.front() + "\n";
    else if (r.status == jet::IndexReport::Status::KeysNotChecked && r.table == "Smes")
      out += r.table + " [" + r.index + "] not checked: " + r.notChecked + "\n";
  }
  return out;
}

// Text keys in an Access 2000 file: characters whose codes we know go in; any other is refused
// before anything is written, saying why.
TEST(IndexMaintenance, TextKeysOnlyWithKnownCharacters) {
  if (jettest::corpusDir().empty()) GTEST_SKIP() << "corpus of Access files not found";
  jettest::TempDir dir;
  const std::string file = dir.file("testV2000.mdb");
  std::filesystem::copy_file(jettest::corpusDir() + "/jackcess/V2000/testV2000.mdb", file);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Table1");
  ASSERT_TRUE(t.writable()) << t.readOnlyReason();
  jet::Row model;
  ASSERT_TRUE(t.scan().next(model));
  auto withText = [&](const std::string& a, const std::string& b) {
    std::vector<Value> v = model.values;
    v[static_cast<size_t>(t.columnIndex("A"))] = Value::text(a);
    v[static_cast<size_t>(t.columnIndex("B"))] = Value::text(b);
    return v;
  };
  jet::RowId id = t.insert(withText("Novy radek 1", "druhy_sloupec"));
  t.insert(withText("novy radek 2", "Druhy Sloupec 2"));
  for (auto [a, b] : {std::pair{"Nový řádek", "x"}, std::pair{"ok", "zeta"}, std::pair{"ok", ""}}) {
    SCOPED_TRACE(std::string(a) + " / " + b);
    const std::string before = jettest::readBytes(file);
    try {
      t.insert(withText(a, b));
      ADD_FAILURE() << "accepted";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::Value);
      EXPECT_NE(std::string(e.what()).find("index"), std::string::npos) << e.what();
    }
    EXPECT_EQ(jettest::readBytes(file), before);
  }
  // An update that keeps the keys needs no codes; one that changes them does.
  std::vector<Value> v = t.fetch(id)->values;
  t.update(id, v);
  EXPECT_THROW(t.update(id, withText("Nový", "x")), jet::Error);
  t.update(id, withText("prejmenovany", "x"));
  EXPECT_EQ(inconsistencies(*db), "");
  db.reset();
  EXPECT_EQ(jettest::threeReadersAgree(file, "Table1"), "");
}

}  // namespace
