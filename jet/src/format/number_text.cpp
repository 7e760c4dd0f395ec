#include "format/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace jet {

namespace {

// The text's digits as an integer and a power of ten; `exact` when every significant digit fit.
struct Decimal10 {
  bool negative = false;
  uint64_t digits = 0;
  int64_t exponent = 0;
  bool exact = true;
};

bool scan(std::string_view s, Decimal10& d) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
  size_t count = 0;
  auto digit = [&](char c, bool fraction) {
    const auto v = static_cast<uint64_t>(c - '0');
    ++count;
    if (d.digits < 1000000000000000000ull) {  // 10^18: a 19th digit still fits
      d.digits = d.digits * 10 + v;
      d.exponent -= fraction;
    } else {
      d.exact &= v == 0;
      d.exponent += !fraction;
    }
  };
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') digit(s[i++], false);
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') digit(s[i++], true);
  }
  if (count == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
    size_t n = 0;
    int64_t e = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (e < 100000) e = e * 10 + (s[i] - '0');
      ++i, ++n;
    }
    if (n == 0) return false;
    d.exponent += minus ? -e : e;
  }
  return i == s.size();
}

constexpr double kExact10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest the decimal when one rounding gives it (both operands exact: up to 2^53
// and 10^22), else false.
bool nearestDouble(const Decimal10& d, double& out) {
  if (!d.exact || d.digits > (uint64_t(1) << 53) || d.exponent < -22 || d.exponent > 22) return false;
  const auto m = static_cast<double>(d.digits);
  out = d.exponent >= 0 ? m * kExact10[d.exponent] : m / kExact10[-d.exponent];
  if (d.negative) out = -out;
  return true;
}

template <class T>
T library(std::string_view s) {
  T v = 0;
  const char* from = s.data() + (!s.empty() && s[0] == '+');
  const auto r = std::from_chars(from, s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // A double takes strtod's answer (0 below the range, inf above); a single out of its range
    // either way is inf, refused as out of range as it always was.
    if constexpr (sizeof(T) == sizeof(float)) v = s[0] == '-' ? -HUGE_VALF : HUGE_VALF;
    else v = std::strtod(std::string(s).c_str(), nullptr);
  }
  return v;
}

}  // namespace

bool readDouble(std::string_view text, double& out) {
  Decimal10 d;
  if (!scan(text, d)) return false;
  if (!nearestDouble(d, out)) out = library<double>(text);
  return true;
}

bool readSingle(std::string_view text, float& out) {
  Decimal10 d;
  if (!scan(text, d)) return false;
  if (d.exact && d.digits <= (uint64_t(1) << 24) && d.exponent >= -10 && d.exponent <= 10) {
    // Both exact in a float: one rounding.
    static const float k10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const auto m = static_cast<float>(d.digits);
    out = d.exponent >= 0 ? m * k10[d.exponent] : m / k10[-d.exponent];
    if (d.negative) out = -out;
    return true;
  }
  double near;
  if (nearestDouble(d, near)) {
    // The nearest double rounds to the nearest single unless it lies within a step of a point
    // half way between two singles (the one case where rounding twice differs).
    uint64_t bits;
    std::memcpy(&bits, &near, 8);
    const uint64_t below = bits & ((uint64_t(1) << 29) - 1), half = uint64_t(1) << 28;
    const double mag = std::fabs(near);
    if ((below + 1 < half || below > half + 1) && mag >= std::numeric_limits<float>::min() &&
        mag <= std::numeric_limits<float>::max()) {
      out = static_cast<float>(near);
      return true;
    }
  }
  out = library<float>(text);
  return true;
}

}  // namespace jet
