// A table's rows decoded field by field into flat buffers, for passes over whole tables:
// numbers as numbers, text as UTF-8 in one buffer, the rarer kinds as Values; only the
// columns asked for. The reader behind jet::FieldCursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pager.h"
#include "jet/field_batch.h"
#include "table/row.h"

namespace jet {

struct TableDef;

// How to read one wanted column: where it lies, its cell in the row, and its decoding.
struct FieldRead {
  FieldPlan where;
  uint16_t cell = 0;  // index into def.columns
  enum Plain : uint8_t { General, Byte, Integer, Long, BigInt, Currency, Single, Double, DateTime, Text, Memo };
  Plain plain = General;
};
// The reads of columns `wanted` (indexes into def.columns) of the table's current definition.
std::vector<FieldRead> planFields(const Format& f, const TableDef& def, const std::vector<uint16_t>& wanted);

// Decodes the live rows of data page `page` in slot order into `batch` (appended): the columns
// `reads` plans, the others Null. Nothing when the page is not one of the table's data pages.
void decodeFieldsOnPage(Pager& pager, const TableDef& def, uint32_t page, const std::vector<FieldRead>& reads,
                        const ReadOptions& opt, RowLayout& layout, FieldBatch& batch);

}  // namespace jet
