// Index maintenance: rows inserted, updated and deleted in tables with numeric, date, yes/no
// and GUID keys leave every index exactly right (the verifier), and refusals write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "api/impl_access.h"
#include "index/index_pages.h"
#include "jet/jet.h"
#include "jet/verify.h"
#include "oracles.h"
#include "specs.h"
#include "write_oracle.h"

namespace {

using jet::ColumnType;
using jet::Value;

// Text columns of 40 characters, to keep the keys short.
jet::ColumnSpec col(const char* name, ColumnType t, bool autonumber = false) {
  return jettest::column(name, t, t == ColumnType::Text ? 40 : 0, autonumber);
}

using jettest::index;

// A table with a primary key, a unique key, a key of two columns and keys of each other kind.
std::vector<jet::TableSpec> indexedSpec() {
  jet::TableSpec t;
  t.name = "Smes";
  t.columns = {col("ID", ColumnType::Long, true),    col("surovina", ColumnType::Text), col("vlhkost", ColumnType::Single),
               col("podíl", ColumnType::Double),     col("datum", ColumnType::DateTime), col("počet", ColumnType::Integer),
               col("cena", ColumnType::Currency),    col("suchá", ColumnType::Boolean),  col("třída", ColumnType::Byte)};
  t.indexes = {index("PrimaryKey", {"ID"}, true),       index("podíl", {"podíl"}, false, true),
               index("vlhkost", {"vlhkost"}),            index("datum_počet", {"datum", "počet"}),
               index("cena", {"cena"}),                  index("suchá", {"suchá"}),
               index("třída", {"třída"})};
  return {t};
}

std::vector<Value> rowFor(int key, std::mt19937& gen) {
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  return {Value(),
          Value::text("surovina " + std::to_string(key)),
          pick(5) == 0 ? Value() : Value::single(static_cast<float>(pick(200) - 100) / 4.0f),
          Value::dbl(key / 8.0 - 20),  // unique
          pick(6) == 0 ? Value() : Value::dateTime(45000 + pick(40) - 20 + 0.25 * pick(4)),
          Value::integer(static_cast<int16_t>(pick(7) - 3)),
          Value::currency(static_cast<int64_t>(pick(1000) - 500) * 100),
          Value::boolean(pick(2) == 0),
          pick(4) == 0 ? Value() : Value::byte(static_cast<uint8_t>(pick(256)))};
}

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

// Enough rows for every index to spread over several leaves under a node root, then deletes
// until each fits one leaf again; every change in between mixed with updates.
TEST(IndexMaintenance, RandomChangesKeepEveryIndexExact) {
  jettest::TempDir dir;
  const std::string file = dir.file("indexed.mdb");
  auto db = jet::Database::create(file, indexedSpec());
  jet::Table& t = db->table("Smes");
  ASSERT_TRUE(t.writable()) << t.readOnlyReason();
  std::mt19937 gen(7);
  std::vector<jet::RowId> live;
  int nextKey = 0;
  size_t most = 0;
  auto step = [&](unsigned insertShare) {
    unsigned what = gen() % 100;
    if (live.empty() || what < insertShare) {
      live.push_back(t.insert(rowFor(nextKey++, gen)));
    } else if (what < insertShare + (100 - insertShare) * 2 / 3) {
      size_t i = gen() % live.size();
      t.remove(live[i]);
      live.erase(live.begin() + static_cast<long>(i));
    } else {
      // Updates that change keys and updates that leave every key as it was.
      jet::RowId id = live[gen() % live.size()];
      std::vector<Value> v = t.fetch(id)->values;
      if (what % 2) v = rowFor(nextKey++, gen), v[0] = Value();
      else v[1] = Value::text("jen nazev " + std::to_string(nextKey));
      t.update(id, v);
    }
    most = std::max(most, live.size());
  };
  auto rootIsNode = [&](const char* index) {
    for (const auto& li : t.indexes())
      if (li.name == index) {
        std::string b = jettest::readBytes(file);
        return b[static_cast<size_t>(t.realIndexes()[li.realIndex].firstPage) * 4096] == 0x03;
      }
    return false;
  };
  for (int phase = 0; phase < 3; ++phase) {
    // Growing in batches of one transaction each, then shrinking one change at a time.
    unsigned share = phase == 0 ? 80 : phase == 1 ? 50 : 10;
    for (int batch = 0; batch < 8; ++batch) {
      db->transaction([&] {
        for (int i = 0; i < 100 && (phase < 2 || live.size() > 15); ++i) step(share);
      });
      ASSERT_EQ(inconsistencies(*db), "") << "phase " << phase << ", batch " << batch;
    }
    if (phase == 0) EXPECT_TRUE(rootIsNode("podíl")) << live.size() << " rows, yet the root is one leaf";
  }
  for (int i = 0; i < 200 && live.size() > 5; ++i) step(0);
  EXPECT_FALSE(rootIsNode("podíl")) << "the tree shrinks back to one leaf";
  EXPECT_EQ(t.rowCount(), live.size());
  EXPECT_EQ(inconsistencies(*db), "");
  std::printf("%d rows inserted, at most %zu at once, %zu left\n", nextKey, most, live.size());
  db.reset();
  EXPECT_EQ(jettest::threeReadersAgree(file, "Smes"), "");
  int status = 0;
  std::string out = jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " check " + jettest::shellQuote(file), &status);
  EXPECT_EQ(status, 0) << out;
}

// Levels of an index's tree (1: the root is a leaf), and whether the distinct-key count its table
// definition holds is the true one.
// `layout` names the first place where the tree is not laid out as Access lays it: leaves all at
// one depth; a node of several children names the last by its child-tail pointer, a node of one
// by an entry; node pages linked only among the children of one parent.
struct Shape {
  int levels = 0;
  bool countRight = false;
  uint32_t stored = 0, distinct = 0;
  std::string layout;
};
void walk(jet::Pager& src, uint32_t page, int depth, Shape& s) {
  jet::IndexPage ip = jet::readIndexPage(src, page);
  auto bad = [&](const std::string& what) {
    if (s.layout.empty()) s.layout = "page " + std::to_string(page) + ": " + what;
  };
  if (ip.leaf) {
    if (s.levels == 0) s.levels = depth;
    else if (s.levels != depth) bad("a leaf at depth " + std::to_string(depth) + ", others at " + std::to_string(s.levels));
    return;
  }
  std::vector<uint32_t> children;
  for (const auto& e : ip.entries) children.push_back(e.child);
  if (ip.childTail) children.push_back(ip.childTail);
  if (children.size() > 1 && !ip.childTail) bad("several children and no child tail");
  if (ip.childTail && ip.entries.empty()) bad("a child tail and no entry");
  for (size_t i = 0; i < children.size(); ++i) {
    jet::IndexPage c = jet::readIndexPage(src, children[i]);
    if (!c.leaf && (c.previous != (i ? children[i - 1] : 0) || c.next != (i + 1 < children.size() ? children[i + 1] : 0)))
      bad("node child " + std::to_string(children[i]) + " not linked to its siblings alone");
    walk(src, children[i], depth + 1, s);
  }
}
Shape shapeOf(jet::Table& t, const char* index) {
  Shape s;
  for (const auto& li : t.indexes()) {
    if (li.name != index) continue;
    jet::ReadScope scope(*jet::ImplAccess::of(t).db);
    const jet::RealIndexInfo& ri = jet::ImplAccess::of(t).definition().realIndexes[li.realIndex];
    walk(jet::ImplAccess::of(t).pager(), ri.firstPage, 1, s);
    std::set<std::vector<uint8_t>> keys;
    for (const auto& e : jet::readIndexEntries(jet::ImplAccess::of(t).pager(), ri.firstPage)) keys.insert(e.key);
    s.stored = ri.entryCount;
    s.distinct = static_cast<uint32_t>(keys.size());
    s.countRight = s.stored == s.distinct;
  }
  return s;
}

// Random inserts, deletes and updates (most of them moving keys), one transaction at a time,
// until the tree of `deep` has at least `levels` levels, then down to a handful of rows, the
// verifier run after each transaction and the distinct-key counts checked.
struct Churn {
  jet::Database& db;
  jet::Table& t;
  std::function<std::vector<Value>(std::mt19937&)> row;
  std::vector<jet::RowId> live;
  std::mt19937 gen{11};

  void transaction(unsigned insertShare, int changes) {
    // Larger transactions as the table grows, so that the verifier runs a few dozen times.
    changes = std::max(changes, static_cast<int>(live.size() / 5));
    db.transaction([&] {
      for (int i = 0; i < changes; ++i) {
        unsigned what = gen() % 100;
        if (live.empty() || what < insertShare) {
          live.push_back(t.insert(row(gen)));
        } else if (what < insertShare + (100 - insertShare) / 2) {
          size_t at = gen() % live.size();
          t.remove(live[at]);
          live[at] = live.back();
          live.pop_back();
        } else {
          jet::RowId id = live[gen() % live.size()];
          std::vector<Value> v = row(gen);
          std::vector<Value> old = t.fetch(id)->values;
          for (size_t c = 0; c < v.size(); ++c)
            if (t.columns()[c].autonumber) v[c] = old[c];
          t.update(id, v);
        }
      }
    });
  }
  void run(const std::vector<const char*>& indexes, const char* deep, int levels, size_t most, int changes) {
    int reached = 0;
    while (live.size() < most && reached < levels) {
      transaction(70, changes);
      ASSERT_EQ(inconsistencies(db), "") << live.size() << " rows";
      Shape now = shapeOf(t, deep);
      reached = std::max(reached, now.levels);
      ASSERT_EQ(now.layout, "") << live.size() << " rows";
    }
    std::printf("\"%s\": %d levels at %zu rows\n", deep, reached, live.size());
    // Somewhat further, changing the deep tree on every level.
    for (int i = 0; i < 5; ++i) {
      transaction(50, changes);
      ASSERT_EQ(inconsistencies(db), "") << live.size() << " rows";
    }
    EXPECT_GE(reached, levels) << "the tree of \"" << deep << "\" never grew that deep";
    for (const char* i : indexes) {
      Shape s = shapeOf(t, i);
      EXPECT_TRUE(s.countRight) << i << ": " << s.stored << " distinct keys stored, " << s.distinct << " held";
    }
    while (live.size() > 8) {
      transaction(15, changes);
      ASSERT_EQ(inconsistencies(db), "") << live.size() << " rows";
      ASSERT_EQ(shapeOf(t, deep).layout, "") << live.size() << " rows";
    }
    for (const char* i : indexes) {
      Shape s = shapeOf(t, i);
      EXPECT_TRUE(s.countRight) << i << ": " << s.stored << " distinct keys stored, " << s.distinct << " held";
      EXPECT_EQ(s.levels, 1) << i << ": emptied pages merged and the root collapsed back to one leaf";
    }
    EXPECT_EQ(t.rowCount(), live.size());
  }
};

// Long compound keys make a few thousand rows a tree of three levels: splits and merges on every
// level, new roots and collapsed ones, beside long text keys of every length, on our own file and
// on Access's own.
TEST(IndexMaintenance, DeepTreesSplitAndMergeOnEveryLevel) {
  jettest::TempDir dir;
  const std::string file = dir.file("deep.mdb");
  {
    jet::TableSpec spec;
    spec.name = "Hluboka";
    spec.columns = {col("ID", ColumnType::Long, true)};
    std::vector<std::string> wide;
    for (int i = 0; i < 9; ++i) {
      static const ColumnType kinds[] = {ColumnType::Double, ColumnType::Currency, ColumnType::DateTime};
      std::string name = "k" + std::to_string(i);
      spec.columns.push_back(col("", kinds[i % 3]));
      spec.columns.back().name = name;
      wide.push_back(name);
    }
    spec.columns.push_back(col("třída", ColumnType::Byte));
    spec.columns.push_back(col("název", ColumnType::Text));
    spec.columns.back().length = 100;
    spec.indexes = {index("PrimaryKey", {"ID"}, true), index("široký", wide), index("třída", {"třída"}),
                    index("jedinečný", {"k0", "ID"}, false, true), index("název", {"název"})};
    auto db = jet::Database::create(file, {spec});
    jet::Table& t = db->table("Hluboka");
    ASSERT_TRUE(t.writable()) << t.readOnlyReason();
    Churn churn{*db, t, [](std::mt19937& g) {
                  std::vector<Value> v = {Value()};
                  // Few distinct leading values: equal keys run across leaves, prefixes are long.
                  double lead = static_cast<double>(g() % 40);
                  v.push_back(Value::dbl(lead));
                  for (int i = 1; i < 9; ++i) {
                    int64_t x = static_cast<int64_t>(g() % 2000) - 1000;
                    if (i % 3 == 0) v.push_back(Value::dbl(static_cast<double>(x) / 7));
                    else if (i % 3 == 1) v.push_back(Value::currency(x * 10000));
                    else v.push_back(Value::dateTime(45000 + static_cast<double>(x) / 16));
                  }
                  v.push_back(g() % 5 == 0 ? Value() : Value::byte(static_cast<uint8_t>(g() % 6)));
                  // Text keys of many lengths, sharing beginnings, of characters whose codes we know.
                  static const std::string letters = "abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY0123456789 ";
                  std::string name = std::string("kompost ") + letters[g() % 25];
                  for (size_t n = g() % 70; n > 0; --n) name += letters[g() % letters.size()];
                  while (name.back() == ' ') name.pop_back();
                  v.push_back(Value::text(name));
                  return v;
                }};
    churn.run({"PrimaryKey", "široký", "třída", "jedinečný", "název"}, "široký", 3, 20000, 200);
    EXPECT_EQ(shapeOf(t, "název").layout, "");
  }
  EXPECT_EQ(jettest::threeReadersAgree(file, "Hluboka"), "");
  int status = 0;
  std::string out = jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " check " + jettest::shellQuote(file), &status);
  EXPECT_EQ(status, 0) << out;

  // Access's own two-level trees (a descending Long key, a child tail at the root): Access 97's
  // (2 KiB pages) grown past three levels, Access 2000's changed on its two; both shrunk.
  for (auto [name, levels] : {std::pair{"/jackcess/V1997/compIndexTestV1997.mdb", 3},
                              std::pair{"/jackcess/V2000/compIndexTestV2000.mdb", 2}}) {
    SCOPED_TRACE(name);
    const std::string old = dir.file(std::filesystem::path(name).filename().string());
    std::filesystem::copy_file(jettest::corpusDir() + name, old);
    std::filesystem::permissions(old, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    {
      auto db = jet::Database::open(old, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table("Table1");
      ASSERT_TRUE(t.writable()) << t.readOnlyReason();
      ASSERT_EQ(shapeOf(t, "CD_AGENTE").levels, 2);
      ASSERT_EQ(shapeOf(t, "CD_AGENTE").layout, "");
      Churn churn{*db, t, [](std::mt19937& g) {
                    return std::vector<Value>{Value::longInt(static_cast<int32_t>(g() % 100000)),
                                              Value::text("agent " + std::to_string(g() % 1000)), Value()};
                  }};
      {
        auto cur = t.scan();
        jet::Row r;
        while (cur.next(r)) churn.live.push_back(r.id);
      }
      churn.run({"CD_AGENTE"}, "CD_AGENTE", levels, 60000, 500);
    }
    EXPECT_EQ(jettest::threeReadersAgree(old, "Table1"), "");
  }
}

// One transaction whose index outgrows the pages the writer keeps decoded, once with keys in
// order (the pages dropped are never wanted again) and once in no order (they are, and the
// writer keeps more): every page dropped is written back whole, the trees stay exact.
TEST(IndexMaintenance, LongTransactionsDropAndReadBackIndexPages) {
  jettest::TempDir dir;
  for (bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "keys in no order" : "keys in order");
    const std::string file = dir.file(shuffled ? "shuffled.mdb" : "ordered.mdb");
    jet::TableSpec spec;
    spec.name = "Dlouha";
    spec.columns = {col("ID", ColumnType::Long, true), col("název", ColumnType::Text)};
    spec.columns.back().length = 120;
    spec.indexes = {index("PrimaryKey", {"ID"}, true), index("název", {"název"})};
    std::vector<int> keys(30000);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(i);
    std::mt19937 gen(7);
    if (shuffled) std::shuffle(keys.begin(), keys.end(), gen);
    {
      auto db = jet::Database::create(file, {spec});
      jet::Table& t = db->table("Dlouha");
      db->transaction([&] {
        char name[160];
        for (int k : keys) {
          // About a hundred characters: some forty keys a page, hundreds of leaves.
          std::snprintf(name, sizeof name, "kompost %08d %s", k, std::string(90, 'a' + k % 26).c_str());
          t.insert({Value(), Value::text(name)});
        }
      });
      EXPECT_EQ(inconsistencies(*db), "");
      EXPECT_EQ(t.rowCount(), keys.size());
    }
    EXPECT_EQ(jettest::threeReadersAgree(file, "Dlouha"), "");
  }
}

// One change of a large table rewrites the pages on its way through each tree, not the trees: a
// value no index holds changes one data page; a moved key a few index pages per level at most.
TEST(IndexMaintenance, OneChangeRewritesOnlyThePagesOnItsWay) {
  jettest::TempDir dir;
  const std::string file = dir.file("local.mdb");
  jet::TableSpec spec;
  spec.name = "Velka";
  spec.columns = {col("ID", ColumnType::Long, true), col("a", ColumnType::Double), col("b", ColumnType::Currency),
                  col("c", ColumnType::DateTime), col("poznámka", ColumnType::Integer)};
  spec.indexes = {index("PrimaryKey", {"ID"}, true), index("abc", {"a", "b", "c"}), index("a", {"a"})};
  auto db = jet::Database::create(file, {spec});
  jet::Table& t = db->table("Velka");
  std::mt19937 gen(5);
  auto row = [&] {
    return std::vector<Value>{Value(), Value::dbl(static_cast<double>(gen() % 100000) / 3),
                              Value::currency(static_cast<int64_t>(gen() % 100000) * 100),
                              Value::dateTime(40000 + static_cast<double>(gen() % 10000)), Value::integer(1)};
  };
  std::vector<jet::RowId> ids;
  db->transaction([&] {
    for (int i = 0; i < 30000; ++i) ids.push_back(t.insert(row()));
  });
  ASSERT_GE(shapeOf(t, "abc").levels, 3);
  const size_t pages = jettest::readBytes(file).size() / 4096;
  auto pagesChanged = [&](const std::function<void()>& change) {
    const std::string before = jettest::readBytes(file);
    change();
    const std::string after = jettest::readBytes(file);
    size_t n = (after.size() - std::min(after.size(), before.size())) / 4096;  // appended
    for (size_t p = 0; p * 4096 < std::min(before.size(), after.size()); ++p)
      n += before.compare(p * 4096, 4096, after, p * 4096, 4096) != 0;
    return n;
  };
  std::vector<Value> v = t.fetch(ids[100])->values;
  v[4] = Value::integer(2);
  EXPECT_EQ(pagesChanged([&] { t.update(ids[100], v); }), 1u) << "no key changed: the data page alone";
  // Three indexes of three levels: per index a leaf out and a leaf in, a split or merge with
  // the pages it links; the data page and the table definition.
  const std::vector<Value> moved = row();
  v = t.fetch(ids[200])->values;
  v[1] = moved[1], v[2] = moved[2], v[3] = moved[3];
  EXPECT_LE(pagesChanged([&] { t.update(ids[200], v); }), 16u) << "of " << pages << " pages";
  EXPECT_LE(pagesChanged([&] { t.insert(row()); }), 16u);
  EXPECT_LE(pagesChanged([&] { t.remove(ids[300]); }), 16u);
  EXPECT_EQ(inconsistencies(*db), "");
}

// Refusals come before anything is written: the file stays byte for byte as it was.
TEST(IndexMaintenance, RefusalsLeaveTheFileAsItWas) {
  jettest::TempDir dir;
  const std::string file = dir.file("refusals.mdb");
  std::vector<jet::TableSpec> specs = indexedSpec();
  specs.push_back({"Klic", {col("hodnota", ColumnType::Double)}, {index("PrimaryKey", {"hodnota"}, true)}});
  auto db = jet::Database::create(file, specs);
  jet::Table& t = db->table("Smes");
  std::mt19937 gen(3);
  std::vector<Value> first = rowFor(1, gen), second = rowFor(2, gen);
  jet::RowId a = t.insert(first);
  t.insert(second);
  // The error also says, for callers that word their own message, why and on which column.
  auto expectRefused = [&](const char* what, const std::function<void()>& change, jet::Error::Kind kind,
                           const std::string& says, const char* column = "podíl",
                           jet::Error::IndexRefusal::Why why = jet::Error::IndexRefusal::Why::Duplicate) {
    SCOPED_TRACE(what);
    const std::string before = jettest::readBytes(file);
    try {
      change();
      ADD_FAILURE() << "accepted";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
      EXPECT_EQ(e.indexRefusal().why, why);
      EXPECT_EQ(e.indexRefusal().column, column);
      EXPECT_NE(says.find(e.indexRefusal().index), std::string::npos) << e.indexRefusal().index;
    }
    EXPECT_EQ(jettest::readBytes(file), before);
  };
  std::vector<Value> dup = rowFor(3, gen);
  dup[3] = second[3];
  expectRefused("insert of a key the unique index holds", [&] { t.insert(dup); }, jet::Error::Kind::Value, "\"podíl\"");
  std::vector<Value> clash = first;
  clash[3] = second[3];
  expectRefused("update onto another row's key", [&] { t.update(a, clash); }, jet::Error::Kind::Value, "\"podíl\"");
  std::vector<Value> taken = rowFor(4, gen);
  taken[0] = first[0].isNull() ? t.fetch(a)->values[0] : first[0];
  expectRefused("a primary key already used", [&] { t.insert(taken); }, jet::Error::Kind::Value, "PrimaryKey", "ID");
  expectRefused("no value for a primary key", [&] { db->table("Klic").insert({Value()}); }, jet::Error::Kind::Value,
                "PrimaryKey", "hodnota", jet::Error::IndexRefusal::Why::Required);
  // A whole transaction is refused when one of its changes is.
  expectRefused("transaction with one bad row",
                [&] {
                  db->transaction([&] {
                    t.insert(rowFor(5, gen));
                    t.insert(dup);
                  });
                },
                jet::Error::Kind::Value, "\"podíl\"");
  EXPECT_EQ(t.rowCount(), 2u);
  EXPECT_EQ(inconsistencies(*db), "");
}

// A damaged page met half-way through changing an index, after the row is written (here the
// previous-leaf pointer of the leaf a new entry opens), fails the whole transaction even when
// the caller goes on: the file stays as it was rather than keep a row its index lacks.
TEST(IndexMaintenance, AnIndexHalfChangedNeverCommits) {
  jettest::TempDir dir;
  const std::string file = dir.file("damaged.mdb");
  uint32_t secondLeaf = 0;
  {
    auto db = jet::Database::create(file, {{"Data", {col("ID", ColumnType::Long, true), col("v", ColumnType::Double)},
                                            {index("PrimaryKey", {"ID"}, true), index("v", {"v"})}}});
    jet::Table& t = db->table("Data");
    db->transaction([&] {
      for (int i = 0; i < 400; ++i) t.insert({Value(), Value::dbl(2.0 * i)});
    });
    for (const auto& li : t.indexes())
      if (li.name == "v") {
        jet::ReadScope scope(*jet::ImplAccess::of(t).db);
        jet::IndexPage root = jet::readIndexPage(jet::ImplAccess::of(t).pager(), t.realIndexes()[li.realIndex].firstPage);
        ASSERT_FALSE(root.leaf);
        secondLeaf = root.childTail ? root.childTail : root.entries.back().child;
      }
  }
  std::string bytes = jettest::readBytes(file);
  bytes[static_cast<size_t>(secondLeaf) * 4096 + 12] = 1;  // "previous" names the global page map
  for (int b = 1; b < 4; ++b) bytes[static_cast<size_t>(secondLeaf) * 4096 + 12 + b] = 0;
  jettest::writeBytes(file, bytes);
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Data");
  // The smallest key of the second leaf, less a little: its entry opens that leaf.
  jet::RowId first;
  {
    jet::ReadScope scope(*jet::ImplAccess::of(t).db);
    first = jet::readIndexPage(jet::ImplAccess::of(t).pager(), secondLeaf).entries.front().row;
  }
  const double least = t.fetch(first)->values[1].asDouble();
  const std::string before = jettest::readBytes(file);
  bool failedInside = false;
  EXPECT_THROW(db->transaction([&] {
                 t.insert({Value(), Value::dbl(-1.0)});
                 try {
                   t.insert({Value(), Value::dbl(least - 1.0)});
                 } catch (const jet::Error& e) {
                   failedInside = e.kind() == jet::Error::Kind::Format;
                 }
               }),
               jet::Error);
  EXPECT_TRUE(failedInside) << "the damaged page was not met";
  EXPECT_EQ(jettest::readBytes(file), before);
}

// Access-made files whose tables have numeric keys only (Access 97 and 2000; compIndexTest's
// index spans several pages): changed, then read alike by both oracles and passed by the
// verifier.
TEST(IndexMaintenance, AccessMadeTablesWithNumericKeys) {
  jettest::TempDir dir;
  for (auto [name, table] : {std::pair{"/jackcess/V1997/compIndexTestV1997.mdb", "Table1"},
                             std::pair{"/jackcess/V2000/compIndexTestV2000.mdb", "Table1"},
                             std::pair{"/jackcess/V1997/delColTestV1997.mdb", "Table1"},
                             std::pair{"/jackcess/V2000/delColTestV2000.mdb", "Table1"},
                             std::pair{"/jackcess/V1997/testV1997.mdb", "Table3"},
                             std::pair{"/jackcess/V2000/testV2000.mdb", "Table3"}}) {
    SCOPED_TRACE(name);
    const std::string file = dir.file(std::filesystem::path(name).filename().string());
    std::filesystem::copy_file(jettest::corpusDir() + name, file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    jet::Table& t = db->table(table);
    ASSERT_TRUE(t.writable()) << t.readOnlyReason();
    ASSERT_FALSE(t.realIndexes().empty());
    std::vector<jet::RowId> ids;
    const auto& cols = t.columns();
    for (int i = 0; i < 40; ++i) {
      std::vector<Value> v;
      for (const auto& c : cols) {
        switch (c.type) {
          case ColumnType::Long: v.push_back(c.autonumber ? Value() : Value::longInt(1000 + i * 7)); break;
          case ColumnType::Double: v.push_back(Value::dbl(i * 1.5 - 3)); break;
          case ColumnType::Text: v.push_back(Value::text("řádek " + std::to_string(i))); break;
          default: v.push_back(Value());
        }
      }
      if (db->version() == jet::Version::Jet3)
        for (auto& x : v)
          if (x.kind() == Value::Kind::Text) x = Value::text("radek " + std::to_string(i));
      ids.push_back(t.insert(v));
    }
    for (int i = 0; i < 40; i += 3) t.remove(ids[static_cast<size_t>(i)]);
    for (int i = 1; i < 40; i += 3) {  // rows kept by the deletes above
      std::vector<Value> v = t.fetch(ids[static_cast<size_t>(i)])->values;
      for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].type == ColumnType::Long && !cols[c].autonumber) v[c] = Value::longInt(5000 + i);
      t.update(ids[static_cast<size_t>(i)], v);
    }
    EXPECT_EQ(inconsistencies(*db), "");
    db.reset();
    EXPECT_EQ(jettest::threeReadersAgree(file, table), "");
  }
}

// Damaged index pages under changes: each change is made or refused with an error, never a
// crash or a hang (run under the sanitizers in CI).
TEST(IndexMaintenance, DamagedIndexPagesGiveErrorsNotCrashes) {
  jettest::TempDir dir;
  const std::string pristine = dir.file("pristine.mdb"), file = dir.file("damaged.mdb");
  {
    auto db = jet::Database::create(pristine, indexedSpec());
    jet::Table& t = db->table("Smes");
    std::mt19937 gen(5);
    db->transaction([&] {
      for (int k = 0; k < 1200; ++k) t.insert(rowFor(k, gen));
    });
  }
  const std::string bytes = jettest::readBytes(pristine);
  const size_t pageSize = 4096;
  std::vector<size_t> indexPages;
  for (size_t p = 1; (p + 1) * pageSize <= bytes.size(); ++p)
    if (bytes[p * pageSize] == 0x03 || bytes[p * pageSize] == 0x04) indexPages.push_back(p);
  ASSERT_GT(indexPages.size(), 7u);
  std::mt19937 gen(11);
  int refused = 0;
  for (int round = 0; round < 120; ++round) {
    std::string damaged = bytes;
    const size_t page = indexPages[gen() % indexPages.size()];
    for (unsigned k = 0, n = 1 + gen() % 12; k < n; ++k)
      damaged[page * pageSize + gen() % pageSize] = static_cast<char>(gen());
    jettest::writeBytes(file, damaged);
    try {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table("Smes");
      std::vector<jet::RowId> ids;
      jet::Row r;
      for (auto scan = t.scan(); scan.next(r) && ids.size() < 40;) ids.push_back(r.id);
      for (int op = 0; op < 12; ++op) {
        try {
          const jet::RowId id = ids[gen() % ids.size()];
          switch (gen() % 3) {
            case 0: t.insert(rowFor(5000 + round * 20 + op, gen)); break;
            case 1: t.update(id, rowFor(9000 + round * 20 + op, gen)); break;
            default: t.remove(id); break;
          }
        } catch (const jet::Error&) {
          ++refused;
        }
      }
    } catch (const jet::Error&) {
      ++refused;
    }
  }
  RecordProperty("refused", refused);
}

}  // namespace
