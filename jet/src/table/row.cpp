#include "table/row.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "format/bytes.h"
#include "format/format.h"
#include "format/text_codec.h"
#include "jet/error.h"
#include "table/long_value.h"
#include "table/table_def.h"

namespace jet {

RowLayout parseRowLayout(const Format& f, const uint8_t* row, uint32_t size, const TableDef& def, uint32_t pageNo,
                         const std::string& path) {
  RowLayout l;
  parseRowLayout(f, row, size, def, pageNo, path, l);
  return l;
}

void parseRowLayout(const Format& f, const uint8_t* row, uint32_t size, const TableDef& def, uint32_t pageNo,
                    const std::string& path, RowLayout& l) {
  l.variableOffsets.clear();
  l.variableCount = 0;
  l.size = size;
  auto bad = [&](const std::string& what) { failAt(path, pageNo, "table \"" + def.name + "\": " + what); };
  if (size < f.rowCountSize) bad("row too short for its column count");
  l.columnCount = f.rowCountSize == 2 ? rd16(row) : row[0];
  l.nullMaskLength = (l.columnCount + 7u) / 8u;
  if (l.nullMaskLength + f.rowCountSize > size) bad("null mask of " + std::to_string(l.columnCount) +
                                                    " columns does not fit a row of " + std::to_string(size) + " bytes");
  l.nullMaskOffset = size - l.nullMaskLength;
  l.nullMask = row + l.nullMaskOffset;
  uint32_t tail = l.nullMaskOffset;  // bytes before the null mask
  if (def.hasVariableColumns()) {
    if (f.rowVarOffsetSize == 2) {
      if (tail < f.rowCountSize + 2) bad("row too short for its variable columns");
      l.variableCount = rd16(row + tail - 2);
      uint32_t need = 2u * (l.variableCount + 1u) + 2u;
      if (tail < f.rowCountSize + need) bad("variable column table does not fit the row");
      for (uint32_t i = 0; i <= l.variableCount; ++i) l.variableOffsets.push_back(rd16(row + tail - 4 - 2 * i));
    } else {
      if (tail < f.rowCountSize + 1) bad("row too short for its variable columns");
      l.variableCount = row[tail - 1];
      // Jet3: one offset byte per column; rows past 256 bytes add a jump table of the column
      // numbers where the offsets pass a multiple of 256.
      uint32_t jumps = (size - 1) / 256;
      uint32_t base = tail - 1;  // position of the variable column count
      if (base < jumps + 1u + l.variableCount + f.rowCountSize) bad("variable column table does not fit the row");
      uint32_t colPtr = base - jumps - 1;
      // The last jump entry is a dummy when the data itself ends before that boundary.
      if ((colPtr - l.variableCount) / 256 < jumps) --jumps;
      uint32_t used = 0;
      for (uint32_t i = 0; i <= l.variableCount; ++i) {
        while (used < jumps && i == row[base - used - 1]) ++used;
        l.variableOffsets.push_back(row[colPtr - i] + 256u * used);
      }
    }
    uint32_t varTableStart = tail - (f.rowVarOffsetSize == 2 ? 2u * (l.variableCount + 1u) + 2u : 0u);
    uint32_t prev = f.rowCountSize;
    for (uint32_t off : l.variableOffsets) {
      if (off < prev || off > varTableStart) bad("variable column offsets out of order or past the row");
      prev = off;
    }
    l.fixedEnd = l.variableOffsets.front();
  } else {
    l.fixedEnd = tail;
  }
}

Decimal decodeNumeric(const uint8_t* p, uint8_t precision, uint8_t scale) {
  Decimal d;
  d.negative = p[0] & 0x80;
  d.precision = precision;
  d.scale = scale > 28 ? 28 : scale;
  // Four little-endian words, most significant first.
  d.magnitude[2] = rd32(p + 5);
  d.magnitude[1] = rd32(p + 9);
  d.magnitude[0] = rd32(p + 13);
  if (d.isZero()) d.negative = false;
  return d;
}

Value decodeFixed(ColumnType type, const uint8_t* p, uint32_t len, const Column& c) {
  auto need = [&](uint32_t n) { return len >= n; };
  switch (type) {
    case ColumnType::Byte:
      if (need(1)) return Value::byte(p[0]);
      break;
    case ColumnType::Integer:
      if (need(2)) return Value::integer(static_cast<int16_t>(rd16(p)));
      break;
    case ColumnType::Long:
      if (need(4)) return Value::longInt(static_cast<int32_t>(rd32(p)));
      break;
    case ColumnType::BigInt:
      if (need(8)) return Value::bigInt(static_cast<int64_t>(rd64(p)));
      break;
    case ColumnType::Currency:
      if (need(8)) return Value::currency(static_cast<int64_t>(rd64(p)));
      break;
    case ColumnType::Single:
      if (need(4)) {
        uint32_t b = rd32(p);
        float v;
        std::memcpy(&v, &b, 4);
        return Value::single(v);
      }
      break;
    case ColumnType::Double:
    case ColumnType::DateTime:
      if (need(8)) {
        uint64_t b = rd64(p);
        double v;
        std::memcpy(&v, &b, 8);
        return type == ColumnType::Double ? Value::dbl(v) : Value::dateTime(v);
      }
      break;
    case ColumnType::Guid:
      if (need(16)) {
        Guid g;
        std::memcpy(g.bytes.data(), p, 16);
        return Value::guid(g);
      }
      break;
    case ColumnType::Numeric:
      if (need(17)) {
        if (rd32(p + 1) != 0) return Value::unsupported(static_cast<uint8_t>(type), "numeric value beyond 28 digits");
        return Value::decimal(decodeNumeric(p, c.precision, c.scale));
      }
      break;
    default: break;
  }
  return Value::unsupported(static_cast<uint8_t>(type), "field too short for its type");
}

namespace {

Value decodeText(const Format& f, const uint8_t* p, uint32_t len, uint16_t codePage) {
  if (f.ucs2) return Value::text(decodeJet4Text(p, len));
  return Value::text(decodeCodePage(p, len, codePage));
}

uint32_t fixedSize(ColumnType t, uint16_t declared) {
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

}  // namespace

Value decodeExtendedDate(const uint8_t* p, uint32_t len) {
  // ASCII "DDDDDDDDDDDDDDDDDDD:SSSSSSSSSSSSFFFFFFF:7" and a NUL: days since 0001-01-01 in the
  // proleptic Gregorian calendar, seconds into the day, then 100 ns units (7 digits).
  constexpr uint8_t kType = static_cast<uint8_t>(ColumnType::DateTimeExtended);
  if (len < 42) return Value::unsupported(kType, "extended date/time field of " + std::to_string(len) + " bytes");
  auto number = [&](uint32_t at, uint32_t n, uint64_t& v) {
    v = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (p[at + i] < '0' || p[at + i] > '9') return false;
      v = v * 10 + (p[at + i] - '0');
    }
    return true;
  };
  uint64_t days, seconds, ticks;
  if (!number(0, 19, days) || p[19] != ':' || !number(20, 12, seconds) || !number(32, 7, ticks) || p[39] != ':' ||
      days > 3652058 || seconds >= 86400)
    return Value::unsupported(kType, "extended date/time not in its stored form");
  DateTimeParts base{1, 1, 1, 0, 0, 0, 0};
  // Whole day numbers are exact in a double, so the calendar date is too.
  DateTimeParts d = dayNumberToParts(partsToDayNumber(base) + static_cast<double>(days));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02u:%02u:%02u", d.year, d.month, d.day,
                static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
                static_cast<unsigned>(seconds % 60));
  std::string out = buf;
  if (ticks) {
    std::snprintf(buf, sizeof buf, ".%07llu", static_cast<unsigned long long>(ticks));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  return Value::text(out);
}

Decimal decodeCalculatedNumeric(const uint8_t* p, uint32_t len) {
  // u16 length of what follows it, u8 scale, u8 sign, then the magnitude in little-endian
  // parts, most significant part first: a 4-byte part when the length is not a multiple of 8,
  // then 8-byte parts.
  Decimal d;
  d.precision = 28;
  if (len < 4) throw Error(Error::Kind::Value, "calculated decimal of " + std::to_string(len) + " bytes");
  const uint32_t stated = rd16(p), avail = len - 2;
  const uint32_t body = stated > 0 ? std::min(stated, avail) : avail;  // scale, sign, magnitude
  if (body < 2) throw Error(Error::Kind::Value, "calculated decimal of " + std::to_string(body) + " bytes");
  const uint32_t n = std::min<uint32_t>((body - 2) / 4 * 4, 16);
  d.scale = p[2];
  d.negative = p[3] != 0;
  if (d.scale > 28) throw Error(Error::Kind::Value, "calculated decimal with scale " + std::to_string(d.scale));
  // Gather the 32-bit words, least significant first.
  std::array<uint32_t, 4> words{};
  const uint8_t* q = p + 4;
  uint32_t at = 0, word = n / 4;
  if (n % 8) {
    words[--word] = rd32(q);
    at = 4;
  }
  for (; at + 8 <= n; at += 8) {
    words[--word] = rd32(q + at + 4);
    words[--word] = rd32(q + at);
  }
  if (words[3] != 0) throw Error(Error::Kind::Value, "calculated decimal beyond 28 digits");
  d.magnitude = {words[0], words[1], words[2]};
  if (d.isZero()) d.negative = false;
  return d;
}

namespace {

// Offsets inside the wrapper Access puts around every calculated value: 16 bytes (zero in every
// file seen), the length of the value, the value, then 3 bytes of padding.
constexpr uint32_t kCalculatedLength = 16;
constexpr uint32_t kCalculatedData = 20;

// The value inside a wrapped calculated field.
std::pair<const uint8_t*, uint32_t> unwrapCalculated(const uint8_t* p, uint32_t len) {
  if (len < kCalculatedData) return {p, len};  // not wrapped: read as it stands
  return {p + kCalculatedData, std::min(rd32(p + kCalculatedLength), len - kCalculatedData)};
}

Value decodeCalculated(const Format& f, const Column& c, const uint8_t* p, uint32_t len, uint16_t codePage) {
  const auto type = static_cast<uint8_t>(c.type);
  switch (c.type) {
    case ColumnType::Boolean: return len >= 1 ? Value::boolean(p[0] != 0) : Value::unsupported(type, "empty calculated Yes/No");
    case ColumnType::Text:
    case ColumnType::Memo: return decodeText(f, p, len, codePage);
    case ColumnType::Numeric:
      try {
        return Value::decimal(decodeCalculatedNumeric(p, len));
      } catch (const Error& e) {
        return Value::unsupported(type, e.what());
      }
    case ColumnType::Binary: return Value::binary(std::vector<uint8_t>(p, p + len));
    default: {
      Value v = decodeFixed(c.type, p, len, c);
      if (v.kind() == Value::Kind::Unsupported && !isKnownType(c.type))
        return Value::unsupported(type, "calculated column of type " + columnTypeName(c.type));
      return v;
    }
  }
}

}  // namespace

Value decodeColumn(const Format& f, const Column& c, uint16_t columnIndex, const uint8_t* row,
                   const RowLayout& l, uint16_t codePage, const ReadOptions& opt, Pager* src, uint32_t pageNo,
                   const std::string& path) {
  const bool inMask = c.type == ColumnType::Boolean && !c.calculated;
  // Rows written before the column was added hold no value for it; a Yes/No is No there.
  if (c.number >= l.columnCount) return inMask ? Value::boolean(false) : Value::null();
  bool present = l.present(c.number);
  if (inMask) return Value::boolean(present);
  if (!present) return Value::null();

  const uint8_t* data = nullptr;
  uint32_t len = 0;
  if (c.fixed) {
    len = fixedSize(c.type, c.length);
    uint32_t start = f.rowCountSize + c.fixedOffset;
    if (start + len > l.fixedEnd)
      failAt(path, pageNo, "column \"" + c.name + "\" lies past the fixed part of its row");
    data = row + start;
  } else {
    if (c.variableIndex >= l.variableCount) return Value::null();
    uint32_t a = l.variableOffsets[c.variableIndex], b = l.variableOffsets[c.variableIndex + 1u];
    data = row + a;
    len = b - a;
  }

  if (c.calculated && c.type != ColumnType::Memo) {
    auto [p, n] = unwrapCalculated(data, len);
    return decodeCalculated(f, c, p, n, codePage);
  }
  switch (c.type) {
    case ColumnType::Text: return decodeText(f, data, len, codePage);
    case ColumnType::Binary: return Value::binary(std::vector<uint8_t>(data, data + len));
    case ColumnType::Memo:
    case ColumnType::Ole: {
      if (len < 12) failAt(path, pageNo, "column \"" + c.name + "\": long value field of " + std::to_string(len) + " bytes");
      uint32_t word = rd32(data);
      uint32_t lvLen = word & layout::kLongValueLengthMask;
      std::vector<uint8_t> bytes;
      if ((word & layout::kLongValueKindMask) == layout::kLongValueInline) {
        if (lvLen > len - 12)
          failAt(path, pageNo, "column \"" + c.name + "\": inline long value longer than its field");
        if (c.type == ColumnType::Memo && !c.calculated) return decodeText(f, data + 12, lvLen, codePage);
        bytes.assign(data + 12, data + 12 + lvLen);
      } else {
        if (lvLen == 0) bytes.clear();
        else if (!src || opt.lazyLongValues) {
          LongRef r;
          std::memcpy(r.field.data(), data, 12);
          r.column = columnIndex;
          return Value::longRef(r);
        } else {
          bytes = readLongValue(*src, data, pageNo);
        }
      }
      if (c.type == ColumnType::Ole) return Value::binary(std::move(bytes));
      return decodeLongText(f, c, bytes.data(), static_cast<uint32_t>(bytes.size()), codePage);
    }
    case ColumnType::Complex:
      if (len < 4) return Value::unsupported(static_cast<uint8_t>(c.type), "complex value of " + std::to_string(len) + " bytes");
      return Value::complex(ComplexValue{static_cast<int32_t>(rd32(data)), false, {}});
    case ColumnType::DateTimeExtended: return decodeExtendedDate(data, len);
    case ColumnType::Boolean: break;
    default: {
      const auto type = static_cast<uint8_t>(c.type);
      if (!isKnownType(c.type)) return Value::unsupported(type, "column type " + columnTypeName(c.type));
      // decodeFixed checks the length itself; a variable field too short for its type is null
      // when empty and reported otherwise.
      Value v = decodeFixed(c.type, data, len, c);
      if (v.kind() != Value::Kind::Unsupported) return v;
      if (len == 0) return Value::null();
      return Value::unsupported(type, "column type " + columnTypeName(c.type) + " with " + std::to_string(len) + " bytes");
    }
  }
  return Value::null();
}

Value decodeLongText(const Format& f, const Column& c, const uint8_t* p, uint32_t len, uint16_t codePage) {
  if (c.calculated) std::tie(p, len) = unwrapCalculated(p, len);
  return decodeText(f, p, len, codePage);
}

}  // namespace jet
