#include "table/usage_map.h"

#include <cstring>

#include "file/pager.h"
#include "format/format.h"
#include "format/layout.h"
#include "table/data_page.h"

namespace jet {

namespace {

using layout::kMapInline;
using layout::kMapInlineHeader;
using layout::kMapReference;

// Bits of one reference map's bitmap page.
uint32_t bitsPerMapPage(const Format& f) { return (f.pageSize - layout::kMapBitmapPageHeader) * 8; }

// Where the map row of `pointer` lies on its page; the same checks for reading and writing.
struct MapRow {
  uint32_t page = 0;
  uint32_t offset = 0, length = 0;
};

MapRow locate(Pager& pager, const uint8_t* p, uint32_t pointer) {
  MapRow r;
  r.page = layout::pointerPage(pointer);
  const uint8_t slot = layout::pointerRow(pointer);
  if (p[0] != layout::kPageData) pager.fail(r.page, "usage map row on a page that is not a data page");
  const unsigned rows = DataPage::view(p, pager.format(), r.page, pager.path()).rowCount();
  if (slot >= rows)
    pager.fail(r.page, "usage map row " + std::to_string(slot) + " missing (page has " + std::to_string(rows) + ")");
  const Slot s = readSlot(pager.format(), p, r.page, pager.path(), slot);
  if (s.end <= s.start) pager.fail(r.page, "usage map row is empty");
  r.offset = s.start;
  r.length = s.end - s.start;
  if (p[r.offset] == kMapInline && r.length < kMapInlineHeader) pager.fail(r.page, "inline usage map row too short");
  if (p[r.offset] != kMapInline && p[r.offset] != kMapReference)
    pager.fail(r.page, "unknown usage map type " + std::to_string(p[r.offset]));
  return r;
}

// The map row, to change in place.
uint8_t* rowForWrite(Pager& pager, uint32_t pointer, uint32_t& length) {
  MapRow r = locate(pager, pager.page(layout::pointerPage(pointer))->data(), pointer);
  length = r.length;
  return pager.modify(r.page) + r.offset;
}

// A bitmap page for place k of a reference map; its bits (past the header) from byte 4.
const uint8_t* bitmapPage(Pager& pager, uint32_t page, Pager::Page& hold) {
  hold = pager.page(page);
  const uint8_t* bp = hold->data();
  if (bp[0] != layout::kPageUsageBitmap) pager.fail(page, "usage bitmap page has type " + std::to_string(bp[0]));
  return bp;
}

// A new bitmap page for place k of a reference map. For the global map the pages that do not
// exist yet are marked free, as the engine does.
uint32_t newBitmapPage(Pager& pager, uint32_t pointer, uint32_t k, bool global) {
  Bytes page(pager.pageSize(), 0);
  page[0] = layout::kPageUsageBitmap;
  page[1] = layout::kPageMark;
  uint32_t n = pager.append(page.data());
  uint8_t* bp = pager.modify(n);
  const uint32_t per = bitsPerMapPage(pager.format());
  if (global) {
    uint32_t count = pager.pageCount();
    for (uint32_t i = 0; i < per; ++i) {
      uint64_t pg = static_cast<uint64_t>(k) * per + i;
      if (pg >= count) bp[layout::kMapBitmapPageHeader + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
  }
  uint32_t length = 0;
  wr32(rowForWrite(pager, pointer, length) + 1 + 4 * k, n);
  // The bitmap page itself is a page in use.
  setUsageMapBit(pager, layout::kGlobalMap, n, false, true);
  return n;
}

}  // namespace

UsageMap readUsageMap(Pager& pager, uint32_t pointer) {
  UsageMap m;
  m.mapRow = layout::pointerRow(pointer);
  m.mapPage = layout::pointerPage(pointer);
  const Format& f = pager.format();
  Pager::Page buf = pager.page(m.mapPage);
  const uint8_t* p = buf->data();
  MapRow r = locate(pager, p, pointer);
  m.rowOffset = r.offset;
  m.rowLength = r.length;
  const uint8_t* row = p + r.offset;
  const uint32_t count = pager.pageCount();
  if (row[0] == kMapInline) {
    m.type = UsageMap::Type::Inline;
    m.firstPage = rd32(row + 1);
    for (uint32_t i = 0; i < (m.rowLength - kMapInlineHeader) * 8; ++i) {
      uint64_t pg = static_cast<uint64_t>(m.firstPage) + i;
      if (!(row[kMapInlineHeader + i / 8] >> (i % 8) & 1)) continue;
      if (pg < count) m.pages.push_back(static_cast<uint32_t>(pg));
      else if (!m.pastEnd && pg <= UINT32_MAX) m.pastEnd = static_cast<uint32_t>(pg);
    }
    return m;
  }
  m.type = UsageMap::Type::Reference;
  const uint32_t perPage = bitsPerMapPage(f);
  for (uint32_t k = 0; 1 + 4 * k + 4 <= m.rowLength; ++k) {
    uint32_t mapPage = rd32(row + 1 + 4 * k);
    m.referencePages.push_back(mapPage);
    if (mapPage == 0) continue;
    uint64_t base = static_cast<uint64_t>(k) * perPage;
    if (base >= count) continue;
    Pager::Page hold;
    const uint8_t* mp = bitmapPage(pager, mapPage, hold);
    for (uint32_t i = 0; i < perPage; ++i) {
      uint64_t pg = base + i;
      if (!(mp[layout::kMapBitmapPageHeader + i / 8] >> (i % 8) & 1)) continue;
      if (pg < count) m.pages.push_back(static_cast<uint32_t>(pg));
      else if (!m.pastEnd && pg <= UINT32_MAX) m.pastEnd = static_cast<uint32_t>(pg);
    }
  }
  return m;
}

std::vector<uint32_t> ownedPages(Pager& pager, uint32_t pointer) {
  UsageMap m = readUsageMap(pager, pointer);
  if (m.pastEnd)
    throw Error(Error::Kind::Format,
                pager.path() + ": page " + std::to_string(m.pastEnd) + ": listed in the usage map on page " +
                    std::to_string(m.mapPage) + " but past the end of the file (" +
                    std::to_string(pager.pageCount()) + " pages; truncated?)",
                pager.facts(m.pastEnd, "read"));
  return std::move(m.pages);
}

bool usageMapHas(Pager& pager, uint32_t pointer, uint32_t page) {
  Pager::Page buf = pager.page(layout::pointerPage(pointer));
  const uint8_t* p = buf->data();
  MapRow r = locate(pager, p, pointer);
  const uint8_t* row = p + r.offset;
  if (row[0] == kMapInline) {
    uint32_t first = rd32(row + 1);
    if (page < first || page - first >= (r.length - kMapInlineHeader) * 8) return false;
    return row[kMapInlineHeader + (page - first) / 8] >> ((page - first) % 8) & 1;
  }
  const uint32_t per = bitsPerMapPage(pager.format());
  const uint32_t k = page / per;
  if (1 + 4 * (k + 1) > r.length) return false;
  uint32_t mp = rd32(row + 1 + 4 * k);
  if (mp == 0) return false;
  Pager::Page hold;
  const uint8_t* bp = bitmapPage(pager, mp, hold);
  const uint32_t i = page % per;
  return bp[layout::kMapBitmapPageHeader + i / 8] >> (i % 8) & 1;
}

void setUsageMapBit(Pager& pager, uint32_t pointer, uint32_t page, bool bit, bool global) {
  uint32_t len = 0;
  uint8_t* row = rowForWrite(pager, pointer, len);
  if (row[0] == kMapInline) {
    uint32_t first = rd32(row + 1);
    uint32_t bits = (len - kMapInlineHeader) * 8;
    if (page >= first && page - first < bits) {
      uint8_t& b = row[kMapInlineHeader + (page - first) / 8];
      uint8_t m = static_cast<uint8_t>(1u << ((page - first) % 8));
      b = bit ? (b | m) : (b & ~m);
      return;
    }
    // Outside the window: nothing to do when the bit would say "not listed" (table maps) or
    // "free" (global map) anyway; otherwise become a reference map.
    if (bit == global) return;
    std::vector<uint8_t> old(row + kMapInlineHeader, row + len);
    std::memset(row, 0, len);
    row[0] = kMapReference;
    const uint32_t count = pager.pageCount();
    const uint32_t per = bitsPerMapPage(pager.format());
    if (global) {
      // Every existing page outside the old window is in use; inside it, the old bits hold.
      for (uint32_t k = 0; static_cast<uint64_t>(k) * per < pager.pageCount(); ++k) {
        if (1 + 4 * (k + 1) > len)
          throw Error(Error::Kind::Unsupported, pager.path() + ": the global page map cannot grow further");
        uint32_t now = 0;
        if (rd32(rowForWrite(pager, pointer, now) + 1 + 4 * k) == 0) newBitmapPage(pager, pointer, k, true);
      }
      for (uint32_t i = 0; i < bits; ++i) {
        uint64_t pg = static_cast<uint64_t>(first) + i;
        if (pg < count && (old[i / 8] >> (i % 8) & 1))
          setUsageMapBit(pager, pointer, static_cast<uint32_t>(pg), true, true);
      }
    } else {
      for (uint32_t i = 0; i < bits; ++i)
        if (old[i / 8] >> (i % 8) & 1) setUsageMapBit(pager, pointer, first + i, true, false);
    }
    setUsageMapBit(pager, pointer, page, bit, global);
    return;
  }
  const uint32_t per = bitsPerMapPage(pager.format());
  uint32_t k = page / per;
  if (1 + 4 * (k + 1) > len)
    throw Error(Error::Kind::Unsupported, pager.path() + ": the usage map cannot list page " + std::to_string(page));
  uint32_t mp = rd32(row + 1 + 4 * k);
  if (mp == 0) {
    if (bit == global) return;
    mp = newBitmapPage(pager, pointer, k, global);
  }
  Pager::Page hold;
  bitmapPage(pager, mp, hold);
  uint8_t* bp = pager.modify(mp);
  uint32_t i = page % per;
  uint8_t m = static_cast<uint8_t>(1u << (i % 8));
  uint8_t& b = bp[layout::kMapBitmapPageHeader + i / 8];
  b = bit ? (b | m) : (b & ~m);
}

Bytes encodeInlineMap(const std::vector<uint32_t>& pages, uint32_t length) {
  Bytes m(length, 0);
  for (uint32_t pg : pages) {
    if (pg >= (length - kMapInlineHeader) * 8) throw Error(Error::Kind::Unsupported, "new database too large");
    m[kMapInlineHeader + pg / 8] |= static_cast<uint8_t>(1u << (pg % 8));
  }
  return m;
}

}  // namespace jet
