// Rows on data pages (slots in table/data_page.h): row layout (column count, null mask, fixed part,
// variable offsets, Jet3 jump table) and the values of each column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/schema.h"
#include "jet/value.h"
#include "format/format.h"
#include "table/data_page.h"

namespace jet {

class Pager;
struct TableDef;
struct Format;

// Where each column's bytes lie inside one row (offsets relative to the row start).
struct RowLayout {
  uint32_t size = 0;         // row length
  uint16_t columnCount = 0;  // column count written in the row
  uint32_t nullMaskOffset = 0;
  uint32_t nullMaskLength = 0;
  uint32_t fixedEnd = 0;        // end of the fixed part
  uint16_t variableCount = 0;   // variable columns written in the row
  std::vector<uint32_t> variableOffsets;  // variableCount + 1 entries (last = end of data)
  // Bit for stored column number `n`: true = a value is present (not null; Yes/No: true).
  bool present(uint16_t n) const {
    uint32_t byte = n / 8u;
    return byte < nullMaskLength && (nullMask[byte] >> (n % 8) & 1);
  }
  const uint8_t* nullMask = nullptr;  // inside the row's bytes
};

RowLayout parseRowLayout(const Format& f, const uint8_t* row, uint32_t size, const TableDef& def, uint32_t pageNo,
                         const std::string& path);
// The same into `l`, reusing its storage (for scans).
void parseRowLayout(const Format& f, const uint8_t* row, uint32_t size, const TableDef& def, uint32_t pageNo,
                    const std::string& path, RowLayout& l);

// Where one column's value lies in a row, before it is decoded: Null (absent), a Yes/No of the
// null mask, or the stored bytes (inside the row).
[[noreturn]] void fieldPastFixedPart(const Column& c, uint32_t pageNo, const std::string& path);
struct FieldBytes {
  enum State { Null, False, True, Stored } state = Null;
  const uint8_t* data = nullptr;
  uint32_t len = 0;
};
// Bytes a fixed column takes in the row by its type (`declared`, the definition's length, for
// types without a size of their own).
inline uint32_t storedFixedSize(ColumnType t, uint16_t declared) {
  switch (t) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Complex: return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::BigInt: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return declared;
  }
}

// Where one column's value lies in a row, worked out once from its definition (readers of many
// rows plan their columns before the first).
struct FieldPlan {
  const Column* column = nullptr;
  uint16_t number = 0;  // the stored column number
  enum Where : uint8_t { InMask, Fixed, Variable } where = Variable;
  uint32_t start = 0, len = 0;  // Fixed: the bytes from the row's start
  uint16_t variableIndex = 0;
};

inline FieldPlan planField(const Format& f, const Column& c) {
  FieldPlan p;
  p.column = &c;
  p.number = c.number;
  if (c.type == ColumnType::Boolean && !c.calculated) {
    p.where = FieldPlan::InMask;
  } else if (c.fixed) {
    p.where = FieldPlan::Fixed;
    p.start = f.rowCountSize + c.fixedOffset;
    p.len = storedFixedSize(c.type, c.length);
  } else {
    p.variableIndex = c.variableIndex;
  }
  return p;
}

// Error(Format) when a fixed column's bytes lie past the row's fixed part. Inline: the readers
// call it for every field.
inline FieldBytes locateField(const FieldPlan& p, const uint8_t* row, const RowLayout& l, uint32_t pageNo,
                              const std::string& path) {
  // Rows written before the column was added hold no value for it; a Yes/No is No there.
  if (p.number >= l.columnCount) return {p.where == FieldPlan::InMask ? FieldBytes::False : FieldBytes::Null};
  const bool present = l.nullMask[p.number / 8u] >> (p.number % 8) & 1;  // within the mask: number < count
  if (p.where == FieldPlan::InMask) return {present ? FieldBytes::True : FieldBytes::False};
  if (!present) return {FieldBytes::Null};
  if (p.where == FieldPlan::Fixed) {
    if (p.start + p.len > l.fixedEnd) fieldPastFixedPart(*p.column, pageNo, path);
    return {FieldBytes::Stored, row + p.start, p.len};
  }
  if (p.variableIndex >= l.variableCount) return {FieldBytes::Null};
  const uint32_t a = l.variableOffsets[p.variableIndex], b = l.variableOffsets[p.variableIndex + 1u];
  return {FieldBytes::Stored, row + a, b - a};
}

inline FieldBytes locateField(const Format& f, const Column& c, const uint8_t* row, const RowLayout& l,
                              uint32_t pageNo, const std::string& path) {
  return locateField(planField(f, c), row, l, pageNo, path);
}

// The value of a located field; `columnIndex` goes into a LongRef, `src` reads long values
// stored outside the row (null: they come back as LongRef).
Value decodeField(const Format& f, const Column& c, uint16_t columnIndex, const FieldBytes& field, uint16_t codePage,
                  const ReadOptions& opt, Pager* src, uint32_t pageNo, const std::string& path);

// Decodes one column's value of a row (the row's bytes, `size` long).
// `src` reads long values stored outside the row (null: they come back as LongRef).
Value decodeColumn(const Format& f, const Column& c, uint16_t columnIndex, const uint8_t* row,
                   const RowLayout& layout, uint16_t codePage, const ReadOptions& opt, Pager* src,
                   uint32_t pageNo, const std::string& path);

// Decoding of single fields (for tests and for the writer's round trips).
Value decodeFixed(ColumnType type, const uint8_t* p, uint32_t len, const Column& c);
Decimal decodeNumeric(const uint8_t* p17, uint8_t precision, uint8_t scale);
// ACE extended date/time (42 ASCII bytes) as text "YYYY-MM-DDTHH:MM:SS[.fffffff]".
Value decodeExtendedDate(const uint8_t* p, uint32_t len);
// The decimal inside a calculated Numeric value (Decimal with precision 28). Throws
// Error(Value) when the bytes cannot be one.
Decimal decodeCalculatedNumeric(const uint8_t* p, uint32_t len);
// The text of a memo column's long value, read whole (unwrapped first for a calculated column).
Value decodeLongText(const Format& f, const Column& c, const uint8_t* p, uint32_t len, uint16_t codePage);

}  // namespace jet
