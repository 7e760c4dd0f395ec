#include "table/page_space.h"

#include <cstring>

#include "file/pager.h"
#include "format/format.h"
#include "format/layout.h"
#include "jet/error.h"
#include "table/data_page.h"
#include "table/usage_map.h"

namespace jet {

namespace {

// A file whose global map calls many pages free that are in use (as some writers leave it)
// costs each transaction at most this many page reads before pages are appended instead.
constexpr unsigned kMaxInUseSeen = 256;

}  // namespace

void PageSpace::load() {
  loaded_ = true;
  // Pages 0 and 1 (header, global map) are never handed out, whatever the map says.
  for (uint32_t p : readUsageMap(pager_, layout::kGlobalMap).pages)
    if (p > layout::kGlobalMapPage) candidates_.emplace(p, Candidate{});
}

bool PageSpace::inspect(uint32_t page, uint32_t& owner) {
  const Format& f = pager_.format();
  owner = 0;
  try {
    Pager::Page hold = pager_.page(page);
    const uint8_t* p = hold->data();
    if (p[0] != layout::kPageData || DataPage::view(p, f, page, pager_.path()).rowCount() != 0) return false;
    const uint32_t named = rd32(p + f.dataOwner);
    if (named == page) return true;
    if (named == 0 || named >= pager_.pageCount()) return false;
    // An empty page of a table: vacant when that table's map does not list it.
    Pager::Page def = pager_.page(named);
    if (def->data()[0] != layout::kPageDefinition) return false;
    const uint32_t owned = rd32(def->data() + f.tdefOwnedPages);
    if (owned == 0 || usageMapHas(pager_, owned, page)) return false;
    owner = named;
    return true;
  } catch (const Error&) {
    return false;  // whatever cannot be read is not taken
  }
}

uint32_t PageSpace::allocate(const Bytes& image, uint32_t avoidOwner) {
  if (image.size() != pager_.pageSize()) throw Error(Error::Kind::Unsupported, "page image of the wrong size");
  if (!loaded_) load();
  for (auto it = candidates_.begin(); it != candidates_.end();) {
    const uint32_t page = it->first;
    Candidate& c = it->second;
    if (!c.vacant) {
      if (!inspect(page, c.owner)) {
        it = candidates_.erase(it);
        if (++inUseSeen_ == kMaxInUseSeen) {
          // The map calls many pages free that are in use: from now on only pages known to be
          // vacant are taken.
          std::erase_if(candidates_, [](const auto& k) { return !k.second.vacant; });
          it = candidates_.begin();
        }
        continue;
      }
      c.vacant = true;
    }
    if (avoidOwner && c.owner == avoidOwner) {
      ++it;
      continue;
    }
    candidates_.erase(it);
    released_.erase(page);
    setUsageMapBit(pager_, layout::kGlobalMap, page, false, true);
    std::memcpy(pager_.modify(page), image.data(), image.size());
    return page;
  }
  uint32_t n = pager_.append(image.data());
  setUsageMapBit(pager_, layout::kGlobalMap, n, false, true);
  return n;
}

void PageSpace::release(uint32_t page, uint32_t owner) {
  DataPage(pager_.modify(page), pager_.format(), page, pager_.path()).init(owner ? owner : page);
  setUsageMapBit(pager_, layout::kGlobalMap, page, true, true);
  released_.insert(page);
  if (loaded_) candidates_[page] = Candidate{true, owner};
}

void PageSpace::reset() {
  loaded_ = false;
  candidates_.clear();
  released_.clear();
  inUseSeen_ = 0;
}

}  // namespace jet
