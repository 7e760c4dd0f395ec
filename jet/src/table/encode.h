// The row encoder: values checked against their column and turned into the bytes a row holds,
// and whole rows (Jet3 and Jet4 layouts). Rows are decoded in table/row.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/bytes.h"
#include "format/layout.h"
#include "jet/schema.h"
#include "jet/value.h"

namespace jet {

// Stored byte size of a fixed column of this type (Boolean: 0, it lives in the null mask).
uint16_t fixedSize(ColumnType t);
bool isFixedType(ColumnType t);
bool isLongValueType(ColumnType t);  // Memo, OLE
// The column types whose values the encoders write (and new tables may have).
bool isWritableType(ColumnType t);

// The value converted to what `c` stores, or Error(Value) naming the column and saying why.
// Text is checked against the column's length, numbers against the type's range; Text, Memo
// and Binary accept only Text/Binary; numbers accept any numeric kind that converts exactly
// (a Double for an Integer column must be a whole number in range).
Value coerceValue(const Column& c, const Value& v);
// The same into `out`, reusing the storage it holds (for writers that convert row after row).
void coerceInto(const Column& c, const Value& v, Value& out);

// Jet4 text bytes for a Text or Memo column: the compressed form where the column allows it
// and it is shorter, UCS-2LE otherwise.
Bytes encodeText(const Column& c, const std::string& utf8);
// The same into `out` (cleared first, its room reused).
void encodeTextInto(const Column& c, const std::string& utf8, Bytes& out);

// Bytes of a fixed column's value (already coerced).
void encodeFixed(const Column& c, const Value& v, uint8_t* out);

// How a row is laid out: Jet4 by default; Jet3 counts columns and variable offsets in single
// bytes (with a jump table in rows past 256 bytes) and stores text in the file's code page.
struct RowFormat {
  bool jet3 = false;
  uint16_t codePage = 0;  // Jet3: the database's code page
};

// Stored bytes of a Text or Memo value in that layout (Jet3: Error(Value) naming the first
// character the code page cannot hold).
Bytes encodeTextFor(const RowFormat& rf, const Column& c, const std::string& utf8);

// Builds a row (Jet4 unless `rf` says Jet3). `columns` are the table's columns (any order), values parallel to them
// and already coerced. Long values are turned into their 12-byte field (plus inline data) by
// `longField`, which gets the column, the value's bytes and how much room the row has left.
using LongFieldWriter = std::function<Bytes(const Column&, const Bytes& data, size_t roomLeft)>;
Bytes encodeRow(const std::vector<Column>& columns, uint16_t maxColumns, const std::vector<Value>& values,
                const LongFieldWriter& longField, size_t maxRowSize, const RowFormat& rf = {});

// The same for a writer of many rows: its buffers are kept from row to row, and the row it
// returns stays valid until the next encode().
class RowEncoder {
 public:
  const Bytes& encode(const std::vector<Column>& columns, uint16_t maxColumns, const std::vector<Value>& values,
                      const LongFieldWriter& longField, size_t maxRowSize, const RowFormat& rf = {});

 private:
  Bytes row_, mask_;
  std::vector<Bytes> var_;
  std::vector<size_t> longCols_;
  std::vector<uint16_t> offsets_;
};

}  // namespace jet
