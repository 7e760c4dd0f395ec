// Crash safety: a writer killed at any instant leaves the file as it was after its last whole
// transaction, readable by us, mdbtools and mdb-reader; a left-over journal is rolled back.
#include <gtest/gtest.h>

// Child processes are started with fork and killed with SIGKILL: POSIX only.
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "api/impl_access.h"
#include "file/journal.h"
#include "page_accounting.h"
#include "write_oracle.h"
#include "write_process.h"
#include "workload_checks.h"

namespace {

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

// Reads the child's output until it has acknowledged a transaction (or a time-out), so that some
// lives reach the transactions however slow the build (sanitizers, a loaded machine) is.
std::string awaitFirstAck(int fd) {
  std::string s;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

// Kills the writer child again and again (for up to `seconds`) and checks the file after each.
void killWritersRepeatedly(const std::vector<jet::TableSpec>& spec, int seconds, int minKills, bool indexed) {
  jettest::TempDir dir;
  const std::string file = dir.file("crash.mdb");
  ASSERT_EQ(jet::Database::create(file, spec)->table(workload::kTable).realIndexes().size(), spec[0].indexes.size());
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int kills = 0;
  int64_t committed = 0;
  while (kills < 300 && std::chrono::steady_clock::now() < deadline) {
    workload::Child c = workload::startChild({"crash", file}, true);
    // Mostly short lives (killed while opening or in the first transactions); every third one
    // is killed at a random instant after its first acknowledged transaction.
    std::string out;
    if (kills % 3 == 2) out = awaitFirstAck(c.out);
    unsigned us = kills % 10 == 9 ? 20000 + rng() % 80000 : rng() % 30000;
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    ::kill(c.pid, SIGKILL);
    int status = workload::waitFor(c.pid);
    out += drain(c.out);
    ASSERT_EQ(status, 128 + SIGKILL) << "the writer ended by itself";
    int64_t acked = std::max(workload::lastNumber(out), committed);

    auto db = jet::Database::open(file);  // rolls back what the killed writer left half done
    jet::Table& t = db->table(workload::kTable);
    int64_t last = workload::expectWholeAfterKill(t, acked, kills);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_FALSE(std::filesystem::exists(file + "-journal"));
    db.reset();
    if (indexed && kills % 10 == 0) ASSERT_EQ(jettest::indexesConsistent(file), "") << "after kill " << kills;
    // Pages freed and taken again: none is both free and in use, none is lost.
    if (kills % 10 == 5) ASSERT_EQ(jettest::accountPages(file, true).problems, "") << "after kill " << kills;
    if (kills % 60 == 0) {
      ASSERT_EQ(jettest::threeReadersAgree(file, workload::kTable), "") << "after kill " << kills;
    }
    committed = last;
    ++kills;
  }
  std::printf("%d kills, %lld transactions committed\n", kills, static_cast<long long>(committed));
  EXPECT_GE(kills, minKills);
  EXPECT_GT(committed, 20);
  EXPECT_EQ(jettest::threeReadersAgree(file, workload::kTable), "");
}

TEST(Crash, KilledWriterLeavesWholeTransactionsOnly) { killWritersRepeatedly(workload::spec(), 50, 100, false); }

// The same workload on a table with indexes: every index stays exactly right after each kill.
TEST(Crash, KilledWriterLeavesIndexesWhole) {
  auto spec = workload::spec();
  using jettest::index;
  spec[0].indexes = {index("txn_seq", {"txn", "seq"}, false, true), index("val", {"val"}), index("flag", {"flag"})};
  killWritersRepeatedly(spec, 25, 50, true);
}

// A journal as a writer leaves it when it dies after writing some of the database.
void writeFile(const std::string& path, const std::string& bytes) {
  jettest::writeBytes(path, bytes);
}

TEST(Crash, LeftOverJournalIsRolledBackAndAnUnfinishedOneDropped) {
  jettest::TempDir dir;
  const std::string file = dir.file("j.mdb");
  {
    auto db = jet::Database::create(file, workload::spec());
    jet::Table& t = db->table(workload::kTable);
    workload::run(*db, t, 0, 1);
  }
  const std::string original = jettest::readBytes(file);
  // The state a dead writer leaves: page 2 overwritten, two pages appended, the journal holding
  // page 2's original bytes and the original size.
  jet::JournalContents jc;
  jc.pageSize = 4096;
  jc.originalSize = original.size();
  jc.fileTag = jet::journalTag(reinterpret_cast<const uint8_t*>(original.data()), 0x98);
  jc.pages.emplace_back(2, std::vector<uint8_t>(original.begin() + 8192, original.begin() + 12288));
  std::vector<uint8_t> journal = jet::serializeJournal(jc, 12345);
  std::string damaged = original;
  std::fill(damaged.begin() + 8192, damaged.begin() + 12288, '\x5A');
  damaged += std::string(8192, '\x11');

  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "opened read-only" : "opened read-write");
    writeFile(file, damaged);
    writeFile(file + "-journal", std::string(journal.begin(), journal.end()));
    auto db = jet::Database::open(file, readOnly ? jet::OpenMode::ReadOnly : jet::OpenMode::ReadWrite);
    EXPECT_EQ(db->table(workload::kTable).rowCount(), 2u);
    db.reset();
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    EXPECT_EQ(jettest::readBytes(file), original);
  }

  // A file and journal this process may not write (another user's, a read-only share): read as
  // the journal says the file was, and both left as they are for whoever may roll it back.
  {
    writeFile(file, damaged);
    writeFile(file + "-journal", std::string(journal.begin(), journal.end()));
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const std::string& f : {file, file + "-journal"})
      fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool root = ::geteuid() == 0;
    ASSERT_TRUE(!root || ::seteuid(65534) == 0) << "root, and cannot act as an unprivileged user";
    size_t rows = 0;
    std::string error;
    try {
      auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
      EXPECT_FALSE(db->writable());
      rows = db->table(workload::kTable).rowCount();
    } catch (const jet::Error& e) {
      error = e.what();
    }
    if (root) EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rows, 2u);
    EXPECT_TRUE(fs::exists(file + "-journal"));
    EXPECT_EQ(jettest::readBytes(file), damaged);
    for (const std::string& f : {file, file + "-journal"}) fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  }

  // A journal cut short was never finished, so the database was never touched; a journal of
  // another file of this name is not applied either. The file stays as it is.
  std::string changed = original;
  changed[original.size() - 1] ^= 1;
  jet::JournalContents foreign = jc;
  foreign.fileTag ^= 1;
  std::vector<uint8_t> foreignJournal = jet::serializeJournal(foreign, 777);
  for (const auto& j : {std::string(journal.begin(), journal.end() - 100),
                        std::string(foreignJournal.begin(), foreignJournal.end())}) {
    writeFile(file, changed);
    writeFile(file + "-journal", j);
    jet::Database::open(file, jet::OpenMode::ReadWrite).reset();
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    EXPECT_EQ(jettest::readBytes(file), changed);
  }
}

}  // namespace

#endif  // _WIN32
