// Data pages: the header (free space, owning table definition, row count), the slot table from
// the front and the rows packed from the end of the page down in slot order (a row ends where
// the previous one starts). readSlots is the one decoder of the slot table; DataPage changes a
// page, and checks its slot table first, refusing a damaged page (naming the file and the
// page) before a byte of it moves. Slot numbers never change: indexes and pointers name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/layout.h"

namespace jet {

struct Format;

using layout::kSlotDeleted;
using layout::kSlotOffsetMask;
using layout::kSlotPointer;

struct Slot {
  uint16_t raw = 0;    // the u16 as stored
  uint32_t start = 0;  // offset of the row on the page
  uint32_t end = 0;    // one past its last byte
  bool deleted() const { return raw & kSlotDeleted; }
  bool pointer() const { return (raw & kSlotPointer) && !(raw & kSlotDeleted); }
  bool live() const { return !(raw & kSlotDeleted); }
};

// The slots of a data page; checks the page type, the count and every offset of a live row (a
// deleted slot with offsets outside the row area reads as empty).
std::vector<Slot> readSlots(const Format& f, const uint8_t* page, uint32_t pageNo, const std::string& path);
// Slot `i` alone, with the same checks; Error(Format) when the page has no such slot.
Slot readSlot(const Format& f, const uint8_t* page, uint32_t pageNo, const std::string& path, unsigned i);

// True when `page` is a data page of the table whose definition is on page `owner`.
bool isDataPageOf(const Format& f, const uint8_t* page, uint32_t owner);
// True when `page` is a data page of long values.
bool isLongValuePage(const uint8_t* page);

// A data page's bytes, read or changed in place, and the file and page its errors name.
class DataPage {
 public:
  DataPage(uint8_t* bytes, const Format& f, uint32_t number, const std::string& file)
      : p_(bytes), f_(f), number_(number), file_(file) {}
  // A page only to be read: its const methods.
  static const DataPage view(const uint8_t* bytes, const Format& f, uint32_t number, const std::string& file) {
    return DataPage(const_cast<uint8_t*>(bytes), f, number, file);
  }

  // Makes it an empty data page of the definition on page `owner` (0: of usage maps or long
  // values, which also carry the long-value mark when `longValues`).
  void init(uint32_t owner, bool longValues = false);

  unsigned rowCount() const;
  uint16_t slot(unsigned i) const;
  void setSlot(unsigned i, uint16_t raw);
  // Free bytes for one more row (its slot entry included), from the page's free-space field,
  // which every writer keeps; 0 when the page holds the most rows a page may.
  uint32_t freeForNewRow() const;
  // Free bytes between the slot table and the rows: how much a row may grow in place.
  uint32_t roomToGrow() const;
  // Start and end of slot i's bytes.
  void rowBounds(unsigned i, uint32_t& start, uint32_t& end) const;
  // Appends a row; its slot number. Error(Format) when it does not fit.
  unsigned addRow(const uint8_t* row, uint32_t len);
  // Replaces slot i's bytes, moving the rows after it, and sets its flags.
  void replaceRow(unsigned i, const uint8_t* row, uint32_t len, uint16_t flags);

  // Error(Format) when the page cannot be changed: a slot lies outside its place.
  void checkChangeable() const { packedSlot(kNoSlot); }
  // Every slot is a deleted row (both flags set), or there is none.
  bool allRowsRemoved() const;
  // Every slot holds zero bytes, or there is none.
  bool allSlotsEmpty() const;
  // A slot holding zero bytes, for a row that takes it without a new slot entry (on a page of
  // long values, whose freed parts nothing names); when `plainBefore`, only one whose previous
  // slot has no flags. -1 when there is none.
  int emptySlot(bool plainBefore) const;

 private:
  // Checks the slot table, every slot (deleted ones too) in its place, since rows are about to
  // move; slot `want` (kNoSlot: none).
  static constexpr unsigned kNoSlot = ~0u;
  Slot packedSlot(unsigned want) const;
  uint32_t lowestStart() const;
  void updateFreeSpace();

  uint8_t* p_;
  const Format& f_;
  uint32_t number_;
  const std::string& file_;
};

}  // namespace jet
