#include "catalogue/record_index.h"

#include <algorithm>

namespace murvela {

namespace {
constexpr size_t kCachedPages = 32;
}

void RecordIndex::clear() {
  table_ = nullptr;
  pages_.clear();
  base_ = 0;
  front_.assign(1, 0);
  back_.assign(1, 0);
  added_.clear();
  addedSet_.clear();
  cache_.clear();
  recount_ = false;
  readError_.reset();
}

void RecordIndex::reset(const jet::Table& table, bool keepAppended) {
  std::vector<jet::RowId> appended = keepAppended ? added_ : std::vector<jet::RowId>();
  clear();
  table_ = &table;
  base_ = table.rowCount();
  pages_ = table.dataPages();
  for (const jet::RowId& id : appended) {
    if (!std::binary_search(pages_.begin(), pages_.end(), id.page)) continue;
    const std::vector<jet::RowId> live = table.rowIdsOnPage(id.page);
    if (std::find(live.begin(), live.end(), id) == live.end()) continue;
    // Counted by the kept count, listed at the end instead of on its page.
    --base_;
    append(id);
  }
  if (pages_.empty() && base_ != 0) {
    base_ = 0;
    recount_ = true;
  }
}

void RecordIndex::append(jet::RowId id) {
  added_.push_back(id);
  addedSet_.insert(id);
  // A cached page may already list it.
  for (auto& [page, ids] : cache_) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

bool RecordIndex::takeRecount() {
  bool r = recount_;
  recount_ = false;
  return r;
}

const std::vector<jet::RowId>& RecordIndex::pageIds(size_t page) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == page) {
      if (it != cache_.begin()) cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
  }
  std::vector<jet::RowId> ids;
  try {
    ids = table_->rowIdsOnPage(pages_[page]);
  } catch (const jet::Error& e) {
    if (!readError_) readError_ = e;
    ids.clear();
  }
  if (!addedSet_.empty())
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const jet::RowId& id) { return addedSet_.count(id) != 0; }),
              ids.end());
  cache_.emplace_front(page, std::move(ids));
  if (cache_.size() > kCachedPages) cache_.pop_back();
  return cache_.front().second;
}

void RecordIndex::extendFront() {
  const size_t page = front_.size() - 1;
  front_.push_back(front_.back() + static_cast<int64_t>(pageIds(page).size()));
  if (unknownPages() == 0) meet();
}

void RecordIndex::extendBack() {
  const size_t page = pages_.size() - back_.size();
  back_.push_back(back_.back() + static_cast<int64_t>(pageIds(page).size()));
  if (unknownPages() == 0) meet();
}

// Every page is counted: believe the pages, and keep only the front counts from now on.
void RecordIndex::meet() {
  const int64_t total = frontRows() + backRows();
  const size_t fromBack = back_.size() - 1;
  for (size_t k = fromBack; k >= 1; --k) front_.push_back(front_.back() + (back_[k] - back_[k - 1]));
  back_.assign(1, 0);
  if (total != base_) {
    base_ = total;
    recount_ = true;
  }
}

std::optional<jet::RowId> RecordIndex::idAt(int64_t position) {
  if (position < 0 || table_ == nullptr) return std::nullopt;
  if (position >= base_) {
    const int64_t k = position - base_;
    if (k < static_cast<int64_t>(added_.size())) return added_[static_cast<size_t>(k)];
    return std::nullopt;
  }
  for (;;) {
    if (position < frontRows()) {
      // The page k with front_[k] <= position < front_[k + 1].
      const size_t k = static_cast<size_t>(std::upper_bound(front_.begin(), front_.end(), position) - front_.begin()) - 1;
      const auto& ids = pageIds(k);
      const size_t slot = static_cast<size_t>(position - front_[k]);
      if (slot < ids.size()) return ids[slot];
      return std::nullopt;  // the page changed under us; treat the row as gone
    }
    const int64_t fromEnd = base_ - 1 - position;  // 0 for the last row
    if (fromEnd < backRows()) {
      const size_t k = static_cast<size_t>(std::upper_bound(back_.begin(), back_.end(), fromEnd) - back_.begin()) - 1;
      const auto& ids = pageIds(pages_.size() - 1 - k);
      const int64_t inPage = fromEnd - back_[k];  // 0 for the page's last row
      const int64_t slot = static_cast<int64_t>(ids.size()) - 1 - inPage;
      if (slot >= 0 && slot < static_cast<int64_t>(ids.size())) return ids[static_cast<size_t>(slot)];
      return std::nullopt;
    }
    if (unknownPages() == 0) return std::nullopt;  // counts met and the position lies beyond
    // Count the next page from the nearer end, judged by the rows per page seen so far.
    const int64_t gapFront = position - frontRows();
    const int64_t gapBack = fromEnd - backRows();
    if (gapFront <= gapBack)
      extendFront();
    else
      extendBack();
    if (position >= base_) return idAt(position);
  }
}

std::optional<int64_t> RecordIndex::positionOf(const jet::RowId& id) {
  if (table_ == nullptr) return std::nullopt;
  if (addedSet_.count(id) != 0) {
    const auto at = std::find(added_.begin(), added_.end(), id);
    return base_ + (at - added_.begin());
  }
  const auto it = std::lower_bound(pages_.begin(), pages_.end(), id.page);
  if (it == pages_.end() || *it != id.page) return std::nullopt;
  const size_t k = static_cast<size_t>(it - pages_.begin());
  for (;;) {
    const auto& ids = pageIds(k);
    const auto slot = std::find(ids.begin(), ids.end(), id);
    if (slot == ids.end()) return std::nullopt;
    const int64_t inPage = slot - ids.begin();
    if (k + 1 < front_.size()) return front_[k] + inPage;
    const size_t fromEnd = pages_.size() - 1 - k;  // pages after this one
    if (fromEnd + 1 < back_.size()) return base_ - back_[fromEnd + 1] + inPage;
    // Count towards it from the nearer end.
    if (k - (front_.size() - 1) <= fromEnd - (back_.size() - 1))
      extendFront();
    else
      extendBack();
  }
}

}  // namespace murvela
