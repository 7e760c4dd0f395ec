#include "table/encode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "jet/error.h"
#include "format/number_text.h"
#include "format/text_codec.h"

namespace jet {

uint16_t fixedSize(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return 0;
  }
}

bool isFixedType(ColumnType t) {
  switch (t) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Binary:
    case ColumnType::Ole: return false;
    default: return true;
  }
}

bool isLongValueType(ColumnType t) { return t == ColumnType::Memo || t == ColumnType::Ole; }

bool isWritableType(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Binary:
    case ColumnType::Text:
    case ColumnType::Ole:
    case ColumnType::Memo: return true;
    default: return false;
  }
}

namespace {

[[noreturn]] void refuse(const Column& c, const std::string& why) {
  throw Error(Error::Kind::Value, "column \"" + c.name + "\": " + why);
}

size_t utf16Units(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) == 0x80) continue;
    n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

bool isNumericKind(Value::Kind k) {
  switch (k) {
    case Value::Kind::Boolean:
    case Value::Kind::Byte:
    case Value::Kind::Integer:
    case Value::Kind::Long:
    case Value::Kind::BigInt:
    case Value::Kind::Single:
    case Value::Kind::Double:
    case Value::Kind::Currency:
    case Value::Kind::Decimal: return true;
    default: return false;
  }
}

// Strict decimal text: [-+]digits[.digits][e[-+]digits], nothing else; a finite double.
bool parseNumberText(const std::string& s, double& out) { return readDouble(s, out) && std::isfinite(out); }

// Exact currency from decimal text: at most 4 places, from -922337203685477.5808 to
// 922337203685477.5807. False with `why` set when the text is not such an amount.
bool parseCurrencyText(const std::string& s, int64_t& out, std::string& why) {
  why = "is not an amount (at most 4 decimal places)";
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  __int128 v = 0;
  size_t digits = 0, places = 0;  // significant digits, digits after the point
  bool point = false, any = false;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') return false;
    if (point && ++places > 4) return false;
    any = true;
    // Past 19 significant digits the amount cannot fit: the rest is only checked for its form.
    if (digits > 19) continue;
    v = v * 10 + (ch - '0');
    if (v != 0) ++digits;
  }
  if (!any) return false;
  why = "is out of range for currency (-922337203685477.5808 to 922337203685477.5807)";
  if (digits > 19) return false;
  for (; places < 4; ++places) v *= 10;
  if (neg) v = -v;
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) return false;
  out = static_cast<int64_t>(v);
  return true;
}

bool parseDateText(const std::string& s, double& out) {
  DateTimeParts p;
  int n = 0;
  char sep = 0;
  if (s.size() == 10) {
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &p.year, &p.month, &p.day, &n) != 3 || n != 10) return false;
  } else if (s.size() == 19) {
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &p.year, &p.month, &p.day, &sep, &p.hour, &p.minute,
                    &p.second, &n) != 7 ||
        n != 19 || (sep != 'T' && sep != ' '))
      return false;
  } else {
    return false;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > kDays[p.month - 1])
    return false;
  bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
  if (p.month == 2 && p.day == 29 && !leap) return false;
  if (p.hour > 23 || p.minute > 59 || p.second > 59) return false;
  out = partsToDayNumber(p);
  return true;
}

double numericOf(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Boolean: return v.asBool() ? -1 : 0;
    case Value::Kind::Single: return v.asSingle();
    case Value::Kind::Double:
    case Value::Kind::DateTime: return v.asDouble();
    case Value::Kind::Currency: return static_cast<double>(v.currencyRaw()) / 10000.0;
    case Value::Kind::Decimal: return std::strtod(v.asDecimal().toString().c_str(), nullptr);
    default: return static_cast<double>(v.asInt());
  }
}

}  // namespace

namespace {

// Checks `in` for column `c`: true when it is stored as it is, else false with the value it
// converts to in `out`; Error(Value) when it is no value of the column.
bool convertFor(const Column& c, const Value& in, Value& out) {
  if (in.isNull()) return true;
  if (in.kind() == Value::Kind::LongRef && isLongValueType(c.type)) return true;
  Value parsed;  // the number a text gives
  const Value* pv = &in;
  auto as = [&](Value v) {
    out = std::move(v);
    return false;
  };
  auto same = [&]() { return pv == &in ? true : as(std::move(parsed)); };
  const auto k = in.kind();
  // Text given for a typed column: read it strictly (a point as decimal mark).
  if (k == Value::Kind::Text && c.type != ColumnType::Text && c.type != ColumnType::Memo) {
    const std::string& s = in.asText();
    switch (c.type) {
      case ColumnType::Boolean:
        if (s == "1" || s == "-1" || s == "true" || s == "True" || s == "TRUE") return as(Value::boolean(true));
        if (s == "0" || s == "false" || s == "False" || s == "FALSE") return as(Value::boolean(false));
        refuse(c, "\"" + s + "\" is not a yes/no value (1, 0, -1, true, false)");
      case ColumnType::DateTime: {
        double d;
        if (!parseDateText(s, d)) refuse(c, "\"" + s + "\" is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
        return as(Value::dateTime(d));
      }
      case ColumnType::Currency: {
        int64_t raw;
        std::string why;
        if (!parseCurrencyText(s, raw, why)) refuse(c, "\"" + s + "\" " + why);
        return as(Value::currency(raw));
      }
      case ColumnType::Binary:
      case ColumnType::Ole: refuse(c, "binary data cannot be given as text");
      default: {
        // A single is read from the text itself: rounded through a double first, a text half
        // way between two singles could end on the wrong one.
        if (c.type == ColumnType::Single) {
          float f = 0;
          double d = 0;
          if (!readSingle(s, f)) refuse(c, "\"" + s + "\" is not a number");
          if (std::isfinite(f)) return as(Value::single(f));
          if (!parseNumberText(s, d)) refuse(c, "\"" + s + "\" is not a number");
          refuse(c, Value::dbl(d).toString() + " is out of range for a single-precision number");
        }
        double d;
        if (!parseNumberText(s, d)) refuse(c, "\"" + s + "\" is not a number");
        parsed = Value::dbl(d);
        pv = &parsed;
        break;
      }
    }
  }
  const Value& v = *pv;
  const auto kind = v.kind();
  switch (c.type) {
    case ColumnType::Boolean:
      if (kind == Value::Kind::Boolean) return same();
      if (isNumericKind(kind)) return as(Value::boolean(numericOf(v) != 0));
      refuse(c, "a yes/no value is needed");
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
      if (!isNumericKind(kind)) refuse(c, "a number is needed");
      double d = numericOf(v);
      if (d != std::floor(d)) refuse(c, "a whole number is needed, not " + v.toString());
      double lo = c.type == ColumnType::Byte ? 0 : c.type == ColumnType::Integer ? -32768 : -2147483648.0;
      double hi = c.type == ColumnType::Byte ? 255 : c.type == ColumnType::Integer ? 32767 : 2147483647.0;
      if (d < lo || d > hi)
        refuse(c, v.toString() + " is out of range (" + std::to_string(static_cast<long long>(lo)) + " to " +
                      std::to_string(static_cast<long long>(hi)) + ")");
      auto i = static_cast<int64_t>(d);
      if (c.type == ColumnType::Byte) return as(Value::byte(static_cast<uint8_t>(i)));
      if (c.type == ColumnType::Integer) return as(Value::integer(static_cast<int16_t>(i)));
      return as(Value::longInt(static_cast<int32_t>(i)));
    }
    case ColumnType::Single: {
      if (!isNumericKind(kind)) refuse(c, "a number is needed");
      if (kind == Value::Kind::Single) return same();
      double d = numericOf(v);
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        refuse(c, v.toString() + " is out of range for a single-precision number");
      return as(Value::single(static_cast<float>(d)));
    }
    case ColumnType::Double: {
      if (!isNumericKind(kind)) refuse(c, "a number is needed");
      if (kind == Value::Kind::Double) return same();
      return as(Value::dbl(numericOf(v)));
    }
    case ColumnType::Currency: {
      if (kind == Value::Kind::Currency) return same();
      if (!isNumericKind(kind)) refuse(c, "an amount is needed");
      if (kind == Value::Kind::Byte || kind == Value::Kind::Integer || kind == Value::Kind::Long) {
        return as(Value::currency(v.asInt() * 10000));
      }
      double d = std::round(numericOf(v) * 10000.0);
      // -2^63 and 2^63 are exact doubles: the range of the stored count is [-2^63, 2^63).
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        refuse(c, v.toString() + " is out of range for currency");
      return as(Value::currency(static_cast<int64_t>(std::llround(d))));
    }
    case ColumnType::DateTime:
      if (kind == Value::Kind::DateTime) return same();
      if (kind == Value::Kind::Double || kind == Value::Kind::Single) return as(Value::dateTime(numericOf(v)));
      refuse(c, "a date is needed");
    case ColumnType::Text:
    case ColumnType::Memo: {
      if (kind != Value::Kind::Text) refuse(c, "text is needed");
      size_t units = utf16Units(v.asText());
      size_t maxUnits = c.type == ColumnType::Text ? c.length / 2 : 65535;
      if (units > maxUnits)
        refuse(c, "the text is " + std::to_string(units) + " characters long; at most " + std::to_string(maxUnits) +
                      " fit");
      return same();
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
      if (kind != Value::Kind::Binary) refuse(c, "binary data is needed");
      if (c.type == ColumnType::Binary && v.asBytes().size() > c.length)
        refuse(c, "the data is " + std::to_string(v.asBytes().size()) + " bytes long; at most " +
                      std::to_string(c.length) + " fit");
      return same();
    default: refuse(c, "columns of type " + columnTypeName(c.type) + " cannot be written");
  }
}

}  // namespace

Value coerceValue(const Column& c, const Value& in) {
  Value converted;
  return convertFor(c, in, converted) ? in : converted;
}

void coerceInto(const Column& c, const Value& in, Value& out) {
  Value converted;
  if (convertFor(c, in, converted)) out = in;
  else out = std::move(converted);
}

void encodeTextInto(const Column& c, const std::string& utf8, Bytes& out) {
  // First what each form takes: UCS-2 two bytes a unit; the compressed form, runs of one-byte
  // characters and of UCS-2 with a toggle between, impossible when a unit's low byte is 0 (it
  // would read as a toggle). Then the shorter written.
  size_t units = 0, narrowUnits = 0, toggles = 0;
  bool zeroLow = false, narrowRun = true;
  auto count = [&](uint32_t u) {
    const bool narrow = u < 0x100 && u != 0;
    ++units;
    zeroLow |= (u & 0xFF) == 0;
    toggles += narrow != narrowRun;
    narrowRun = narrow;
    narrowUnits += narrow;
  };
  auto eachUnit = [&](auto&& f) {
    for (size_t i = 0; i < utf8.size();) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      uint32_t cp = b < 0x80 ? (++i, b) : nextCodePoint(utf8, i);
      if (cp >= 0x10000) {
        cp -= 0x10000;
        f(0xD800 + (cp >> 10));
        f(0xDC00 + (cp & 0x3FF));
      } else {
        f(cp);
      }
    }
  };
  eachUnit(count);
  const size_t packed = 2 + toggles + narrowUnits + 2 * (units - narrowUnits);
  out.clear();
  if (!c.compressedText || utf8.empty() || zeroLow || packed >= 2 * units) {
    out.reserve(2 * units);
    eachUnit([&](uint32_t u) {
      out.push_back(static_cast<uint8_t>(u));
      out.push_back(static_cast<uint8_t>(u >> 8));
    });
    return;
  }
  out.reserve(packed);
  out.push_back(layout::kCompressedText[0]);
  out.push_back(layout::kCompressedText[1]);
  bool compressed = true;
  eachUnit([&](uint32_t u) {
    const bool narrow = u < 0x100;  // no zero low byte here
    if (narrow != compressed) {
      out.push_back(layout::kCompressedToggle);
      compressed = narrow;
    }
    out.push_back(static_cast<uint8_t>(u));
    if (!narrow) out.push_back(static_cast<uint8_t>(u >> 8));
  });
}

Bytes encodeText(const Column& c, const std::string& utf8) {
  Bytes out;
  encodeTextInto(c, utf8, out);
  return out;
}

Bytes encodeTextFor(const RowFormat& rf, const Column& c, const std::string& utf8) {
  return rf.jet3 ? encodeCodePage(utf8, rf.codePage) : encodeText(c, utf8);
}

namespace {
void encodeTextForInto(const RowFormat& rf, const Column& c, const std::string& utf8, Bytes& out) {
  if (rf.jet3) out = encodeCodePage(utf8, rf.codePage);
  else encodeTextInto(c, utf8, out);
}
}  // namespace

namespace {

// Jet3 tail of the variable part: the offsets (end of data first) in single bytes, the jump
// table, then the count. Jump entry k names the first offset at or past 256 * (k + 1); readers
// take the number of entries from the row's length and treat the last one as unused (0xFF)
// when the offset table itself starts before that boundary.
void appendJet3VariableTable(Bytes& row, const std::vector<uint32_t>& offsets, size_t maskLen) {
  const size_t varCount = offsets.size() - 1;
  const size_t dataEnd = row.size();
  size_t jumps = 0;
  for (;;) {
    size_t size = dataEnd + offsets.size() + jumps + 1 + maskLen;
    size_t n = (size - 1) / 256;
    if (n == jumps) break;
    jumps = n;
  }
  if (dataEnd / 256 + 1 < jumps)
    throw Error(Error::Kind::Value, "the row's offset table is too long for the Access 97 row layout");
  for (size_t i = offsets.size(); i-- > 0;) row.push_back(static_cast<uint8_t>(offsets[i]));
  for (size_t k = jumps; k-- > 0;) {
    uint8_t entry = layout::kJet3UnusedJump;
    for (size_t i = 0; i < offsets.size(); ++i)
      if (offsets[i] >= 256 * (k + 1)) {
        entry = static_cast<uint8_t>(i);
        break;
      }
    row.push_back(entry);
  }
  row.push_back(static_cast<uint8_t>(varCount));
}

}  // namespace

void encodeFixed(const Column& c, const Value& v, uint8_t* out) {
  switch (c.type) {
    case ColumnType::Byte: out[0] = static_cast<uint8_t>(v.asInt()); break;
    case ColumnType::Integer: wr16(out, static_cast<uint16_t>(v.asInt())); break;
    case ColumnType::Long: wr32(out, static_cast<uint32_t>(v.asInt())); break;
    case ColumnType::Currency: wr64(out, static_cast<uint64_t>(v.currencyRaw())); break;
    case ColumnType::Single: {
      float f = v.asSingle();
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      wr32(out, bits);
      break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
      double d = v.asDouble();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      wr64(out, bits);
      break;
    }
    case ColumnType::Guid: std::memcpy(out, v.asGuid().bytes.data(), 16); break;
    default: throw Error(Error::Kind::Value, "column \"" + c.name + "\": type cannot be written");
  }
}

const Bytes& RowEncoder::encode(const std::vector<Column>& columns, uint16_t maxColumns,
                                const std::vector<Value>& values, const LongFieldWriter& longField, size_t maxRowSize,
                                const RowFormat& rf) {
  const uint32_t countSize = rf.jet3 ? 1 : 2;
  uint32_t fixedLen = 0;
  int varCount = 0;
  for (const auto& c : columns) {
    if (c.fixed) {
      if (c.type != ColumnType::Boolean)
        fixedLen = std::max<uint32_t>(fixedLen, c.fixedOffset + fixedSize(c.type));
    } else {
      varCount = std::max<int>(varCount, c.variableIndex + 1);
    }
    maxColumns = std::max<uint16_t>(maxColumns, static_cast<uint16_t>(c.number + 1));
  }
  const size_t maskLen = (maxColumns + 7) / 8;
  Bytes& mask = mask_;
  mask.assign(maskLen, 0);
  if (rf.jet3 && maxColumns > 255)
    throw Error(Error::Kind::Value, "an Access 97 row holds at most 255 columns");
  Bytes& row = row_;
  row.assign(countSize + fixedLen, 0);
  if (rf.jet3) row[0] = static_cast<uint8_t>(maxColumns);
  else wr16(row.data(), maxColumns);

  // Scratch kept from row to row: the parts' buffers keep their room.
  std::vector<Bytes>& var = var_;
  if (var.size() < static_cast<size_t>(varCount)) var.resize(static_cast<size_t>(varCount));
  for (int i = 0; i < varCount; ++i) var[i].clear();
  std::vector<size_t>& longCols = longCols_;
  longCols.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    const Value& v = values[i];
    if (v.isNull()) continue;
    if (c.type == ColumnType::Boolean) {
      if (v.asBool()) mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
      continue;
    }
    mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
    if (c.fixed) {
      encodeFixed(c, v, row.data() + countSize + c.fixedOffset);
    } else if (isLongValueType(c.type)) {
      if (v.kind() == Value::Kind::LongRef) {
        // Unchanged value stored outside the row: keep its field as it is.
        const auto& f = v.asLongRef().field;
        var[c.variableIndex].assign(f.begin(), f.end());
      } else {
        longCols.push_back(i);
      }
    } else {
      if (c.type == ColumnType::Text) encodeTextForInto(rf, c, v.asText(), var[c.variableIndex]);
      else var[c.variableIndex] = v.asBytes();
    }
  }
  auto currentSize = [&]() {
    size_t n = row.size() + maskLen;
    // Jet3: offsets, count and up to 8 jump entries (rows stay below 2048 bytes).
    if (varCount > 0) n += rf.jet3 ? (varCount + 1) + 1 + 8 : 2 * (varCount + 1) + 2;
    for (int i = 0; i < varCount; ++i) n += var[i].size();
    return n;
  };
  for (size_t li = 0; li < longCols.size(); ++li) {
    const Column& c = columns[longCols[li]];
    const Value& v = values[longCols[li]];
    Bytes data = c.type == ColumnType::Memo ? encodeTextFor(rf, c, v.asText()) : v.asBytes();
    size_t used = currentSize() + 12 * (longCols.size() - li - 1);
    size_t room = maxRowSize > used ? maxRowSize - used : 0;
    var[c.variableIndex] = longField(c, data, room);
  }
  if (varCount > 0 && rf.jet3) {
    std::vector<uint32_t> offsets;
    for (int i = 0; i < varCount; ++i) {
      offsets.push_back(static_cast<uint32_t>(row.size()));
      appBytes(row, var[i]);
    }
    offsets.push_back(static_cast<uint32_t>(row.size()));
    appendJet3VariableTable(row, offsets, maskLen);
  } else if (varCount > 0) {
    std::vector<uint16_t>& offsets = offsets_;
    offsets.clear();
    for (int i = 0; i < varCount; ++i) {
      offsets.push_back(static_cast<uint16_t>(row.size()));
      appBytes(row, var[i]);
    }
    uint16_t eod = static_cast<uint16_t>(row.size());
    app16(row, eod);
    for (int i = varCount - 1; i >= 0; --i) app16(row, offsets[i]);
    app16(row, static_cast<uint16_t>(varCount));
  }
  appBytes(row, mask);
  if (row.size() > maxRowSize)
    throw Error(Error::Kind::Value, "the row is " + std::to_string(row.size()) + " bytes long; at most " +
                                        std::to_string(maxRowSize) + " fit on a page");
  return row;
}

Bytes encodeRow(const std::vector<Column>& columns, uint16_t maxColumns, const std::vector<Value>& values,
                const LongFieldWriter& longField, size_t maxRowSize, const RowFormat& rf) {
  RowEncoder encoder;
  return encoder.encode(columns, maxColumns, values, longField, maxRowSize, rf);
}

}  // namespace jet
