// The pages of a file our writer made or changed, each accounted for by what names it: the
// header, the global map, table definitions, usage-map rows and bitmap pages, the data pages a
// table's owned-pages map lists, index pages reached from each index's root, and the
// long-value pages each stored value's parts lie on. The rules Access keeps (JET-NOTES):
// a page in use is never marked free in the global map; a table's free-space map lists only
// pages it owns; a long value lies on pages its column's map lists; an index's map lists the
// pages of its tree.
#pragma once

#include <cstdint>
#include <string>

namespace jettest {

struct PageAccount {
  std::string problems;  // "" when every rule holds; otherwise one line per fault
  uint32_t pages = 0;    // pages in the file
  uint32_t inUse = 0;    // named by a structure
  uint32_t free = 0;     // marked free in the global map (and vacant)
  uint32_t leaked = 0;   // neither: space lost until the file is compacted
};

// `strict`: also a fault when a page is neither in use nor free (for files our writer made,
// where every page is accounted for).
PageAccount accountPages(const std::string& file, bool strict);

}  // namespace jettest
