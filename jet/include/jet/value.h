// One value of one column, exactly as stored: integers as integers, currency as a count of
// 1/10000, decimals as a 96-bit magnitude with sign and scale, dates as the stored day number.
// Conversions to text never go through floating point where the stored form is exact.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// Numeric (decimal) value: sign * magnitude / 10^scale, magnitude below 2^96.
struct Decimal {
  bool negative = false;
  uint8_t scale = 0;      // digits after the decimal point, 0..28
  uint8_t precision = 0;  // declared precision of the column (informative)
  std::array<uint32_t, 3> magnitude{};  // little-endian 32-bit words

  // "-123.45"; trailing zeros of the scale are kept ("1.50" at scale 2).
  std::string toString() const;
  // Parses "[-]digits[.digits]"; throws jet::Error(Value) when it does not fit 96 bits or scale 28.
  static Decimal parse(const std::string& text);
  bool isZero() const { return magnitude[0] == 0 && magnitude[1] == 0 && magnitude[2] == 0; }
  bool operator==(const Decimal& o) const;  // numeric equality (1.50 == 1.5, -0 == 0)
};

struct Guid {
  std::array<uint8_t, 16> bytes{};  // as stored (first three groups little-endian)
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  std::string toString() const;
  static Guid parse(const std::string& text);  // accepts with or without braces
  bool operator==(const Guid&) const = default;
};

// Calendar form of a stored day number (0 = 1899-12-30 00:00; negative days count backwards
// while the fraction is always time of day forwards, as Access stores them).
struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
  bool operator==(const DateTimeParts&) const = default;
};
DateTimeParts dayNumberToParts(double days);
double partsToDayNumber(const DateTimeParts& parts);
// "YYYY-MM-DDTHH:MM:SS", with ".fff" (trailing zeros dropped) only where milliseconds are stored.
std::string formatDayNumber(double days);

// Reference to a memo or OLE value not yet read (see Table::readLong). Holds the 12-byte
// field of the row as stored: valid while that row is unchanged, since the space of a value
// that is replaced or deleted goes to other values.
struct LongRef {
  std::array<uint8_t, 12> field{};
  uint16_t column = 0;  // index into Table::columns()
  // Length of the value in bytes (the field's low 30 bits).
  uint32_t length() const {
    return field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3] & 0x3F) << 24;
  }
  bool operator==(const LongRef&) const = default;
};

// An attachment of an attachment column, as its hidden table lists it.
struct Attachment {
  std::string name;  // file name, e.g. "rozbor.pdf"
  std::string type;  // file type (extension) as Access stores it, e.g. "pdf"
  bool operator==(const Attachment&) const = default;
};

// The value of a complex column (attachments, multiple values, version history): the row holds
// only the id of its entries in a hidden table.
struct ComplexValue {
  int32_t id = 0;
  // Attachment columns: the files filed under `id` in the hidden table, in its order.
  // attachmentsKnown is false for other complex columns and when the hidden table cannot be read.
  bool attachmentsKnown = false;
  std::vector<Attachment> attachments;
  bool operator==(const ComplexValue&) const = default;
};

// A value of a column type we do not decode, or stored bytes that cannot be a value of the
// column's type: never taken for a Null.
struct UnsupportedValue {
  uint8_t type = 0;    // the column's type code as stored
  std::string reason;  // what we met, e.g. "column type 0x11"
  bool operator==(const UnsupportedValue&) const = default;
};

class Value {
 public:
  enum class Kind {
    Null,
    Boolean,
    Byte,      // 0..255
    Integer,   // 16-bit
    Long,      // 32-bit
    BigInt,    // 64-bit (ACE)
    Single,
    Double,
    Currency,  // int64 count of 1/10000
    DateTime,  // stored day number (double)
    Decimal,
    Text,      // UTF-8 (also ACE extended date/time, as "YYYY-MM-DDTHH:MM:SS[.fffffff]")
    Binary,    // bytes (also OLE)
    Guid,
    LongRef,   // memo/OLE not read yet (lazy reads only)
    Complex,   // complex column: the id of the row's entries in the hidden table (asComplex)
    Unsupported,  // a type or stored form we do not decode: asUnsupported() says which
  };

  Value() = default;  // null
  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value byte(uint8_t v);
  static Value integer(int16_t v);
  static Value longInt(int32_t v);
  static Value bigInt(int64_t v);
  static Value single(float v);
  static Value dbl(double v);
  static Value currency(int64_t ten_thousandths);
  static Value dateTime(double day_number);
  static Value decimal(const jet::Decimal& d);
  static Value text(std::string utf8);
  static Value binary(std::vector<uint8_t> bytes);
  static Value guid(const jet::Guid& g);
  static Value longRef(const jet::LongRef& r);
  static Value complex(jet::ComplexValue c);
  // `type` is the column's stored type code.
  static Value unsupported(uint8_t type, std::string reason);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }

  // Typed access; each throws jet::Error(Value) when the kind does not match.
  bool asBool() const;
  int64_t asInt() const;          // Byte, Integer, Long, BigInt, Currency (raw count)
  float asSingle() const;
  double asDouble() const;        // Single, Double, DateTime (the stored number)
  int64_t currencyRaw() const;
  double dayNumber() const;
  const jet::Decimal& asDecimal() const;
  const std::string& asText() const;
  const std::vector<uint8_t>& asBytes() const;
  const jet::Guid& asGuid() const;
  const jet::LongRef& asLongRef() const;
  const jet::ComplexValue& asComplex() const;
  const jet::UnsupportedValue& asUnsupported() const;

  // Canonical text: integers in decimal, Single/Double as the shortest text that reads back to
  // the stored value, Currency and Decimal exact ("12.3400" is written "12.34"), dates as
  // formatDayNumber, Boolean "true"/"false", binary as lower-case hex, GUID braced, complex
  // values as their id, unsupported ones as "#unsupported(0xTT)" (TT the type code in hex),
  // null "".
  std::string toString() const;

  // Same kind and the same stored value (floating values compared bit for bit).
  bool operator==(const Value& o) const;

 private:
  template <class T>
  Value(Kind k, T&& v) : kind_(k), v_(std::forward<T>(v)) {}
  Kind kind_ = Kind::Null;
  std::variant<std::monostate, bool, int64_t, float, double, jet::Decimal, std::string, std::vector<uint8_t>,
               jet::Guid, jet::LongRef, jet::ComplexValue, jet::UnsupportedValue>
      v_;
};

// Currency count of 1/10000 to exact decimal text ("-12.5", "3").
std::string formatCurrency(int64_t ten_thousandths);
// Shortest round-trip decimal text of a float / double ("0.1", "1e+30", "nan", "inf").
std::string formatSingle(float v);
std::string formatDouble(double v);
// The same text written to `buf` (at least 32 bytes); returns the end of what was written.
char* formatSingleTo(char* buf, float v);
char* formatDoubleTo(char* buf, double v);

}  // namespace jet
