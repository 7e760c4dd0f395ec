// bench_jet_write [--rows N] [--updates K] [--folder DIR]
//
// Our engine against SQLite (journal_mode=DELETE, synchronous=FULL: a rollback journal synced
// before and after, as ours), the same work on the same disk:
//   1. a single-row update committed durably, K times (median and mean per update), on a table
//      without indexes and on one with an autonumber primary key and an index on the value the
//      update changes (N_i rows: 1,000, 20,000, 200,000 and 1,000,000; filling each table in one
//      transaction is timed too);
//   2. 100,000 inserts of catalogue-shaped rows in one transaction;
//   3. generating the N-row (default 1,000,000) catalogue-shaped table: our `murvela-jet
//      generate FILE N` against SQLite creating and filling the same table.
// Prints each figure and the ratio ours / SQLite.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/jet.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const char* kNames[] = {"Hnůj skotu", "Sláma pšeničná", "Piliny", "Kůra", "Tráva", "Listí", "Kejda prasat"};

struct CatalogueRow {
  std::string name;
  bool dry;
  float v[6];
};

CatalogueRow rowFor(uint64_t i) {
  CatalogueRow r;
  r.name = std::string(kNames[i % 7]) + " " + std::to_string(i + 1);
  r.dry = i % 3 == 0;
  for (int k = 0; k < 6; ++k) r.v[k] = static_cast<float>((i * 37 + k * 11) % 1000) / 8.0f;
  return r;
}

std::vector<jet::TableSpec> catalogue() {
  auto col = [](const char* n, jet::ColumnType t, uint16_t len = 0) {
    jet::ColumnSpec c;
    c.name = n;
    c.type = t;
    c.length = len;
    return c;
  };
  jet::TableSpec t;
  t.name = "Tabulka1";
  using T = jet::ColumnType;
  t.columns = {col("surovina", T::Text, 100), col("měřeno v sušině?", T::Boolean), col("vlhkost", T::Single),
               col("organické látky", T::Single), col("uhlík, C", T::Single), col("dusík, N", T::Single),
               col("C:N", T::Single), col("fosfor, P2O5", T::Single)};
  return {t};
}

std::vector<jet::Value> jetValues(const CatalogueRow& r) {
  std::vector<jet::Value> v = {jet::Value::text(r.name), jet::Value::boolean(r.dry)};
  for (float x : r.v) v.push_back(jet::Value::single(x));
  return v;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

sqlite3* sqliteOpen(const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
        "pragma");
  check(sqlite3_exec(db,
                     "CREATE TABLE Tabulka1 (surovina TEXT, sucho INTEGER, vlhkost REAL, organicke REAL, "
                     "uhlik REAL, dusik REAL, cn REAL, fosfor REAL)",
                     nullptr, nullptr, nullptr),
        db, "create");
  return db;
}

void sqliteInsert(sqlite3* db, uint64_t from, uint64_t n) {
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO Tabulka1 VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr), db, "prepare");
  for (uint64_t i = from; i < from + n; ++i) {
    CatalogueRow r = rowFor(i);
    sqlite3_bind_text(st, 1, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, r.dry);
    for (int k = 0; k < 6; ++k) sqlite3_bind_double(st, 3 + k, r.v[k]);
    check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

struct Figures {
  double median = 0, mean = 0;
};
Figures stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Figures f;
  f.median = v[v.size() / 2];
  for (double x : v) f.mean += x;
  f.mean /= static_cast<double>(v.size());
  return f;
}

void ratio(const char* what, double ours, double theirs, const char* unit, double scale) {
  std::printf("%-44s ours %10.3f %s   SQLite %10.3f %s   ratio %.2f\n", what, ours * scale, unit, theirs * scale, unit,
              ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t rows = 1000000, updates = 200;
  std::string folder = std::filesystem::temp_directory_path() / ("murvela-bench-write-" + std::to_string(::getpid()));
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--updates") && i + 1 < argc) updates = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_jet_write [--rows N] [--updates K] [--folder DIR]\n");
      return 2;
    }
  }
  std::filesystem::create_directories(folder);
  std::printf("bench_jet_write: files in %s\n", folder.c_str());
  const std::string ours = folder + "/w.mdb", theirs = folder + "/w.sqlite";

  // 1. Durable single-row updates on a 1000-row table.
  {
    std::filesystem::remove(ours);
    auto db = jet::Database::create(ours, catalogue());
    jet::Table& t = db->table("Tabulka1");
    std::vector<jet::RowId> ids;
    db->transaction([&] {
      for (uint64_t i = 0; i < 1000; ++i) ids.push_back(t.insert(jetValues(rowFor(i))));
    });
    std::vector<double> a;
    for (uint64_t k = 0; k < updates; ++k) {
      CatalogueRow r = rowFor(k % 1000);
      r.v[0] = static_cast<float>(k);
      auto start = Clock::now();
      t.update(ids[(k * 7) % ids.size()], jetValues(r));
      a.push_back(seconds(start, Clock::now()));
    }
    sqlite3* s = sqliteOpen(theirs);
    sqliteInsert(s, 0, 1000);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(s, "UPDATE Tabulka1 SET vlhkost=? WHERE rowid=?", -1, &st, nullptr), s, "prepare");
    std::vector<double> b;
    for (uint64_t k = 0; k < updates; ++k) {
      auto start = Clock::now();
      sqlite3_bind_double(st, 1, static_cast<double>(k));
      sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>((k * 7) % 1000 + 1));
      check(sqlite3_step(st), s, "update");
      sqlite3_reset(st);
      b.push_back(seconds(start, Clock::now()));
    }
    sqlite3_finalize(st);
    sqlite3_close(s);
    Figures fa = stats(a), fb = stats(b);
    ratio("single-row durable update, median", fa.median, fb.median, "ms", 1e3);
    ratio("single-row durable update, mean", fa.mean, fb.mean, "ms", 1e3);
  }

  // 1b. The same updates where they move an index entry (primary key and an index on vlhkost).
  for (uint64_t n : {uint64_t{1000}, uint64_t{20000}, uint64_t{200000}, uint64_t{1000000}}) {
    std::filesystem::remove(ours);
    auto spec = catalogue();
    jet::ColumnSpec id;
    id.name = "ID";
    id.type = jet::ColumnType::Long;
    id.autonumber = true;
    spec[0].columns.insert(spec[0].columns.begin(), id);
    jet::IndexSpec pk, moist;
    pk.name = "PrimaryKey";
    pk.columns = {"ID"};
    pk.primary = true;
    moist.name = "vlhkost";
    moist.columns = {"vlhkost"};
    spec[0].indexes = {pk, moist};
    auto db = jet::Database::create(ours, spec);
    jet::Table& t = db->table("Tabulka1");
    auto withId = [](const CatalogueRow& r) {
      std::vector<jet::Value> v = jetValues(r);
      v.insert(v.begin(), jet::Value());
      return v;
    };
    std::vector<jet::RowId> ids;
    auto filled = Clock::now();
    db->transaction([&] {
      for (uint64_t i = 0; i < n; ++i) ids.push_back(t.insert(withId(rowFor(i))));
    });
    double fillOurs = seconds(filled, Clock::now());
    std::vector<double> a;
    for (uint64_t k = 0; k < updates; ++k) {
      CatalogueRow r = rowFor(k % n);
      r.v[0] = static_cast<float>(k);
      auto start = Clock::now();
      t.update(ids[(k * 7) % ids.size()], withId(r));
      a.push_back(seconds(start, Clock::now()));
    }
    sqlite3* s = sqliteOpen(theirs);
    check(sqlite3_exec(s, "CREATE INDEX vlhkost ON Tabulka1(vlhkost)", nullptr, nullptr, nullptr), s, "index");
    filled = Clock::now();
    sqliteInsert(s, 0, n);
    double fillTheirs = seconds(filled, Clock::now());
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(s, "UPDATE Tabulka1 SET vlhkost=? WHERE rowid=?", -1, &st, nullptr), s, "prepare");
    std::vector<double> b;
    for (uint64_t k = 0; k < updates; ++k) {
      auto start = Clock::now();
      sqlite3_bind_double(st, 1, static_cast<double>(k));
      sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>((k * 7) % n + 1));
      check(sqlite3_step(st), s, "update");
      sqlite3_reset(st);
      b.push_back(seconds(start, Clock::now()));
    }
    sqlite3_finalize(st);
    sqlite3_close(s);
    Figures fa = stats(a), fb = stats(b);
    std::string what = "indexed update (" + std::to_string(n) + " rows), median";
    ratio(what.c_str(), fa.median, fb.median, "ms", 1e3);
    what = "indexed update (" + std::to_string(n) + " rows), mean";
    ratio(what.c_str(), fa.mean, fb.mean, "ms", 1e3);
    what = "indexed table of " + std::to_string(n) + " rows filled";
    ratio(what.c_str(), fillOurs, fillTheirs, "s ", 1);
  }

  // 2. 100,000 inserts in one transaction.
  {
    std::filesystem::remove(ours);
    auto db = jet::Database::create(ours, catalogue());
    jet::Table& t = db->table("Tabulka1");
    auto start = Clock::now();
    db->transaction([&] {
      for (uint64_t i = 0; i < 100000; ++i) t.insert(jetValues(rowFor(i)));
    });
    double a = seconds(start, Clock::now());
    sqlite3* s = sqliteOpen(theirs);
    start = Clock::now();
    sqliteInsert(s, 0, 100000);
    double b = seconds(start, Clock::now());
    sqlite3_close(s);
    ratio("100,000 inserts in one transaction", a, b, "s ", 1);
  }

  // 3. The catalogue-shaped table of N rows, made from nothing.
  {
    std::filesystem::remove(ours);
    std::string cmd = std::string("'") + MURVELA_JET_TOOL + "' generate '" + ours + "' " + std::to_string(rows) + " > /dev/null";
    auto start = Clock::now();
    int rc = std::system(cmd.c_str());
    double a = seconds(start, Clock::now());
    if (rc != 0) {
      std::fprintf(stderr, "murvela-jet generate failed\n");
      return 1;
    }
    start = Clock::now();
    sqlite3* s = sqliteOpen(theirs);
    sqliteInsert(s, 0, rows);
    sqlite3_close(s);
    double b = seconds(start, Clock::now());
    std::string what = "generate " + std::to_string(rows) + "-row catalogue table";
    ratio(what.c_str(), a, b, "s ", 1);
    std::printf("%-44s ours %10.1f MB   SQLite %10.1f MB\n", "file size", std::filesystem::file_size(ours) / 1e6,
                std::filesystem::file_size(theirs) / 1e6);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
