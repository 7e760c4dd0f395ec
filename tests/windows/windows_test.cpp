// What only Windows can break in the engine: processes that share one file through CreateFileW's
// sharing modes and LockFileEx, a writer ended by TerminateProcess mid-write, UTF-16 file names
// with Czech letters, the read-only attribute. Files worth a second look from another platform's
// readers are copied to the folder MURVELA_KEEP_DIR names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jet/jet.h"
#include "jet/sharing.h"
#include "file/os_file.h"
#include "workload_checks.h"

namespace {

namespace fs = std::filesystem;

std::wstring wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(fs::path(wide(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the user's temporary folder, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name = "murvela-win") {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    std::mt19937 gen(std::random_device{}());
    for (;;) {
      fs::path p = fs::path(base) / wide(name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(gen()));
      if (fs::create_directory(p)) {
        path_ = utf8(p.wstring());
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(wide(path_), ec))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(wide(path_), ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Copies `file` to MURVELA_KEEP_DIR under `name`, when that is set.
void keep(const std::string& file, const std::string& name) {
  const char* dir = std::getenv("MURVELA_KEEP_DIR");
  if (!dir || !*dir) return;
  std::string to = std::string(dir) + "\\" + name;
  EXPECT_TRUE(CopyFileW(wide(file).c_str(), wide(to).c_str(), FALSE)) << "cannot keep " << file << " as " << to;
}

// The write_child helper, started from the folder this test program lies in.
std::wstring childProgram() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(std::wstring(self, n)).parent_path() / L"jet_write_child.exe").wstring();
}

struct Child {
  HANDLE process = nullptr;
  HANDLE out = nullptr;  // read end of its standard output, when asked for
};

Child startChild(const std::vector<std::string>& args, bool captureOutput = false) {
  std::wstring cmd = L"\"" + childProgram() + L"\"";
  for (const auto& a : args) cmd += L" \"" + wide(a) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (captureOutput) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    throw std::runtime_error("cannot start " + utf8(cmd));
  CloseHandle(pi.hThread);
  if (writeEnd) CloseHandle(writeEnd);
  return Child{pi.hProcess, readEnd};
}

DWORD waitFor(Child& c) {
  WaitForSingleObject(c.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(c.process, &code);
  CloseHandle(c.process);
  c.process = nullptr;
  return code;
}

std::string drain(Child& c) {
  std::string s;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(c.out, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
  CloseHandle(c.out);
  c.out = nullptr;
  return s;
}

TEST(WindowsSharing, WriterProcessesInterleaveAndLoseNothing) {
  TempDir dir;
  const std::string file = dir.file("shared.mdb");
  jet::Database::create(file, workload::spec());
  const int writers = 3, transactions = 25;
  Child watcher = startChild({"watch", file, "4000"});
  std::vector<Child> children;
  for (int w = 1; w <= writers; ++w)
    children.push_back(startChild({"share", file, std::to_string(w), std::to_string(transactions)}));
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(waitFor(children[i]), 0u) << "writer " << i + 1;
  EXPECT_EQ(waitFor(watcher), 0u) << "the reader saw a transaction half done";

  auto db = jet::Database::open(file);
  workload::expectEveryWriterWhole(db->table(workload::kTable), writers, transactions);
  EXPECT_FALSE(fs::exists(wide(file + "-journal")));
  db.reset();
  keep(file, "shared.mdb");
}

// A scan racing a writer of 50-row transactions, under LockFileEx: every transaction whole
// or not at all.
TEST(WindowsSharing, AScanSeesEveryTransactionWholeOrNotAtAll) {
  TempDir dir;
  const std::string file = dir.file("batches.mdb");
  jet::Database::create(file, workload::batchSpec());
  Child writer = startChild({"batches", file, "40"});
  auto db = jet::Database::open(file);
  jet::Table& t = db->table(workload::kBatchTable);
  int scans = 0;
  std::string wrong;
  while (wrong.empty()) {
    const bool ended = WaitForSingleObject(writer.process, 0) == WAIT_OBJECT_0;
    wrong = workload::batchesWhole(workload::readBatches(t));
    ++scans;
    if (ended) break;
  }
  if (!wrong.empty()) TerminateProcess(writer.process, 1);
  EXPECT_EQ(waitFor(writer), 0u);
  EXPECT_EQ(wrong, "") << "after " << scans << " scans";
  EXPECT_EQ(workload::readBatches(t).rbegin()->first, 40);
  std::printf("%d scans\n", scans);
}

TEST(WindowsSharing, TerminatedWriterLeavesWholeTransactionsOnly) {
  TempDir dir;
  const std::string file = dir.file("crash.mdb");
  jet::Database::create(file, workload::spec());
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int kills = 0;
  int64_t committed = 0;
  while (kills < 60 && std::chrono::steady_clock::now() < deadline) {
    Child c = startChild({"crash", file}, true);
    // Process start-up takes a while here; most lives end in the first transactions.
    unsigned ms = kills % 5 == 4 ? 300 + rng() % 700 : 50 + rng() % 250;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    TerminateProcess(c.process, 99);
    EXPECT_EQ(waitFor(c), 99u) << "the writer ended by itself";
    int64_t acked = std::max(workload::lastNumber(drain(c)), committed);

    auto db = jet::Database::open(file);  // rolls back what the terminated writer left half done
    jet::Table& t = db->table(workload::kTable);
    int64_t last = workload::expectWholeAfterKill(t, acked, kills);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(fs::exists(wide(file + "-journal")));
    committed = last;
    ++kills;
  }
  std::printf("%d kills, %lld transactions committed\n", kills, static_cast<long long>(committed));
  EXPECT_GE(kills, 15);
  EXPECT_GT(committed, 5);
  keep(file, "crash.mdb");
}

TEST(WindowsFiles, CzechLettersInFolderAndFileNames) {
  TempDir dir("murvela-složka");
  const std::string folder = dir.file("Kompostárna Žďár");
  ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr));
  const std::string name = "příliš žluťoučký kůň – úpěl ďábelské ódy.mdb";
  const std::string file = folder + "\\" + name;
  {
    auto db = jet::Database::create(file, workload::spec());
    jet::Table& t = db->table(workload::kTable);
    for (int64_t n = 1; n <= 6; ++n) workload::run(*db, t, 1, n);
  }
  // The name on disk is the one given, letter for letter, and the journal is gone.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(wide(folder + "\\*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    if (fd.cFileName[0] != L'.') names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_EQ(names, std::vector<std::wstring>{wide(name)});

  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  EXPECT_TRUE(db->writable()) << db->readOnlyReason();
  int64_t last = 0;
  EXPECT_EQ(workload::readState(db->table(workload::kTable), 1, &last), workload::stateAfter(6));
  EXPECT_EQ(last, 6);
  db.reset();
  keep(file, "czech.mdb");

  // A transaction given up under such a name leaves the file as it was.
  const std::string original = readBytes(file);
  {
    auto w = jet::Database::open(file, jet::OpenMode::ReadWrite);
    EXPECT_THROW(w->transaction([&] {
      workload::run(*w, w->table(workload::kTable), 1, 7);
      throw std::runtime_error("abandoned");
    }),
                 std::runtime_error);
  }
  EXPECT_EQ(readBytes(file), original);
}

TEST(WindowsFiles, ReadOnlyAttributeOpensReadOnlyAndSaysWhy) {
  TempDir dir;
  const std::string file = dir.file("ro.mdb");
  jet::Database::create(file, workload::spec());
  const std::string before = readBytes(file);
  ASSERT_TRUE(SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  EXPECT_FALSE(db->writable());
  EXPECT_NE(db->readOnlyReason().find("read-only"), std::string::npos) << db->readOnlyReason();
  jet::Table& t = db->table(workload::kTable);
  EXPECT_THROW(db->transaction([&] { t.insert(workload::values(1, {1, 0}, {"a", 1, "", false})); }), jet::Error);
  EXPECT_EQ(t.rowCount(), 0u);
  db.reset();
  EXPECT_EQ(readBytes(file), before);
}

// Access's lock file is found beside a database whose name has Czech letters, so the database
// opens read-only there as it does beside any other name, and a writer stops when it appears.
TEST(WindowsFiles, AccessLockFileBesideACzechNamedDatabase) {
  TempDir dir;
  const std::string file = dir.file("žluťoučký katalog.mdb");
  const std::string lock = dir.file("žluťoučký katalog.ldb");
  jet::Database::create(file, workload::spec());
  EXPECT_EQ(jet::accessLockFilePath(file), lock);
  auto writer = jet::Database::open(file, jet::OpenMode::ReadWrite);
  ASSERT_TRUE(writer->writable()) << writer->readOnlyReason();
  HANDLE h = CreateFileW(wide(lock).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(jet::existingAccessLockFile(file), lock);
  jet::Table& t = writer->table(workload::kTable);
  EXPECT_THROW(writer->transaction([&] { t.insert(workload::values(1, {1, 0}, {"a", 1, "", false})); }), jet::Error);
  writer.reset();
  auto db = jet::Database::open(file, jet::OpenMode::ReadWrite);
  EXPECT_FALSE(db->writable());
  EXPECT_TRUE(jet::openedBesideAccess(*db)) << db->readOnlyReason();
  EXPECT_NE(db->readOnlyReason().find(lock), std::string::npos) << db->readOnlyReason();
}

// The byte-range locks as the pager uses them: per open file, shared or exclusive,
// converted both ways, and never in the way of reading the data.
TEST(WindowsFiles, ByteRangeLocksBelongToTheOpenFile) {
  using jet::OsFile;
  TempDir dir;
  const std::string file = dir.file("locks.bin");
  {
    auto f = OsFile::open(file, OsFile::Mode::CreateNew);
    const std::string data(8192, 'd');
    f->writeAt(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_THROW(OsFile::open(file, OsFile::Mode::CreateNew), jet::Error);
  }
  auto a = OsFile::open(file, OsFile::Mode::ReadWrite);
  auto b = OsFile::open(file, OsFile::Mode::ReadWrite);
  auto reader = OsFile::open(file, OsFile::Mode::ReadOnly);
  const uint64_t gate = 0x7FFFFF01;
  constexpr auto Shared = OsFile::Lock::Shared;
  constexpr auto Exclusive = OsFile::Lock::Exclusive;

  EXPECT_TRUE(a->lock(gate, 1, Shared, false));
  EXPECT_TRUE(b->lock(gate, 1, Shared, false));
  EXPECT_FALSE(b->lock(gate, 1, Exclusive, false)) << "exclusive while another handle shares";
  a->unlock(gate, 1);
  EXPECT_FALSE(reader->lock(gate, 1, Exclusive, false)) << "a refused conversion keeps the shared lock";
  EXPECT_TRUE(a->lock(gate, 1, Shared, false));
  EXPECT_FALSE(a->lock(gate, 1, Exclusive, false));
  b->unlock(gate, 1);
  EXPECT_TRUE(a->lock(gate, 1, Exclusive, false)) << "shared converted to exclusive";
  EXPECT_FALSE(b->lock(gate, 1, Shared, false));
  // Data bytes stay readable and writable from every handle while the lock byte is held.
  uint8_t buf[16] = {};
  EXPECT_EQ(reader->readAt(4096, buf, sizeof buf), sizeof buf);
  EXPECT_EQ(buf[0], 'd');
  b->writeAt(0, reinterpret_cast<const uint8_t*>("B"), 1);
  EXPECT_TRUE(a->lock(gate, 1, Shared, false)) << "exclusive converted to shared";
  EXPECT_TRUE(b->lock(gate, 1, Shared, false));
  EXPECT_FALSE(b->lock(gate, 1, Exclusive, false));
  a->unlock(gate, 1);
  a->unlock(gate, 1);  // not held: nothing happens
  EXPECT_TRUE(b->lock(gate, 1, Exclusive, false));
  // Closing a handle releases what it held.
  b.reset();
  EXPECT_TRUE(a->lock(gate, 1, Exclusive, false));
  EXPECT_EQ(a->size(), 8192u);
  a->truncate(4096);
  EXPECT_EQ(reader->size(), 4096u);
  EXPECT_EQ(reader->readAt(4000, buf, sizeof buf), 16u);
  EXPECT_EQ(reader->readAt(4090, buf, sizeof buf), 6u);
  EXPECT_EQ(reader->readAt(0, buf, 1), 1u);
  EXPECT_EQ(buf[0], 'B');
}

TEST(WindowsFiles, OsFunctionsOnWideNames) {
  TempDir dir;
  const std::string a = dir.file("čtvrť.mdb"), b = dir.file("ďolík.mdb");
  EXPECT_FALSE(jet::os::exists(a));
  EXPECT_FALSE(jet::os::remove(a));
  jet::OsFile::open(a, jet::OsFile::Mode::CreateNew).reset();
  EXPECT_TRUE(jet::os::exists(a));
  EXPECT_EQ(jet::os::writeRefusal(a), "");
  EXPECT_TRUE(jet::os::linkNew(a, b));
  EXPECT_FALSE(jet::os::linkNew(a, b)) << "an existing file is never replaced";
  EXPECT_TRUE(jet::os::remove(a));
  EXPECT_TRUE(jet::os::exists(b));
  try {
    jet::OsFile::open(a, jet::OsFile::Mode::ReadOnly);
    ADD_FAILURE() << "a missing file opened";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::Error::Kind::Io);
    EXPECT_NE(std::string(e.what()).find("čtvrť.mdb"), std::string::npos) << e.what();
  }
  for (auto mode : {jet::OsFile::Mode::ReadOnly, jet::OsFile::Mode::ReadWrite}) {
    try {
      jet::OsFile::open(dir.path(), mode);
      ADD_FAILURE() << "a folder opened as a file";
    } catch (const jet::Error& e) {
      EXPECT_EQ(e.kind(), jet::Error::Kind::Io) << "not a rights problem";
      EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos) << e.what();
    }
  }
  EXPECT_NE(jet::os::randomSalt(), jet::os::randomSalt());
}

}  // namespace
