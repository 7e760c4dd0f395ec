// bench_jet_read [--rows N] [--no-generate]
//
// For the largest corpus tables and a generated table of N catalogue-shaped rows (default
// 1,000,000): reads every row as JSON lines to /dev/null with our murvela-jet, with mdb-json
// and with mdb-reader, and prints wall time, rows per second, peak memory and the ratios.
// Then the time to open each file and read its first row (median of many runs).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "jet/jet.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::RunResult;
using bench::runChild;

// Best of `n` runs (the machine's noise only ever adds time).
RunResult best(const std::vector<std::string>& argv, int n) {
  RunResult b;
  for (int i = 0; i < n; ++i) {
    RunResult r = runChild(argv);
    if (r.status != 0) return r;
    if (b.seconds < 0 || r.seconds < b.seconds) b.seconds = r.seconds;
    b.peakKiB = std::max(b.peakKiB, r.peakKiB);
    b.status = 0;
  }
  return b;
}

uint64_t countRows(const std::string& file, const std::string& table) {
  auto db = jet::Database::open(file);
  jet::Cursor c = db->table(table).scan();
  jet::Row r;
  uint64_t n = 0;
  while (c.next(r)) ++n;
  return n;
}

void compare(const std::string& file, const std::string& table, int repeat) {
  const std::string tool = std::string(MURVELA_BINARY_DIR) + "/tools/murvela-jet/murvela-jet";
  const std::string script = std::string(MURVELA_SOURCE_DIR) + "/jet/tests/support/mdb_reader_dump.mjs";
  uint64_t rows = countRows(file, table);
  RunResult ours = best({tool, "json", file, table}, repeat);
  RunResult mj = best({"mdb-json", "-T", "%Y-%m-%dT%H:%M:%S", file, table}, repeat);
  RunResult mr = best({"node", script, MURVELA_ORACLE_DIR, file, table}, repeat);
  std::printf("%s / %s: %llu rows\n", std::filesystem::path(file).filename().c_str(), table.c_str(),
              static_cast<unsigned long long>(rows));
  auto line = [&](const char* who, const RunResult& r) {
    if (r.status != 0) {
      std::printf("  %-12s failed (status %d)\n", who, r.status);
      return;
    }
    std::printf("  %-12s %9.3f s  %12.0f rows/s  peak %7ld KiB", who, r.seconds, rows / r.seconds, r.peakKiB);
    if (&r != &ours && ours.status == 0) std::printf("  %6.1fx our time", r.seconds / ours.seconds);
    std::printf("\n");
  };
  line("murvela-jet", ours);
  line("mdb-json", mj);
  line("mdb-reader", mr);
}

// Instructions executed (valgrind's callgrind): unlike wall time, not disturbed by what else the
// machine runs. Returns 0 when valgrind is not there.
uint64_t instructions(const std::vector<std::string>& command) {
  const std::string out = std::filesystem::temp_directory_path() / ("bench-jet-cg-" + std::to_string(getpid()));
  const std::string log = out + ".log";
  std::vector<std::string> argv = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--log-file=" + log};
  argv.insert(argv.end(), command.begin(), command.end());
  RunResult r = runChild(argv);
  uint64_t n = 0;
  if (r.status == 0)
    if (FILE* f = std::fopen(log.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, f))
        if (const char* p = std::strstr(line, "refs:")) {
          std::string digits;
          for (const char* q = p + 5; *q; ++q)
            if (*q >= '0' && *q <= '9') digits += *q;
          if (!digits.empty()) n = std::stoull(digits);
        }
      std::fclose(f);
    }
  std::remove(out.c_str());
  std::remove(log.c_str());
  return n;
}

void compareInstructions(const std::string& file, const std::string& table) {
  const std::string tool = std::string(MURVELA_BINARY_DIR) + "/tools/murvela-jet/murvela-jet";
  uint64_t ours = instructions({tool, "json", file, table});
  uint64_t mj = instructions({"mdb-json", "-T", "%Y-%m-%dT%H:%M:%S", file, table});
  if (!ours || !mj) {
    std::printf("  (valgrind not available: instruction counts left out)\n");
    return;
  }
  std::printf("  instructions for %s / %s: murvela-jet %llu, mdb-json %llu (%.1fx ours)\n",
              std::filesystem::path(file).filename().c_str(), table.c_str(), static_cast<unsigned long long>(ours),
              static_cast<unsigned long long>(mj), static_cast<double>(mj) / static_cast<double>(ours));
}

void openFirstRow(const std::string& file, const std::string& table) {
  std::vector<double> us;
  for (int i = 0; i < 200; ++i) {
    auto t0 = Clock::now();
    auto db = jet::Database::open(file);
    jet::Cursor c = db->table(table).scan();
    jet::Row r;
    c.next(r);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("  open + first row of %s / %s: median %.0f us, best %.0f us\n",
              std::filesystem::path(file).filename().c_str(), table.c_str(), us[us.size() / 2], us.front());
}

// Catalogue-shaped rows: a name, a Yes/No, singles and doubles, a long, sometimes a memo.
bool generate(const std::string& file, uint64_t n) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  try {
    jet::TableSpec t;
    t.name = "org_mat";
    auto col = [](const char* name, jet::ColumnType type, uint16_t len = 0) {
      jet::ColumnSpec c;
      c.name = name;
      c.type = type;
      c.length = len;
      return c;
    };
    t.columns = {col("ID", jet::ColumnType::Long),       col("surovina", jet::ColumnType::Text, 50),
                 col("sušina", jet::ColumnType::Boolean), col("vlhkost", jet::ColumnType::Single),
                 col("spalitelné látky", jet::ColumnType::Single), col("uhlík", jet::ColumnType::Double),
                 col("dusík", jet::ColumnType::Double),   col("C:N", jet::ColumnType::Double),
                 col("P2O5", jet::ColumnType::Single),    col("poznámka", jet::ColumnType::Memo)};
    auto db = jet::Database::create(file, {t});
    jet::Table& table = db->table("org_mat");
    const uint64_t batch = 20000;
    for (uint64_t done = 0; done < n;) {
      uint64_t upto = std::min(n, done + batch);
      db->transaction([&] {
        for (uint64_t i = done; i < upto; ++i)
          table.insert({jet::Value::longInt(static_cast<int32_t>(i + 1)),
                        jet::Value::text("surovina č. " + std::to_string(i + 1)), jet::Value::boolean(i % 3 == 0),
                        jet::Value::single(50.0f + static_cast<float>(i % 40)),
                        jet::Value::single(20.0f + static_cast<float>(i % 60)),
                        jet::Value::dbl(10.0 + static_cast<double>(i % 400) / 10.0),
                        jet::Value::dbl(0.5 + static_cast<double>(i % 30) / 10.0),
                        jet::Value::dbl(static_cast<double>(i % 70) + 5.0), jet::Value::single(0.25f),
                        i % 10 == 0 ? jet::Value::text("poznámka k surovině " + std::to_string(i)) : jet::Value()});
      });
      done = upto;
    }
    return true;
  } catch (const std::exception& e) {
    std::printf("generated table: not made (%s)\n", e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t rows = 1000000;
  bool gen = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--no-generate")) gen = false;
  }
  std::printf("Reading every row as JSON lines to /dev/null (best of several runs)\n");
  std::vector<std::pair<std::string, std::string>> sets;
  const std::string corpus = MURVELA_CORPUS_DIR;
  if (std::filesystem::is_directory(corpus)) {
    sets.push_back({corpus + "/jackcess/V2000/compIndexTestV2000.mdb", "Table1"});
    sets.push_back({corpus + "/jackcess/V1997/testIndexCodesV1997.mdb", "Table1"});
    sets.push_back({corpus + "/jackcess/V2000/test2V2000.mdb", "MSP_PROJECTS"});
  } else {
    std::printf("(corpus not found at %s: its tables are left out)\n", corpus.c_str());
  }
  const std::string big = std::string(MURVELA_BINARY_DIR) + "/bench-jet-read-" + std::to_string(rows) + ".mdb";
  if (gen) {
    if (std::filesystem::exists(big) || generate(big, rows)) sets.push_back({big, "org_mat"});
  }
  for (const auto& [file, table] : sets) compare(file, table, file == big ? 3 : 5);
  if (gen) {
    const std::string small = std::string(MURVELA_BINARY_DIR) + "/bench-jet-read-20000.mdb";
    if (std::filesystem::exists(small) || generate(small, 20000)) {
      std::printf("Instructions executed, 20000 generated rows (valgrind; independent of machine load)\n");
      compareInstructions(small, "org_mat");
    }
  }
  std::printf("Open a file and read its first row\n");
  for (const auto& [file, table] : sets) openFirstRow(file, table);
  return 0;
}
