// Bound texts, display formats and typed values of the catalogue's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <limits>

#include "catalogue/field_text.h"
#include "core/numeric_text.h"

namespace murvela {
namespace {

using jet::Value;

jet::Column columnOf(jet::ColumnType type, uint8_t precision = 0, uint8_t scale = 0) {
  jet::Column c;
  c.type = type;
  c.precision = precision;
  c.scale = scale;
  return c;
}

struct BoundCase {
  Value value;
  const char* czech;
  const char* english;
};

TEST(BoundText, EveryKindUnderCzechAndEnglishLocales) {
  const BoundCase cases[] = {
      {Value::single(12.5f), "12,5", "12.5"},
      {Value::single(0.1f), "0,1", "0.1"},
      {Value::single(-3.25f), "-3,25", "-3.25"},
      {Value::single(16777216.0f), "16777216", "16777216"},
      {Value::single(1e-6f), "1E-06", "1E-06"},
      {Value::single(3.0e20f), "3E+20", "3E+20"},
      {Value::dbl(0.1), "0,1", "0.1"},
      {Value::dbl(12.345678901234), "12,345678901234", "12.345678901234"},
      {Value::dbl(-0.0), "0", "0"},
      {Value::dbl(1234567.0), "1234567", "1234567"},
      {Value::byte(255), "255", "255"},
      {Value::integer(-32768), "-32768", "-32768"},
      {Value::longInt(1000000), "1000000", "1000000"},
      {Value::currency(125000), "12,5", "12.5"},
      {Value::currency(-1), "-0,0001", "-0.0001"},
      {Value::decimal(jet::Decimal::parse("-123.4500")), "-123,45", "-123.45"},
      {Value::boolean(true), "-1", "-1"},
      {Value::boolean(false), "0", "0"},
      {Value::text("kompost, zralý"), "kompost, zralý", "kompost, zralý"},
      {Value::null(), "", ""},
      {Value::single(std::numeric_limits<float>::quiet_NaN()), "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoundText(c.value, CzechNumberLocale()), QString::fromUtf8(c.czech)) << c.value.toString();
    EXPECT_EQ(BoundText(c.value, EnglishNumberLocale()), QString::fromUtf8(c.english)) << c.value.toString();
  }
}

// Floats of every magnitude, the subnormal ones included: the text reads back to the value and
// has the digits of the shortest text that does (std::to_chars').
TEST(BoundText, FloatsReadBackFromTheirShortestDigits) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  auto check = [](auto v) {
    char buf[64];
    std::string want(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr);
    want = want.substr(want[0] == '-', want.find('e') - (want[0] == '-'));
    want.erase(std::remove(want.begin(), want.end(), '.'), want.end());
    want.erase(want.find_last_not_of('0') + 1);
    constexpr bool single = std::is_same_v<decltype(v), float>;
    const std::string text = BoundText(single ? Value::single(v) : Value::dbl(v), EnglishNumberLocale()).toStdString();
    const auto back = single ? std::strtof(text.c_str(), nullptr) : std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(static_cast<decltype(v)>(back), v) << text;
    std::string digits;
    for (char c : text.substr(0, text.find('E')))
      if (c >= '0' && c <= '9') digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    EXPECT_EQ(digits, want == "0" ? "" : want) << text;
  };
  for (int i = 0; i < 20000; ++i) {
    const auto fb = static_cast<uint32_t>(next()) & 0x7f7fffffu | (i % 2 ? 0x80000000u : 0);
    float f;
    std::memcpy(&f, &fb, 4);
    check(f);
    const uint64_t db = next() & 0xffefffffffffffffull;
    double d;
    std::memcpy(&d, &db, 8);
    check(d);
  }
}

// Whatever a number field holds, its text reads back through ParseFieldNumber to the value
// rounded to single, under the locale it was written in.
TEST(BoundText, NumbersReadBackThroughParseFieldNumber) {
  const Value values[] = {
      Value::single(12.5f), Value::single(0.1f), Value::single(1.0f / 3.0f), Value::single(-7.3e-5f),
      Value::single(3.4e38f), Value::single(1.17549435e-38f), Value::dbl(2.0 / 3.0), Value::dbl(1e15),
      Value::integer(-5), Value::currency(33333), Value::decimal(jet::Decimal::parse("0.125")),
  };
  NumberLocale minus = CzechNumberLocale();
  minus.minusSign = "\u2212";
  for (const NumberLocale& locale : {CzechNumberLocale(), EnglishNumberLocale(), minus}) {
    for (const Value& v : values) {
      const QString text = BoundText(v, locale);
      const auto back = ParseFieldNumber(text.toStdString(), locale);
      ASSERT_TRUE(back.has_value()) << text.toStdString();
      float expected = 0;
      switch (v.kind()) {
        case Value::Kind::Single: expected = v.asSingle(); break;
        case Value::Kind::Double: expected = static_cast<float>(v.asDouble()); break;
        case Value::Kind::Currency: expected = static_cast<float>(v.currencyRaw() / 10000.0); break;
        case Value::Kind::Decimal: expected = 0.125f; break;
        default: expected = static_cast<float>(v.asInt()); break;
      }
      EXPECT_EQ(*back, expected) << text.toStdString();
    }
  }
  // A single's text is its shortest form: one more digit removed would read back differently.
  EXPECT_EQ(BoundText(Value::single(1.0f / 3.0f), EnglishNumberLocale()), "0.33333334");
}

TEST(DisplayText, NamedFormats) {
  const NumberLocale cz = CzechNumberLocale();
  const NumberLocale en = EnglishNumberLocale();
  using F = DisplayFormat;
  EXPECT_EQ(DisplayText(Value::single(12.5f), F::Standard, cz), "12,50");
  EXPECT_EQ(DisplayText(Value::dbl(1234567.891), F::Standard, cz), QString::fromUtf8("1\u00A0234\u00A0567,89"));
  EXPECT_EQ(DisplayText(Value::dbl(1234567.891), F::Standard, en), "1,234,567.89");
  EXPECT_EQ(DisplayText(Value::dbl(-0.001), F::Standard, en), "0.00");
  EXPECT_EQ(DisplayText(Value::dbl(-999.999), F::Standard, en), "-1,000.00");
  EXPECT_EQ(DisplayText(Value::integer(7), F::Standard, en), "7.00");
  EXPECT_EQ(DisplayText(Value::currency(12345), F::Standard, en), "1.23");  // 1.2345 to two decimals
  EXPECT_EQ(DisplayText(Value::currency(12355), F::Standard, en), "1.24");
  EXPECT_EQ(DisplayText(Value::text("sláma"), F::Standard, cz), QString::fromUtf8("sláma"));
  EXPECT_EQ(DisplayText(Value::null(), F::Standard, cz), "");
  EXPECT_EQ(DisplayText(Value::single(25.3f), F::GeneralNumber, cz), "25,3");
  EXPECT_EQ(DisplayText(Value::dbl(12345.5), F::GeneralNumber, en), "12345.5");
  EXPECT_EQ(DisplayText(Value::boolean(true), F::TrueFalse, cz), "True");
  EXPECT_EQ(DisplayText(Value::boolean(false), F::TrueFalse, cz), "False");
  EXPECT_EQ(DisplayText(Value::null(), F::TrueFalse, cz), "");
  EXPECT_EQ(DisplayText(Value::dbl(std::numeric_limits<double>::infinity()), F::Standard, cz), QString::fromUtf8("–"));
}

TEST(ValueFromText, TypedValuesAndTheirProblems) {
  const NumberLocale cz = CzechNumberLocale();
  using T = jet::ColumnType;
  struct Case {
    T type;
    const char* typed;
    std::optional<Value> value;  // empty: refused
  };
  const Case cases[] = {
      {T::Single, "12,5", Value::single(12.5f)},
      {T::Single, " -0,5 ", Value::single(-0.5f)},
      {T::Single, "1E3", Value::single(1000.0f)},
      {T::Single, "12.5", std::nullopt},  // a point is not the Czech decimal mark
      {T::Single, "abc", std::nullopt},
      {T::Single, "1E39", std::nullopt},
      {T::Double, "1E39", Value::dbl(1e39)},
      {T::Double, "1E400", std::nullopt},
      {T::Byte, "255", Value::byte(255)},
      {T::Byte, "256", std::nullopt},
      {T::Byte, "-1", std::nullopt},
      {T::Integer, "-32768", Value::integer(-32768)},
      {T::Integer, "40000", std::nullopt},
      {T::Long, "2,5", std::nullopt},
      {T::Long, "2,0", Value::longInt(2)},
      {T::Currency, "1,23456", Value::currency(12346)},
      {T::Currency, "1E15", std::nullopt},
      {T::Boolean, "True", Value::boolean(true)},
      {T::Boolean, "ne", Value::boolean(false)},
      {T::Boolean, "-1", Value::boolean(true)},
      {T::Boolean, "možná", std::nullopt},
      {T::Single, "", Value::null()},
      {T::Boolean, "  ", Value::null()},
  };
  for (const auto& c : cases) {
    const TypedValue r = ValueFromText(QString::fromUtf8(c.typed), columnOf(c.type), 0, cz);
    if (c.value) {
      ASSERT_TRUE(r.value.has_value()) << c.typed << ": " << r.problem.toStdString();
      EXPECT_EQ(*r.value, *c.value) << c.typed;
      EXPECT_TRUE(r.problem.isEmpty());
    } else {
      EXPECT_FALSE(r.value.has_value()) << c.typed;
      EXPECT_FALSE(r.problem.isEmpty()) << c.typed;
    }
  }
  // Problems say what is wrong in Czech, with an example in the user's locale.
  EXPECT_EQ(ValueFromText("abc", columnOf(T::Single), 0, cz).problem,
            QString::fromUtf8("„abc“ není číslo; zadejte číslo, například 12,5."));
  // Text: as typed, within the column's length.
  const TypedValue ok = ValueFromText(QString::fromUtf8("žitná sláma"), columnOf(T::Text), 11, cz);
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->asText(), "žitná sláma");
  EXPECT_FALSE(ValueFromText(QString::fromUtf8("žitná sláma!"), columnOf(T::Text), 11, cz).value);
  // Decimal: within precision and scale, extra decimals rounded.
  const TypedValue dec = ValueFromText("12,345", columnOf(T::Numeric, 5, 2), 0, cz);
  ASSERT_TRUE(dec.value);
  EXPECT_EQ(dec.value->asDecimal().toString(), "12.35");
  EXPECT_FALSE(ValueFromText("1234,5", columnOf(T::Numeric, 5, 2), 0, cz).value);
}

}  // namespace
}  // namespace murvela
