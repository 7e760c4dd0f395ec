#include "jet/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "jet/error.h"

namespace jet {

namespace {

[[noreturn]] void wrongKind(const char* want) {
  throw Error(Error::Kind::Value, std::string("value is not ") + want);
}

// Divides the 96-bit magnitude by 10 in place and returns the remainder.
uint32_t divmod10(std::array<uint32_t, 3>& m) {
  uint64_t rem = 0;
  for (int i = 2; i >= 0; --i) {
    uint64_t cur = rem << 32 | m[i];
    m[i] = static_cast<uint32_t>(cur / 10);
    rem = cur % 10;
  }
  return static_cast<uint32_t>(rem);
}

// Digits of the magnitude, most significant first ("0" for zero).
std::string magnitudeDigits(std::array<uint32_t, 3> m) {
  std::string d;
  while (m[0] || m[1] || m[2]) d.insert(d.begin(), static_cast<char>('0' + divmod10(m)));
  if (d.empty()) d = "0";
  return d;
}

// "digits" with `scale` of them after the point; `trim` drops trailing fraction zeros.
std::string placePoint(std::string digits, unsigned scale, bool negative, bool trim) {
  if (scale > 0) {
    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    digits.insert(digits.size() - scale, ".");
    if (trim) {
      while (digits.back() == '0') digits.pop_back();
      if (digits.back() == '.') digits.pop_back();
    }
  }
  bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + digits;
}

int64_t daysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kEpochOffset = -25569;  // 1899-12-30 in days since 1970-01-01

}  // namespace

// ---- Decimal ----

std::string Decimal::toString() const { return placePoint(magnitudeDigits(magnitude), scale, negative, false); }

Decimal Decimal::parse(const std::string& text) {
  Decimal d;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  bool point = false, any = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') throw Error(Error::Kind::Value, "\"" + text + "\" is not a decimal number");
    any = true;
    if (point) {
      if (d.scale == 28) throw Error(Error::Kind::Value, "\"" + text + "\" has more than 28 decimal places");
      ++d.scale;
    }
    // magnitude = magnitude * 10 + digit, refusing overflow past 96 bits
    uint64_t carry = static_cast<uint64_t>(c - '0');
    for (int w = 0; w < 3; ++w) {
      uint64_t cur = static_cast<uint64_t>(d.magnitude[w]) * 10 + carry;
      d.magnitude[w] = static_cast<uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry) throw Error(Error::Kind::Value, "\"" + text + "\" is too large for a decimal");
  }
  if (!any) throw Error(Error::Kind::Value, "\"" + text + "\" is not a decimal number");
  if (d.isZero()) d.negative = false;
  return d;
}

bool Decimal::operator==(const Decimal& o) const {
  if (isZero() && o.isZero()) return true;
  if (negative != o.negative) return false;
  // Compare digit strings with the points aligned.
  auto norm = [](const Decimal& x) {
    std::string s = placePoint(magnitudeDigits(x.magnitude), x.scale, false, true);
    return s;
  };
  return norm(*this) == norm(o);
}

// ---- Guid ----

std::string Guid::toString() const {
  static const char* hex = "0123456789ABCDEF";
  // Stored order: Data1 (LE u32), Data2 (LE u16), Data3 (LE u16), Data4 (8 bytes as is).
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string s = "{";
  for (int k = 0; k < 16; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) s += '-';
    uint8_t b = bytes[order[k]];
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s + "}";
}

Guid Guid::parse(const std::string& text) {
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string h;
  for (char c : text)
    if (c != '{' && c != '}' && c != '-') h += c;
  Guid g;
  if (h.size() != 32) throw Error(Error::Kind::Value, "\"" + text + "\" is not a GUID");
  for (int k = 0; k < 16; ++k) {
    unsigned v = 0;
    auto r = std::from_chars(h.data() + 2 * k, h.data() + 2 * k + 2, v, 16);
    if (r.ec != std::errc() || r.ptr != h.data() + 2 * k + 2)
      throw Error(Error::Kind::Value, "\"" + text + "\" is not a GUID");
    g.bytes[order[k]] = static_cast<uint8_t>(v);
  }
  return g;
}

// ---- dates ----

DateTimeParts dayNumberToParts(double days) {
  DateTimeParts p;
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return p;  // outside any calendar Access shows
  double whole = std::trunc(days);
  double frac = std::fabs(days - whole);
  auto ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  auto day = static_cast<int64_t>(whole);
  if (ms >= 86400000) {
    ms -= 86400000;
    day += 1;
  }
  civilFromDays(day + kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

double partsToDayNumber(const DateTimeParts& p) {
  int64_t day = daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpochOffset;
  double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
  // Before the epoch the day counts backwards but the time still runs forwards.
  return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

std::string formatDayNumber(double days) {
  DateTimeParts p = dayNumberToParts(days);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  std::string s = buf;
  if (p.millisecond) {
    std::snprintf(buf, sizeof buf, ".%03d", p.millisecond);
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return s;
}

// ---- formatting ----

std::string formatCurrency(int64_t v) {
  bool neg = v < 0;
  uint64_t mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return placePoint(std::to_string(mag), 4, neg, true);
}

// ---- Value ----

#define JET_MAKE(fn, K, T, expr) \
  Value Value::fn(T v) { return Value(Kind::K, expr); }
JET_MAKE(boolean, Boolean, bool, v)
JET_MAKE(byte, Byte, uint8_t, static_cast<int64_t>(v))
JET_MAKE(integer, Integer, int16_t, static_cast<int64_t>(v))
JET_MAKE(longInt, Long, int32_t, static_cast<int64_t>(v))
JET_MAKE(bigInt, BigInt, int64_t, v)
JET_MAKE(single, Single, float, v)
JET_MAKE(dbl, Double, double, v)
JET_MAKE(currency, Currency, int64_t, v)
JET_MAKE(dateTime, DateTime, double, v)
JET_MAKE(decimal, Decimal, const jet::Decimal&, v)
JET_MAKE(text, Text, std::string, std::move(v))
JET_MAKE(binary, Binary, std::vector<uint8_t>, std::move(v))
JET_MAKE(guid, Guid, const jet::Guid&, v)
JET_MAKE(longRef, LongRef, const jet::LongRef&, v)
JET_MAKE(complex, Complex, jet::ComplexValue, std::move(v))
#undef JET_MAKE

void Value::assignText(std::string_view utf8) {
  if (kind_ == Kind::Text) {
    std::get<std::string>(v_).assign(utf8);
    return;
  }
  v_ = std::string(utf8);
  kind_ = Kind::Text;
}

Value Value::unsupported(uint8_t type, std::string reason) {
  return Value(Kind::Unsupported, UnsupportedValue{type, std::move(reason)});
}

bool Value::asBool() const {
  if (kind_ != Kind::Boolean) wrongKind("a Yes/No value");
  return std::get<bool>(v_);
}
int64_t Value::asInt() const {
  if (kind_ != Kind::Byte && kind_ != Kind::Integer && kind_ != Kind::Long && kind_ != Kind::BigInt &&
      kind_ != Kind::Currency)
    wrongKind("an integer");
  return std::get<int64_t>(v_);
}
float Value::asSingle() const {
  if (kind_ != Kind::Single) wrongKind("a Single");
  return std::get<float>(v_);
}
double Value::asDouble() const {
  if (kind_ == Kind::Single) return std::get<float>(v_);
  if (kind_ != Kind::Double && kind_ != Kind::DateTime) wrongKind("a Double");
  return std::get<double>(v_);
}
int64_t Value::currencyRaw() const {
  if (kind_ != Kind::Currency) wrongKind("a Currency");
  return std::get<int64_t>(v_);
}
double Value::dayNumber() const {
  if (kind_ != Kind::DateTime) wrongKind("a Date/Time");
  return std::get<double>(v_);
}
const Decimal& Value::asDecimal() const {
  if (kind_ != Kind::Decimal) wrongKind("a Decimal");
  return std::get<jet::Decimal>(v_);
}
const std::string& Value::asText() const {
  if (kind_ != Kind::Text) wrongKind("text");
  return std::get<std::string>(v_);
}
const std::vector<uint8_t>& Value::asBytes() const {
  if (kind_ != Kind::Binary) wrongKind("binary");
  return std::get<std::vector<uint8_t>>(v_);
}
const Guid& Value::asGuid() const {
  if (kind_ != Kind::Guid) wrongKind("a GUID");
  return std::get<jet::Guid>(v_);
}
const LongRef& Value::asLongRef() const {
  if (kind_ != Kind::LongRef) wrongKind("a long value reference");
  return std::get<jet::LongRef>(v_);
}
const ComplexValue& Value::asComplex() const {
  if (kind_ != Kind::Complex) wrongKind("a complex value");
  return std::get<jet::ComplexValue>(v_);
}
const UnsupportedValue& Value::asUnsupported() const {
  if (kind_ != Kind::Unsupported) wrongKind("an unsupported value");
  return std::get<jet::UnsupportedValue>(v_);
}

std::string Value::toString() const {
  switch (kind_) {
    case Kind::Null: return "";
    case Kind::Boolean: return std::get<bool>(v_) ? "true" : "false";
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::BigInt: return std::to_string(std::get<int64_t>(v_));
    case Kind::Single: return formatSingle(std::get<float>(v_));
    case Kind::Double: return formatDouble(std::get<double>(v_));
    case Kind::Currency: return formatCurrency(std::get<int64_t>(v_));
    case Kind::DateTime: return formatDayNumber(std::get<double>(v_));
    case Kind::Decimal: {
      const auto& d = std::get<jet::Decimal>(v_);
      return placePoint(magnitudeDigits(d.magnitude), d.scale, d.negative, true);
    }
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::Complex: return std::to_string(std::get<jet::ComplexValue>(v_).id);
    case Kind::Unsupported: {
      char buf[24];
      std::snprintf(buf, sizeof buf, "#unsupported(0x%02X)", std::get<jet::UnsupportedValue>(v_).type);
      return buf;
    }
    case Kind::Binary: {
      static const char* hex = "0123456789abcdef";
      const auto& b = std::get<std::vector<uint8_t>>(v_);
      std::string s;
      s.reserve(b.size() * 2);
      for (uint8_t c : b) {
        s += hex[c >> 4];
        s += hex[c & 15];
      }
      return s;
    }
    case Kind::Guid: return std::get<jet::Guid>(v_).toString();
    case Kind::LongRef: return "";
  }
  return "";
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Single: {
      float a = std::get<float>(v_), b = std::get<float>(o.v_);
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case Kind::Double:
    case Kind::DateTime: {
      double a = std::get<double>(v_), b = std::get<double>(o.v_);
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    default: return v_ == o.v_;
  }
}

}  // namespace jet
