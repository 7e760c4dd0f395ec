// Windows side of the pager's system calls: UTF-16 names, shared opening, LockFileEx
// byte-range locks, FlushFileBuffers.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "jet/error.h"
#include "file/os_file.h"

namespace jet {

namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0)
    throw Error(Error::Kind::Io, utf8 + ": the file name is not valid UTF-8",
                Error::Facts{utf8, {}, "MultiByteToWideChar", static_cast<int>(GetLastError())});
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string systemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string out;
  if (n && buf) {
    int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(len));
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  }
  if (buf) LocalFree(buf);
  if (out.empty()) out = "system error " + std::to_string(code);
  return out;
}

bool rightsError(DWORD e) {
  return e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT || e == ERROR_SHARING_VIOLATION ||
         e == ERROR_LOCK_VIOLATION;
}

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

class Win32File final : public OsFile {
 public:
  Win32File(const std::string& path, Mode mode) : path_(path) {
    if (mode == Mode::Scratch) {
      openScratch();
      return;
    }
    DWORD access = GENERIC_READ | (mode == Mode::ReadOnly ? 0 : GENERIC_WRITE);
    DWORD disposition = mode == Mode::CreateNew ? CREATE_NEW : OPEN_EXISTING;
    // Others may read, write and delete (the journal is removed while readers may hold it).
    h_ = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h_ == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      // Windows refuses to open a folder as "access denied", which would read as a rights problem.
      DWORD attrs = GetFileAttributesW(wide(path).c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        throw Error(Error::Kind::Io, path + ": is a folder, not a file",
                    Error::Facts{path, {}, "CreateFile", static_cast<int>(e)});
      if (mode == Mode::ReadWrite && rightsError(e))
        throw Error(Error::Kind::ReadOnly, path + ": the file cannot be written (" + systemMessage(e) + ")",
                    Error::Facts{path, {}, "CreateFile", static_cast<int>(e)});
      throw Error(Error::Kind::Io, path + ": " + systemMessage(e),
                  Error::Facts{path, {}, "CreateFile", static_cast<int>(e)});
    }
  }
  ~Win32File() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  uint64_t size() override {
    LARGE_INTEGER s{};
    if (!GetFileSizeEx(h_, &s)) fail("size");
    return static_cast<uint64_t>(s.QuadPart);
  }

  size_t readAt(uint64_t offset, uint8_t* out, size_t len) override {
    size_t done = 0;
    while (done < len) {
      OVERLAPPED ov = at(offset + done);
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(len - done, 1u << 30)), got = 0;
      if (!ReadFile(h_, out + done, chunk, &got, &ov)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        fail("read");
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void writeAt(uint64_t offset, const uint8_t* data, size_t len) override {
    size_t done = 0;
    while (done < len) {
      OVERLAPPED ov = at(offset + done);
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(len - done, 1u << 30)), put = 0;
      if (!WriteFile(h_, data + done, chunk, &put, &ov)) fail("write");
      if (put == 0) {
        SetLastError(ERROR_DISK_FULL);
        fail("write");
      }
      done += put;
    }
  }

  void truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) fail("truncate");
  }

  void sync() override {
    if (!FlushFileBuffers(h_)) fail("sync");
  }

  bool lock(uint64_t offset, uint64_t len, Lock kind, bool wait) override {
    auto held = held_.find(offset);
    if (held != held_.end()) {
      if (held->second == kind) return true;
      if (kind == Lock::Shared) {
        // Down: a shared lock may overlap this handle's own exclusive one, and the first unlock
        // of a doubly locked range drops the exclusive lock, so nobody gets in between.
        if (!rawLock(offset, len, Lock::Shared, wait)) return false;
        unlockRaw(offset, len);
        held->second = Lock::Shared;
        return true;
      }
      // Up: an exclusive lock may not overlap any other, this handle's included, so the shared
      // one goes first; when the exclusive one is refused, the shared one is taken back.
      unlockRaw(offset, len);
      held_.erase(held);
      if (rawLock(offset, len, Lock::Exclusive, wait)) {
        held_[offset] = Lock::Exclusive;
        return true;
      }
      if (rawLock(offset, len, Lock::Shared, false)) held_[offset] = Lock::Shared;
      return false;
    }
    if (!rawLock(offset, len, kind, wait)) return false;
    held_[offset] = kind;
    return true;
  }

  // Windows does not say who holds a byte-range lock.
  std::optional<int64_t> lockHolder(uint64_t, uint64_t) override { return std::nullopt; }

  void unlock(uint64_t offset, uint64_t len) override {
    // Like POSIX, unlocking what is not held does nothing (Windows would report an error).
    if (held_.erase(offset) == 0) return;
    unlockRaw(offset, len);
  }

 private:
  bool rawLock(uint64_t offset, uint64_t len, Lock kind, bool wait) {
    DWORD flags = (kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    OVERLAPPED o = at(offset);
    if (LockFileEx(h_, flags, 0, static_cast<DWORD>(len), static_cast<DWORD>(len >> 32), &o)) return true;
    DWORD e = GetLastError();
    if (!wait && (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)) return false;
    fail("lock");
  }

  void unlockRaw(uint64_t offset, uint64_t len) {
    OVERLAPPED o = at(offset);
    UnlockFileEx(h_, 0, static_cast<DWORD>(len), static_cast<DWORD>(len >> 32), &o);
  }

  // A new file beside `path_` that Windows deletes when the handle closes, also when the
  // process dies.
  void openScratch() {
    std::random_device rd;
    DWORD e = 0;
    for (int attempt = 0; attempt < 16 && h_ == INVALID_HANDLE_VALUE; ++attempt) {
      char ending[24];
      std::snprintf(ending, sizeof ending, "-scratch-%08x", static_cast<unsigned>(rd()));
      h_ = CreateFileW(wide(path_ + ending).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h_ == INVALID_HANDLE_VALUE && (e = GetLastError()) != ERROR_FILE_EXISTS) break;
    }
    if (h_ == INVALID_HANDLE_VALUE)
      throw Error(Error::Kind::Io, path_ + ": no scratch file beside it (" + systemMessage(e) + ")",
                  Error::Facts{path_, {}, "CreateFile", static_cast<int>(e)});
  }
  [[noreturn]] void fail(const char* what) {
    DWORD e = GetLastError();
    throw Error(Error::Kind::Io, path_ + ": " + what + " failed: " + systemMessage(e),
                Error::Facts{path_, {}, what, static_cast<int>(e)});
  }
  std::string path_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
  std::map<uint64_t, Lock> held_;
};

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace

std::unique_ptr<OsFile> OsFile::open(const std::string& path, Mode mode) {
  return std::make_unique<Win32File>(path, mode);
}

namespace os {

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool remove(const std::string& path) {
  if (DeleteFileW(wide(path).c_str())) return true;
  DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return false;
  throw Error(Error::Kind::Io, path + ": cannot remove: " + systemMessage(e),
              Error::Facts{path, {}, "DeleteFile", static_cast<int>(e)});
}

bool linkNew(const std::string& from, const std::string& to) {
  if (CreateHardLinkW(wide(to).c_str(), wide(from).c_str(), nullptr)) return true;
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
  // File systems without hard links: a move that never replaces.
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
  throw Error(Error::Kind::Io, to + ": cannot create: " + systemMessage(e),
              Error::Facts{to, {}, "MoveFileEx", static_cast<int>(e)});
}

int64_t processId() { return static_cast<int64_t>(GetCurrentProcessId()); }
std::string processName(int64_t) { return ""; }

bool moveNew(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
  throw Error(Error::Kind::Io, to + ": cannot create: " + systemMessage(e),
              Error::Facts{to, {}, "MoveFileEx", static_cast<int>(e)});
}

void syncFolderOf(const std::string&) {
  // NTFS journals its own folder changes; folders cannot be flushed through a handle here.
}

std::string writeRefusal(const std::string& path) {
  DWORD attrs = GetFileAttributesW(wide(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return "";
  if (attrs & FILE_ATTRIBUTE_READONLY) return path + ": the file is read-only";
  // The journal needs a file beside the database: try to make one.
  std::string probe = folderOf(path) + "\\.murvela-probe-" + std::to_string(GetCurrentProcessId());
  HANDLE h = CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_EXISTS) return "";
    return path + ": the folder " + folderOf(path) +
           " is read-only, so the journal that keeps writes safe cannot be made (" + systemMessage(e) + ")";
  }
  CloseHandle(h);
  return "";
}

void pause(unsigned ms) { Sleep(ms); }

uint32_t randomSalt() {
  static std::mt19937 gen(std::random_device{}() ^ static_cast<uint32_t>(GetCurrentProcessId()) ^
                          static_cast<uint32_t>(GetTickCount64()));
  return static_cast<uint32_t>(gen());
}

}  // namespace os

}  // namespace jet
