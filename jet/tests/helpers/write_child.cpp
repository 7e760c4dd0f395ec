// Child process of the crash and shared-access tests.
//   write_child crash FILE         runs transactions of owner 0 from the last one in FILE on,
//                                  printing each number once it is committed, until killed
//   write_child share FILE OWNER M runs transactions 1..M of OWNER
//   write_child batches FILE N     runs transactions 1..N of the batch workload on FILE
//   write_child watch FILE MS      for MS milliseconds, reads the table under the read lock and
//                                  checks that every owner's rows are those of a whole number
//                                  of transactions
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "api/impl_access.h"
#include "write_workload.h"

namespace {

void say(const std::string& s) {
  std::string line = s + "\n";
  if (::write(1, line.data(), line.size()) < 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1], file = argv[2];
  try {
    if (mode == "crash") {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(workload::kTable);
      int64_t last = 0;
      workload::readState(t, 0, &last);
      for (int64_t n = last + 1;; ++n) {
        workload::run(*db, t, 0, n);
        say(std::to_string(n));
      }
    }
    if (mode == "share" && argc == 5) {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(workload::kTable);
      int64_t owner = std::atoll(argv[3]), m = std::atoll(argv[4]);
      for (int64_t n = 1; n <= m; ++n) {
        workload::run(*db, t, owner, n);
        // Each writer sees its own committed rows and everyone else's.
        int64_t seen = 0;
        if (workload::readState(t, owner, &seen) != workload::stateAfter(n) || seen != n) {
          std::fprintf(stderr, "owner %lld: rows after transaction %lld are not as committed\n",
                       static_cast<long long>(owner), static_cast<long long>(n));
          return 1;
        }
      }
      say("done");
      return 0;
    }
    if (mode == "batches" && argc == 4) {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      jet::Table& t = db->table(workload::kBatchTable);
      for (int64_t n = 1, m = std::atoll(argv[3]); n <= m; ++n) workload::runBatch(*db, t, n);
      say("done");
      return 0;
    }
    if (mode == "watch" && argc == 4) {
      auto db = jet::Database::open(file);
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
      int checks = 0;
      while (std::chrono::steady_clock::now() < until) {
        {
          jet::Table& t = db->table(workload::kTable);
          for (int64_t owner = 1; owner <= 16; ++owner) {
            int64_t last = 0;
            workload::State s = workload::readState(t, owner, &last);
            if (s != workload::stateAfter(last)) {
              std::fprintf(stderr, "owner %lld: a reader saw part of transaction %lld\n",
                           static_cast<long long>(owner), static_cast<long long>(last));
              return 1;
            }
          }
          ++checks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      say("checks " + std::to_string(checks));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_child %s: %s\n", mode.c_str(), e.what());
    return 1;
  }
  return 2;
}
