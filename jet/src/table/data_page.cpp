#include "table/data_page.h"

#include <algorithm>
#include <cstring>

#include "format/bytes.h"
#include "format/format.h"

namespace jet {

namespace {

// The slot table's decoder: the row count, then each slot in order, checked. `visit(i, slot,
// inPlace)` gets every slot; a deleted one whose offsets lie outside the row area comes as
// empty, with inPlace false.
template <class Visit>
uint32_t decodeSlots(const Format& f, const uint8_t* page, uint32_t pageNo, const std::string& path, Visit&& visit) {
  if (page[0] != layout::kPageData) failAt(path, pageNo, "not a data page (type " + std::to_string(page[0]) + ")");
  uint32_t count = rd16(page + f.dataRowCount);
  uint32_t tableEnd = f.dataRowTable + 2 * count;
  if (count > layout::kMaxRowsPerPage * 2 || tableEnd > f.pageSize)
    failAt(path, pageNo, "row count " + std::to_string(count) + " cannot be");
  uint32_t end = f.pageSize;
  for (uint32_t i = 0; i < count; ++i) {
    Slot s;
    s.raw = rd16(page + f.dataRowTable + 2 * i);
    s.start = s.raw & kSlotOffsetMask;
    s.end = end;
    end = s.start;
    // (A deleted slot before this one may have left `end` past the page.)
    const bool inPlace = s.start >= tableEnd && s.start <= s.end && s.end <= f.pageSize;
    if (!inPlace) {
      if (s.live())
        failAt(path, pageNo,
               "row " + std::to_string(i) + " has offsets " + std::to_string(s.start) + ".." + std::to_string(s.end) +
                   " outside the page's row area");
      s.start = s.end = tableEnd;  // a deleted slot with nonsense offsets: nothing to read there
    }
    visit(i, s, inPlace);
  }
  return count;
}

}  // namespace

std::vector<Slot> readSlots(const Format& f, const uint8_t* page, uint32_t pageNo, const std::string& path) {
  std::vector<Slot> slots;
  slots.reserve(rd16(page + f.dataRowCount));
  decodeSlots(f, page, pageNo, path, [&](uint32_t, const Slot& s, bool) { slots.push_back(s); });
  return slots;
}

Slot readSlot(const Format& f, const uint8_t* page, uint32_t pageNo, const std::string& path, unsigned i) {
  Slot found;
  bool seen = false;
  uint32_t count = decodeSlots(f, page, pageNo, path, [&](uint32_t k, const Slot& s, bool) {
    if (k == i) found = s, seen = true;
  });
  if (!seen) failAt(path, pageNo, "row " + std::to_string(i) + " missing (page has " + std::to_string(count) + ")");
  return found;
}

bool isDataPageOf(const Format& f, const uint8_t* page, uint32_t owner) {
  return page[0] == layout::kPageData && rd32(page + f.dataOwner) == owner;
}

bool isLongValuePage(const uint8_t* page) {
  return page[0] == layout::kPageData && std::memcmp(page + layout::kPageOwner, layout::kLongValueMark, 4) == 0;
}

void DataPage::init(uint32_t owner, bool longValues) {
  std::memset(p_, 0, f_.pageSize);
  p_[0] = layout::kPageData;
  p_[1] = layout::kPageMark;
  wr32(p_ + f_.dataOwner, owner);
  if (longValues) std::memcpy(p_ + layout::kPageOwner, layout::kLongValueMark, 4);
  updateFreeSpace();
}

unsigned DataPage::rowCount() const { return rd16(p_ + f_.dataRowCount); }
uint16_t DataPage::slot(unsigned i) const { return rd16(p_ + f_.dataRowTable + 2 * i); }
void DataPage::setSlot(unsigned i, uint16_t raw) { wr16(p_ + f_.dataRowTable + 2 * i, raw); }

Slot DataPage::packedSlot(unsigned want) const {
  Slot found;
  uint32_t count = decodeSlots(f_, p_, number_, file_, [&](uint32_t i, const Slot& s, bool inPlace) {
    if (!inPlace)
      failAt(file_, number_,
             "row " + std::to_string(i) + " lies outside its place (" + std::to_string(s.raw & kSlotOffsetMask) + ")");
    if (i == want) found = s;
  });
  if (count > layout::kMaxRowsPerPage) failAt(file_, number_, "row count " + std::to_string(count) + " cannot be");
  if (want != kNoSlot && want >= count)
    failAt(file_, number_, "row " + std::to_string(want) + " of " + std::to_string(count));
  return found;
}

uint32_t DataPage::lowestStart() const {
  uint32_t low = f_.pageSize;
  for (unsigned i = 0, n = rowCount(); i < n; ++i) low = std::min<uint32_t>(low, slot(i) & kSlotOffsetMask);
  return low;
}

uint32_t DataPage::freeForNewRow() const {
  unsigned n = rowCount();
  if (n >= layout::kMaxRowsPerPage) return 0;
  uint32_t free = rd16(p_ + f_.dataFreeSpace);
  if (free > f_.pageSize - f_.dataRowTable) return 0;
  return free > 2 ? free - 2 : 0;
}

uint32_t DataPage::roomToGrow() const {
  int64_t free = static_cast<int64_t>(lowestStart()) - f_.dataRowTable - 2 * rowCount();
  return free > 0 ? static_cast<uint32_t>(free) : 0;
}

void DataPage::updateFreeSpace() { wr16(p_ + f_.dataFreeSpace, static_cast<uint16_t>(roomToGrow())); }

void DataPage::rowBounds(unsigned i, uint32_t& start, uint32_t& end) const {
  Slot s = packedSlot(i);
  start = s.start;
  end = s.end;
}

unsigned DataPage::addRow(const uint8_t* row, uint32_t len) {
  packedSlot(kNoSlot);
  const unsigned n = rowCount();
  uint32_t low = lowestStart();
  if (n >= layout::kMaxRowsPerPage || low < f_.dataRowTable + 2 * (n + 1) + len)
    failAt(file_, number_, "the page has less room than its free-space field says");
  uint32_t start = low - len;
  std::memcpy(p_ + start, row, len);
  setSlot(n, static_cast<uint16_t>(start));
  wr16(p_ + f_.dataRowCount, static_cast<uint16_t>(n + 1));
  wr16(p_ + f_.dataFreeSpace, static_cast<uint16_t>(start - f_.dataRowTable - 2 * (n + 1)));
  return n;
}

void DataPage::replaceRow(unsigned i, const uint8_t* row, uint32_t len, uint16_t flags) {
  // Slot i's bytes lie between the start of slot i and the start of slot i-1; everything below
  // (slots after i) moves.
  uint32_t start, end;
  rowBounds(i, start, end);
  const unsigned n = rowCount();
  uint32_t oldLen = end - start;
  uint32_t low = lowestStart();
  int64_t delta = static_cast<int64_t>(oldLen) - static_cast<int64_t>(len);  // > 0: rows below move up
  if (static_cast<int64_t>(low) + delta < f_.dataRowTable + 2 * n)
    failAt(file_, number_, "the page has less room than the row needs");
  uint32_t newStart = static_cast<uint32_t>(static_cast<int64_t>(start) + delta);
  if (delta != 0) {
    std::memmove(p_ + low + delta, p_ + low, start - low);
    for (unsigned k = i + 1; k < n; ++k) {
      uint16_t s = slot(k);
      uint16_t off = static_cast<uint16_t>((s & kSlotOffsetMask) + delta);
      setSlot(k, static_cast<uint16_t>((s & layout::kSlotFlagMask) | off));
    }
  }
  if (len) std::memcpy(p_ + newStart, row, len);
  setSlot(i, static_cast<uint16_t>(flags | newStart));
  updateFreeSpace();
}

bool DataPage::allRowsRemoved() const {
  for (const Slot& s : readSlots(f_, p_, number_, file_))
    if ((s.raw & layout::kSlotRemoved) != layout::kSlotRemoved) return false;
  return true;
}

bool DataPage::allSlotsEmpty() const {
  for (const Slot& s : readSlots(f_, p_, number_, file_))
    if (s.end != s.start) return false;
  return true;
}

int DataPage::emptySlot(bool plainBefore) const {
  std::vector<Slot> slots = readSlots(f_, p_, number_, file_);
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].start == slots[i].end && (!plainBefore || i == 0 || !(slots[i - 1].raw & layout::kSlotRemoved)))
      return static_cast<int>(i);
  return -1;
}

}  // namespace jet
