// The table-definition encoder (the decoder is table_def.cpp): whole definitions of new tables,
// and the fields the writer changes in place.
#include <algorithm>
#include <cctype>

#include "format/bytes.h"
#include "format/format.h"
#include "format/layout.h"
#include "format/text_codec.h"
#include "jet/error.h"
#include "table/table_def.h"

namespace jet {

namespace {

bool lessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// A block of `size` bytes appended to `d`, whose fields go in at their offsets.
struct Block {
  Bytes& d;
  size_t at;
  Block(Bytes& out, uint32_t size) : d(out), at(out.size()) { d.resize(at + size, 0); }
  void u8(uint32_t off, uint8_t v) { d[at + off] = v; }
  void u16(uint32_t off, uint16_t v) { wr16(&d[at + off], v); }
  void u32(uint32_t off, uint32_t v) { wr32(&d[at + off], v); }
};

Bytes encodedName(const std::string& name) {
  Bytes bytes = encodeUcs2(name);
  Bytes out;
  app16(out, static_cast<uint16_t>(bytes.size()));
  appBytes(out, bytes);
  return out;
}

void appendName(Bytes& d, const std::string& name) { appBytes(d, encodedName(name)); }

// One Jet4 column block, appended to `d`.
void appendColumnBlock(Bytes& d, const Column& c, const Format& f, bool system) {
  using namespace layout;
  Block b(d, f.columnSize);
  b.u8(f.colType, static_cast<uint8_t>(c.type));
  b.u32(f.colType + 1, kJet4DefinitionMark);
  b.u16(f.colNumber, c.number);
  b.u16(f.colVarIndex, c.variableIndex);
  // The column's place counting from 1; the engine's own tables leave it 0.
  b.u16(f.colIndex, system ? 0 : static_cast<uint16_t>(c.number + 1));
  b.u16(f.colSortOrder, c.sortOrder);
  b.u8(f.colFlags, c.flags);
  b.u8(f.colExtraFlags, c.compressedText ? kColumnCompressedText : 0);
  b.u16(f.colFixedOffset, c.fixedOffset);
  b.u16(f.colLength, c.length);
}

}  // namespace

std::vector<uint8_t> encodeTableDef(const TableDef& def, const Format& f) {
  if (f.version != Version::Jet4)
    throw Error(Error::Kind::Unsupported, "new tables are made in Access 2000 files only");
  using namespace layout;
  const bool system = def.tableType == kTableSystem;
  Bytes d(f.tdefIndexCounts, 0);
  d[0] = kPageDefinition;
  d[1] = kPageMark;
  wr32(&d[f.tdefNextPage], 0);
  wr32(&d[kJet4DefinitionMarkAt], kJet4DefinitionMark);
  wr32(&d[f.tdefRowCount], def.rowCount);
  wr32(&d[f.tdefAutonumber], def.autonumber);
  d[kJet4DefinitionFlagAt] = kJet4DefinitionFlag;
  d[f.tdefTableType] = def.tableType;
  wr16(&d[f.tdefMaxCols], def.maxColumns);
  wr16(&d[f.tdefVarCols], def.variableColumns);
  wr16(&d[f.tdefColumns], static_cast<uint16_t>(def.columns.size()));
  wr32(&d[f.tdefLogicalIndexes], static_cast<uint32_t>(def.indexes.size()));
  wr32(&d[f.tdefRealIndexes], static_cast<uint32_t>(def.realIndexes.size()));
  wr32(&d[f.tdefOwnedPages], def.ownedPagesPointer);
  wr32(&d[f.tdefFreePages], def.freePagesPointer);
  for (const auto& ri : def.realIndexes) Block(d, f.tdefIndexCountSize).u32(f.tdefIndexCountField, ri.entryCount);

  // Column blocks: a system table lists them by name, as the engine does; a user table by number.
  std::vector<const Column*> order;
  for (const auto& c : def.columns) order.push_back(&c);
  if (system)
    std::stable_sort(order.begin(), order.end(),
                     [](const Column* a, const Column* b) { return lessNoCase(a->name, b->name); });
  for (const Column* c : order) appendColumnBlock(d, *c, f, system);
  for (const Column* c : order) appendName(d, c->name);

  for (const auto& ri : def.realIndexes) {
    Block b(d, f.realIndexSize);
    b.u32(0, kJet4RealIndexMark);
    for (uint32_t i = 0; i < kIndexColumns; ++i) {
      const uint32_t at = f.realIndexColumns + 3 * i;
      if (i < ri.columns.size()) {
        b.u16(at, ri.columns[i].columnNumber);
        b.u8(at + 2, kIndexAscending);
      } else {
        b.u16(at, kNoColumn);
      }
    }
    b.u32(f.realIndexUsageMap, ri.usageMapRow);
    b.u32(f.realIndexFirstPage, ri.firstPage);
    b.u8(f.realIndexFlags, ri.flags);
  }

  // Logical indexes by name.
  std::vector<const IndexInfo*> lorder;
  for (const auto& ix : def.indexes) lorder.push_back(&ix);
  std::stable_sort(lorder.begin(), lorder.end(),
                   [](const IndexInfo* a, const IndexInfo* b) { return lessNoCase(a->name, b->name); });
  for (const IndexInfo* ix : lorder) {
    Block b(d, f.logicalIndexSize);
    b.u32(0, kJet4DefinitionMark);
    b.u32(f.logicalIndexNumber, ix->number);
    b.u32(f.logicalIndexReal, ix->realIndex);
    b.u8(f.logicalIndexRelTableType, 0);  // no related table
    b.u32(f.logicalIndexRelIndex, kNoRelatedIndex);
    b.u32(f.logicalIndexRelTable, ix->relatedTablePage);
    b.u8(f.logicalIndexCascadeUpdates, kJet4LogicalIndexRelationFlags);
    b.u8(f.logicalIndexCascadeDeletes, kJet4LogicalIndexRelationFlags);
    b.u8(f.logicalIndexType, ix->type);
  }
  for (const IndexInfo* ix : lorder) appendName(d, ix->name);

  // The usage maps of the long-value columns, in the order of the column blocks.
  for (const Column* c : order)
    for (const auto& m : def.longValueMaps)
      if (m.columnNumber == c->number) {
        app16(d, m.columnNumber);
        app32(d, m.ownedPagesPointer);
        app32(d, m.freePagesPointer);
      }
  app16(d, kEndOfLongValueMaps);
  if (d.size() + 8 > f.pageSize)
    throw Error(Error::Kind::Unsupported,
                "table \"" + def.name + "\": its definition does not fit one page; use fewer or shorter-named columns");
  wr16(&d[kJet4DefinitionFree], static_cast<uint16_t>(f.pageSize - d.size() - 8));
  wr32(&d[f.tdefLength], static_cast<uint32_t>(d.size()));
  d.resize(f.pageSize, 0);
  return d;
}

std::vector<uint8_t> encodeAddedColumn(const TableDef& def, const Column& column, const Format& f) {
  using namespace layout;
  if (f.version != Version::Jet4)
    throw Error(Error::Kind::Unsupported, "columns are added in Access 2000 files only");
  if (def.pages.size() != 1 || def.raw.size() != f.pageSize)
    throw Error(Error::Kind::Unsupported,
                "table \"" + def.name + "\": its definition spans several pages; a column is not added to it");
  const uint32_t length = def.length;
  if (length > f.pageSize || def.columnNamesOffset > def.realIndexesOffset || def.realIndexesOffset > length)
    throw Error(Error::Kind::Format, "table \"" + def.name + "\": definition length " + std::to_string(length) +
                                         " does not match its parts");
  // Everything else keeps its bytes: the new block goes after the last column block, the new
  // name after the last column name.
  Bytes block;
  appendColumnBlock(block, column, f, def.tableType == kTableSystem);
  const Bytes name = encodedName(column.name);
  Bytes d(def.raw.begin(), def.raw.begin() + def.columnNamesOffset);
  appBytes(d, block);
  d.insert(d.end(), def.raw.begin() + def.columnNamesOffset, def.raw.begin() + def.realIndexesOffset);
  appBytes(d, name);
  d.insert(d.end(), def.raw.begin() + def.realIndexesOffset, def.raw.begin() + length);
  if (d.size() + 8 > f.pageSize)
    throw Error(Error::Kind::Unsupported,
                "table \"" + def.name + "\": the definition with column \"" + column.name + "\" does not fit one page");
  wr16(&d[f.tdefMaxCols], static_cast<uint16_t>(std::max<uint32_t>(def.maxColumns, column.number + 1u)));
  wr16(&d[f.tdefVarCols], static_cast<uint16_t>(def.variableColumns + (column.fixed ? 0 : 1)));
  wr16(&d[f.tdefColumns], static_cast<uint16_t>(def.columnCount + 1));
  wr16(&d[kJet4DefinitionFree], static_cast<uint16_t>(f.pageSize - d.size() - 8));
  wr32(&d[f.tdefLength], static_cast<uint32_t>(d.size()));
  d.resize(f.pageSize, 0);
  return d;
}

void setTableCounts(uint8_t* firstPage, const Format& f, uint32_t rowCount, uint32_t autonumber) {
  wr32(firstPage + f.tdefRowCount, rowCount);
  wr32(firstPage + f.tdefAutonumber, autonumber);
}

void setIndexEntryCount(uint8_t* firstPage, const Format& f, uint32_t realIndex, uint32_t count) {
  wr32(firstPage + f.tdefIndexCounts + realIndex * f.tdefIndexCountSize + f.tdefIndexCountField, count);
}

}  // namespace jet
