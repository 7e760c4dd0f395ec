#include "table/fields.h"

#include <cstring>

#include "format/bytes.h"
#include "format/format.h"
#include "format/layout.h"
#include "format/text_codec.h"
#include "table/data_page.h"
#include "table/rows.h"
#include "table/table_def.h"

namespace jet {

namespace {

static_assert(static_cast<int>(Value::Kind::Null) == 0, "a zeroed cell is a Null");

void putText(const Format& f, const uint8_t* p, uint32_t len, uint16_t codePage, FieldBatch& batch,
             FieldBatch::Cell& cell) {
  cell.kind = Value::Kind::Text;
  cell.at = static_cast<uint32_t>(batch.textUsed);
  char* end = f.ucs2 ? putJet4Text(p, len, batch.textRoom(jet4TextRoom(len)))
                     : putCodePage(p, len, codePage, batch.textRoom(3 * size_t{len}));
  batch.textUsed = static_cast<size_t>(end - batch.text.data());
  cell.size = static_cast<uint32_t>(batch.textUsed - cell.at);
}

// The common kinds straight into the cell; false for what only decodeField decodes.
bool decodePlain(const Format& f, FieldRead::Plain plain, const FieldBytes& fb, uint16_t codePage, FieldBatch& batch,
                 FieldBatch::Cell& cell) {
  const uint8_t* p = fb.data;
  const uint32_t n = fb.len;
  using K = Value::Kind;
  switch (plain) {
    case FieldRead::General: return false;
    case FieldRead::Byte:
      if (n < 1) return false;
      cell.kind = K::Byte, cell.i = p[0];
      return true;
    case FieldRead::Integer:
      if (n < 2) return false;
      cell.kind = K::Integer, cell.i = static_cast<int16_t>(rd16(p));
      return true;
    case FieldRead::Long:
      if (n < 4) return false;
      cell.kind = K::Long, cell.i = static_cast<int32_t>(rd32(p));
      return true;
    case FieldRead::BigInt:
    case FieldRead::Currency:
      if (n < 8) return false;
      cell.kind = plain == FieldRead::BigInt ? K::BigInt : K::Currency;
      cell.i = static_cast<int64_t>(rd64(p));
      return true;
    case FieldRead::Single: {
      if (n < 4) return false;
      uint32_t b = rd32(p);
      std::memcpy(&cell.f, &b, 4);
      cell.kind = K::Single;
      return true;
    }
    case FieldRead::Double:
    case FieldRead::DateTime: {
      if (n < 8) return false;
      uint64_t b = rd64(p);
      std::memcpy(&cell.d, &b, 8);
      cell.kind = plain == FieldRead::Double ? K::Double : K::DateTime;
      return true;
    }
    case FieldRead::Text: putText(f, p, n, codePage, batch, cell); return true;
    case FieldRead::Memo: {
      // Inline memo text; values on pages of their own go the general way.
      if (n < layout::kLongValueFieldSize) return false;
      const uint32_t word = rd32(p);
      const uint32_t len = word & layout::kLongValueLengthMask;
      if ((word & layout::kLongValueKindMask) != layout::kLongValueInline || len > n - layout::kLongValueFieldSize)
        return false;
      putText(f, p + layout::kLongValueFieldSize, len, codePage, batch, cell);
      return true;
    }
  }
  return false;
}

FieldRead::Plain plainOf(const Column& c) {
  if (c.calculated) return FieldRead::General;
  switch (c.type) {
    case ColumnType::Byte: return FieldRead::Byte;
    case ColumnType::Integer: return FieldRead::Integer;
    case ColumnType::Long: return FieldRead::Long;
    case ColumnType::BigInt: return FieldRead::BigInt;
    case ColumnType::Currency: return FieldRead::Currency;
    case ColumnType::Single: return FieldRead::Single;
    case ColumnType::Double: return FieldRead::Double;
    case ColumnType::DateTime: return FieldRead::DateTime;
    case ColumnType::Text: return FieldRead::Text;
    case ColumnType::Memo: return FieldRead::Memo;
    default: return FieldRead::General;
  }
}

}  // namespace

std::vector<FieldRead> planFields(const Format& f, const TableDef& def, const std::vector<uint16_t>& wanted) {
  std::vector<FieldRead> reads;
  for (uint16_t ci : wanted) {
    if (ci >= def.columns.size()) continue;  // a definition changed meanwhile may have fewer
    const Column& c = def.columns[ci];
    reads.push_back(FieldRead{planField(f, c), ci, plainOf(c)});
  }
  return reads;
}

void decodeFieldsOnPage(Pager& pager, const TableDef& def, uint32_t page, const std::vector<FieldRead>& reads,
                        const ReadOptions& opt, RowLayout& layout, FieldBatch& batch) {
  const Format& f = pager.format();
  if (page == 0 || page >= pager.pageCount()) return;
  Pager::Page buf = pager.page(page);
  if (!isDataPageOf(f, buf->data(), def.page)) return;
  const std::vector<Slot> slots = readSlots(f, buf->data(), page, pager.path());
  const uint16_t codePage = pager.codePage();
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    if (!s.live()) continue;
    const RowId id{page, static_cast<uint8_t>(i)};
    const uint8_t* row = buf->data() + s.start;
    uint32_t size = s.end - s.start, rowPage = page;
    Pager::Page moved;  // holds the page a moved row lives on
    if (s.raw & kSlotPointer) {
      auto rb = locateRow(pager, def, id);
      if (!rb) continue;
      moved = rb->page, row = moved->data() + rb->start, size = rb->size, rowPage = rb->pageNo;
    }
    parseRowLayout(f, row, size, def, rowPage, pager.path(), layout);
    batch.ids.push_back(id);
    // Cells are zero (Null) when some are not read; otherwise each is set below.
    FieldBatch::Cell* cells = batch.cellRoom(def.columns.size());
    if (reads.size() != def.columns.size()) std::memset(cells, 0, def.columns.size() * sizeof *cells);
    batch.cellsUsed += def.columns.size();
    for (const FieldRead& r : reads) {
      const Column& c = *r.where.column;
      FieldBatch::Cell& cell = cells[r.cell];
      const FieldBytes fb = locateField(r.where, row, layout, rowPage, pager.path());
      cell.boxed = false;
      if (fb.state == FieldBytes::Null) {
        cell.kind = Value::Kind::Null;
        continue;
      }
      if (fb.state != FieldBytes::Stored) {
        cell.kind = Value::Kind::Boolean;
        cell.b = fb.state == FieldBytes::True;
        continue;
      }
      if (decodePlain(f, r.plain, fb, codePage, batch, cell)) continue;
      Value v = decodeField(f, c, c.index, fb, codePage, opt, &pager, rowPage, pager.path());
      cell.kind = v.kind();
      cell.boxed = true;
      // The plain kinds read from the cell whichever way they were decoded.
      switch (v.kind()) {
        case Value::Kind::Boolean: cell.b = v.asBool(); break;
        case Value::Kind::Byte:
        case Value::Kind::Integer:
        case Value::Kind::Long:
        case Value::Kind::BigInt:
        case Value::Kind::Currency: cell.i = v.asInt(); break;
        case Value::Kind::Single: cell.f = v.asSingle(); break;
        case Value::Kind::Double:
        case Value::Kind::DateTime: cell.d = v.asDouble(); break;
        default: break;
      }
      cell.at = static_cast<uint32_t>(batch.others.size());
      batch.others.push_back(std::move(v));
    }
  }
}

}  // namespace jet
