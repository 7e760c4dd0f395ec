#include "file/pager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "file/journal.h"
#include "file/os_file.h"
#include "format/format.h"
#include "format/layout.h"

namespace jet {

namespace {

// Lock bytes just below 2 GiB, the largest size a Jet file may reach, so they never cover data
// and never meet the ranges the Jet engine itself locks.
constexpr uint64_t kWriteLockByte = 0x7FFFFF00;
constexpr uint64_t kReadGateByte = 0x7FFFFF01;
// Taken exclusively by a writer from before it waits for the gate until its commit is done,
// and shared for a moment by a reader on its way to the gate.
constexpr uint64_t kPendingByte = 0x7FFFFF02;
// Held shared by every open Pager, so that a lock refused can be told to be one of ours.
constexpr uint64_t kPresenceByte = 0x7FFFFF03;

// The part of page 0 that ties a journal to its file.
constexpr size_t kTagBytes = layout::kHeaderIdentityLength;

// Pages kept while a lock is held; a long scan must not pin the whole file in memory. A
// transaction reads its index and map pages again and again; readers, who may hold the lock
// for as long as a window shows rows, need few pages more than once.
constexpr size_t kCacheLimit = 4096;
constexpr size_t kReadCacheLimit = 256;

// The Pagers of this process, so that a commit can let the yieldable holds of another Pager of
// the same file in the same thread go, which would otherwise wait for a thread that waits for it.
struct Registered {
  Pager* pager;
  std::string path;
  std::thread::id thread;
  int64_t process;  // a child made by fork has a copy of the list: not its Pagers
};
std::mutex registryMutex;
std::vector<Registered>& registry() {
  static std::vector<Registered> r;
  return r;
}

void yieldOthers(const Pager* self, const std::string& path) {
  std::vector<Pager*> others;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const Registered& r : registry())
      if (r.pager != self && r.path == path && r.thread == std::this_thread::get_id() && r.process == os::processId())
        others.push_back(r.pager);
  }
  for (Pager* p : others) p->yieldReads();
}

// Memory a transaction's appended pages may hold before the older ones are spilled.
constexpr size_t kAppendedInMemory = 8u << 20;
// Bytes copied at a time between the scratch file and the database.
constexpr size_t kCopyRun = 1u << 20;

}  // namespace

Pager::~Pager() {
  releaseAll();
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Registered& e) { return e.pager == this; }), r.end());
}

std::unique_ptr<Pager> Pager::open(const std::string& path, Access want, unsigned lockTimeoutMs) {
  std::unique_ptr<Pager> p(new Pager());
  p->path_ = path;
  p->lockTimeoutMs_ = lockTimeoutMs;
  p->init(want);
  return p;
}

void Pager::init(Access want) {
  if (want == Access::ReadWrite) {
    std::string refusal = os::writeRefusal(path_);
    if (refusal.empty()) {
      try {
        file_ = OsFile::open(path_, OsFile::Mode::ReadWrite);
        writable_ = true;
      } catch (const Error& e) {
        if (e.kind() != Error::Kind::ReadOnly) throw;
        readOnlyReason_ = e.what();
      }
    } else {
      readOnlyReason_ = refusal;
    }
  }
  if (!file_) file_ = OsFile::open(path_, OsFile::Mode::ReadOnly);
  file_->lock(kPresenceByte, 1, OsFile::Lock::Shared, false);  // best effort: only a hint for messages
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().push_back({this, path_, std::this_thread::get_id(), os::processId()});
  }
  refresh();
  if (os::exists(journalPath())) {
    // A left-over journal: roll it back under the write lock (taking the gate does exactly that).
    ReadLock lock(*this);
  }
}

void Pager::refresh() {
  if (inTransaction_) return;  // the transaction's view includes its appended pages
  fileSize_ = hasOverlay_ ? overlaySize_ : file_->size();
}

void Pager::invalidate() {
  if (inTransaction_) return;
  cache_.clear();
  refresh();
}

void Pager::fail(uint32_t page, const std::string& what) const {
  throw Error(Error::Kind::Format, path_ + ": page " + std::to_string(page) + ": " + what, facts(page));
}

void Pager::readRaw(uint64_t offset, uint8_t* out, size_t len) const {
  size_t got = file_->readAt(offset, out, len);
  if (got < len)
    throw Error(Error::Kind::Format, path_ + ": file ends at byte " + std::to_string(offset + got) + " (truncated?)",
                facts({}, "read"));
}

void Pager::readStart(uint8_t* out, size_t len) const {
  if (len > fileSize_)
    throw Error(Error::Kind::Format, path_ + ": file ends at byte " + std::to_string(fileSize_) + " (truncated?)",
                facts({}, "read"));
  readRaw(0, out, len);
  // Page 0 as the journal of a writer that died left it, when the file could not be rolled back.
  if (hasOverlay_)
    if (auto it = overlay_.find(0); it != overlay_.end())
      std::memcpy(out, it->second.data(), std::min(len, it->second.size()));
}

void Pager::setFormat(const Format& format, uint16_t codePage) {
  format_ = &format;
  codePage_ = codePage;
  pageSize_ = format.pageSize;
}

Error::Facts Pager::facts(std::optional<uint32_t> page, const char* operation) const {
  return Error::Facts{path_, page, operation, 0};
}

Pager::Buffer Pager::load(uint32_t n) const {
  auto buf = std::make_shared<std::vector<uint8_t>>(pageSize_);
  if (inScratch(n)) {
    const uint64_t at = static_cast<uint64_t>(n - firstAppended()) * pageSize_;
    if (scratch_->readAt(at, buf->data(), pageSize_) != pageSize_)
      throw Error(Error::Kind::Io, path_ + ": page " + std::to_string(n) + " is missing from the scratch file",
                  facts(n, "read"));
    return buf;
  }
  if (hasOverlay_) {
    auto it = overlay_.find(n);
    if (it != overlay_.end()) {
      std::memcpy(buf->data(), it->second.data(), pageSize_);
      return buf;
    }
  }
  readRaw(static_cast<uint64_t>(n) * pageSize_, buf->data(), pageSize_);
  return buf;
}

Pager::Page Pager::page(uint32_t n) {
  if (pageSize_ == 0) throw Error(Error::Kind::Format, path_ + ": page size not known yet", facts());
  if (n >= pageCount())
    throw Error(Error::Kind::Format,
                path_ + ": page " + std::to_string(n) + " lies past the end of the file (" +
                    std::to_string(pageCount()) + " pages; truncated?)",
                facts(n, "read"));
  const bool locked = gateHeld_ || haveWriteLock_;
  if (locked) {
    // Changed pages are in the cache too while it has room: one look-up for most reads.
    auto it = cache_.find(n);
    if (it != cache_.end()) return it->second;
  }
  if (!dirty_.empty()) {
    auto it = dirty_.find(n);
    if (it != dirty_.end()) return it->second;
  }
  if (!locked) return load(n);
  Buffer buf = load(n);
  remember(n, buf);
  return buf;
}

void Pager::remember(uint32_t n, const Buffer& buf) {
  // A bounded cache: scans touch each page once, definitions and maps are read again often.
  if (cache_.size() >= (inTransaction_ ? kCacheLimit : kReadCacheLimit)) cache_.clear();
  cache_[n] = buf;
}

void Pager::dropCache() {
  cache_.clear();
  ++generation_;
}

bool Pager::takeLock(uint64_t offset, bool exclusive, bool wait) { return takeLockOn(*file_, offset, exclusive, wait); }

bool Pager::takeLockOn(OsFile& file, uint64_t offset, bool exclusive, bool wait) const {
  auto kind = exclusive ? OsFile::Lock::Exclusive : OsFile::Lock::Shared;
  if (!wait) return file.lock(offset, 1, kind, false);
  // Poll rather than block, so that a stuck peer turns into an error instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockTimeoutMs_);
  unsigned pause = 1;
  while (!file.lock(offset, 1, kind, false)) {
    if (std::chrono::steady_clock::now() > deadline) lockedOut(file, offset);
    os::pause(pause);
    if (pause < 16) pause *= 2;
  }
  return true;
}

void Pager::lockedOut(OsFile& file, uint64_t offset) const {
  Error::LockHolder who;
  if (std::optional<int64_t> pid = file.lockHolder(offset, 1); pid && *pid > 0) {
    who.pid = *pid;
    who.program = os::processName(*pid);
  }
  // Our own presence lock converts to exclusive only when no other Pager has the file open.
  if (file.lock(kPresenceByte, 1, OsFile::Lock::Exclusive, false))
    file.lock(kPresenceByte, 1, OsFile::Lock::Shared, false);
  else
    who.sameEngine = true;
  throw Error(Error::Kind::Locked, path_ + ": another program keeps the database locked; try again later",
              facts({}, "lock"), std::move(who));
}

void Pager::releaseLock(uint64_t offset) { file_->unlock(offset, 1); }

void Pager::takeGateShared() {
  // A writer that waits for the gate holds the pending byte: wait behind it.
  takeLock(kPendingByte, false, true);
  try {
    takeLock(kReadGateByte, false, true);
  } catch (...) {
    releaseLock(kPendingByte);
    throw;
  }
  releaseLock(kPendingByte);
  gateHeld_ = true;
}

void Pager::acquireGate() {
  for (;;) {
    takeGateShared();
    // A journal kept as damaged stays; it is not rolled back again with every read.
    if (!keptJournal_.empty() || !os::exists(journalPath())) break;
    // Hot journal (its writer would hold the gate exclusively if alive): roll it back, through
    // a second, writable handle when this one is read-only.
    releaseLock(kReadGateByte);
    gateHeld_ = false;
    std::unique_ptr<OsFile> rw;
    OsFile* w = writable_ ? file_.get() : nullptr;
    if (!w) {
      try {
        rw = OsFile::open(path_, OsFile::Mode::ReadWrite);
        w = rw.get();
      } catch (const Error&) {
        w = nullptr;
      }
    }
    if (!w) {
      // We cannot write the file: read the journal's original pages in place of the file's.
      HotJournal j = readHotJournal();
      if (j.usable) {
        overlay_ = std::move(j.pages);
        overlaySize_ = j.originalSize;
        hasOverlay_ = true;
      }
      if (!j.whole) keepJournal();
      takeGateShared();
      break;
    }
    takeLockOn(*w, kWriteLockByte, true, true);
    try {
      takeLockOn(*w, kPendingByte, true, true);
      takeLockOn(*w, kReadGateByte, true, true);
      recover(*w);
    } catch (...) {
      w->unlock(kReadGateByte, 1);
      w->unlock(kPendingByte, 1);
      w->unlock(kWriteLockByte, 1);
      throw;
    }
    w->unlock(kReadGateByte, 1);
    w->unlock(kPendingByte, 1);
    w->unlock(kWriteLockByte, 1);
  }
  dropCache();
  refresh();
}

void Pager::lockShared() {
  ++sharedDepth_;
  // Inside our own transaction reads need no gate: no one else can commit.
  if (gateHeld_ || haveWriteLock_) return;
  try {
    acquireGate();
  } catch (...) {
    --sharedDepth_;
    throw;
  }
}

void Pager::unlockShared() {
  if (sharedDepth_ == 0) return;
  if (--sharedDepth_ > 0 || !gateHeld_) return;
  if (inTransaction_) return;  // the commit takes the gate anyway; it gives it up at the end
  releaseLock(kReadGateByte);
  gateHeld_ = false;
  cache_.clear();
}

void Pager::holdYieldable() {
  lockShared();
  ++yieldableDepth_;
}

void Pager::releaseYieldable() {
  if (yieldableDepth_ == 0) return;
  --yieldableDepth_;
  unlockShared();
}

bool Pager::yieldReads() {
  if (!gateHeld_ || haveWriteLock_ || sharedDepth_ == 0 || sharedDepth_ != yieldableDepth_) return false;
  releaseLock(kReadGateByte);
  gateHeld_ = false;
  cache_.clear();
  return true;
}

bool Pager::writerWaiting() {
  if (!gateHeld_ || haveWriteLock_) return false;
  if (!file_->lock(kPendingByte, 1, OsFile::Lock::Shared, false)) return true;
  file_->unlock(kPendingByte, 1);
  return false;
}

Pager::ReadLock::ReadLock(const Pager& p) : p_(const_cast<Pager&>(p)) { p_.lockShared(); }
Pager::ReadLock::~ReadLock() { p_.unlockShared(); }

Pager::HotJournal Pager::readHotJournal() const {
  HotJournal h;
  std::vector<uint8_t> bytes;
  try {
    auto j = OsFile::open(journalPath(), OsFile::Mode::ReadOnly);
    bytes.resize(static_cast<size_t>(j->size()));
    if (!bytes.empty() && j->readAt(0, bytes.data(), bytes.size()) != bytes.size()) return h;
  } catch (const Error&) {
    return h;  // unreadable: kept, as a damaged one is
  }
  JournalRead r = readJournal(bytes);
  if (!r.headerIntact || (pageSize_ && r.contents.pageSize != pageSize_)) return h;
  // A journal of another file that had this name is not applied to this one.
  std::vector<uint8_t> first(r.contents.pageSize);
  if (file_->readAt(0, first.data(), first.size()) != first.size()) return h;
  if (journalTag(first.data(), std::min<size_t>(first.size(), kTagBytes)) != r.contents.fileTag) return h;
  h.usable = true;
  h.whole = r.whole();
  h.originalSize = r.contents.originalSize;
  const uint64_t ps = r.contents.pageSize;
  for (auto& [n, data] : r.contents.pages)
    if (static_cast<uint64_t>(n) * ps < h.originalSize) h.pages[n] = std::move(data);
  return h;
}

void Pager::keepJournal() {
  keptJournal_ = journalPath();
  writable_ = false;
  readOnlyReason_ = path_ + ": the last change was not completed, and its journal " + keptJournal_ +
                    " is damaged or belongs to another file: both are kept for recovery and the file is read-only";
}

bool Pager::recover(OsFile& file) {
  if (!os::exists(journalPath())) return true;
  HotJournal j = readHotJournal();
  if (j.usable) {
    // Every intact original goes back, and the pages the transaction appended go.
    for (auto& [n, data] : j.pages) file.writeAt(static_cast<uint64_t>(n) * data.size(), data.data(), data.size());
    if (file.size() > j.originalSize) file.truncate(j.originalSize);
    file.sync();
  }
  hasOverlay_ = false;
  overlay_.clear();
  if (!j.whole) {
    // Never removed unless played back whole: what it still holds may be all there is.
    keepJournal();
    return false;
  }
  os::remove(journalPath());
  os::syncFolderOf(journalPath());
  return true;
}

void Pager::begin() {
  if (inTransaction_) throw Error(Error::Kind::Io, path_ + ": a transaction is already open", facts());
  if (!writable_) throw Error(Error::Kind::ReadOnly, path_ + ": opened read-only: " + readOnlyReason_, facts());
  if (gateHeld_) {
    // Under a read hold no one can have committed since it began, so what it read stays true,
    // unless another process is in the middle of a transaction: it will need the gate.
    if (file_->lock(kWriteLockByte, 1, OsFile::Lock::Exclusive, false)) {
      haveWriteLock_ = true;
      fileSize_ = file_->size();
      originalSize_ = fileSize_;
      inTransaction_ = true;
      return;
    }
    if (!yieldReads()) lockedOut(*file_, kWriteLockByte);
  }
  takeLock(kWriteLockByte, true, true);
  haveWriteLock_ = true;
  try {
    if (os::exists(journalPath())) {
      takeLock(kPendingByte, true, true);
      takeLock(kReadGateByte, true, true);
      const bool whole = recover(*file_);
      releaseLock(kReadGateByte);
      releaseLock(kPendingByte);
      if (!whole) throw Error(Error::Kind::ReadOnly, readOnlyReason_, facts());
    }
    dropCache();
    fileSize_ = file_->size();
    if (pageSize_ && fileSize_ % pageSize_ != 0)
      throw Error(Error::Kind::Format, path_ + ": the file size is not a whole number of pages", facts());
  } catch (...) {
    releaseLock(kReadGateByte);
    releaseLock(kPendingByte);
    releaseLock(kWriteLockByte);
    haveWriteLock_ = false;
    throw;
  }
  originalSize_ = fileSize_;
  inTransaction_ = true;
}

uint8_t* Pager::modify(uint32_t n) {
  if (!inTransaction_) throw Error(Error::Kind::Io, path_ + ": write outside a transaction", facts());
  auto it = dirty_.find(n);
  if (it != dirty_.end()) return it->second->data();
  auto copy = std::make_shared<std::vector<uint8_t>>(*page(n));
  if (n >= firstAppended()) {
    // A spilled page comes back: memory holds the newest bytes again.
    if (inScratch(n)) inScratch_[n - firstAppended()] = false;
    ++appendedInMemory_;
  }
  remember(n, copy);
  return dirty_.emplace(n, std::move(copy)).first->second->data();
}

uint32_t Pager::append(const uint8_t* bytes) {
  if (!inTransaction_) throw Error(Error::Kind::Io, path_ + ": write outside a transaction", facts());
  uint32_t n = pageCount();
  if (static_cast<uint64_t>(n + 1) * pageSize_ > layout::kMaxFileSize)
    throw Error(Error::Kind::Value, path_ + ": the database would grow past 2 GB", facts());
  Buffer buf = std::make_shared<std::vector<uint8_t>>(bytes, bytes + pageSize_);
  dirty_[n] = buf;
  ++appendedInMemory_;
  remember(n, buf);
  fileSize_ += pageSize_;
  return n;
}

bool Pager::inScratch(uint32_t n) const {
  if (!scratch_ || n < firstAppended()) return false;
  const size_t i = n - firstAppended();
  return i < inScratch_.size() && inScratch_[i];
}

void Pager::spillAppended() {
  if (!inTransaction_ || appendedInMemory_ * pageSize_ <= kAppendedInMemory) return;
  if (!scratch_) scratch_ = OsFile::open(path_, OsFile::Mode::Scratch);
  const uint32_t first = firstAppended();
  // The newest quarter stays (the pages being filled); the others go, lowest first, in runs of
  // neighbours written at once.
  std::vector<uint32_t> moving;
  for (auto it = dirty_.lower_bound(first); it != dirty_.end(); ++it) moving.push_back(it->first);
  moving.resize(moving.size() - moving.size() / 4);
  std::vector<uint8_t> run;
  for (size_t i = 0; i < moving.size();) {
    size_t j = i;
    run.clear();
    while (j < moving.size() && moving[j] == moving[i] + (j - i) && run.size() < kCopyRun) {
      const Buffer& b = dirty_.at(moving[j++]);
      run.insert(run.end(), b->begin(), b->end());
    }
    scratch_->writeAt(static_cast<uint64_t>(moving[i] - first) * pageSize_, run.data(), run.size());
    for (size_t k = i; k < j; ++k) {
      const uint32_t n = moving[k];
      if (inScratch_.size() <= n - first) inScratch_.resize(n - first + 1);
      inScratch_[n - first] = true;
      dirty_.erase(n);
      cache_.erase(n);
    }
    appendedInMemory_ -= j - i;
    i = j;
  }
}

void Pager::copyScratchIn() {
  if (!scratch_) return;
  const uint64_t base = static_cast<uint64_t>(firstAppended()) * pageSize_;
  std::vector<uint8_t> run;
  for (size_t i = 0; i < inScratch_.size();) {
    if (!inScratch_[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < inScratch_.size() && inScratch_[j] && (j - i) * pageSize_ < kCopyRun) ++j;
    run.resize((j - i) * pageSize_);
    const uint64_t at = static_cast<uint64_t>(i) * pageSize_;
    if (scratch_->readAt(at, run.data(), run.size()) != run.size())
      throw Error(Error::Kind::Io, path_ + ": the scratch file ends early", facts({}, "read"));
    file_->writeAt(base + at, run.data(), run.size());
    i = j;
  }
}

void Pager::dropScratch() noexcept {
  scratch_.reset();  // the file goes with its handle
  inScratch_.clear();
  appendedInMemory_ = 0;
}

void Pager::writeJournal(bool& placed) {
  JournalContents c;
  c.pageSize = pageSize_;
  c.originalSize = originalSize_;
  std::vector<uint8_t> page(pageSize_);
  readRaw(0, page.data(), pageSize_);
  c.fileTag = journalTag(page.data(), std::min<size_t>(pageSize_, kTagBytes));
  for (auto& [n, data] : dirty_) {
    if (static_cast<uint64_t>(n) * pageSize_ >= originalSize_) break;  // appended: undone by truncating
    readRaw(static_cast<uint64_t>(n) * pageSize_, page.data(), pageSize_);
    if (std::memcmp(page.data(), data->data(), pageSize_) == 0) continue;
    c.pages.emplace_back(n, page);
  }
  std::vector<uint8_t> bytes = serializeJournal(c, os::randomSalt());
  // Written whole under another name first: a journal under its own name is always complete,
  // so nothing found there later is taken for one a writer had not finished.
  const std::string unfinished = journalPath() + "-new";
  {
    std::unique_ptr<OsFile> j;
    try {
      j = OsFile::open(unfinished, OsFile::Mode::CreateNew);
    } catch (const Error&) {
      os::remove(unfinished);  // left by a writer that died before its journal was done
      j = OsFile::open(unfinished, OsFile::Mode::CreateNew);
    }
    j->writeAt(0, bytes.data(), bytes.size());
    j->sync();
  }
  placed = os::moveNew(unfinished, journalPath());
  if (!placed) {
    os::remove(unfinished);
    throw Error(Error::Kind::Io, journalPath() + ": a journal is there already", Error::Facts{journalPath(), {}, "link", 0});
  }
  os::syncFolderOf(journalPath());
}

void Pager::commit() {
  if (!inTransaction_) throw Error(Error::Kind::Io, path_ + ": commit outside a transaction", facts());
  if (dirty_.empty() && !scratch_) {
    rollback();
    return;
  }
  try {
    takeLock(kPendingByte, true, true);
    pendingHeld_ = true;
    // Readers of this file in this thread cannot let go while we wait: let their holds go now.
    yieldOthers(this, path_);
    const bool hadShared = gateHeld_;
    try {
      takeLock(kReadGateByte, true, true);
    } catch (...) {
      // A refused upgrade keeps the shared gate (taken back where the system converts by hand).
      if (hadShared && !file_->lock(kReadGateByte, 1, OsFile::Lock::Shared, false)) gateHeld_ = false;
      throw;
    }
    gateHeld_ = true;
  } catch (...) {
    rollback();
    throw;
  }
  bool journalWritten = false;
  try {
    writeJournal(journalWritten);
    // New pages first, then the pages that point at them (page order puts appended ones last,
    // so go backwards); the spilled ones are all new and older than any in memory.
    copyScratchIn();
    for (auto it = dirty_.rbegin(); it != dirty_.rend(); ++it)
      file_->writeAt(static_cast<uint64_t>(it->first) * pageSize_, it->second->data(), pageSize_);
    file_->sync();
    os::remove(journalPath());
    os::syncFolderOf(journalPath());
  } catch (...) {
    // Undo what reached the file while we still hold the locks, so nobody sees it half done.
    try {
      if (journalWritten) recover(*file_);  // the database may have been touched
      os::remove(journalPath() + "-new");
    } catch (...) {
      // The journal stays; the next opener rolls it back.
    }
    dirty_.clear();
    dropScratch();
    releaseAll();
    throw;
  }
  dirty_.clear();
  dropScratch();
  releaseAll();
}

void Pager::rollback() {
  dirty_.clear();
  dropScratch();
  releaseAll();
}

void Pager::releaseAll() noexcept {
  try {
    if (file_ && haveWriteLock_) {
      if (sharedDepth_ > 0) {
        // A read hold goes on: the gate goes back to shared (or is taken, if it was let go or
        // never held; no one else can commit while we still hold the write lock).
        gateHeld_ = file_->lock(kReadGateByte, 1, OsFile::Lock::Shared, false);
        if (!gateHeld_) ++generation_;
      } else if (gateHeld_) {
        releaseLock(kReadGateByte);
        gateHeld_ = false;
      }
      if (pendingHeld_) releaseLock(kPendingByte);
      releaseLock(kWriteLockByte);
    }
  } catch (...) {
  }
  pendingHeld_ = false;
  inTransaction_ = false;
  haveWriteLock_ = false;
  cache_.clear();
  if (file_) {
    try {
      fileSize_ = hasOverlay_ ? overlaySize_ : file_->size();
    } catch (...) {
    }
  }
}

}  // namespace jet
