/*
 * Writes a recipe as semicolon-separated text that a spreadsheet can open, and reads such text
 * back with strict checks. The writer puts out a version line, three key lines, a blank line, the
 * headings and one record per entry. The reader checks the encoding first and then draws records
 * from a single RecordReader in that same order, so each stage relies on the one before having
 * consumed its own records. It stops at the first problem with a status and a line, and hands over
 * the recipe only when the whole text was accepted.
 */
#include "core/recipe_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "core/mixture_ledger.h"

namespace murvela {
namespace {

using Status = RecipeReadResult::Status;

// Written at the start of each file, but the reader takes a text with or without it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kMagic = "Receptura MURVELA";
// The space belongs to the word: what follows these six characters must be digits alone.
constexpr std::string_view kVersionWord = "verze ";
constexpr std::string_view kPileKey = "Zakládka";
constexpr std::string_view kDateKey = "Datum";
constexpr std::string_view kNoteKey = "Poznámka";
constexpr std::string_view kYes = "ano";
constexpr std::string_view kNo = "ne";

// The entry columns, in the order they are written. From kOrganicMatter on they came with
// version 2, and may be left out (no values).
enum Column {
  // These values index both kHeadings and the reader's `at` table, so a new column needs its
  // heading at the same position.
  kMaterial, kQuantity, kCarbon, kNitrogen, kPhosphate, kMoisture, kFlag,
  kOrganicMatter, kBulkDensity, kPotassium, kColumns
};
// kOrganicMatter is the eighth enumerator and so has the value 7, which is the number of columns
// before it.
constexpr size_t kVersion1Columns = kOrganicMatter;
constexpr std::array<std::string_view, kColumns> kHeadings = {
    "Surovina",        "Množství (t)", "Uhlík C (%)",         "Dusík N (%)",
    "Fosfor P2O5 (%)", "Vlhkost (%)",  "Údaje v sušině",      "Organické látky (%)",
    "Objemová hmotnost (t/m³)",        "Draslík K2O (%)"};

// A spreadsheet takes a text that starts with one of these for a formula. Such a text, and one
// that starts with the apostrophe itself, is written with an apostrophe before it (which
// spreadsheets show as text), and read back without it (from version 2 on).
constexpr std::string_view kFormulaStarts = "=+-@\t\r'";
constexpr char kTextMark = '\'';

std::string AsText(std::string_view text) {
  // "=1+1" becomes "'=1+1", and "'x" becomes "''x". Marking the apostrophe too is what lets
  // FromText take off exactly one and get the original back.
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
    return kTextMark + std::string(text);
  }
  return std::string(text);
}

std::string FromText(std::string_view field, int version) {
  // In a version 1 file a leading apostrophe is part of the text and stays.
  if (version >= 2 && !field.empty() && field.front() == kTextMark) field.remove_prefix(1);
  return std::string(field);
}

// A line break inside a field is "\n", whichever form it came in (CRLF, CR or LF).
std::string NormalisedBreaks(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // The CR of a CRLF is dropped and its LF copied on the next turn, while a lone CR turns into
    // LF: "a\r\nb\rc" becomes "a\nb\nc".
    if (field[i] != '\r') {
      out += field[i];
    } else if (i + 1 >= field.size() || field[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// ---- writing

std::string Quoted(std::string_view raw) {
  const std::string normalised = NormalisedBreaks(raw);
  const std::string_view field = normalised;
  // A blank at either end forces quotes even when no separator is inside. The reader here would
  // keep such blanks in a bare field as well.
  const bool blankAtEnd = !field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                                             field.back() == ' ' || field.back() == '\t');
  if (!blankAtEnd && field.find_first_of(";\"\r\n") == std::string_view::npos) {
    return std::string(field);
  }
  std::string out = "\"";
  for (char c : field) {
    // A quote inside the field is doubled, which ReadQuoted undoes: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Takes raw fields and does the quoting itself, so callers must not quote beforehand. The views
// may point at temporary strings, since those live until the end of the calling statement.
void WriteRecord(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out += ';';
    out += Quoted(f);
    first = false;
  }
  out += "\r\n";
}

std::string NumberText(float value);

// No value is written as an empty field, which keeps it apart from a real zero, written "0".
std::string OptionalNumberText(std::optional<float> value) {
  return value ? NumberText(*value) : std::string();
}

// The shortest fixed text that reads back as exactly `value`, with a decimal comma.
std::string NumberText(float value) {
  // Enough for any float without an exponent: the greatest has 39 digits, and the tiniest need
  // about 50 characters because of their leading zeros.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

// ---- reading

// Where the first byte that is not part of well-formed UTF-8 lies, if any.
std::optional<size_t> FirstNonUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      // Reached by a stray continuation byte (0x80 to 0xBF), by 0xC0 and 0xC1, which could only
      // start overlong forms, and by 0xF5 and above, which would pass U+10FFFF.
      return i;
    }
    // A sequence cut off by the end of the text is refused here, before the loop would read past
    // it.
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return i;
      // Each continuation byte adds six bits. For C3 A1 the lead byte leaves 3, and 3 * 64 + 0x21
      // gives 225, which is U+00E1.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return i;
    }
    i += len;
  }
  return std::nullopt;
}

// One row of the text, its fields already unquoted and their line breaks unified. It can span
// several lines when a quoted field holds breaks.
struct Record {
  int line = 0;  // the line it starts on
  std::vector<std::string> fields;

  bool empty() const {
    for (const std::string& f : fields) {
      if (!f.empty()) return false;
    }
    return true;
  }
  // An index past the end gives an empty view, so a row cut short reads like one padded with empty
  // fields, and so does a column marked absent with SIZE_MAX. The view is valid only while this
  // record lives.
  std::string_view field(size_t i) const {
    return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
  }
  // The fields up to the last non-empty one (a spreadsheet pads rows to its widest one).
  size_t width() const {
    // Only trailing empties are dropped: "a;;b;" has four fields and a width of 3.
    size_t n = fields.size();
    while (n > 0 && fields[n - 1].empty()) --n;
    return n;
  }
  // The first non-empty field from `from` on.
  std::string firstFrom(size_t from) const {
    for (size_t i = from; i < fields.size(); ++i) {
      if (!fields[i].empty()) return fields[i];
    }
    return {};
  }
};

// Splits the text into records, counting lines: ";" between fields, CRLF or LF after a
// record, '"' around a field that may hold any of them.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}

  // The next record; none at the end of the text or on a refusal (then `failed` is set).
  std::optional<Record> Next() {
    // A line end that closes the text starts no further record.
    if (pos_ >= text_.size()) return std::nullopt;
    Record r;
    // Taken before the fields are read, because a quoted field with breaks in it moves line_ on.
    r.line = line_;
    for (;;) {
      std::string field;
      // A quote opens a quoted field only as its first character; later in a bare field it is
      // ordinary text, so ab"c is kept as it is.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        if (!ReadQuoted(field)) {
          failed = true;
          failedLine = r.line;
          return std::nullopt;
        }
      } else {
        while (pos_ < text_.size() && text_[pos_] != ';' && !AtLineEnd()) field += text_[pos_++];
      }
      // A lone CR does not end a record. It stays in the field and becomes "\n" here, like the
      // breaks inside quotes.
      r.fields.push_back(NormalisedBreaks(field));
      if (pos_ >= text_.size()) return r;
      if (text_[pos_] == ';') {
        // Going round again even at the end of the text gives "a;" its second, empty field.
        ++pos_;
        continue;
      }
      if (AtLineEnd()) {
        SkipLineEnd();
        return r;
      }
      // Text right after a closing quote.
      failed = true;
      failedLine = r.line;
      return std::nullopt;
    }
  }

  int line() const { return line_; }

  bool failed = false;
  int failedLine = 0;

 private:
  // Reads the current character without a bounds test, so pos_ must be inside the text when this
  // is called.
  bool AtLineEnd() const {
    return text_[pos_] == '\n' ||
           (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
  }
  void SkipLineEnd() {
    // Callers have checked AtLineEnd, so a CR here has its LF behind it and both are passed over.
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }
  // A quoted field from its opening quote to just after its closing one.
  bool ReadQuoted(std::string& field) {
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return true;
      }
      // Counting the LF alone makes a CRLF inside quotes one line, and keeps the line numbers of
      // later records right.
      if (c == '\n') ++line_;
      field += c;
      ++pos_;
    }
    return false;
  }

  // Only a view is held, so the text must outlive the reader. pos_ is the next unread byte and
  // line_ the line it lies on, so whatever consumes an LF has to advance both.
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the file writes it, or as a spreadsheet saves it: an optional "-", digits with
// at most one decimal comma or point, an optional exponent. Only values a single holds.
std::optional<float> ReadNumber(std::string_view text) {
  // std::from_chars knows only the decimal point, so the text is checked and rewritten here first:
  // "-1,5E+02" becomes "-1.5e+02" and gives -150.
  std::string ascii;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ascii += text[i++];
  bool digits = false, mark = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digits = true;
      ascii += c;
    } else if ((c == ',' || c == '.') && !mark) {
      mark = true;
      ascii += '.';
    } else {
      // A second mark, or any other character, ends the digits. Unless an exponent starts there,
      // the leftover text causes a refusal, so "1.234,5" is not taken for grouped thousands.
      break;
    }
  }
  // A lone "-" or "," is no number, but ",5" and "5," are accepted.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ascii += text[i++];
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ascii += text[i++];
    if (i == start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // A number beyond the float range, such as 1e39, comes back with an error code and is refused,
  // not clamped.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Accepts digits alone, with no sign or blank. The length limit also guards the int: callers here
// allow at most 6 digits, so n stays below a million.
std::optional<int> ReadDigits(std::string_view text, size_t minDigits, size_t maxDigits) {
  if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "YYYY-MM-DD" or "D.M.YYYY" (as a spreadsheet writes the date back) as "YYYY-MM-DD"; empty
// stays empty.
std::optional<std::string> ReadDate(std::string_view text) {
  if (text.empty()) return std::string();
  std::optional<int> y, m, d;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    y = ReadDigits(text.substr(0, 4), 4, 4);
    m = ReadDigits(text.substr(5, 2), 2, 2);
    d = ReadDigits(text.substr(8, 2), 2, 2);
  } else {
    const size_t dot1 = text.find('.');
    // Without a first dot this is npos too, so the one test below covers both. "7.3.2024" has dots
    // at 1 and 3 and becomes "2024-03-07".
    const size_t dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos) return std::nullopt;
    d = ReadDigits(text.substr(0, dot1), 1, 2);
    m = ReadDigits(text.substr(dot1 + 1, dot2 - dot1 - 1), 1, 2);
    y = ReadDigits(text.substr(dot2 + 1), 4, 4);
  }
  if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400, so 29.2.2000 is accepted and 29.2.1900
  // refused.
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  if (*d > kDays[*m - 1] + (*m == 2 && leap ? 1 : 0)) return std::nullopt;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", *y, *m, *d);
  return std::string(buffer);
}

RecipeReadResult Refusal(Status status, int line, std::string field = {}) {
  RecipeReadResult r;
  r.status = status;
  r.line = line;
  r.field = std::move(field);
  return r;
}

}  // namespace

std::string WriteRecipeFile(const Recipe& recipe) {
  std::string out(kByteOrderMark);
  // The current version is written whatever version the recipe was read from.
  const std::string version = std::string(kVersionWord) + std::to_string(kRecipeFileVersion);
  WriteRecord(out, {kMagic, version});
  WriteRecord(out, {kPileKey, AsText(recipe.pileName)});
  // The date gets no apostrophe mark, because the reader takes none off it.
  WriteRecord(out, {kDateKey, recipe.date});
  WriteRecord(out, {kNoteKey, AsText(recipe.note)});
  // An empty line between the keys and the table; the reader skips it along with any other empty
  // record there.
  out += "\r\n";
  WriteRecord(out, {kHeadings[0], kHeadings[1], kHeadings[2], kHeadings[3], kHeadings[4],
                    kHeadings[5], kHeadings[6], kHeadings[7], kHeadings[8], kHeadings[9]});
  // The fields must follow the order of kHeadings, as nothing but position ties a value to its
  // heading.
  for (const RecipeEntry& e : recipe.entries) {
    WriteRecord(out, {AsText(e.material), NumberText(e.quantity), NumberText(e.carbonPct),
                      NumberText(e.nitrogenPct), NumberText(e.phosphatePct),
                      NumberText(e.moisturePct), e.dryBasis ? kYes : kNo,
                      OptionalNumberText(e.extras.organicMatterPct),
                      OptionalNumberText(e.extras.bulkDensity),
                      OptionalNumberText(e.extras.potassiumPct)});
  }
  return out;
}

RecipeReadResult ReadRecipeFile(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  if (std::optional<size_t> bad = FirstNonUtf8(text)) {
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + *bad, '\n'));
    return Refusal(Status::NotUtf8, line);
  }

  RecordReader reader(text);
  RecipeReadResult damaged;  // set by `next` when the text cannot be split
  // Passes on the next record and turns a splitting failure into `damaged`. An empty result can
  // mean either the end of the text or bad quotes, so callers look at reader.failed to tell which.
  auto next = [&](bool skipEmpty) -> std::optional<Record> {
    for (;;) {
      std::optional<Record> r = reader.Next();
      if (!r) {
        if (reader.failed) damaged = Refusal(Status::BadQuotes, reader.failedLine);
        return std::nullopt;
      }
      if (!skipEmpty || !r->empty()) return r;
    }
  };

  // The version line.
  std::optional<Record> first = next(false);
  if (!first) return reader.failed ? damaged : Refusal(Status::NotARecipe, 1);
  if (first->field(0) != kMagic || first->width() != 2 ||
      first->field(1).substr(0, kVersionWord.size()) != kVersionWord) {
    return Refusal(Status::NotARecipe, first->line);
  }
  const std::optional<int> version = ReadDigits(first->field(1).substr(kVersionWord.size()), 1, 6);
  if (!version || *version < 1) return Refusal(Status::NotARecipe, first->line);
  // Refused before anything else is read, since the layout of a later version is not known here.
  // The number goes along in the result.
  if (*version > kRecipeFileVersion) {
    RecipeReadResult r = Refusal(Status::NewerVersion, first->line);
    r.version = *version;
    return r;
  }

  // The three keys, in order.
  Recipe recipe;
  // The pointers let the loop store straight into `recipe`; the order of this list is the order
  // the file must have.
  const std::pair<std::string_view, std::string*> keys[] = {
      {kPileKey, &recipe.pileName}, {kDateKey, &recipe.date}, {kNoteKey, &recipe.note}};
  // The date is checked only after the loop, so its line is kept for the refusal. A missing note
  // is therefore reported before a bad date.
  int dateLine = 0;
  for (const auto& [key, value] : keys) {
    std::optional<Record> r = next(true);
    if (!r) {
      return reader.failed ? damaged
                           : Refusal(Status::MissingField, reader.line(), std::string(key));
    }
    // The refusal names the key that was expected, not the one found.
    if (r->field(0) != key) return Refusal(Status::MissingField, r->line, std::string(key));
    if (r->width() > 2) return Refusal(Status::UnexpectedField, r->line, r->firstFrom(2));
    *value = key == kDateKey ? std::string(r->field(1)) : FromText(r->field(1), *version);
    if (key == kDateKey) dateLine = r->line;
  }
  if (std::optional<std::string> date = ReadDate(recipe.date)) {
    recipe.date = *date;
  } else {
    return Refusal(Status::BadDate, dateLine, std::string(kDateKey));
  }

  // The headings: each known one once, in any order.
  std::optional<Record> heading = next(true);
  if (!heading) {
    return reader.failed ? damaged
                         : Refusal(Status::MissingField, reader.line(), std::string(kHeadings[0]));
  }
  // For each column, its position in this file's rows, with SIZE_MAX for one not seen.
  std::array<size_t, kColumns> at;
  at.fill(SIZE_MAX);
  // A version 1 file that has one of the later headings is refused, as that heading is unknown to
  // its version.
  const size_t known = *version >= 2 ? size_t{kColumns} : kVersion1Columns;
  for (size_t i = 0; i < heading->width(); ++i) {
    size_t c = 0;
    while (c < known && kHeadings[c] != heading->fields[i]) ++c;
    if (c == known || at[c] != SIZE_MAX) {
      return Refusal(Status::UnexpectedField, heading->line, heading->fields[i]);
    }
    // With "Dusík N (%)" first and "Surovina" second, at[kNitrogen] is 0 and at[kMaterial] is 1,
    // so the entries follow the file's own order.
    at[c] = i;
  }
  // Only the first seven columns are required; the later ones keep SIZE_MAX when absent.
  for (size_t c = 0; c < kVersion1Columns; ++c) {
    if (at[c] == SIZE_MAX) {
      return Refusal(Status::MissingField, heading->line, std::string(kHeadings[c]));
    }
  }

  // The entries.
  while (std::optional<Record> r = next(true)) {
    // Tested once a further non-empty record has turned up, so blank rows after a full list do no
    // harm.
    if (recipe.entries.size() == static_cast<size_t>(MixtureLedger::kMaxEntries)) {
      return Refusal(Status::TooManyEntries, r->line);
    }
    // A value to the right of the last heading belongs to no column and is refused, not dropped.
    if (r->width() > heading->width()) {
      return Refusal(Status::UnexpectedField, r->line, r->firstFrom(heading->width()));
    }
    RecipeEntry e;
    e.material = FromText(r->field(at[kMaterial]), *version);
    const std::pair<Column, float*> numbers[] = {{kQuantity, &e.quantity},
                                                 {kCarbon, &e.carbonPct},
                                                 {kNitrogen, &e.nitrogenPct},
                                                 {kPhosphate, &e.phosphatePct},
                                                 {kMoisture, &e.moisturePct}};
    for (const auto& [column, value] : numbers) {
      // These five must be filled in: an empty field has no digits and is refused as BadNumber.
      std::optional<float> v = ReadNumber(r->field(at[column]));
      if (!v) return Refusal(Status::BadNumber, r->line, std::string(kHeadings[column]));
      *value = *v;
    }
    const std::string_view flag = r->field(at[kFlag]);
    if (flag != kYes && flag != kNo) {
      return Refusal(Status::BadFlag, r->line, std::string(kHeadings[kFlag]));
    }
    e.dryBasis = flag == kYes;
    const std::pair<Column, std::optional<float>*> extras[] = {
        {kOrganicMatter, &e.extras.organicMatterPct},
        {kBulkDensity, &e.extras.bulkDensity},
        {kPotassium, &e.extras.potassiumPct}};
    for (const auto& [column, value] : extras) {
      // An absent column and an empty field both leave the optional unset, but text that is no
      // number is still refused.
      if (at[column] == SIZE_MAX) continue;
      const std::string_view text = r->field(at[column]);
      if (text.empty()) continue;  // no value
      std::optional<float> v = ReadNumber(text);
      if (!v) return Refusal(Status::BadNumber, r->line, std::string(kHeadings[column]));
      *value = *v;
    }
    recipe.entries.push_back(std::move(e));
  }
  // The loop also ends when a record cannot be split. Without this test the entries read so far
  // would pass as a complete recipe.
  if (reader.failed) return damaged;

  RecipeReadResult result;
  result.recipe = std::move(recipe);
  return result;
}

}  // namespace murvela
