/*
 * Turns stored column values into text for the user's locale and typed text back into column
 * values. Both ways go through one form, a sign, a digit string and the place of the decimal
 * point, so that layout, rounding and range checks work on decimal digits; only the two-decimal
 * display of floating values rounds the binary number itself. BoundText gives the plain text,
 * DisplayText applies a column's format and falls back on BoundText, and ValueFromText parses,
 * checks the column's range and returns either a value or a problem text.
 */
#include "catalogue/field_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "catalogue/messages.h"

namespace murvela {

namespace {

using jet::Value;
using Kind = jet::Value::Kind;

// A decimal number as digits: value = 0.d1d2...dn x 10^point, digits without leading or
// trailing zeros ("" for zero).
struct Digits {
  // 12.5 is "125" with point 2; 0.05 is "5" with point -1.
  bool negative = false;
  std::string digits;
  int point = 0;
};

// Leading zeros move the point, trailing ones do not: "00120" with point 5 becomes "12" with point
// 3, still 120. Zero ends as no digits and point 0, which later tests rely on; the sign is left to
// the caller.
void normalise(Digits& d) {
  size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    d.point = 0;
    return;
  }
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// Shortest round-trip digits of a float or double: the engine's one float-to-text path.
template <typename F>
Digits shortestDigits(F v) {
  const jet::ShortestDecimal s = jet::shortestDecimal(v);
  Digits d;
  // Returns before the sign is copied, so a negative zero prints as plain "0".
  if (s.digits == 0) return d;
  d.negative = s.negative;
  d.digits = std::to_string(s.digits);
  // The source is an integer times a power of ten: 125 with exponent -1 gives point -1 + 3 = 2,
  // that is 12.5.
  d.point = s.exponent + static_cast<int>(d.digits.size());
  return d;
}

// Exact digits of an integer.
Digits integerDigits(int64_t v) {
  Digits d;
  d.negative = v < 0;
  // Negated as unsigned, since the smallest int64_t has no positive counterpart and a signed
  // negation would overflow.
  uint64_t m = d.negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  d.digits = std::to_string(m);
  d.point = static_cast<int>(d.digits.size());
  normalise(d);
  return d;
}

// Exact digits of "[-]123.4500".
Digits decimalStringDigits(const std::string& s) {
  Digits d;
  size_t i = 0;
  if (!s.empty() && s[0] == '-') {
    d.negative = true;
    i = 1;
  }
  size_t dot = s.find('.', i);
  std::string whole = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  d.digits = whole + frac;
  d.point = static_cast<int>(whole.size());
  normalise(d);
  // "-0.00" loses its sign here, as normalise leaves it alone.
  if (d.digits.empty()) d.negative = false;
  return d;
}

Digits currencyDigits(int64_t raw) {
  Digits d = integerDigits(raw);
  // The raw integer counts ten-thousandths: 125000 gives "125" with point 6, and 6 - 4 = 2 makes
  // it 12.5. Zero keeps point 0.
  if (!d.digits.empty()) d.point -= 4;
  return d;
}

// Plain form: fixed notation while the decimal exponent lies in -5..14, else mantissa and
// "E+XX".
std::string layoutShortest(const Digits& d, const NumberLocale& locale) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? locale.minusSign : "";
  const int n = static_cast<int>(d.digits.size());
  // The exponent of the first digit, one less than point because the digits stand after "0.". So
  // 0.00001 has -5 and stays fixed, while 0.000001 becomes "1E-06" and 10^15 becomes "1E+15".
  const int exp = d.point - 1;
  if (exp < -5 || exp > 14) {
    out += d.digits[0];
    if (n > 1) out += locale.decimalMark + d.digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + e;
  }
  // Three places for the point: before all digits (0.05, point -1, gets one zero after the mark),
  // after all of them ("12" with point 3 is padded to 120), or among them ("125" with point 2
  // splits into 12 and 5).
  if (d.point <= 0) return out + "0" + locale.decimalMark + std::string(static_cast<size_t>(-d.point), '0') + d.digits;
  if (d.point >= n) return out + d.digits + std::string(static_cast<size_t>(d.point - n), '0');
  return out + d.digits.substr(0, static_cast<size_t>(d.point)) + locale.decimalMark +
         d.digits.substr(static_cast<size_t>(d.point));
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Digits of a numeric value at its stored precision; false for non-numbers and non-finite.
bool numberDigits(const Value& v, Digits& d) {
  switch (v.kind()) {
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::BigInt:
      d = integerDigits(v.asInt());
      return true;
    case Kind::Single:
      if (!std::isfinite(v.asSingle())) return false;
      d = shortestDigits(v.asSingle());
      return true;
    case Kind::Double:
      if (!std::isfinite(v.asDouble())) return false;
      d = shortestDigits(v.asDouble());
      return true;
    case Kind::Currency:
      d = currencyDigits(v.currencyRaw());
      return true;
    case Kind::Decimal:
      d = decimalStringDigits(v.asDecimal().toString());
      return true;
    default:
      return false;
  }
}

bool isFloating(const Value& v) { return v.kind() == Kind::Single || v.kind() == Kind::Double; }

// Rounds to `scale` decimals, half away from zero; returns the integer part digits and the
// fraction digits (exactly `scale` of them). Empty integer part means 0.
void roundFixed(const Digits& d, int scale, std::string& whole, std::string& frac) {
  // Digits kept: those before the point plus `scale` after it.
  const int keep = d.point + scale;
  // Holds the number in units of the last decimal. 12.345 at scale 2 keeps 2 + 2 = 4 digits,
  // "1234"; the next digit is 5, so it becomes "1235" and splits into "12" and "35".
  std::string kept;
  bool roundUp = false;
  if (keep <= 0) {
    // With keep at 0 the first digit is the first one dropped: 0.005 at scale 2 rounds up to 0.01.
    // With keep below 0 a zero stands before that digit, so the result is zero.
    roundUp = keep == 0 && !d.digits.empty() && d.digits[0] >= '5';
  } else {
    kept = d.digits.substr(0, static_cast<size_t>(std::min<int>(keep, static_cast<int>(d.digits.size()))));
    // Zeros fill the decimals the number lacks: 3 at scale 2 becomes "300".
    if (static_cast<int>(kept.size()) < keep) kept += std::string(static_cast<size_t>(keep) - kept.size(), '0');
    roundUp = keep < static_cast<int>(d.digits.size()) && d.digits[static_cast<size_t>(keep)] >= '5';
  }
  if (roundUp) {
    // The carry runs left through the nines. 9.995 at scale 2 keeps "999", which turns to "000"
    // and gains a leading 1: "1000", that is 10.00. An empty string takes the same path and
    // becomes "1".
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      kept[static_cast<size_t>(i)]++;
  }
  // Guarantees enough characters for the fraction: "5" at scale 2 becomes "05", so the split below
  // cannot run past the front.
  if (static_cast<int>(kept.size()) < scale) kept.insert(0, static_cast<size_t>(scale) - kept.size(), '0');
  whole = kept.substr(0, kept.size() - static_cast<size_t>(scale));
  frac = kept.substr(kept.size() - static_cast<size_t>(scale));
  size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "" : whole.substr(lead);
}

// Two decimals with grouped thousands. The value must be a number, and a finite one if floating;
// DisplayText checks both before calling.
std::string standardText(const Value& v, const NumberLocale& locale) {
  Digits d;
  std::string whole, frac;
  if (isFloating(v)) {
    // The binary value rounded once to two decimals.
    const double x = v.kind() == Kind::Single ? static_cast<double>(v.asSingle()) : v.asDouble();
    // The largest double has 309 digits before the point, so 400 characters hold it with its
    // decimals.
    char buf[400];
    // Rounds the exact binary value, not its shortest digits: the double written 1.005 lies
    // slightly below that and gives 1.00, where the digits would give 1.01.
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(x));
    std::string s(buf);
    // Cut by position, so the separator that snprintf wrote does not matter.
    whole = s.substr(0, s.size() - 3);
    frac = s.substr(s.size() - 2);
    if (whole == "0") whole.clear();
    d.negative = std::signbit(x);
  } else {
    numberDigits(v, d);
    roundFixed(d, 2, whole, frac);
  }
  if (whole.empty()) whole = "0";
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A mark goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += locale.groupingMark;
    grouped += whole[i];
  }
  // A small negative such as -0.001 rounds to zero and must not show a minus.
  const bool zero = whole == "0" && frac == "00";
  return (d.negative && !zero ? locale.minusSign : "") + grouped + locale.decimalMark + frac;
}

}  // namespace

QString BoundText(const Value& value, const NumberLocale& locale) {
  switch (value.kind()) {
    case Kind::Null:
      return QString();
    case Kind::Boolean:
      // The same "-1" and "0" that CatalogueView compares the flag text with.
      return value.asBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case Kind::Text:
      return q(value.asText());
    default: {
      Digits d;
      if (numberDigits(value, d)) return q(layoutShortest(d, locale));
      // Only infinities and NaN get here as floating values; they give an empty text.
      if (isFloating(value)) return QString();
      return q(value.toString());
    }
  }
}

QString DisplayText(const Value& value, DisplayFormat format, const NumberLocale& locale) {
  if (isFloating(value)) {
    const double x = value.kind() == Kind::Single ? value.asSingle() : value.asDouble();
    if (!std::isfinite(x)) return QStringLiteral("–");
  }
  switch (format) {
    case DisplayFormat::Standard: {
      Digits d;
      // The digits are needed only as a test that the value is a number; others fall through to
      // the plain text.
      if (numberDigits(value, d)) return q(standardText(value, locale));
      break;
    }
    case DisplayFormat::GeneralNumber:
      break;
    case DisplayFormat::TrueFalse:
      if (value.kind() == Kind::Boolean) return value.asBool() ? QStringLiteral("True") : QStringLiteral("False");
      break;
  }
  return BoundText(value, locale);
}

namespace {

// Reads a number typed in `locale`; false when the text is not wholly one.
bool parseTyped(const std::string& text, const NumberLocale& locale, Digits& d) {
  size_t i = 0, end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < end && blank(text[i])) ++i;
  while (end > i && blank(text[end - 1])) --end;
  // Bounded by end, so a match cannot reach into the trimmed blanks; an empty locale string never
  // matches.
  auto at = [&](const std::string& s) { return !s.empty() && text.compare(i, s.size(), s) == 0 && i + s.size() <= end; };
  if (at("+")) {
    ++i;
  } else if (at("-")) {
    d.negative = true;
    ++i;
  } else if (locale.minusSign != "-" && at(locale.minusSign)) {
    d.negative = true;
    i += locale.minusSign.size();
  }
  bool sawMark = false, sawDigit = false;
  int point = 0;
  while (i < end) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      d.digits += c;
      // Leading zeros are counted too, and normalise takes them off again: "007.50" goes in as
      // "00750" with point 3 and comes out as "75" with point 1.
      if (!sawMark) ++point;
      sawDigit = true;
      ++i;
    } else if (!sawMark && at(locale.decimalMark)) {
      sawMark = true;
      i += locale.decimalMark.size();
    } else {
      // Anything else stops the scan, and unless it starts an exponent the text is refused below.
      // Grouping marks get no special treatment.
      break;
    }
  }
  // Refuses a lone sign or decimal mark, while ".5" and "5." pass with a decimal-point locale.
  if (!sawDigit) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    if (i >= end) return false;
    long exp = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      // Capped so that a long row of exponent digits cannot overflow; the cap is still far outside
      // a double's range.
      exp = std::min<long>(exp * 10 + (text[i] - '0'), 100000);
      ++i;
    }
    point += static_cast<int>(neg ? -exp : exp);
  }
  if (i != end) return false;
  d.point = point;
  normalise(d);
  if (d.digits.empty()) d.negative = false;
  return true;
}

// The value as `scale`-decimal integer (rounded half away from zero), or false when it does not
// fit in 120 bits.
bool scaled(const Digits& d, int scale, unsigned __int128& out) {
  // The result is a magnitude only; callers apply the sign. 12.345 at scale 4 gives 123450.
  if (d.digits.empty()) {
    out = 0;
    return true;
  }
  // At most 36 digits are kept, and a carry can reach 10^36 at most, which still fits.
  if (d.point + scale > 36) return false;
  std::string whole, frac;
  roundFixed(d, scale, whole, frac);
  unsigned __int128 m = 0;
  for (char c : whole + frac) m = m * 10 + static_cast<unsigned>(c - '0');
  out = m;
  return true;
}

std::string asciiNumber(const Digits& d) {
  if (d.digits.empty()) return "0";
  return (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
}

QString localeSample(const NumberLocale& locale) {
  return q("12" + locale.decimalMark + "5");
}

}  // namespace

TypedValue ValueFromText(const QString& text, const jet::Column& column, int maxChars, const NumberLocale& locale) {
  using T = jet::ColumnType;
  TypedValue r;
  const QString trimmed = text.trimmed();
  // Blank input means null for every column type, text columns included.
  if (trimmed.isEmpty()) {
    r.value = Value::null();
    return r;
  }
  switch (column.type) {
    case T::Text:
    case T::Memo:
      // Length is that of the untrimmed text in UTF-16 units, and the text is stored with its
      // outer blanks. A maxChars of 0 or less sets no limit.
      if (maxChars > 0 && text.size() > maxChars) {
        r.problem = messages::textTooLong(static_cast<int>(text.size()), maxChars);
        return r;
      }
      r.value = Value::text(text.toStdString());
      return r;
    case T::Boolean: {
      const QString t = trimmed.toLower();
      // Takes back what BoundText and DisplayText write for a Boolean, besides the Czech and
      // English words. A plain "1" is refused.
      if (t == u"true" || t == u"ano" || t == u"yes" || t == u"a" || t == u"-1")
        r.value = Value::boolean(true);
      else if (t == u"false" || t == u"ne" || t == u"no" || t == u"n" || t == u"0")
        r.value = Value::boolean(false);
      else
        r.problem = messages::notYesNo(trimmed);
      return r;
    }
    default:
      break;
  }

  Digits d;
  if (!parseTyped(text.toStdString(), locale, d)) {
    r.problem = messages::notANumber(trimmed, localeSample(locale));
    return r;
  }
  const std::string ascii = asciiNumber(d);
  switch (column.type) {
    case T::Byte:
    case T::Integer:
    case T::Long: {
      const int64_t lo = column.type == T::Byte ? 0 : column.type == T::Integer ? -32768 : INT32_MIN;
      const int64_t hi = column.type == T::Byte ? 255 : column.type == T::Integer ? 32767 : INT32_MAX;
      // Whole when no digit lies after the point: "12.0" has been reduced to "12" with point 2 and
      // passes, "12.5" has three digits and does not. Zero passes as 0 <= 0.
      const bool whole = static_cast<int>(d.digits.size()) <= d.point;
      if (!whole) {
        r.problem = messages::wholeNumbersOnly(lo, hi);
        return r;
      }
      unsigned __int128 m = 0;
      // The size check comes before the cast to int64_t, which would otherwise cut off high bits.
      if (!scaled(d, 0, m) || m > static_cast<unsigned __int128>(INT64_MAX)) {
        r.problem = messages::outOfWholeRange(trimmed, lo, hi);
        return r;
      }
      const int64_t v = d.negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
      if (v < lo || v > hi) {
        r.problem = messages::outOfWholeRange(trimmed, lo, hi);
        return r;
      }
      r.value = column.type == T::Byte      ? Value::byte(static_cast<uint8_t>(v))
                : column.type == T::Integer ? Value::integer(static_cast<int16_t>(v))
                                            : Value::longInt(static_cast<int32_t>(v));
      return r;
    }
    case T::Single:
    case T::Double: {
      const bool single = column.type == T::Single;
      double x = 0;
      auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), x);
      // from_chars reports too large and too small alike. A positive point means a magnitude of at
      // least 1, so the failure is an overflow; otherwise it is an underflow, stored as zero.
      const bool huge = res.ec == std::errc::result_out_of_range && d.point > 0;
      float f = 0;
      if (single && !huge) {
        // Read directly as a float; going through the double would round twice.
        auto rf = std::from_chars(ascii.data(), ascii.data() + ascii.size(), f);
        if (rf.ec == std::errc::result_out_of_range) {
          if (d.point > 0) {
            r.problem = messages::outOfRangeAtMost(trimmed, BoundText(Value::single(std::numeric_limits<float>::max()), locale));
            return r;
          }
          f = d.negative ? -0.0f : 0.0f;  // below the smallest single: stored as zero
        }
      }
      if (huge) {
        r.problem = messages::outOfRangeAtMost(trimmed, single ? BoundText(Value::single(std::numeric_limits<float>::max()), locale)
                                                               : BoundText(Value::dbl(std::numeric_limits<double>::max()), locale));
        return r;
      }
      if (res.ec == std::errc::result_out_of_range) x = d.negative ? -0.0 : 0.0;
      r.value = single ? Value::single(f) : Value::dbl(x);
      return r;
    }
    case T::Currency: {
      unsigned __int128 m = 0;
      // The negative side reaches one unit further, as in any 64-bit signed integer.
      const unsigned __int128 limit = d.negative ? static_cast<unsigned __int128>(INT64_MAX) + 1 : INT64_MAX;
      // Decimals beyond the fourth are rounded, not refused.
      if (!scaled(d, 4, m) || m > limit) {
        r.problem = messages::outOfCurrencyRange(trimmed, BoundText(Value::currency(INT64_MIN), locale),
                                                 BoundText(Value::currency(INT64_MAX), locale));
        return r;
      }
      // Negated as unsigned so that the lowest value, whose magnitude is INT64_MAX + 1, comes out
      // right.
      const int64_t raw = d.negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(m)) : static_cast<int64_t>(m);
      r.value = Value::currency(raw);
      return r;
    }
    case T::Numeric: {
      unsigned __int128 m = 0;
      unsigned __int128 limit = 1;
      for (int k = 0; k < column.precision; ++k) limit *= 10;
      // Tested after rounding. With precision 5 and scale 2 the limit is 100000: 999.99 gives
      // 99999 and fits, 999.995 rounds to 100000 and is refused. The shift checks that the three
      // 32-bit words below can hold the number.
      if (!scaled(d, column.scale, m) || m >= limit || (m >> 96) != 0) {
        r.problem = messages::outOfDecimalRange(trimmed, column.precision, column.scale);
        return r;
      }
      jet::Decimal dec;
      // A negative number that rounded to zero loses its sign.
      dec.negative = d.negative && m != 0;
      dec.scale = column.scale;
      dec.precision = column.precision;
      // Lowest 32 bits first.
      dec.magnitude = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32), static_cast<uint32_t>(m >> 64)};
      r.value = Value::decimal(dec);
      return r;
    }
    default:
      r.problem = messages::typeNotEditable();
      return r;
  }
}

}  // namespace murvela
