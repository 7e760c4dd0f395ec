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

TEST(Crash, LeftOverJournalIsRolledBackEvenWhereTheFileCannotBeWritten) {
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
}

// What a writer killed in the middle of writing the database leaves: the file before its
// transaction (`before`), the file as far as it got (`killed`) and its journal.
struct KilledWriter {
  std::string before, killed;
  std::vector<uint8_t> journal;
  std::vector<uint32_t> journaled;  // the pages the journal holds, in its order
};

KilledWriter killWriterMidway(const std::string& file) {
  KilledWriter k;
  {
    auto db = jet::Database::create(file, workload::spec());
    jet::Table& t = db->table(workload::kTable);
    for (int64_t n = 1; n <= 6; ++n) workload::run(*db, t, 0, n);
  }
  k.before = jettest::readBytes(file);
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    workload::run(*db, db->table(workload::kTable), 0, 7);
  }
  const std::string after = jettest::readBytes(file);
  // The journal the writer made: every page it changed, as it was; then it wrote the new pages
  // (appended ones first, from the last down) and was killed halfway through the others.
  const size_t ps = 4096;
  jet::JournalContents jc;
  jc.pageSize = ps;
  jc.originalSize = k.before.size();
  jc.fileTag = jet::journalTag(reinterpret_cast<const uint8_t*>(k.before.data()), 0x98);
  for (size_t n = 0; n * ps < k.before.size(); ++n)
    if (k.before.compare(n * ps, ps, after, n * ps, ps) != 0) {
      jc.pages.emplace_back(static_cast<uint32_t>(n), std::vector<uint8_t>(k.before.begin() + n * ps,
                                                                          k.before.begin() + (n + 1) * ps));
      k.journaled.push_back(static_cast<uint32_t>(n));
    }
  k.journal = jet::serializeJournal(jc, 4242);
  k.killed = after;
  for (size_t i = 0; i < k.journaled.size() / 2; ++i) {
    const size_t n = k.journaled[i];
    k.killed.replace(n * ps, ps, k.before, n * ps, ps);
  }
  return k;
}

// A damaged journal: trailing bytes past its recorded end are ignored, every intact page record
// is restored, and a journal whose header or a needed record is damaged is kept, with the file
// read-only. Each kind of damage at each place, the file checked byte for byte.
TEST(Crash, ADamagedJournalRestoresWhatItCanAndIsKept) {
  jettest::TempDir dir;
  const std::string file = dir.file("j.mdb"), journal = file + "-journal";
  const KilledWriter k = killWriterMidway(file);
  ASSERT_GE(k.journaled.size(), 3u) << "the transaction should change several pages";
  const size_t ps = 4096, header = 48, record = 4 + ps + 8, records = k.journaled.size();
  const size_t end = header + records * record;
  ASSERT_EQ(k.journal.size(), end);

  enum class Kind { Append, Truncate, Zero, Flip };
  struct Where {
    const char* name;
    size_t at;  // a byte inside the part damaged
    int record;  // its record, -1 for the header, -2 past the end
  };
  const std::vector<Where> places = {
      {"header", 20, -1},
      {"first record", header + 100, 0},
      {"middle record", header + (records / 2) * record + 7, static_cast<int>(records / 2)},
      {"last record", end - 3, static_cast<int>(records - 1)},
      {"past the end", end, -2},
  };
  for (Kind kind : {Kind::Append, Kind::Truncate, Kind::Zero, Kind::Flip}) {
    for (const Where& w : places) {
      if ((kind == Kind::Append) != (w.record == -2)) continue;  // bytes past the end can only be added
      const char* kindName[] = {"appended", "truncated", "zeroed", "bit flipped"};
      SCOPED_TRACE(std::string(kindName[static_cast<int>(kind)]) + " at the " + w.name);
      std::string damaged(k.journal.begin(), k.journal.end());
      // The records from this one on are lost (cut off or zeroed), or just this one (a flip).
      int lostFrom = w.record, lostTo = w.record;
      switch (kind) {
        case Kind::Append: damaged += std::string(w.at == end ? 1 : 0, '\x5a') + std::string(4096, '\0'); break;
        case Kind::Truncate: damaged.resize(w.at); lostTo = static_cast<int>(records) - 1; break;
        case Kind::Zero: std::fill(damaged.begin() + static_cast<long>(w.at), damaged.end(), '\0'); lostTo = static_cast<int>(records) - 1; break;
        case Kind::Flip: damaged[w.at] ^= 0x10; break;
      }
      jettest::writeBytes(file, k.killed);
      jettest::writeBytes(journal, damaged);
      std::string error;
      bool writable = false;
      std::string kept;
      try {
        auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
        writable = db->writable();
        kept = db->keptJournal();
        db->table(workload::kTable).rowCount();
        if (!writable) EXPECT_NE(db->readOnlyReason().find("journal"), std::string::npos) << db->readOnlyReason();
      } catch (const jet::Error& e) {
        error = e.what();
      }
      EXPECT_EQ(error, "");
      // What the file must hold: the killed state with every intact record's page put back, and
      // the appended pages gone once the header says how long the file was.
      std::string expected = k.killed;
      if (w.record != -1) {
        for (size_t i = 0; i < records; ++i) {
          const bool lost = w.record >= 0 && static_cast<int>(i) >= lostFrom && static_cast<int>(i) <= lostTo;
          if (!lost) expected.replace(k.journaled[i] * ps, ps, k.before, k.journaled[i] * ps, ps);
        }
        expected.resize(k.before.size());
      }
      const std::string now = jettest::readBytes(file);
      EXPECT_EQ(now.size(), expected.size());
      EXPECT_TRUE(now == expected) << "the file is not as the journal's intact parts make it";
      if (w.record == -2) {
        EXPECT_TRUE(now == k.before) << "a journal with bytes past its end is played back whole";
        EXPECT_TRUE(writable);
        EXPECT_EQ(kept, "");
        EXPECT_FALSE(std::filesystem::exists(journal));
      } else {
        EXPECT_FALSE(writable) << "a file whose journal could not be played back whole must stay read-only";
        EXPECT_EQ(kept, journal);
        EXPECT_EQ(jettest::readBytes(journal), damaged) << "the journal must be kept as it was";
        // And it stays so: opening again changes nothing more and writes nothing.
        auto again = jet::Database::open(file, jet::OpenMode::ReadWrite);
        EXPECT_FALSE(again->writable());
        jet::Table& t = again->table(workload::kTable);
        EXPECT_THROW(again->transaction([&] { t.insert(workload::values(9, {1, 0}, {"x", 1, "", false})); }),
                     jet::Error);
        again.reset();
        EXPECT_TRUE(jettest::readBytes(file) == expected);
        EXPECT_EQ(jettest::readBytes(journal), damaged);
      }
    }
  }

  // A journal of another file of this name is not applied to this one, and not removed either.
  jet::JournalContents foreign;
  foreign.pageSize = ps;
  foreign.originalSize = k.before.size();
  foreign.fileTag = 1;
  foreign.pages.emplace_back(k.journaled[0], std::vector<uint8_t>(ps, 0x33));
  const std::vector<uint8_t> foreignJournal = jet::serializeJournal(foreign, 777);
  jettest::writeBytes(file, k.before);
  jettest::writeBytes(journal, std::string(foreignJournal.begin(), foreignJournal.end()));
  EXPECT_FALSE(jet::Database::open(file, jet::OpenMode::ReadWrite)->writable());
  EXPECT_TRUE(jettest::readBytes(file) == k.before);
  EXPECT_TRUE(std::filesystem::exists(journal));
  std::filesystem::remove(journal);

  // A journal a writer died writing was never given its name, so the database was not touched:
  // the unfinished one is cleared away by the next writer.
  jettest::writeBytes(journal + "-new", std::string(k.journal.begin(), k.journal.begin() + 5000));
  {
    auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
    EXPECT_TRUE(db->writable());
    EXPECT_TRUE(jettest::readBytes(file) == k.before);
    workload::run(*db, db->table(workload::kTable), 0, 7);
  }
  EXPECT_FALSE(std::filesystem::exists(journal + "-new"));
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace

#endif  // _WIN32
