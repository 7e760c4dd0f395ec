#include "file/pager.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

// The part of page 0 that ties a journal to its file.
constexpr size_t kTagBytes = layout::kHeaderIdentityLength;

// Pages kept while a lock is held; a long scan must not pin the whole file in memory.
constexpr size_t kCacheLimit = 4096;

// Memory a transaction's appended pages may hold before the older ones are spilled.
constexpr size_t kAppendedInMemory = 8u << 20;
// Bytes copied at a time between the scratch file and the database.
constexpr size_t kCopyRun = 1u << 20;

}  // namespace

Pager::~Pager() { releaseAll(); }

std::unique_ptr<Pager> Pager::open(const std::string& path, Access want) {
  std::unique_ptr<Pager> p(new Pager());
  p->path_ = path;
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
  refresh();
  if (os::exists(journalPath())) {
    // A left-over journal: roll it back under the write lock (lockShared does exactly that).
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
                facts(n));
  const bool locked = sharedDepth_ > 0 || haveWriteLock_;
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
  if (cache_.size() >= kCacheLimit) cache_.clear();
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
    if (std::chrono::steady_clock::now() > deadline)
      throw Error(Error::Kind::Locked, path_ + ": another program keeps the database locked; try again later",
                  facts({}, "lock"));
    os::pause(pause);
    if (pause < 16) pause *= 2;
  }
  return true;
}

void Pager::releaseLock(uint64_t offset) { file_->unlock(offset, 1); }

void Pager::lockShared() {
  if (haveWriteLock_ || sharedDepth_++ > 0) return;
  try {
    for (;;) {
      takeLock(kReadGateByte, false, true);
      if (!os::exists(journalPath())) break;
      // Hot journal (its writer would hold the gate exclusively if alive): roll it back, through
      // a second, writable handle when this one is read-only.
      releaseLock(kReadGateByte);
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
        std::map<uint32_t, std::vector<uint8_t>> pages;
        uint64_t size = 0;
        if (loadJournal(pages, size)) {
          overlay_ = std::move(pages);
          overlaySize_ = size;
          hasOverlay_ = true;
        }
        takeLock(kReadGateByte, false, true);
        break;
      }
      takeLockOn(*w, kWriteLockByte, true, true);
      try {
        takeLockOn(*w, kReadGateByte, true, true);
        recover(*w);
        w->unlock(kReadGateByte, 1);
      } catch (...) {
        w->unlock(kReadGateByte, 1);
        w->unlock(kWriteLockByte, 1);
        throw;
      }
      w->unlock(kWriteLockByte, 1);
      releaseLock(kWriteLockByte);
    }
  } catch (...) {
    sharedDepth_ = 0;
    throw;
  }
  dropCache();
  refresh();
}

void Pager::unlockShared() {
  if (haveWriteLock_ || sharedDepth_ == 0) return;
  if (--sharedDepth_ == 0) {
    releaseLock(kReadGateByte);
    cache_.clear();
  }
}

Pager::ReadLock::ReadLock(const Pager& p) : p_(const_cast<Pager&>(p)) { p_.lockShared(); }
Pager::ReadLock::~ReadLock() { p_.unlockShared(); }

bool Pager::loadJournal(std::map<uint32_t, std::vector<uint8_t>>& pages, uint64_t& originalSize) const {
  auto j = OsFile::open(journalPath(), OsFile::Mode::ReadOnly);
  std::vector<uint8_t> bytes(static_cast<size_t>(j->size()));
  if (!bytes.empty() && j->readAt(0, bytes.data(), bytes.size()) != bytes.size()) return false;
  JournalContents c;
  if (!parseJournal(bytes, c)) return false;
  if (pageSize_ && c.pageSize != pageSize_) return false;
  // A journal of another file that had this name (the file was replaced meanwhile): not ours.
  std::vector<uint8_t> first(c.pageSize);
  if (file_->readAt(0, first.data(), first.size()) != first.size()) return false;
  if (journalTag(first.data(), std::min<size_t>(first.size(), kTagBytes)) != c.fileTag) return false;
  for (auto& [n, data] : c.pages) pages[n] = std::move(data);
  originalSize = c.originalSize;
  return true;
}

void Pager::recover(OsFile& file) {
  if (!os::exists(journalPath())) return;
  std::map<uint32_t, std::vector<uint8_t>> pages;
  uint64_t size = 0;
  bool valid = false;
  try {
    valid = loadJournal(pages, size);
  } catch (const Error&) {
    valid = false;  // unreadable: it was never completed, so the database was not touched
  }
  if (valid) {
    for (auto& [n, data] : pages) {
      uint32_t ps = static_cast<uint32_t>(data.size());
      file.writeAt(static_cast<uint64_t>(n) * ps, data.data(), data.size());
    }
    if (file.size() != size) file.truncate(size);
    file.sync();
  }
  os::remove(journalPath());
  os::syncFolderOf(journalPath());
  hasOverlay_ = false;
  overlay_.clear();
}

void Pager::begin() {
  if (inTransaction_) throw Error(Error::Kind::Io, path_ + ": a transaction is already open", facts());
  if (!writable_) throw Error(Error::Kind::ReadOnly, path_ + ": opened read-only: " + readOnlyReason_, facts());
  if (sharedDepth_ > 0)
    throw Error(Error::Kind::Io, path_ + ": cannot start writing while a read of the same file is in progress",
                facts());
  takeLock(kWriteLockByte, true, true);
  haveWriteLock_ = true;
  try {
    if (os::exists(journalPath())) {
      takeLock(kReadGateByte, true, true);
      recover(*file_);
      releaseLock(kReadGateByte);
    }
    dropCache();
    fileSize_ = file_->size();
    if (pageSize_ && fileSize_ % pageSize_ != 0)
      throw Error(Error::Kind::Format, path_ + ": the file size is not a whole number of pages", facts());
  } catch (...) {
    releaseLock(kReadGateByte);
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

void Pager::writeJournal() {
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
  auto j = OsFile::open(journalPath(), OsFile::Mode::CreateNew);
  j->writeAt(0, bytes.data(), bytes.size());
  j->sync();
  os::syncFolderOf(journalPath());
}

void Pager::commit() {
  if (!inTransaction_) throw Error(Error::Kind::Io, path_ + ": commit outside a transaction", facts());
  if (dirty_.empty() && !scratch_) {
    rollback();
    return;
  }
  try {
    takeLock(kReadGateByte, true, true);
  } catch (...) {
    rollback();
    throw;
  }
  bool journalWritten = false;
  try {
    writeJournal();
    journalWritten = true;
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
      if (journalWritten)
        recover(*file_);
      else
        os::remove(journalPath());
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
    if (inTransaction_ || haveWriteLock_) {
      if (file_) {
        releaseLock(kReadGateByte);
        releaseLock(kWriteLockByte);
      }
    }
  } catch (...) {
  }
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
