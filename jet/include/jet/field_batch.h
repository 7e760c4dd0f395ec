// The buffers a FieldCursor (jet/database.h) reads rows into: vocabulary shared by the cursor
// and the engine's decoder of rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/schema.h"
#include "jet/value.h"

namespace jet {

// The buffers a FieldCursor reads a batch of rows into: a cell a field (all zero: Null), text
// in one buffer; both grow and are reused from batch to batch.
struct FieldBatch {
  struct Cell {
    Value::Kind kind;
    bool boxed;         // the value is others[at]
    uint32_t at, size;  // Text: its bytes in `text`
    union {             // the member of the kind
      bool b;
      float f;
      int64_t i;
      double d;
    };
  };
  size_t columns = 0;  // cells a row
  std::vector<RowId> ids;
  std::vector<Cell> cells;  // cells.size() is room; cellsUsed of them hold rows
  size_t cellsUsed = 0;
  std::vector<char> text;  // text.size() is room; textUsed of it hold text
  size_t textUsed = 0;
  std::vector<Value> others;
  size_t rows() const { return ids.size(); }
  const Cell& cell(size_t row, size_t column) const { return cells[row * columns + column]; }
  // A Text field's UTF-8.
  std::string_view textAt(size_t row, size_t column) const {
    const Cell& c = cell(row, column);
    if (c.boxed) return others[c.at].asText();
    return {text.data() + c.at, c.size};
  }
  // The field as a Value, of whatever kind.
  Value value(size_t row, size_t column) const;
  // Room for n more bytes of text at the end.
  char* textRoom(size_t n) {
    if (text.size() - textUsed < n) text.resize(std::max(2 * text.size(), textUsed + n + 4096));
    return text.data() + textUsed;
  }
  // Room for n more cells at the end (not cleared).
  Cell* cellRoom(size_t n) {
    if (cells.size() - cellsUsed < n) cells.resize(std::max(2 * cells.size(), cellsUsed + n + 256));
    return cells.data() + cellsUsed;
  }
  void clear() {
    ids.clear();
    cellsUsed = 0;
    textUsed = 0;
    others.clear();
  }
};

}  // namespace jet
