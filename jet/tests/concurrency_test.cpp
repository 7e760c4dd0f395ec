// Shared access: several processes write one file at once while another reads it; locks keep
// every transaction whole for everyone.
#include <gtest/gtest.h>

// Child processes are started with fork and killed with SIGKILL: POSIX only.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/impl_access.h"
#include "jet/jet.h"
#include "write_oracle.h"
#include "write_process.h"
#include "workload_checks.h"

namespace {

// Four writer processes and a reader on one file; afterwards every writer's rows are whole.
void shareOneFile(const std::vector<jet::TableSpec>& spec) {
  jettest::TempDir dir;
  const std::string file = dir.file("shared.mdb");
  jet::Database::create(file, spec);
  const int writers = 4, transactions = 40;
  pid_t watcher = workload::startChild({"watch", file, "6000"}).pid;
  std::vector<pid_t> pids;
  for (int w = 1; w <= writers; ++w) pids.push_back(workload::startChild({"share", file, std::to_string(w), std::to_string(transactions)}).pid);
  for (size_t i = 0; i < pids.size(); ++i) EXPECT_EQ(workload::waitFor(pids[i]), 0) << "writer " << i + 1;
  EXPECT_EQ(workload::waitFor(watcher), 0) << "the reader saw a transaction half done";

  auto db = jet::Database::open(file);
  size_t total = workload::expectEveryWriterWhole(db->table(workload::kTable), writers, transactions);
  size_t rows = 0;
  EXPECT_EQ(jettest::threeReadersAgree(file, workload::kTable, &rows), "");
  EXPECT_EQ(rows, total);
}

TEST(Concurrency, WritersInterleaveAndReadersSeeOnlyWholeTransactions) { shareOneFile(workload::spec()); }

// The same with indexes: each writer's transaction keeps the entries the others committed.
TEST(Concurrency, WritersInterleaveOnAnIndexedTable) {
  auto spec = workload::spec();
  jet::IndexSpec key, val;
  key.name = "owner_txn_seq";
  key.columns = {"owner", "txn", "seq"};
  key.unique = true;
  val.name = "val";
  val.columns = {"val"};
  spec[0].indexes = {key, val};
  shareOneFile(spec);
}

// A scan racing a writer of 50-row transactions (each on several pages, reusing the space of
// deleted rows) sees every transaction whole or not at all.
TEST(Concurrency, AScanSeesEveryTransactionWholeOrNotAtAll) {
  jettest::TempDir dir;
  const std::string file = dir.file("batches.mdb");
  jet::Database::create(file, workload::batchSpec());
  pid_t writer = workload::startChild({"batches", file, "80"}).pid;
  auto db = jet::Database::open(file);
  jet::Table& t = db->table(workload::kBatchTable);
  int scans = 0, status = -1;
  std::string wrong;
  while (wrong.empty()) {
    const bool ended = ::waitpid(writer, &status, WNOHANG) == writer;
    wrong = workload::batchesWhole(workload::readBatches(t));
    ++scans;
    if (ended) break;
  }
  if (!wrong.empty()) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
  }
  EXPECT_EQ(wrong, "") << "after " << scans << " scans";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(workload::readBatches(t).rbegin()->first, 80);
  std::printf("%d scans\n", scans);
}

// Holding the reads keeps one state: a writer of another process waits, and says so, until the
// holder lets go; a commit of another handle in this thread lets the hold go by itself.
TEST(Concurrency, AHoldKeepsOneStateUntilItLetsAWaitingWriterIn) {
  jettest::TempDir dir;
  const std::string file = dir.file("hold.mdb");
  jet::Database::create(file, workload::batchSpec());
  auto db = jet::Database::open(file);
  jet::Table& t = db->table(workload::kBatchTable);
  db->holdReads();
  const uint64_t before = db->changeCount();
  pid_t writer = workload::startChild({"batches", file, "1"}).pid;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!db->writerWaiting() && std::chrono::steady_clock::now() < until) ::usleep(1000);
  EXPECT_TRUE(db->writerWaiting());
  EXPECT_EQ(t.rowCount(), 0u) << "a commit got past the hold";
  EXPECT_EQ(db->changeCount(), before);
  db->releaseReads();
  EXPECT_EQ(workload::waitFor(writer), 0);
  db->holdReads();
  EXPECT_NE(db->changeCount(), before);
  EXPECT_EQ(t.rowCount(), static_cast<uint32_t>(workload::kBatchRows));

  auto other = jet::Database::open(file, jet::OpenMode::ReadWrite);
  other->setLockWait(500);
  workload::runBatch(*other, other->table(workload::kBatchTable), 2);
  EXPECT_FALSE(db->readsHeld());
  db->holdReads();
  EXPECT_TRUE(db->readsHeld());
  EXPECT_EQ(workload::readBatches(t).rbegin()->first, 2);

  // A scan made inside the hold is part of it: once the hold is let go, it does not go on in
  // another state of the file.
  jet::Table& ot = other->table(workload::kBatchTable);
  other->transaction([&] {
    for (int i = 0; i < 1000; ++i)
      ot.insert({jet::Value::longInt(100), jet::Value::longInt(i), jet::Value::longInt(0),
                 jet::Value::text(std::string(250, 'p'))});
  });
  db->holdReads();
  jet::Cursor cur = t.scan();
  jet::Row row;
  ASSERT_TRUE(cur.next(row));
  ot.insert({jet::Value::longInt(101), jet::Value::longInt(0), jet::Value::longInt(0), jet::Value::text("x")});
  EXPECT_FALSE(db->readsHeld());
  try {
    while (cur.next(row)) {
    }
    ADD_FAILURE() << "the scan went on in another state of the file";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::Error::Kind::Locked) << e.what();
  }
}

TEST(Concurrency, TwoHandlesInOneProcessExcludeEachOther) {
  jettest::TempDir dir;
  const std::string file = dir.file("two.mdb");
  jet::Database::create(file, workload::spec());
  auto a = jet::Database::open(file, jet::OpenMode::ReadWrite);
  auto b = jet::Database::open(file, jet::OpenMode::ReadWrite);
  jet::ImplAccess::of(*b).pager->setLockTimeout(200);
  jet::Table& ta = a->table(workload::kTable);
  jet::Table& tb = b->table(workload::kTable);
  a->transaction([&] {
    ta.insert(workload::values(1, {1, 0}, {"a", 1, "", false}));
    try {
      tb.insert(workload::values(2, {1, 0}, {"b", 2, "", false}));
      ADD_FAILURE() << "a second writer got in while the first held the lock";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::Locked) << e.what();
    }
  });
  // Once the first commits, the second sees its row and writes its own.
  tb.insert(workload::values(2, {1, 0}, {"b", 2, "", false}));
  EXPECT_EQ(tb.rowCount(), 2u);
  EXPECT_EQ(ta.rowCount(), 2u);
}

}  // namespace

#endif  // _WIN32
