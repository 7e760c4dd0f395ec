// Inserting, updating and deleting the rows of one table (Jet3 and Jet4 files) inside the
// pager's transaction: rows, long values, the table's usage maps, the counts in its definition,
// and its indexes through the index writer. A row that cannot be stored is refused before
// anything is written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file/pager.h"
#include "format/bytes.h"
#include "jet/schema.h"
#include "table/encode.h"
#include "table/page_space.h"
#include "table/row.h"
#include "table/table_def.h"

namespace jet {

struct Format;
class IndexWriter;

// Why the table cannot be written, or "" when it can (given a writable database); `index`, when
// given, receives the name of the index to blame.
std::string tableWriteRefusal(Pager& pager, const TableDef& def, bool system, std::string* index = nullptr);

class TableWriter {
 public:
  // The writer of the table defined by `def` (as read at the start of the transaction); its new
  // pages come from `space`, and the pages it empties go back to it.
  TableWriter(Pager& pager, PageSpace& space, const TableDef& def);
  ~TableWriter();
  RowId insert(const std::vector<Value>& values);
  void update(RowId id, const std::vector<Value>& values);
  void remove(RowId id);
  // Before the transaction commits: index trees and counts written.
  void finish();

 private:
  std::vector<Value> prepare(const std::vector<Value>& values);
  Bytes encode(const std::vector<Value>& values, bool dryRun);
  // The row's values as stored, long values as references; nullopt when it cannot be read.
  std::optional<Row> readRow(RowId id);
  // A data page of the table with room for `len` bytes (appending one when none has).
  uint32_t pageWithRoom(uint32_t len, uint32_t avoid);
  // Keeps the free-space map and what the transaction knows of the page's room up to date.
  void noteFree(uint32_t page);
  void knowRoom(uint32_t page, uint32_t room);
  // A data page whose every slot is a deleted row and that can take no more rows goes back to
  // the file's free pages.
  void releaseIfSpent(uint32_t page);
  void loadMaps();
  bool isOwnDataPage(uint32_t page);
  void writeCounts();
  void deleteSlot(uint32_t page, unsigned slot, uint16_t flags = layout::kSlotRemoved);
  Bytes writeLongValue(const Column& c, const Bytes& data);
  void freeLongValue(uint16_t column, const uint8_t* field, uint32_t rowPage);
  void freeLongValuesOf(uint32_t page, unsigned slot, const std::vector<bool>* keep);
  // A long-value page with room for a part of `need` bytes, and the slot it goes into (-1: a
  // new one).
  uint32_t lvalPage(uint16_t column, uint32_t need, bool chainPart, int& slot);
  bool lvalFits(uint32_t page, uint32_t need, bool chainPart, int& slot);
  // Lists the long-value page in the column's free-space map while it has room.
  void noteLvalRoom(uint16_t column, uint32_t page);

  Pager& pager_;
  PageSpace& space_;
  const Format& format_;
  TableDef def_;
  std::vector<Column> cols_;  // in display order, as def_.columns
  uint32_t ownedMap_ = 0, freeMap_ = 0;
  std::map<uint16_t, std::pair<uint32_t, uint32_t>> longMaps_;  // column number -> owned, free
  bool mapsLoaded_ = false;
  std::vector<uint32_t> owned_;               // pages its owned-pages map lists, ascending
  std::set<uint32_t> freeListed_;             // pages its free-space map lists
  std::set<uint32_t> unseenListed_;           // those not looked at in the transaction yet
  std::map<uint32_t, uint32_t> roomOf_;       // data pages looked at: room for a new row
  std::multimap<uint32_t, uint32_t> byRoom_;  // the same by room (those with some)
  uint32_t filling_ = 0;                      // the page rows went to last (its room not kept)
  std::map<uint16_t, uint32_t> lvalCurrent_;  // column number -> LVAL page being filled
  std::map<uint16_t, std::set<uint32_t>> lvalFreed_;  // column number -> its pages with parts freed here
  std::set<uint16_t> lvalSearched_;                   // columns whose maps were searched for room
  uint32_t rowCount_ = 0;
  uint32_t autonumber_ = 0;
  RowFormat rowFormat_;
  RowLayout layout_;  // scratch of readRow
  std::unique_ptr<IndexWriter> indexes_;
};

}  // namespace jet
