// Positions of a table's rows in physical order, found lazily: opening costs the same for ten
// rows and for a million, and memory grows with the number of data pages, not of rows.
//
// The table's row count (kept in its definition) gives the number of positions at once. Row ids
// come from the data pages, read only when a position on them is asked for: counting pages from
// the front for positions near the start and from the back for positions near the end, so the
// first and the last record each cost one page. When both counts meet and disagree with the
// kept count (a count left wrong by a damaged file, or rows another program added since), the
// pages are believed and the number of positions changes (see takeRecount).
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <vector>

#include "jet/database.h"

namespace murvela {

class RecordIndex {
 public:
  // Starts over on `table`: reads the kept row count and the list of data pages, nothing more.
  // With `keepAppended`, the rows this program appended keep their places after all others
  // (those still in the table).
  void reset(const jet::Table& table, bool keepAppended = false);
  void clear();

  // Number of positions: the table's rows when reset, plus the rows appended since.
  int64_t count() const { return base_ + static_cast<int64_t>(added_.size()); }

  // The row at `position`, reading page row lists as needed; nullopt past the rows that exist.
  std::optional<jet::RowId> idAt(int64_t position);
  // The position of the row `id`, counting pages from the nearer end as needed; nullopt when
  // it is not there.
  std::optional<int64_t> positionOf(const jet::RowId& id);

  // A row this program added after the reset: it takes the next position after all others and
  // is left out where it shows up on a data page, so that no row counts twice.
  void append(jet::RowId id);

  bool recountPending() const { return recount_; }
  // True once after the number of positions changed while looking rows up.
  bool takeRecount();
  // The first read error met on a data page (whose rows are then skipped), null when none.
  const jet::Error* readError() const { return readError_ ? &*readError_ : nullptr; }

 private:
  const std::vector<jet::RowId>& pageIds(size_t page);
  int64_t frontRows() const { return front_.back(); }
  int64_t backRows() const { return back_.back(); }
  size_t unknownPages() const { return pages_.size() - (front_.size() - 1) - (back_.size() - 1); }
  void extendFront();
  void extendBack();
  void meet();

  const jet::Table* table_ = nullptr;
  std::vector<uint32_t> pages_;
  int64_t base_ = 0;
  std::vector<int64_t> front_{0};  // front_[k]: rows on the first k pages
  std::vector<int64_t> back_{0};   // back_[k]: rows on the last k pages
  std::vector<jet::RowId> added_;
  std::set<jet::RowId> addedSet_;
  // Row lists of the pages read last, most recent first.
  std::list<std::pair<size_t, std::vector<jet::RowId>>> cache_;
  bool recount_ = false;
  std::optional<jet::Error> readError_;
};

}  // namespace murvela
