// Which pages one write transaction may hand out: pages freed earlier (by this program, in this
// transaction or before) before any page is appended. The global usage map (page 1) says which
// pages are free, but files written by other programs mark pages free that are in use, so a
// page is handed out again only when its bytes prove that nothing uses it: a data page without
// rows that names itself as its owner (the stamp release() leaves), or one that names a table
// whose owned-pages map does not list it. Every change goes through the pager's transaction:
// a reuse is journaled and rolled back like any other write.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "format/bytes.h"

namespace jet {

class Pager;

class PageSpace {
 public:
  explicit PageSpace(Pager& pager) : pager_(pager) {}

  // A page holding `image`, marked used in the global map: the lowest vacant page, except one
  // that last held rows of the table defined on `avoidOwner` (so that the id of a deleted row,
  // which another process may still hold, does not come to name a new row of that table), else
  // a new page at the end.
  uint32_t allocate(const Bytes& image, uint32_t avoidOwner = 0);
  // The page is no longer used: the caller has taken it out of every map and structure that
  // named it. Stamped as an empty data page naming `owner` (0: itself) and marked free.
  void release(uint32_t page, uint32_t owner = 0);
  // Released in this transaction and not handed out again since.
  bool isReleased(uint32_t page) const { return released_.count(page) > 0; }
  // The transaction ended (committed or rolled back): what was learnt of the file is forgotten.
  void reset();

 private:
  void load();
  // Whether `page` is vacant, and the table it names as its owner (0: none, itself).
  bool inspect(uint32_t page, uint32_t& owner);

  // A page marked free in the global map and not found in use.
  struct Candidate {
    bool vacant = false;  // looked at (or released here) and found vacant
    uint32_t owner = 0;   // the table a vacant page names (0: none, itself)
  };

  Pager& pager_;
  bool loaded_ = false;
  std::map<uint32_t, Candidate> candidates_;
  std::set<uint32_t> released_;
  unsigned inUseSeen_ = 0;  // pages the map calls free that are in use, met in this transaction
};

}  // namespace jet
