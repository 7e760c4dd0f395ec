// The pager: the database file as fixed-size pages, for readers and writers alike (as SQLite's
// pager serves both its reader and its B-tree). Reads are cached while a lock is held; writes
// happen inside a transaction, journaled so that it reaches the file whole or not at all, and
// readers never see one half done. Every decoder and encoder of the format reaches pages
// through it.
//
// Protocol (all locks are byte-range locks far past any data, so they never cover pages):
// - A writer holds the write lock for its whole transaction. At commit it takes the pending
//   byte and then the read gate exclusively, writes the journal (the original bytes of every
//   page it changes, plus the original file size), syncs it, writes the database, syncs it and
//   removes the journal: the removal is the commit. A journal therefore exists only while its
//   writer holds the read gate exclusively, or after that writer died (a "hot" journal).
// - A reader holds the read gate shared while it reads: for one read operation (ReadLock), for
//   a whole scan, or for as long as a holder of the reads wants one state of the file (the
//   catalogue while it shows rows). So every read made under one hold sees one state, never a
//   commit in progress or half of two. To take the gate, a reader first takes the pending byte
//   shared for a moment: a writer that waits for the gate holds it exclusively, so new readers
//   queue behind it and a stream of readers cannot starve it; and a holder of the reads sees
//   from the pending byte that a writer waits (writerWaiting()) and lets go.
// - Finding a journal while holding the gate means the writer died: the reader takes the write
//   lock and rolls the journal back before reading.
// - The page cache is dropped whenever the gate or the write lock is taken anew, so every
//   reader and writer sees what other processes committed; generation() counts those times.
//   While a hold lasts nothing is dropped: no one else can have committed. Inside a
//   transaction a page reads as the transaction changed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/error.h"

namespace jet {

class OsFile;
struct Format;

class Pager {
 public:
  enum class Access { ReadOnly, ReadWrite };
  // A page's bytes; stays valid while held. A page the transaction changes reads as changed
  // through every holder.
  using Page = std::shared_ptr<const std::vector<uint8_t>>;

  // Opens `path`. When ReadWrite is asked for but the file or its folder cannot be written,
  // the file opens read-only and readOnlyReason() says why. Throws Error(Io) when the file
  // cannot be opened at all. A journal left by a writer that died is rolled back first (when
  // the file cannot be written, its original pages are read from the journal instead).
  static std::unique_ptr<Pager> open(const std::string& path, Access want, unsigned lockTimeoutMs = 30000);

  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  const std::string& path() const { return path_; }
  std::string journalPath() const { return path_ + "-journal"; }
  bool writable() const { return writable_; }
  const std::string& readOnlyReason() const { return readOnlyReason_; }
  // The journal of a change that could not be completed (damaged, or not this file's), kept
  // beside the file, which is read-only while it lies there; "" when there is none.
  const std::string& keptJournal() const { return keptJournal_; }

  // Reads the first `len` bytes of the file (the header page, before its format is known);
  // Error(Format) naming the file when it is shorter.
  void readStart(uint8_t* out, size_t len) const;
  // The layout of the file's version and its code page, once the header has been read. Until
  // then no page can be read.
  void setFormat(const Format& format, uint16_t codePage);
  const Format& format() const { return *format_; }
  uint16_t codePage() const { return codePage_; }
  uint32_t pageSize() const { return pageSize_; }

  // Size of the file as last seen (refreshed whenever a lock is taken); inside a transaction it
  // includes the pages appended so far.
  uint64_t fileSize() const { return fileSize_; }
  uint32_t pageCount() const { return pageSize_ ? static_cast<uint32_t>(fileSize_ / pageSize_) : 0; }

  // Page `n`; Error(Format) naming the file and the page when it lies past the end.
  Page page(uint32_t n);
  // Throws Error(Format): "<file>: page <n>: <what>", with the file and page in its facts.
  [[noreturn]] void fail(uint32_t page, const std::string& what) const;
  // The facts of an error about this file (and `page`), for callers that word it themselves.
  Error::Facts facts(std::optional<uint32_t> page = {}, const char* operation = "") const;

  // Counts the times the file may have changed under us (the gate or the write lock was taken
  // anew after a gap); users that cache what they parsed compare it with the value they saw.
  // It stays the same while a hold lasts, this file's own transactions included.
  uint64_t generation() const { return generation_; }
  // Forgets the cached pages and looks at the file's size again (outside a transaction).
  void invalidate();

  // Shared read lock for one read operation; nests, and needs no gate inside this file's own
  // write transaction. Error(Locked) naming who holds it, where the system tells, when the
  // gate cannot be had within the lock wait.
  class ReadLock {
   public:
    explicit ReadLock(const Pager& p);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

   private:
    Pager& p_;
  };
  // The same, by hand: every lockShared() is matched by one unlockShared().
  void lockShared();
  void unlockShared();

  // A hold that may be let go for a writer (the reads a user looks at, as opposed to a scan that
  // must finish on one state): while only such holds are in force, a commit of another Pager of
  // this file in this thread lets the gate go (yieldReads) instead of waiting for it, and so does
  // begin() when another process holds the write lock. The holder learns it from gateHeld() and
  // generation(); its next read takes the gate anew.
  void holdYieldable();
  void releaseYieldable();
  // Lets the gate go when only yieldable holds are in force; true when it did.
  bool yieldReads();
  // The gate is held (by a read hold or a transaction of ours).
  bool gateHeld() const { return gateHeld_; }
  // Another process (or Pager) waits to commit, or is committing, while we hold the gate.
  bool writerWaiting();

  // Write transactions. begin() waits for the write lock (Error(Locked) after the lock wait),
  // rolls back a left-over journal and drops the cache; under a read hold it takes the write
  // lock only if it is free (what the hold read stays true), and otherwise lets yieldable holds
  // go or, under a scan, fails with Error(Locked). Changed and appended pages stay in memory
  // until commit(), which keeps a read hold's gate, shared again, once it is done.
  void begin();
  bool inTransaction() const { return inTransaction_; }
  // The transaction's copy of page n, to change in place (made from the current bytes on
  // first use); valid until the transaction ends.
  uint8_t* modify(uint32_t n);
  // Appends a page with these bytes (pageSize() of them); its number. Which pages are in use is
  // the global usage map's business (table/usage_map.h allocates through it).
  uint32_t append(const uint8_t* bytes);
  // Between two changes of a transaction (no pointer from modify() held): once the pages it
  // appended hold more than a few megabytes of memory, the older ones move to a scratch file
  // beside the database, to be copied in at the commit. A long transaction's memory so stays
  // flat; the database file and the journal see nothing of it before the commit, and the
  // scratch file goes when the transaction ends, or with the process.
  void spillAppended();
  void commit();
  void rollback();  // forgets the changes and releases the lock; never throws

  // How long a lock is waited for before Error(Locked) (milliseconds).
  void setLockTimeout(unsigned ms) { lockTimeoutMs_ = ms; }
  unsigned lockTimeout() const { return lockTimeoutMs_; }

 private:
  using Buffer = std::shared_ptr<std::vector<uint8_t>>;
  Pager() = default;
  void init(Access want);
  void refresh();
  void readRaw(uint64_t offset, uint8_t* out, size_t len) const;
  Buffer load(uint32_t n) const;
  void remember(uint32_t n, const Buffer& buf);
  bool takeLock(uint64_t offset, bool exclusive, bool wait);
  bool takeLockOn(OsFile& file, uint64_t offset, bool exclusive, bool wait) const;
  [[noreturn]] void lockedOut(OsFile& file, uint64_t offset) const;
  void releaseLock(uint64_t offset);
  // Takes the gate shared, queued behind a writer that waits for it (the pending byte).
  void takeGateShared();
  // Takes the gate shared, rolling back a hot journal first.
  void acquireGate();
  void dropCache();
  // A hot journal as it can be used: the original pages of its intact records and the size of
  // the file before its transaction (usable: its header is intact and it is this file's), and
  // whether that is all of it.
  struct HotJournal {
    bool usable = false, whole = false;
    std::map<uint32_t, std::vector<uint8_t>> pages;
    uint64_t originalSize = 0;
  };
  HotJournal readHotJournal() const;
  // Rolls back a hot journal as far as it is intact; the caller holds the write lock. False when
  // it was not whole: it is kept and the file is read-only from now on.
  bool recover(OsFile& file);
  void keepJournal();
  // Writes the journal of the open transaction; `placed` once it lies under its own name.
  void writeJournal(bool& placed);
  void releaseAll() noexcept;
  uint32_t firstAppended() const { return static_cast<uint32_t>(originalSize_ / pageSize_); }
  bool inScratch(uint32_t n) const;
  void copyScratchIn();
  void dropScratch() noexcept;

  std::string path_;
  bool writable_ = false;
  std::string readOnlyReason_;
  std::string keptJournal_;
  const Format* format_ = nullptr;
  uint16_t codePage_ = 0;
  uint32_t pageSize_ = 0;
  uint64_t fileSize_ = 0;

  std::unique_ptr<OsFile> file_;
  unsigned lockTimeoutMs_ = 30000;
  uint64_t generation_ = 0;
  int sharedDepth_ = 0;     // read holds in force: ReadLocks, scans, yieldable holds
  int yieldableDepth_ = 0;  // of which yieldable
  bool gateHeld_ = false;   // the gate is ours: shared, or exclusive while committing
  bool pendingHeld_ = false;
  bool haveWriteLock_ = false;
  bool inTransaction_ = false;
  uint64_t originalSize_ = 0;         // file size when the transaction began
  std::map<uint32_t, Buffer> dirty_;  // page -> new bytes (ordered for writing)
  // Appended pages spilled out of memory: page n at (n - firstAppended()) * pageSize_ in
  // scratch_, inScratch_ by the same index.
  std::unique_ptr<OsFile> scratch_;
  std::vector<bool> inScratch_;
  size_t appendedInMemory_ = 0;  // appended pages held in dirty_
  // Pages read while a lock is held; cleared when a lock is taken or released.
  std::unordered_map<uint32_t, Buffer> cache_;
  // Original pages of a hot journal we could not roll back (read-only file).
  std::map<uint32_t, std::vector<uint8_t>> overlay_;
  uint64_t overlaySize_ = 0;
  bool hasOverlay_ = false;
};

}  // namespace jet
