// Value codecs on hand-made bytes: text (code pages, UCS-2 and its compressed form), decimals,
// currency, dates, GUIDs and the shortest float texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jet/jet.h"
#include "table/encode.h"
#include "table/row.h"
#include "format/number_text.h"
#include "format/text_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Jet4Text, DecodesPlainAndCompressedForms) {
  struct Case {
    Bytes bytes;
    std::string utf8;
  } cases[] = {
      {{0x41, 0x00, 0x42, 0x00}, "AB"},
      {{0xFF, 0xFE, 0x41, 0x42}, "AB"},
      // one-byte run, toggle, a UCS-2 run (U+010C), toggle, one-byte run
      {{0xFF, 0xFE, 0x41, 0x00, 0x0C, 0x01, 0x00, 0x42}, "A\xC4\x8C" "B"},
      {{0xFF, 0xFE}, ""},
      // surrogate pair U+1F600
      {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      // a lone surrogate cannot be shown: U+FFFD, and an odd trailing byte is dropped
      {{0x00, 0xD8, 0x41}, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(jet::decodeJet4Text(c.bytes.data(), c.bytes.size()), c.utf8);
}

TEST(Jet4Text, CompressionRoundTripsAndFallsBackWhenItCannot) {
  for (std::string s : {"Kompost", "Žluťoučký kůň úpěl ďábelské ódy", "€ 12,50", ""}) {
    Bytes c = jet::encodeJet4Compressed(s);
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(jet::decodeJet4Text(c.data(), c.size()), s);
  }
  // Pure Latin-1 text takes one byte a character.
  EXPECT_EQ(jet::encodeJet4Compressed("abc"), (Bytes{0xFF, 0xFE, 'a', 'b', 'c'}));
  // U+0100 has a zero low byte, which would read as a toggle: stored plain.
  Bytes plain = jet::encodeJet4Compressed("a\xC4\x80");
  EXPECT_EQ(plain, (Bytes{'a', 0, 0x00, 0x01}));
  EXPECT_EQ(jet::decodeJet4Text(plain.data(), plain.size()), "a\xC4\x80");
}

TEST(CodePageText, Cp1250AndCp1252BothWays) {
  const std::string czech = "Žluťoučký kůň úpěl ďábelské ódy";
  const Bytes cp1250 = {0x8E, 0x6C, 0x75, 0x9D, 0x6F, 0x75, 0xE8, 0x6B, 0xFD, 0x20, 0x6B, 0xF9, 0xF2, 0x20, 0xFA, 0x70,
                        0xEC, 0x6C, 0x20, 0xEF, 0xE1, 0x62, 0x65, 0x6C, 0x73, 0x6B, 0xE9, 0x20, 0xF3, 0x64, 0x79};
  EXPECT_EQ(jet::decodeCodePage(cp1250.data(), cp1250.size(), 1250), czech);
  EXPECT_EQ(jet::encodeCodePage(czech, 1250), cp1250);
  const Bytes cp1252 = {0x63, 0x61, 0x66, 0xE9, 0x20, 0x80};
  EXPECT_EQ(jet::decodeCodePage(cp1252.data(), cp1252.size(), 1252), "café €");
  EXPECT_EQ(jet::encodeCodePage("café €", 1252), cp1252);
  // A byte 1252 leaves undefined survives a round trip.
  const Bytes odd = {0x41, 0x81};
  EXPECT_EQ(jet::encodeCodePage(jet::decodeCodePage(odd.data(), odd.size(), 1252), 1252), odd);
}

TEST(CodePageText, RefusesWhatItCannotHold) {
  const Bytes b = {0x41};
  try {
    jet::decodeCodePage(b.data(), b.size(), 9999);
    FAIL() << "unknown code page accepted";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::Error::Kind::Unsupported);
    EXPECT_NE(std::string(e.what()).find("9999"), std::string::npos);
  }
  try {
    jet::encodeCodePage("ř", 1252);  // not in Western European
    FAIL() << "unencodable character accepted";
  } catch (const jet::Error& e) {
    EXPECT_EQ(e.kind(), jet::Error::Kind::Value);
    EXPECT_NE(std::string(e.what()).find("ř"), std::string::npos);
  }
}

TEST(Decimal, DecodesStoredNumericBytes) {
  jet::Column c;
  c.type = jet::ColumnType::Numeric;
  c.precision = 18;
  c.scale = 2;
  // sign byte, then four little-endian words, most significant first
  Bytes b(17, 0);
  b[0] = 0x80;
  b[13] = 0x39;
  b[14] = 0x30;  // 12345
  EXPECT_EQ(jet::decodeFixed(jet::ColumnType::Numeric, b.data(), 17, c).toString(), "-123.45");
  Bytes big(17, 0xFF);
  big[0] = 0;
  big[1] = big[2] = big[3] = big[4] = 0;  // 2^96 - 1
  c.scale = 0;
  EXPECT_EQ(jet::decodeFixed(jet::ColumnType::Numeric, big.data(), 17, c).asDecimal().toString(),
            "79228162514264337593543950335");
  c.scale = 28;
  EXPECT_EQ(jet::decodeFixed(jet::ColumnType::Numeric, big.data(), 17, c).asDecimal().toString(),
            "7.9228162514264337593543950335");
  // beyond 96 bits is not a value Access writes: reported, not guessed
  big[1] = 1;
  EXPECT_EQ(jet::decodeFixed(jet::ColumnType::Numeric, big.data(), 17, c).kind(), jet::Value::Kind::Unsupported);
}

TEST(Decimal, ParsesExactlyAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(jet::Decimal::parse("-0012.340").toString(), "-12.340");
  EXPECT_EQ(jet::Decimal::parse("79228162514264337593543950335").toString(), "79228162514264337593543950335");
  EXPECT_TRUE(jet::Decimal::parse("1.50") == jet::Decimal::parse("1.5"));
  EXPECT_TRUE(jet::Decimal::parse("-0.0") == jet::Decimal::parse("0"));
  EXPECT_FALSE(jet::Decimal::parse("-1") == jet::Decimal::parse("1"));
  for (const char* bad : {"79228162514264337593543950336", "0.12345678901234567890123456789", "1e5", "", "-", "1.2.3"})
    EXPECT_THROW(jet::Decimal::parse(bad), jet::Error) << bad;
}

TEST(Currency, IsExactDecimalText) {
  EXPECT_EQ(jet::formatCurrency(35000), "3.5");
  EXPECT_EQ(jet::formatCurrency(-125000), "-12.5");
  EXPECT_EQ(jet::formatCurrency(1), "0.0001");
  EXPECT_EQ(jet::formatCurrency(0), "0");
  EXPECT_EQ(jet::formatCurrency(INT64_MIN), "-922337203685477.5808");
  EXPECT_EQ(jet::formatCurrency(INT64_MAX), "922337203685477.5807");
}

TEST(Dates, DayNumbersToCalendarAndBack) {
  struct Case {
    double days;
    const char* text;
  } cases[] = {
      {0.0, "1899-12-30T00:00:00"},
      {1.5, "1899-12-31T12:00:00"},
      {-1.25, "1899-12-29T06:00:00"},  // the day counts back, the time forwards
      {36526.75, "2000-01-01T18:00:00"},
      {2.0 + 1.5 / 86400, "1900-01-01T00:00:01.5"},
      {2958465.0 + 86399.0 / 86400, "9999-12-31T23:59:59"},
      {-657434.0, "0100-01-01T00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jet::formatDayNumber(c.days), c.text) << c.days;
    jet::DateTimeParts p = jet::dayNumberToParts(c.days);
    EXPECT_NEAR(jet::partsToDayNumber(p), c.days, 1e-8) << c.text;
  }
  // A time that rounds up to midnight belongs to the next day.
  EXPECT_EQ(jet::formatDayNumber(1.0 - 1e-10), "1899-12-31T00:00:00");
}

TEST(Dates, ExtendedDateTimeOfAce) {
  auto decode = [](const std::string& s) {
    return jet::decodeExtendedDate(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size()));
  };
  using namespace std::string_literals;
  // Days since 0001-01-01, ':', seconds into the day (12 digits) and 100 ns units (7 digits),
  // ":7" and a NUL, as the Access-made extDateTestV2019.accdb holds them.
  struct Case {
    std::string stored, text;
  } cases[] = {
      {"0000000000000737696:0000000817121234567:7\0"s, "2020-09-29T22:41:52.1234567"},
      {"0000000000000000000:0000000000000000000:7\0"s, "0001-01-01T00:00:00"},
      {"0000000000003652058:0000000863999999999:7\0"s, "9999-12-31T23:59:59.9999999"},
      {"0000000000000036323:0000000459000000000:7\0"s, "0100-06-14T12:45:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.stored).asText(), c.text) << c.stored;
  // Not a stored form: an unsupported value of type 0x14, never a date made up or a Null.
  for (std::string bad : {"0000000000000737716:0000000864000000000:7\0"s, "00000000000007377x6:0000000817121234567:7\0"s,
                          "0000000000000737716;0000000817121234567:7\0"s, "0000000000000737716"s}) {
    jet::Value v = decode(bad);
    ASSERT_EQ(v.kind(), jet::Value::Kind::Unsupported) << bad;
    EXPECT_EQ(v.asUnsupported().type, 0x14);
  }
}

// Calculated Decimal values: u16 length, scale, sign, then the magnitude in little-endian parts,
// most significant first (a 4-byte part when the length is not a multiple of 8).
TEST(Decimal, CalculatedValuesDecodeExactly) {
  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      // As Access wrote them in calcFieldTestV2010.accdb: DecimalTest with no length stated (the
      // rest of the field), WeeklySalary with 12 bytes of magnitude.
      {{0, 0, 6, 0, 0, 0, 0, 0, 0x08, 0xE6, 0xFF, 0x02, 0, 0, 0, 0}, "50.325000"},
      {{0x0E, 0, 10, 0, 0, 0, 0, 0, 0xEC, 0x04, 0xB0, 0x1F, 0xE7, 0xAE, 0, 0}, "19230.7692307692"},
      {{0x12, 0, 2, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0}, "-123.45"},  // 16 bytes
      {{0x0A, 0, 0, 0, 0x15, 0xCD, 0x5B, 0x07, 0, 0, 0, 0}, "123456789"},                     // 8 bytes
      {{0x06, 0, 1, 0, 7, 0, 0, 0}, "0.7"},                                                    // 4 bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(jet::decodeCalculatedNumeric(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())).toString(), c.text);
  Bytes beyond = {0x12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // a bit past 2^96
  EXPECT_THROW(jet::decodeCalculatedNumeric(beyond.data(), 20), jet::Error);
  Bytes scale = {0x06, 0, 29, 0, 1, 0, 0, 0};
  EXPECT_THROW(jet::decodeCalculatedNumeric(scale.data(), 8), jet::Error);
  Bytes tooShort = {0x01, 0, 0};
  EXPECT_THROW(jet::decodeCalculatedNumeric(tooShort.data(), 3), jet::Error);
}

TEST(Values, ShortestFloatTextReadsBack) {
  EXPECT_EQ(jet::formatSingle(0.1f), "0.1");
  EXPECT_EQ(jet::formatSingle(444.555f), "444.555");
  EXPECT_EQ(jet::formatDouble(444.555), "444.555");
  EXPECT_EQ(jet::formatDouble(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(jet::Value::single(3.5f).toString(), "3.5");
  EXPECT_EQ(jet::formatSingle(10.3f), "10.3");
  EXPECT_EQ(jet::formatSingle(-0.0625f), "-0.0625");
  EXPECT_EQ(jet::formatDouble(-12345678.25), "-12345678.25");
  EXPECT_EQ(jet::formatDouble(-0.0), "-0");
  EXPECT_EQ(jet::formatDouble(1e300), "1e+300");
  // Every text reads back to the very value, whichever way it was found.
  for (int i = -20000; i <= 20000; i += 7) {
    float f = static_cast<float>(i) / 64.0f + static_cast<float>(i) * 1e-3f;
    EXPECT_EQ(std::strtof(jet::formatSingle(f).c_str(), nullptr), f) << i;
    double d = static_cast<double>(i) / 1000.0 + static_cast<double>(i) * 1e-9;
    EXPECT_EQ(std::strtod(jet::formatDouble(d).c_str(), nullptr), d) << i;
    double e = static_cast<double>(i) / 100.0;
    EXPECT_EQ(jet::formatDouble(e).size(), jet::formatDouble(std::strtod(jet::formatDouble(e).c_str(), nullptr)).size());
  }
  EXPECT_EQ(jet::Value::currency(35000).toString(), "3.5");
}

// The text of a float or double: its shortest digits (those of std::to_chars) in fixed notation
// for up to four decimals below 10^7 / 10^15, else std::to_chars' plain form.
template <class T>
std::string referenceText(T v) {
  char buf[64];
  if (std::isnan(v)) return "nan";  // whatever its sign bit
  if (std::isfinite(v) && v != 0) {
    char sci[64];
    std::string s(sci, std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr);
    size_t e = s.find('e'), dot = s.find('.');
    int decimals = (dot == std::string::npos ? 0 : static_cast<int>(e - dot - 1)) - std::stoi(s.substr(e + 1));
    decimals = std::max(decimals, 0);
    const double limit = sizeof(T) == sizeof(float) ? 1e7 : 1e15, d = v;
    if (decimals <= 4 && std::fabs(d) < limit && std::fabs(d * std::pow(10.0, decimals)) < limit)
      return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr);
  }
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A single typed as text is the single nearest the text, also where going through a double
// would end one step off (7.038531e-26 is the one such shortest text among all singles).
TEST(Values, SingleFromTextIsTheNearestSingle) {
  jet::Column c;
  c.name = "v";
  c.type = jet::ColumnType::Single;
  for (float f : {7.038531e-26f, -7.038531e-26f, 0.1f, 3.4028235e38f, 1e-45f})
    EXPECT_EQ(jet::coerceValue(c, jet::Value::text(jet::formatSingle(f))), jet::Value::single(f)) << f;
  EXPECT_EQ(jet::coerceValue(c, jet::Value::text("+2.5")), jet::Value::single(2.5f));
  EXPECT_THROW(jet::coerceValue(c, jet::Value::text("1e39")), jet::Error);
}

// Numbers typed as text read as the C library reads them (nearest, ties to even), the fast paths
// included: digits of every length around the limits of exact arithmetic, and texts half way
// between two singles or just beside that point, where rounding through a double would differ.
TEST(Values, NumberTextReadsAsTheLibraryReadsIt) {
  uint64_t x = 88172645463325252ull;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  std::vector<std::string> texts = {"0", "-0", "+1", "1.", ".5", "9007199254740993", "1e22", "1e23", "123456789e-22",
                                    "16777217", "1e10", "3.4028236e38", "1e-50", "-1e-46", "4.9e-324", "1e400"};
  for (int i = 0; i < 200000; ++i) {
    std::string t = next() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(next() % 21), point = static_cast<int>(next() % (digits + 1));
    for (int d = 0; d < digits; ++d) t += (d == point ? "." : "") + std::to_string(next() % 10);
    const int range = i % 2 ? 60 : 12;
    if (next() % 3) t += "e" + std::to_string(static_cast<int>(next() % (2 * range + 1)) - range);
    texts.push_back(t);
  }
  char buf[64];
  for (int i = 0; i < 100000; ++i) {
    float f;
    const auto bits = static_cast<uint32_t>(next() % 0x7f000000u);
    std::memcpy(&f, &bits, 4);
    const double half = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
    for (double d : {half, std::nextafter(half, 0.0), std::nextafter(half, INFINITY)}) {
      std::snprintf(buf, sizeof buf, "%.17g", d);
      texts.push_back(buf);
      std::snprintf(buf, sizeof buf, "%.9g", d);
      texts.push_back(buf);
    }
  }
  for (const std::string& t : texts) {
    double d = 0;
    ASSERT_TRUE(jet::readDouble(t, d)) << t;
    const double wantD = std::strtod(t.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&d, &wantD, 8), 0) << t;
    float f = 0, wantF = 0;
    ASSERT_TRUE(jet::readSingle(t, f)) << t;
    const char* from = t.data() + (t[0] == '+');
    if (std::from_chars(from, t.data() + t.size(), wantF).ec != std::errc()) wantF = t[0] == '-' ? -INFINITY : INFINITY;
    ASSERT_EQ(std::memcmp(&f, &wantF, 4), 0) << t;
  }
  for (const char* bad : {"", "-", ".", "e5", "1e", "1e+", "1.2.3", "1,5", " 1", "1 ", "0x10", "inf", "nan"}) {
    double d;
    float f;
    EXPECT_FALSE(jet::readDouble(bad, d)) << bad;
    EXPECT_FALSE(jet::readSingle(bad, f)) << bad;
  }
  jet::Column c;
  c.name = "v";
  c.type = jet::ColumnType::Single;
  EXPECT_THROW(jet::coerceValue(c, jet::Value::text("1e-50")), jet::Error);  // below a single's range
}

TEST(Values, FloatTextIsShortestDigitsInOneLayout) {
  const std::pair<float, const char*> singles[] = {
      {100000.0f, "100000"}, {1e7f, "1e+07"},        {9999999.0f, "9999999"},     {1e-5f, "1e-05"},
      {0.0001f, "0.0001"},   {0.00012f, "0.00012"},  {123456792.0f, "123456792"}, {3.4028235e38f, "3.4028235e+38"},
      {1e-45f, "1e-45"},     {-1.5e-7f, "-1.5e-07"}, {0.0f, "0"},                 {-0.0f, "-0"}};
  for (const auto& [v, text] : singles) EXPECT_EQ(jet::formatSingle(v), text) << text;
  const std::pair<double, const char*> doubles[] = {
      {1e15, "1e+15"},     {999999999999999.0, "999999999999999"}, {1e22, "1e+22"},
      {5e-324, "5e-324"},  {123456789012345678.0, "123456789012345680"},
      {0.1, "0.1"},        {2.5e-5, "2.5e-05"},                    {1.7976931348623157e308, "1.7976931348623157e+308"}};
  for (const auto& [v, text] : doubles) EXPECT_EQ(jet::formatDouble(v), text) << text;
  // Across the whole range (every bit pattern in steps, and values with few decimals): the
  // digits are std::to_chars', the layout the one rule.
  uint64_t x = 88172645463325252ull;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  for (uint64_t i = 0; i < 200000; ++i) {
    uint32_t fb = static_cast<uint32_t>(i * 21473u + (next() & 0xFFFF));
    float f;
    std::memcpy(&f, &fb, 4);
    uint64_t db = next();
    double d;
    std::memcpy(&d, &db, 8);
    const double shortish = static_cast<double>(next() % 10000000) / std::pow(10.0, static_cast<double>(next() % 9));
    for (float v : {f, static_cast<float>(shortish)}) {
      ASSERT_EQ(jet::formatSingle(v), referenceText(v)) << fb;
      if (std::isfinite(v)) {
        jet::ShortestDecimal s = jet::shortestDecimal(v);
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%s%llue%d", s.negative ? "-" : "", static_cast<unsigned long long>(s.digits),
                      s.exponent);
        std::string t(b, std::to_chars(b, b + sizeof b, v, std::chars_format::scientific).ptr);
        ASSERT_EQ(std::strtof(a, nullptr), v) << t;
        ASSERT_EQ(std::to_string(s.digits).size(), t.find('e') - (t[0] == '-') - (t.find('.') != std::string::npos))
            << t;
      }
    }
    for (double v : {d, shortish, static_cast<double>(static_cast<int64_t>(db >> 8)), shortish * 1e-5})
      ASSERT_EQ(jet::formatDouble(v), referenceText(v)) << db;
  }
}

TEST(Values, GuidTextAndEqualityByKind) {
  jet::Guid g = jet::Guid::parse("{8E39276A-BCA8-4AC4-891E-49911D8438DD}");
  EXPECT_EQ(g.bytes[0], 0x6A);  // first group stored little-endian
  EXPECT_EQ(g.toString(), "{8E39276A-BCA8-4AC4-891E-49911D8438DD}");
  EXPECT_THROW(jet::Guid::parse("{nope}"), jet::Error);
  EXPECT_EQ(jet::Value::longInt(5), jet::Value::longInt(5));
  EXPECT_FALSE(jet::Value::longInt(5) == jet::Value::integer(5));  // same number, different kind
  EXPECT_FALSE(jet::Value::dbl(0.0) == jet::Value::dbl(-0.0));     // stored bits differ
  EXPECT_THROW(jet::Value::text("x").asInt(), jet::Error);
}

}  // namespace

#include "table/properties.h"

namespace {

// A property list: names block, then one block for column "Qty" with Required = true and a
// Description text.
std::vector<uint8_t> propertyBlob(bool ucs2) {
  auto text = [&](const std::string& s) {
    std::vector<uint8_t> b = ucs2 ? jet::encodeUcs2(s) : std::vector<uint8_t>(s.begin(), s.end());
    std::vector<uint8_t> out = {static_cast<uint8_t>(b.size()), 0};
    out.insert(out.end(), b.begin(), b.end());
    return out;
  };
  auto u32 = [](std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  std::vector<uint8_t> blob = {ucs2 ? 'M' : 'K', ucs2 ? 'R' : 'K', ucs2 ? '2' : 'D', 0};
  auto block = [&](uint16_t type, const std::vector<uint8_t>& body) {
    u32(blob, static_cast<uint32_t>(body.size() + 6));
    blob.push_back(static_cast<uint8_t>(type));
    blob.push_back(0);
    blob.insert(blob.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> names = text("Required");
  std::vector<uint8_t> d = text("Description");
  names.insert(names.end(), d.begin(), d.end());
  block(0x80, names);
  std::vector<uint8_t> body;
  std::vector<uint8_t> obj = text("Qty");
  u32(body, static_cast<uint32_t>(4 + obj.size()));
  body.insert(body.end(), obj.begin(), obj.end());
  body.insert(body.end(), {9, 0, 0, 0x01, 0, 0, 1, 0, 0xFF});  // Required (Boolean) = true
  std::vector<uint8_t> desc = ucs2 ? jet::encodeUcs2("množství") : std::vector<uint8_t>{'t', 'u', 'n', 'y'};
  body.insert(body.end(), {static_cast<uint8_t>(8 + desc.size()), 0, 0, 0x0A, 1, 0, static_cast<uint8_t>(desc.size()), 0});
  body.insert(body.end(), desc.begin(), desc.end());
  block(0x01, body);
  return blob;
}

TEST(Properties, ReadsNamesObjectsAndValuesInBothForms) {
  for (bool ucs2 : {true, false}) {
    auto maps = jet::parseProperties(propertyBlob(ucs2), ucs2, 1252);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].object, "Qty");
    ASSERT_NE(maps[0].get("Required"), nullptr);
    EXPECT_EQ(*maps[0].get("Required"), jet::Value::boolean(true));
    EXPECT_EQ(maps[0].get("Description")->asText(), ucs2 ? "množství" : "tuny");
    EXPECT_EQ(maps[0].get("Format"), nullptr);
  }
  EXPECT_TRUE(jet::parseProperties({}, true, 1252).empty());
}

TEST(Properties, DamagedListsAreErrors) {
  std::vector<uint8_t> good = propertyBlob(true);
  std::vector<std::vector<uint8_t>> bad = {{'X', 'Y', 'Z', 0}, good, good, good};
  bad[1][4] = 0xFF;                     // first block longer than the list
  bad[2].resize(good.size() - 3);       // cut inside the last entry
  bad[3][bad[3].size() - 20] = 9;       // a property name number that was never listed
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_THROW(jet::parseProperties(bad[i], true, 1252), jet::Error) << i;
}

}  // namespace
