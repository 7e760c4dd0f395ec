// The operating-system calls the pager needs, behind one small interface: a POSIX side
// (os_file_posix.cpp) and a Win32 side (os_file_win32.cpp). Nothing else in the engine calls
// the OS for file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jet {

class OsFile {
 public:
  enum class Mode {
    ReadOnly,
    ReadWrite,
    CreateNew,  // read-write; fails when the file exists
    Scratch,    // read-write, a new file named after `path` with an ending of its own, which
                // goes when closed (at once on POSIX) and is never seen as a database's file
  };
  enum class Lock { Shared, Exclusive };

  // Throws Error(Io) with the system's reason. For ReadWrite a refusal for lack of rights
  // throws Error(ReadOnly), so that the caller can fall back to reading.
  static std::unique_ptr<OsFile> open(const std::string& path, Mode mode);

  virtual ~OsFile() = default;
  virtual uint64_t size() = 0;
  // Reads up to len bytes; returns how many (less only at the end of the file).
  virtual size_t readAt(uint64_t offset, uint8_t* out, size_t len) = 0;
  virtual void writeAt(uint64_t offset, const uint8_t* data, size_t len) = 0;
  virtual void truncate(uint64_t size) = 0;
  virtual void sync() = 0;
  // Byte-range lock on [offset, offset+len) of this open file (not per process: two opens of
  // one file in one process exclude each other too). Returns false when `wait` is false and
  // the range is taken. A held range may be converted from shared to exclusive and back.
  virtual bool lock(uint64_t offset, uint64_t len, Lock kind, bool wait) = 0;
  virtual void unlock(uint64_t offset, uint64_t len) = 0;
  // Who holds a lock that keeps an exclusive one on the range from us: the process, where the
  // system tells (-1 when it tells only that one is held, nullopt when nothing is held or the
  // system does not say).
  virtual std::optional<int64_t> lockHolder(uint64_t offset, uint64_t len) = 0;
};

namespace os {
bool exists(const std::string& path);
// Removes a file; false when it was not there. Throws Error(Io) on other failures.
bool remove(const std::string& path);
// Gives the file `from` the further name `to`; false when `to` exists. Never replaces a file.
bool linkNew(const std::string& from, const std::string& to);
// Gives the file `from` the name `to` instead; false (and `from` left) when `to` exists.
// Never replaces a file.
bool moveNew(const std::string& from, const std::string& to);
// Makes a change of the folder's entries (a file created or removed) durable.
void syncFolderOf(const std::string& path);
// Why a writer cannot work beside `path` (the file read-only, the folder not writable for the
// journal), or "" when it can.
std::string writeRefusal(const std::string& path);
// This process's id.
int64_t processId();
// The name of a running process, "" when the system does not tell.
std::string processName(int64_t pid);
// Sleeps a little while waiting for a lock.
void pause(unsigned milliseconds);
// A number that differs between processes and calls (journal salt).
uint32_t randomSalt();
}  // namespace os

}  // namespace jet
