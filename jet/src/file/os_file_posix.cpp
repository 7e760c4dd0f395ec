#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "jet/error.h"
#include "file/os_file.h"

namespace jet {

namespace {

std::string errnoText(int e) { return std::strerror(e); }

bool rightsError(int e) { return e == EACCES || e == EROFS || e == EPERM; }

struct flock lockRange(short type, uint64_t offset, uint64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(len);
  return fl;
}

class PosixFile final : public OsFile {
 public:
  PosixFile(const std::string& path, Mode mode) : path_(path) {
    if (mode == Mode::Scratch) {
      openScratch();
      return;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
      case Mode::ReadOnly: flags |= O_RDONLY; break;
      case Mode::ReadWrite: flags |= O_RDWR; break;
      case Mode::CreateNew:
      case Mode::Scratch: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
      int e = errno;
      if (mode == Mode::ReadWrite && rightsError(e))
        throw Error(Error::Kind::ReadOnly, path + ": the file cannot be written (" + errnoText(e) + ")",
                    Error::Facts{path, {}, "open", e});
      throw Error(Error::Kind::Io, path + ": " + errnoText(e), Error::Facts{path, {}, "open", e});
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw Error(Error::Kind::Io, path + ": is a folder, not a file", Error::Facts{path, {}, "open", EISDIR});
    }
  }
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail("stat");
    return static_cast<uint64_t>(st.st_size);
  }

  size_t readAt(uint64_t offset, uint8_t* out, size_t len) override {
    size_t done = 0;
    while (done < len) {
      ssize_t r = ::pread(fd_, out + done, len - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        fail("read");
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  void writeAt(uint64_t offset, const uint8_t* data, size_t len) override {
    size_t done = 0;
    while (done < len) {
      ssize_t r = ::pwrite(fd_, data + done, len - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        fail("write");
      }
      done += static_cast<size_t>(r);
    }
  }

  void truncate(uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      if (errno != EINTR) fail("truncate");
  }

  void sync() override {
#if defined(__APPLE__)
    if (::fcntl(fd_, F_FULLFSYNC) == 0) return;
#endif
    while (::fsync(fd_) != 0)
      if (errno != EINTR) fail("sync");
  }

  bool lock(uint64_t offset, uint64_t len, Lock kind, bool wait) override {
    struct flock fl = lockRange(kind == Lock::Shared ? F_RDLCK : F_WRLCK, offset, len);
    for (;;) {
      int r;
#ifdef F_OFD_SETLK
      // Locks owned by this open file, not by the process: two handles in one process exclude
      // each other, and closing one does not drop the other's locks. File systems without them
      // get the classic per-process locks.
      if (!classicLocks_) {
        r = ::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
        if (r != 0 && errno == EINVAL) {
          classicLocks_ = true;
          continue;
        }
      } else {
        r = ::fcntl(fd_, wait ? F_SETLKW : F_SETLK, &fl);
      }
#else
      r = ::fcntl(fd_, wait ? F_SETLKW : F_SETLK, &fl);
#endif
      if (r == 0) return true;
      if (errno == EINTR) continue;
      if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
      // A file system without locks: readers still read (as any reader without locks would);
      // writers are refused, since they could not keep others from a half-done transaction.
      if (kind == Lock::Shared && (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)) return true;
      fail("lock");
    }
  }

  std::optional<int64_t> lockHolder(uint64_t offset, uint64_t len) override {
    struct flock fl = lockRange(F_WRLCK, offset, len);
#ifdef F_OFD_GETLK
    const int r = ::fcntl(fd_, classicLocks_ ? F_GETLK : F_OFD_GETLK, &fl);
#else
    const int r = ::fcntl(fd_, F_GETLK, &fl);
#endif
    if (r != 0 || fl.l_type == F_UNLCK) return std::nullopt;
    // Open-file locks, as this engine takes them, name no process (-1).
    return fl.l_pid > 0 ? static_cast<int64_t>(fl.l_pid) : -1;
  }

  void unlock(uint64_t offset, uint64_t len) override {
    struct flock fl = lockRange(F_UNLCK, offset, len);
#ifdef F_OFD_SETLK
    ::fcntl(fd_, classicLocks_ ? F_SETLK : F_OFD_SETLK, &fl);
#else
    ::fcntl(fd_, F_SETLK, &fl);
#endif
  }

 private:
  // A new file beside `path_`, unlinked once open: nothing is left behind whatever happens.
  void openScratch() {
    std::random_device rd;
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      char ending[24];
      std::snprintf(ending, sizeof ending, "-scratch-%08x", static_cast<unsigned>(rd()));
      const std::string name = path_ + ending;
      fd_ = ::open(name.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd_ >= 0) ::unlink(name.c_str());
      else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
      int e = errno;
      throw Error(Error::Kind::Io, path_ + ": no scratch file beside it (" + errnoText(e) + ")",
                  Error::Facts{path_, {}, "open", e});
    }
  }
  [[noreturn]] void fail(const char* what) {
    int e = errno;
    throw Error(Error::Kind::Io, path_ + ": " + what + " failed: " + errnoText(e), Error::Facts{path_, {}, what, e});
  }
  std::string path_;
  int fd_ = -1;
  bool classicLocks_ = false;
};

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::unique_ptr<OsFile> OsFile::open(const std::string& path, Mode mode) {
  return std::make_unique<PosixFile>(path, mode);
}

namespace os {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  int e = errno;
  throw Error(Error::Kind::Io, path + ": cannot remove: " + errnoText(e), Error::Facts{path, {}, "remove", e});
}

bool linkNew(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  int e = errno;
  // File systems without hard links (FAT, some network shares): a move that replaces nothing.
  if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK) {
    if (exists(to)) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    e = errno;
  }
  throw Error(Error::Kind::Io, to + ": cannot create: " + errnoText(e), Error::Facts{to, {}, "link", e});
}

bool moveNew(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    const int e = errno;
    throw Error(Error::Kind::Io, to + ": cannot create: " + errnoText(e), Error::Facts{to, {}, "rename", e});
  }
#endif
  // File systems without an exclusive rename: a second name, then the first one gone.
  if (!linkNew(from, to)) return false;
  remove(from);
  return true;
}

void syncFolderOf(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // some file systems do not let folders be opened; nothing more to do
  ::fsync(fd);
  ::close(fd);
}

std::string writeRefusal(const std::string& path) {
  if (::access(path.c_str(), F_OK) != 0) return "";  // let open() report the missing file
  if (::access(path.c_str(), W_OK) != 0)
    return path + ": the file is read-only (" + errnoText(errno) + ")";
  std::string folder = folderOf(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return path + ": the folder " + folder + " is read-only, so the journal that keeps writes safe cannot be made (" +
           errnoText(errno) + ")";
  return "";
}

int64_t processId() { return static_cast<int64_t>(::getpid()); }

std::string processName(int64_t pid) {
#ifdef __linux__
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
#else
  (void)pid;
  return "";
#endif
}

void pause(unsigned ms) {
  struct timespec ts {};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t randomSalt() {
  static std::mt19937 gen(std::random_device{}() ^ static_cast<uint32_t>(::getpid()));
  return static_cast<uint32_t>(gen());
}

}  // namespace os

}  // namespace jet
