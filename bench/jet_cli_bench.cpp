// bench_jet_cli [--rows N] [--runs K] [--folder DIR] [--tool MURVELA-JET] [--only import,change,read]
//
// murvela-jet as users run it, whole processes against the peers doing the same work on the
// same disk, each pair run K times in turn (ours, then the peer) and the medians compared:
//   1. import of 100,000 and of N (default 1,000,000) catalogue-shaped CSV rows into an empty
//      table (the material catalogue's, and one with an autonumber primary key), in one durable
//      transaction: sqlite3's .import (journal_mode=DELETE, synchronous=FULL) is the peer; peak
//      memory of both;
//   2. update and delete of one row of a 100,000-row table by its key (our autonumber primary
//      key, a unique index in SQLite), and the same update by a column without an index;
//   3. json and csv of the N-row table against mdbtools' mdb-json and mdb-export.
// Prints each median, the peak memory and the ratio ours / peer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

const char* kNames[] = {"Hnůj skotu", "Sláma pšeničná", "Piliny", "Kůra", "Tráva", "Listí", "Kejda prasat",
                        "Čistírenský kal", "Zbytky zeleniny", "Řepné řízky"};

// (an ID,) a name, a yes/no and six measurements with a few decimals, some with many.
void writeCsv(const std::string& path, uint64_t rows, bool withId) {
  std::ofstream out(path, std::ios::binary);
  out << (withId ? "ID," : "")
      << "surovina,měřeno v sušině?,vlhkost,organické látky,\"uhlík, C\",\"dusík, N\",C:N,\"fosfor, P2O5\"\n";
  char line[512];
  for (uint64_t i = 0; i < rows; ++i) {
    uint64_t x = i * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&]() {
      x ^= x >> 33;
      x *= 0xff51afd7ed558ccdull;
      x ^= x >> 33;
      return static_cast<double>(x % 100000) / 1000.0;
    };
    const double n = 0.2 + next() / 50.0, c = 5 + next() / 3.0;
    char id[24] = "";
    if (withId) std::snprintf(id, sizeof id, "%llu,", static_cast<unsigned long long>(i + 1));
    std::snprintf(line, sizeof line, "%s%s %llu,%s,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", id, kNames[i % 10],
                  static_cast<unsigned long long>(i + 1), i % 3 == 0 ? "true" : "false", static_cast<float>(next()),
                  static_cast<float>(2 * c), static_cast<float>(c), static_cast<float>(n), static_cast<float>(c / n),
                  static_cast<float>(next() / 20.0));
    out << line;
  }
}

// The material catalogue's table, and one like it with an autonumber primary key.
#define CATALOGUE_COLUMNS \
    "column\tsurovina\ttext\t100\n" \
    "column\tměřeno v sušině?\tboolean\n" \
    "column\tvlhkost\tsingle\n" \
    "column\torganické látky\tsingle\n" \
    "column\tuhlík, C\tsingle\n" \
    "column\tdusík, N\tsingle\n" \
    "column\tC:N\tsingle\n" \
    "column\tfosfor, P2O5\tsingle\n"
const char* kSchema = "table\tTabulka1\n" CATALOGUE_COLUMNS "table\tKlic\ncolumn\tID\tautonumber\tprimarykey\n" CATALOGUE_COLUMNS;
#undef CATALOGUE_COLUMNS

const char* kSqliteTable =
    "CREATE TABLE Tabulka1 (surovina TEXT, \"měřeno v sušině?\" TEXT, vlhkost REAL, \"organické látky\" REAL, "
    "\"uhlík, C\" REAL, \"dusík, N\" REAL, \"C:N\" REAL, \"fosfor, P2O5\" REAL);"
    "CREATE TABLE Klic (ID INTEGER, surovina TEXT, \"měřeno v sušině?\" TEXT, vlhkost REAL, "
    "\"organické látky\" REAL, \"uhlík, C\" REAL, \"dusík, N\" REAL, \"C:N\" REAL, \"fosfor, P2O5\" REAL);"
    "CREATE UNIQUE INDEX PrimaryKey ON Klic(ID);";

// sqlite3 with the durability of ours: a rollback journal deleted at commit, synced in full.
std::vector<std::string> sqlite(const std::string& file, const std::string& what) {
  return {"sqlite3", "-cmd", "PRAGMA journal_mode=DELETE", "-cmd", "PRAGMA synchronous=FULL", file, what};
}

// A copy whose bytes are on the disk already: the run timed after it syncs only its own writes.
void copyDurably(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void mustRun(const std::vector<std::string>& argv) {
  bench::RunResult r = bench::runChild(argv);
  if (!r.ok()) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    std::fprintf(stderr, "failed (status %d): %s\n", r.status, line.c_str());
    std::exit(1);
  }
}

struct Side {
  std::vector<double> seconds;
  long peakKiB = 0;
  void add(const bench::RunResult& r) {
    seconds.push_back(r.seconds);
    peakKiB = std::max(peakKiB, r.peakKiB);
  }
};

void report(const std::string& what, const char* peer, const Side& ours, const Side& theirs, bool memory) {
  const double a = bench::median(ours.seconds), b = bench::median(theirs.seconds);
  std::printf("%-40s ours %9.4f s   %-10s %9.4f s   ratio %5.2f", what.c_str(), a, peer, b, a / b);
  if (memory) std::printf("   peak %6.1f MiB vs %6.1f MiB", ours.peakKiB / 1024.0, theirs.peakKiB / 1024.0);
  std::printf("\n");
}

// Runs `prepare` (untimed) then ours and the peer, `runs` times in turn.
template <class Prepare>
void paired(const std::string& what, const char* peer, int runs, Prepare prepare,
            const std::vector<std::string>& oursArgv, const std::vector<std::string>& peerArgv, bool memory) {
  Side ours, theirs;
  for (int i = 0; i < runs; ++i) {
    prepare();
    bench::RunResult a = bench::runChild(oursArgv);
    bench::RunResult b = bench::runChild(peerArgv);
    if (!a.ok() || !b.ok()) {
      std::printf("%-40s failed (ours %d, %s %d)\n", what.c_str(), a.status, peer, b.status);
      return;
    }
    ours.add(a);
    theirs.add(b);
  }
  report(what, peer, ours, theirs, memory);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t rows = 1000000;
  int runs = 5;
  std::string folder = fs::temp_directory_path() / ("murvela-bench-cli-" + std::to_string(getpid()));
  std::string tool = MURVELA_JET_TOOL;
  std::string only = "import,change,read";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = argv[++i];
    else if (!std::strcmp(argv[i], "--tool") && i + 1 < argc) tool = argv[++i];
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: bench_jet_cli [--rows N] [--runs K] [--folder DIR] [--tool MURVELA-JET] "
                   "[--only import,change,read]\n");
      return 2;
    }
  }
  auto asked = [&](const char* part) {
    return ("," + only + ",").find("," + std::string(part) + ",") != std::string::npos;
  };
  fs::create_directories(folder);
  std::printf("bench_jet_cli: %s, files in %s, medians of %d paired runs\n", tool.c_str(), folder.c_str(), runs);
  const std::string schema = folder + "/schema.txt";
  std::ofstream(schema, std::ios::binary) << kSchema;
  const std::string empty = folder + "/empty.mdb", emptySqlite = folder + "/empty.sqlite";
  mustRun({tool, "create", empty, schema});
  mustRun({"sqlite3", emptySqlite, kSqliteTable});
  const std::string ours = folder + "/t.mdb", theirs = folder + "/t.sqlite";
  auto fresh = [&] {
    copyDurably(empty, ours);
    copyDurably(emptySqlite, theirs);
  };

  // 1. Import: into the catalogue's table, and into the one with a primary key.
  const std::string keyed = folder + "/keyed.mdb", keyedSqlite = folder + "/keyed.sqlite";
  const std::string big = folder + "/big.mdb";
  for (bool withId : {false, true}) {
    for (uint64_t n : {uint64_t{100000}, rows}) {
      // Imported untimed, once, where only the files are needed.
      const bool timed = asked("import");
      const bool needed = withId ? n == 100000 && asked("change") : n == rows && asked("read");
      if (!timed && !needed) continue;
      const std::string csv = folder + "/rows.csv", table = withId ? "Klic" : "Tabulka1";
      writeCsv(csv, n, withId);
      const int k = !timed ? 1 : n > 100000 ? std::max(1, runs / 2) : runs;
      paired("import " + std::to_string(n) + " rows" + (withId ? ", primary key" : ""), "sqlite3", k, fresh,
             {tool, "import", ours, table, csv}, sqlite(theirs, ".import --csv --skip 1 " + csv + " " + table), true);
      if (withId && n == 100000) {
        fs::copy_file(ours, keyed, fs::copy_options::overwrite_existing);
        fs::copy_file(theirs, keyedSqlite, fs::copy_options::overwrite_existing);
      }
      if (!withId && n == rows) fs::copy_file(ours, big, fs::copy_options::overwrite_existing);
      fs::remove(csv);
    }
  }

  // 2. One row changed by its key, and by a column without an index.
  if (asked("change")) {
  auto copyKeyed = [&] {
    copyDurably(keyed, ours);
    copyDurably(keyedSqlite, theirs);
  };
  const int small = std::max(runs, 21);
  paired("update 1 of 100,000 rows by its key", "sqlite3", small, copyKeyed,
         {tool, "update", ours, "Klic", "ID", "54321", "vlhkost=12.5"},
         sqlite(theirs, "UPDATE Klic SET vlhkost=12.5 WHERE ID=54321"), false);
  paired("delete 1 of 100,000 rows by its key", "sqlite3", small, copyKeyed,
         {tool, "delete", ours, "Klic", "ID", "54321"}, sqlite(theirs, "DELETE FROM Klic WHERE ID=54321"),
         false);
  paired("update 1 of 100,000 rows, no index", "sqlite3", small, copyKeyed,
         {tool, "update", ours, "Klic", "surovina", "Piliny 54323", "vlhkost=12.5"},
         sqlite(theirs, "UPDATE Klic SET vlhkost=12.5 WHERE surovina='Piliny 54323'"), false);
  }

  // 3. Every row out.
  if (!asked("read")) {
    fs::remove_all(folder);
    return 0;
  }
  const std::string n = std::to_string(rows);
  auto none = [] {};
  paired("json of " + n + " rows", "mdb-json", runs, none, {tool, "json", big, "Tabulka1"},
         {"mdb-json", "-T", "%Y-%m-%dT%H:%M:%S", big, "Tabulka1"}, true);
  paired("csv of " + n + " rows", "mdb-export", runs, none, {tool, "csv", big, "Tabulka1"},
         {"mdb-export", big, "Tabulka1"}, true);
  fs::remove_all(folder);
  return 0;
}
