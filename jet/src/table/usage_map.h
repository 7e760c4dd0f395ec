// Page usage maps: which pages a table (or an index, a long-value column, or the whole file)
// owns or has room on. A map is a row on a data page: inline (a bitmap in the row, from a first
// page on) or by reference (the row lists bitmap pages, each covering a range of pages). One
// decoder (readUsageMap) and one encoder (setUsageMapBit), with the same checks; an inline map
// that must list a page outside its window becomes a reference map in the same row.
#pragma once

#include <cstdint>
#include <vector>

#include "format/bytes.h"

namespace jet {

class Pager;

struct UsageMap {
  enum class Type : uint8_t { Inline = 0, Reference = 1 };
  Type type = Type::Inline;
  uint32_t mapPage = 0;    // data page holding the map row
  uint8_t mapRow = 0;      // row number on it
  uint32_t rowOffset = 0;  // start of the map row on mapPage
  uint32_t rowLength = 0;
  uint32_t firstPage = 0;                // inline: page of bit 0
  std::vector<uint32_t> referencePages;  // reference: the bitmap pages (0 = none)
  std::vector<uint32_t> pages;           // pages whose bit is set, ascending
  uint32_t pastEnd = 0;                  // the first page whose bit is set past the end of the file (0: none)
};

// Reads the map whose row pointer (row byte, then 3-byte page) is `pointer`. Every page it
// lists lies inside the file. Error(Format) naming the file and page when it is damaged.
UsageMap readUsageMap(Pager& pager, uint32_t pointer);

// The pages a table's map of owned pages lists. Error(Format) naming the first listed page that
// lies past the end of the file: a file cut short, not a table with fewer pages.
std::vector<uint32_t> ownedPages(Pager& pager, uint32_t pointer);
// Whether the map at `pointer` has `page`'s bit set (one page of the map read, not all).
bool usageMapHas(Pager& pager, uint32_t pointer, uint32_t page);

// Sets (lists) or clears `page`'s bit in the map at `pointer`, inside the pager's transaction.
// In the global map (`global`: page 1, row 0) a set bit means free; in the others, listed.
void setUsageMapBit(Pager& pager, uint32_t pointer, uint32_t page, bool bit, bool global = false);

// An inline map row of `length` bytes whose bitmap starts at page 0, with the bits of `pages`
// set (a new file's maps). Error(Unsupported) when a page lies past the bitmap.
Bytes encodeInlineMap(const std::vector<uint32_t>& pages, uint32_t length);

}  // namespace jet
