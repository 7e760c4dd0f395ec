// Table definition (TDEF): the parsed form and where each field came from, so that a writer
// can change it in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/schema.h"

namespace jet {

class Pager;
struct Format;

// Memo and OLE columns keep their own page usage maps, listed after the index names.
struct LongValueMaps {
  uint16_t columnNumber = 0;
  uint32_t ownedPagesPointer = 0;  // row pointer of the map of pages holding its values
  uint32_t freePagesPointer = 0;
  uint32_t offset = 0;             // of this entry in TableDef::raw
};

struct TableDef {
  std::string name;
  uint32_t page = 0;                // first TDEF page
  std::vector<uint32_t> pages;      // all TDEF pages in chain order
  std::vector<uint8_t> raw;         // concatenated definition (first page whole, then each
                                    // continuation page from tdefContinuation on)
  std::vector<uint32_t> rawPageStart;  // offset in `raw` where each page's bytes begin

  uint32_t length = 0;     // definition length (field at tdefLength)
  uint32_t rowCount = 0;
  uint32_t autonumber = 0; // last value issued
  uint8_t tableType = 0;   // layout::kTableUser or kTableSystem
  uint16_t maxColumns = 0; // column count written in rows
  uint16_t variableColumns = 0;
  uint16_t columnCount = 0;
  uint32_t logicalIndexCount = 0;
  uint32_t realIndexCount = 0;
  uint32_t ownedPagesPointer = 0;  // row pointer of the owned-pages usage map
  uint32_t freePagesPointer = 0;   // row pointer of the free-space usage map

  std::vector<Column> columns;          // in display order (sorted by Column::index)
  std::vector<RealIndexInfo> realIndexes;
  std::vector<IndexInfo> indexes;
  std::vector<LongValueMaps> longValueMaps;

  // Offsets into `raw` of the parts, for a writer that rewrites them.
  uint32_t columnsOffset = 0;       // first column block
  uint32_t columnNamesOffset = 0;
  uint32_t realIndexesOffset = 0;   // first real-index block
  uint32_t logicalIndexesOffset = 0;
  uint32_t indexNamesOffset = 0;
  uint32_t trailerOffset = 0;       // after the index names (long-value usage maps, then FFFF)

  bool hasVariableColumns() const { return variableColumns > 0; }
};

// Reads the definition at `page`. `name` is the catalog's name for it (used in messages).
TableDef readTableDef(Pager& src, uint32_t page, const std::string& name);

// The definition of a new table on one page (Jet4), as the engine writes it: the counts and
// pointers of `def`, its columns (numbered, with their fixed offsets and variable slots), real
// indexes (columns ascending) and logical indexes; a system table lists its columns by name.
// Error(Unsupported) when it does not fit one page or the version is not Jet4.
std::vector<uint8_t> encodeTableDef(const TableDef& def, const Format& f);

// The first page of `def` (Jet4, one page) with `column` added, as the engine adds one: its
// block after the last column block, its name after the last column name, the column counts
// and the free space updated; every other byte as it was. `column` comes numbered and laid out
// (write/add_column.h). Error(Unsupported) for Jet3, a definition of several pages, or one that
// would no longer fit its page.
std::vector<uint8_t> encodeAddedColumn(const TableDef& def, const Column& column, const Format& f);

// Changes of an existing definition, in place on its first page: the row count and the last
// autonumber issued, and the distinct-key count of real index `realIndex`.
void setTableCounts(uint8_t* firstPage, const Format& f, uint32_t rowCount, uint32_t autonumber);
void setIndexEntryCount(uint8_t* firstPage, const Format& f, uint32_t realIndex, uint32_t count);

}  // namespace jet
