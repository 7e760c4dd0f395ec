// Floating values to text: the shortest decimal that reads back to the value, found once, then
// laid out. The digits follow Ryu's rules (the interval of decimals that round to the value,
// its ends taken when the mantissa is even; the nearest of the shortest, ties to even), so
// they equal std::to_chars'; for the values stored measurements take (about 1e-4 to 2^53) they
// are computed exactly in 128-bit integers, several times faster than std::to_chars, whose
// digits serve for the rest.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "jet/value.h"

namespace jet {

namespace {

using u128 = unsigned __int128;

// The steps of the common case, inlined into one another: they run once a number.
#define JET_INLINE inline __attribute__((always_inline))

constexpr u128 pow10(int k) {
  u128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

constexpr u128 kPow10[] = {pow10(0),  pow10(1),  pow10(2),  pow10(3),  pow10(4),  pow10(5),  pow10(6),  pow10(7),
                           pow10(8),  pow10(9),  pow10(10), pow10(11), pow10(12), pow10(13), pow10(14), pow10(15),
                           pow10(16), pow10(17), pow10(18), pow10(19), pow10(20), pow10(21), pow10(22), pow10(23),
                           pow10(24), pow10(25), pow10(26), pow10(27), pow10(28), pow10(29), pow10(30)};

// floor(log10(2^e)) for |e| < 1650.
constexpr int floorLog10Pow2(int e) { return (e * 78913) >> 18; }

// Drops the trailing zeros of d's digits (not zero) into its exponent.
void dropZeros(ShortestDecimal& d) {
  while (d.digits % 10000 == 0) d.digits /= 10000, d.exponent += 4;
  if (d.digits % 100 == 0) d.digits /= 100, d.exponent += 2;
  if (d.digits % 10 == 0) d.digits /= 10, d.exponent += 1;
}

// The shortest decimal of m2 * 2^e2 (m2 > 0, e2 <= 0) from `k` decimals, where k leaves at
// least ten units of the value's rounding interval between its ends and the result fits 64 bits.
ShortestDecimal exactShortest(uint64_t m2, int e2, bool lowerCloser, int k) {
  const bool acceptBounds = (m2 & 1) == 0;
  const int s = 2 - e2;  // the interval's ends are (4 m2 -2|-1|+2) * 2^(e2-2)
  const u128 p = kPow10[k];
  const u128 mask = (u128(1) << s) - 1;
  const u128 xr = u128(4 * m2) * p, xp = u128(4 * m2 + 2) * p, xm = u128(4 * m2 - (lowerCloser ? 1 : 2)) * p;
  uint64_t vr = static_cast<uint64_t>(xr >> s), vp = static_cast<uint64_t>(xp >> s), vm = static_cast<uint64_t>(xm >> s);
  bool vrExact = (xr & mask) == 0;
  bool vmExact = acceptBounds && (xm & mask) == 0;
  if (!acceptBounds && (xp & mask) == 0) --vp;  // the upper end reads as the next value
  int removed = 0;
  uint64_t output;
  if (!vmExact && !vrExact) {
    // The usual case: the value lies strictly inside, neither end is a candidate.
    bool roundUp = false;
    while (vp / 100 > vm / 100) {
      roundUp = vr % 100 >= 50;
      vr /= 100, vp /= 100, vm /= 100, removed += 2;
    }
    if (vp / 10 > vm / 10) {
      roundUp = vr % 10 >= 5;
      vr /= 10, vp /= 10, vm /= 10, ++removed;
    }
    output = vr + (vr == vm || roundUp);
  } else {
    unsigned last = 0;
    while (vp / 10 > vm / 10) {
      vmExact &= vm % 10 == 0;
      vrExact &= last == 0;
      last = static_cast<unsigned>(vr % 10);
      vr /= 10, vp /= 10, vm /= 10, ++removed;
    }
    if (vmExact) {
      while (vm % 10 == 0) {
        vrExact &= last == 0;
        last = static_cast<unsigned>(vr % 10);
        vr /= 10, vp /= 10, vm /= 10, ++removed;
      }
    }
    if (vrExact && last == 5 && vr % 2 == 0) last = 4;  // exactly half way: to even
    output = vr + ((vr == vm && (!acceptBounds || !vmExact)) || last >= 5);
  }
  ShortestDecimal d{output, removed - k, false};
  dropZeros(d);
  return d;
}

// The shortest decimal of m2 * 2^e2 (m2 > 0, e2 <= 0, the interval symmetric: m2 is not a power
// of two) in one step: with 10^-k below the interval's width and 10^(1-k) above it, the interval
// holds at most one multiple of 10^(1-k), which is then the shortest once its trailing zeros are
// dropped; otherwise the multiple of 10^-k nearest the value. `Wide` holds 2 m2 10^k and 2^(1-e2).
template <class Wide>
JET_INLINE ShortestDecimal nearShortest(uint64_t m2, int e2, int k) {
  const bool acceptBounds = (m2 & 1) == 0;
  const int s = 1 - e2;  // the interval's ends are (2 m2 -+ 1) * 2^(e2-1)
  const auto p = static_cast<Wide>(kPow10[k]);
  const Wide mask = (Wide(1) << s) - 1;
  const Wide xr = Wide(2 * m2) * p, xp = xr + p, xm = xr - p;
  const auto vr = static_cast<uint64_t>(xr >> s), vp = static_cast<uint64_t>(xp >> s),
             vm = static_cast<uint64_t>(xm >> s);
  const bool vmTaken = acceptBounds && (xm & mask) == 0;
  const uint64_t upper = vp - (!acceptBounds && (xp & mask) == 0);
  const uint64_t tens = upper - upper % 10;
  ShortestDecimal d;
  if (tens > vm || (tens == vm && vmTaken)) {
    d.digits = tens / 10;  // may end in zeros: the caller drops them
    d.exponent = 1 - k;
    return d;
  }
  // A multiple of 10 would have been taken above: the nearest has no trailing zero.
  const Wide fraction = xr & mask, half = Wide(1) << (s - 1);
  uint64_t c = vr + (fraction > half || (fraction == half && (vr & 1)));
  c += c == vm && !vmTaken;
  d.digits = c;
  d.exponent = -k;
  return d;
}

// Digits of std::to_chars' scientific form (the same digits, for values outside the exact range).
template <class T>
ShortestDecimal libraryShortest(T v) {
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  ShortestDecimal d;
  const char* p = buf;
  if (*p == '-') ++p;
  int fraction = 0;
  bool point = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    d.digits = d.digits * 10 + static_cast<uint64_t>(*p - '0');
    fraction += point;
  }
  int e = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, e);
  d.exponent = e - fraction;
  while (d.digits != 0 && d.digits % 10 == 0) d.digits /= 10, ++d.exponent;
  return d;
}

// v = m2 * 2^e2 with a mantissa of Mantissa bits after the hidden one. The exact paths need
// e2 <= 0 (values below 2^(Mantissa+1)) and 10^k within what 128 bits hold beside 4 m2.
// The shortest decimal of v, its digits perhaps ending in zeros.
template <class T, class Bits, int Mantissa, int Bias, int Exact, int MaxK>
JET_INLINE ShortestDecimal shortestRaw(T v) {
  Bits bits;
  std::memcpy(&bits, &v, sizeof bits);
  ShortestDecimal d;
  d.negative = bits >> (sizeof(Bits) * 8 - 1);
  const auto fraction = static_cast<uint64_t>(bits & ((Bits(1) << Mantissa) - 1));
  const auto biased = static_cast<int>((bits >> Mantissa) & ((Bits(1) << (sizeof(Bits) * 8 - 1 - Mantissa)) - 1));
  if (biased == 0 && fraction == 0) return d;
  const bool negative = d.negative;
  if (biased != 0) {
    const uint64_t m2 = fraction | uint64_t(1) << Mantissa;
    const int e2 = biased - Bias - Mantissa;
    if (e2 <= 0) {
      if (fraction != 0 || biased == 1) {
        const int k = -floorLog10Pow2(e2);
        // 64 bits suffice for floats down to about 1e-4.
        if (Mantissa < 32 && k <= 11) {
          d = nearShortest<uint64_t>(m2, e2, k);
          d.negative = negative;
          return d;
        }
        if (k <= MaxK) {
          d = nearShortest<u128>(m2, e2, k);
          d.negative = negative;
          return d;
        }
      } else if (const int k = Exact - floorLog10Pow2(e2 + Mantissa); k <= MaxK) {
        // A power of two: the interval below is half that above.
        d = exactShortest(m2, e2, true, k);
        d.negative = negative;
        return d;
      }
    }
  }
  d = libraryShortest(v);
  d.negative = negative;
  return d;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of n (at least one) ending at `end`; returns where they start.
char* digitsBackwards(char* end, uint64_t n) {
  while (n >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// The digits of n, 1 for 0.
JET_INLINE int digitCount(uint64_t n) {
  // bits * log10(2) is floor(log10(n)) or one more.
  n |= 1;
  const int t = ((64 - __builtin_clzll(n)) * 1233) >> 12;
  return t + (n >= static_cast<uint64_t>(kPow10[t]));
}

// The eight digits of x < 10^8 as text, the first in the lowest byte: the halves, quarters and
// eighths split in parallel lanes of one register (x / 100 is x * 10486 >> 20 below 10^4, and
// x / 10 is x * 103 >> 10 below 100).
JET_INLINE uint64_t eightDigits(uint32_t x) {
  const uint64_t halves = (x / 10000) | static_cast<uint64_t>(x % 10000) << 32;
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  const uint64_t quarters = hundreds | (halves - 100 * hundreds) << 16;
  const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Full;
  return (tens | (quarters - 10 * tens) << 8) | 0x3030303030303030ull;
}

// The n digits of v (n its digit count) at out; writes up to eight bytes past out + n - 1.
void writeDigits(char* out, uint64_t v, int n) {
  auto put = [](char* at, uint64_t block) { std::memcpy(at, &block, 8); };
  if (n <= 8) {
    put(out, eightDigits(static_cast<uint32_t>(v)) >> (8 * (8 - n)));
    return;
  }
  const uint64_t low = v % 100000000;
  v /= 100000000;
  if (n > 16) {
    put(out, eightDigits(static_cast<uint32_t>(v / 100000000)) >> (8 * (24 - n)));
    put(out + n - 16, eightDigits(static_cast<uint32_t>(v % 100000000)));
  } else {
    put(out, eightDigits(static_cast<uint32_t>(v)) >> (8 * (16 - n)));
  }
  put(out + n - 8, eightDigits(static_cast<uint32_t>(low)));
}

// d.digits x 10^d.exponent in fixed notation, n the number of digits, into a buffer of 64.
char* writeFixed(char* out, const ShortestDecimal& d, int n) {
  static const char kZeros[] = "0.00000000000000000000000000000000";
  if (d.exponent >= 0) {
    writeDigits(out, d.digits, n);
    std::memcpy(out + n, kZeros + 2, 24);  // at most 22 zeros reach here
    return out + n + d.exponent;
  }
  const int whole = n + d.exponent;
  if (whole > 0) {
    // The digits written twice: the whole part, then from the point on the fraction.
    char digits[48];
    writeDigits(digits, d.digits, n);
    std::memcpy(out, digits, 24);
    out[whole] = '.';
    std::memcpy(out + whole + 1, digits + whole, 24 - 4);
    return out + n + 1;
  }
  std::memcpy(out, kZeros, 8);  // "0." and at most four zeros before the digits
  writeDigits(out + 2 - whole, d.digits, n);
  return out + 2 - whole + n;
}

char* writeScientific(char* out, const ShortestDecimal& d, int n) {
  char digits[48];
  writeDigits(digits, d.digits, n);
  out[0] = digits[0];
  char* p = out + 1;
  if (n > 1) {
    *p = '.';
    std::memcpy(p + 1, digits + 1, 24);
    p += n;
  }
  const int x = d.exponent + n - 1;
  *p++ = 'e';
  *p++ = x < 0 ? '-' : '+';
  const int ax = x < 0 ? -x : x;
  if (ax < 10) *p++ = '0';
  const int width = ax < 10 ? 1 : ax < 100 ? 2 : 3;
  digitsBackwards(p + width, static_cast<uint64_t>(ax));
  return p + width;
}

// The digits of a whole |v| below 2^127.
char* writeWhole(char* out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int e2 = static_cast<int>(bits >> 52 & 0x7FF) - 1075;
  const uint64_t m2 = (bits & ((uint64_t(1) << 52) - 1)) | uint64_t(1) << 52;
  const u128 whole = e2 >= 0 ? u128(m2) << e2 : u128(m2 >> -e2);
  constexpr uint64_t k19 = 10000000000000000000ull;
  char digits[48];
  char* end = digits + sizeof digits;
  char* start = end;
  if (whole >= k19) {
    start = digitsBackwards(end, static_cast<uint64_t>(whole % k19));
    while (start > end - 19) *--start = '0';
    start = digitsBackwards(start, static_cast<uint64_t>(whole / k19));
  } else {
    start = digitsBackwards(end, static_cast<uint64_t>(whole));
  }
  std::memcpy(out, start, static_cast<size_t>(end - start));
  return out + (end - start);
}

// The digits of n at out (eight bytes past them may be written); returns their end.
char* writeUnsigned(char* out, uint64_t n) {
  const int count = digitCount(n);
  writeDigits(out, n, count);
  return out + count;
}

// The fixed form of layout() for up to eight digits (trailing zeros among them are dropped here,
// in the register that holds the text); nullptr when the value needs another form. Branches only
// on the form, not on the digits: measurements' digits are too varied to predict.
JET_INLINE char* fixedShort(char* out, const ShortestDecimal& d, double v, bool single) {
  const int n = digitCount(d.digits);
  if (n > 8) return nullptr;
  const uint64_t block = eightDigits(static_cast<uint32_t>(d.digits)) >> (8 * (8 - n));
  // The last digit that is not a zero; the zeros after it go into the exponent.
  const uint64_t nonzero = (block ^ 0x3030303030303030ull) & (~0ull >> (8 * (8 - n)));
  const int last = (63 - __builtin_clzll(nonzero)) / 8;
  const int exponent = d.exponent + (n - 1 - last), decimals = exponent < 0 ? -exponent : 0;
  const int whole = n + d.exponent;  // digits before the point (zeros dropped or not)
  static const double p10[] = {1, 10, 100, 1000, 10000};
  const double limit = single ? 1e7 : 1e15;
  const bool typed = decimals <= 4 && std::fabs(v) < limit && std::fabs(v * p10[decimals < 4 ? decimals : 4]) < limit;
  // Else the plain form: fixed notation where it is no longer than scientific.
  const int digits = last + 1, ax = whole > 1 ? whole - 1 : 1 - whole;
  const bool plain = exponent < 0 && (whole > 0 || 2 + decimals <= digits + (digits > 1) + 2 + (ax < 100 ? 2 : 3));
  if (!typed && !plain) return nullptr;
  *out = '-';
  out += d.negative;
  std::memcpy(out, &block, 8);
  if (decimals == 0) {
    std::memset(out + n, '0', 16);  // below 10^15: at most 14 zeros follow
    return out + whole;
  }
  if (whole > 0) {
    out[whole] = '.';
    const uint64_t rest = block >> (8 * whole);
    std::memcpy(out + whole + 1, &rest, 8);
    return out + whole + 1 + decimals;
  }
  std::memcpy(out, "0.000000", 8);  // at most four zeros before the digits
  std::memcpy(out + 2 - whole, &block, 8);
  return out + 2 + decimals;
}

// Fixed notation for measurements with up to four decimals below 10^7 (single) or 10^15
// (double), as they are typed; otherwise std::to_chars' plain form: the shorter of fixed and
// scientific notation, fixed when both are as long. Writes within kFloatTextRoom bytes of out.
char* layout(char* out, const ShortestDecimal& d, double v, bool single) {
  if (d.negative) *out++ = '-';
  if (d.digits == 0) {
    *out++ = '0';
    return out;
  }
  const int decimals = d.exponent < 0 ? -d.exponent : 0;
  static const double p10[] = {1, 10, 100, 1000, 10000};
  const double limit = single ? 1e7 : 1e15;
  if (decimals <= 4 && std::fabs(v) < limit && std::fabs(v * p10[decimals]) < limit) {
    // Below 10^15 with at most four decimals: the whole part, the point, the decimals.
    if (decimals == 0) return writeUnsigned(out, d.digits * static_cast<uint64_t>(kPow10[d.exponent]));
    uint64_t whole = 0, fraction = 0;
    switch (decimals) {
      case 1: whole = d.digits / 10, fraction = d.digits % 10; break;
      case 2: whole = d.digits / 100, fraction = d.digits % 100; break;
      case 3: whole = d.digits / 1000, fraction = d.digits % 1000; break;
      default: whole = d.digits / 10000, fraction = d.digits % 10000; break;
    }
    out = writeUnsigned(out, whole);
    *out++ = '.';
    const uint64_t block = eightDigits(static_cast<uint32_t>(fraction)) >> (8 * (8 - decimals));
    std::memcpy(out, &block, 8);
    return out + decimals;
  }
  const int n = digitCount(d.digits);
  const int fixedLength = d.exponent >= 0 ? n + d.exponent : (n + d.exponent > 0 ? n + 1 : 2 - d.exponent);
  const int x = d.exponent + n - 1;
  const int ax = x < 0 ? -x : x;
  const int scientificLength = n + (n > 1) + 2 + (ax < 100 ? 2 : 3);
  if (fixedLength > scientificLength) return writeScientific(out, d, n);
  // Fixed notation of a whole number past the mantissa's reach spells the value's own digits,
  // as printf's %.0f does (the shortest digits would end in zeros).
  if (d.exponent > 0) return writeWhole(out, v);
  return writeFixed(out, d, n);
}

}  // namespace

ShortestDecimal shortestDecimal(float v) {
  ShortestDecimal d = shortestRaw<float, uint32_t, 23, 127, 9, 30>(v);
  if (d.digits != 0) dropZeros(d);
  return d;
}

ShortestDecimal shortestDecimal(double v) {
  ShortestDecimal d = shortestRaw<double, uint64_t, 52, 1023, 17, 21>(v);
  if (d.digits != 0) dropZeros(d);
  return d;
}

namespace {
template <class T>
char* formatTo(char* buf, T v) {
  if (std::isnan(v)) return std::copy_n("nan", 3, buf);
  if (std::isinf(v)) return v < 0 ? std::copy_n("-inf", 4, buf) : std::copy_n("inf", 3, buf);
  constexpr bool single = sizeof(T) == sizeof(float);
  ShortestDecimal d = single ? shortestRaw<float, uint32_t, 23, 127, 9, 30>(static_cast<float>(v))
                             : shortestRaw<double, uint64_t, 52, 1023, 17, 21>(static_cast<double>(v));
  if (d.digits != 0) {
    if (!single) dropZeros(d);  // a double's raw digits run to 17
    if (char* end = fixedShort(buf, d, static_cast<double>(v), single)) return end;
    dropZeros(d);
  }
  return layout(buf, d, static_cast<double>(v), single);
}

#undef JET_INLINE

}  // namespace

char* formatSingleTo(char* buf, float v) { return formatTo(buf, v); }
char* formatDoubleTo(char* buf, double v) { return formatTo(buf, v); }

std::string formatSingle(float v) {
  char buf[kFloatTextRoom];
  return std::string(buf, formatSingleTo(buf, v));
}

std::string formatDouble(double v) {
  char buf[kFloatTextRoom];
  return std::string(buf, formatDoubleTo(buf, v));
}

}  // namespace jet
