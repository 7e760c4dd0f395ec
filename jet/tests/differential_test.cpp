// Our reader against two independent ones (mdbtools' mdb-json and the npm package
// mdb-reader) on every table of every corpus file, and against what Jackcess read back from the
// files it wrote (FILE.expected.jsonl beside them). Formatting differences (1 vs true,
// 3.5000 vs 3.5, dates with or without milliseconds) are normalised here; everything else must
// match, apart from the cases listed in kExceptions with the reason found in the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "api/impl_access.h"
#include "jet/jet.h"
#include "json_lite.h"
#include "table/row.h"
#include "oracles.h"

using jettest::JValue;

namespace {

struct Exception {
  const char* file;    // suffix of the corpus path
  const char* table;   // "*" for every table
  const char* column;  // "*" for every column; "#order" for row order; "#table" for the whole table
  const char* oracle;  // "mdb-json", "mdb-reader" or "*"
  const char* reason;
};

// A column given as "@Type" stands for every column of that type, "@calculated" for every
// calculated column.
const Exception kExceptions[] = {
    {"", "*", "@Binary", "mdb-json", "mdb-json leaves binary values out of its JSON"},
    {"", "*", "@OLE", "mdb-json", "mdb-json leaves OLE values out of its JSON"},
    {"", "*", "@GUID", "mdb-json", "mdb-json leaves replication ids out of its JSON"},
    // Table6 holds dates before 1899-12-30 with a time of day. Access stores them as the day
    // counted backwards plus the time forwards (-1.25 is 1899-12-29 06:00). mdb-json prints
    // every such date as 1899-12-30; mdb-reader reads the number linearly (-1.25 as
    // 1899-12-28 18:00), off by twice the time of day.
    {"testIndexCodesV1997.mdb", "Table6", "data", "*", "dates before 1899-12-30 (see above)"},
    {"testIndexCodesV1997.mdb", "Table6_desc", "data", "*", "dates before 1899-12-30 (see above)"},
    {"extDateTestV2019.accdb", "Table1", "DateNormal", "*", "dates before 1899-12-30 (see above)"},
    // Memo text ending in a NUL character: mdb-json stops at the NUL; we and mdb-reader keep it.
    {"", "MSysQueries", "Expression", "mdb-json", "text with a NUL character"},
    {"", "MSysNameMap", "Name", "mdb-json", "text with a NUL character"},
    // Access's own MSysAccessObjects has a column of type 0x11, which mdb-reader refuses and
    // mdb-json leaves out; we give its values as unsupported ones.
    {"", "MSysAccessObjects", "#table", "mdb-reader", "column type 0x11"},
    {"", "MSysAccessObjects", "@Unknown(0x11)", "mdb-json", "column type 0x11"},
    // Access stores a calculated value wrapped: 16 bytes, the value's length, the value, 3 bytes.
    // Both read the wrapper as a plain value of the column's stored type (zeros, or text
    // beginning with NULs); only Jackcess and Access's own text (extDateTestV2019's DateExtStr,
    // calcFieldTestV2010's values in Jackcess's tests) read them.
    {"", "*", "@calculated", "mdb-json", "reads a calculated value's wrapper as the value"},
    {"", "*", "@calculated", "mdb-reader", "reads a calculated value's wrapper as the value"},
    {"", "*", "@DateTimeExtended", "mdb-json", "mdb-json leaves Date/Time Extended out (unsupported type 20)"},
    // mdb-reader reads every complex column as attachments: a table with a multi-value or a
    // version-history column fails whole ("Failed to read complex column").
    {"complexDataTestV2010.accdb", "Table1", "#table", "mdb-reader", "multi-value column read as attachments"},
    // The definition counts 3 rows; Access shows 4 and so do all readers (Jackcess's test too).
    {"calcFieldTestV2010.accdb", "Table1", "#rowcount", "*", "stale row count in the definition"},
};

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const Exception* excepted(const std::string& file, const std::string& table, const std::string& column,
                          const std::string& oracle, const jet::Column* col = nullptr) {
  for (const auto& e : kExceptions) {
    if (!endsWith(file, e.file)) continue;
    if (std::string(e.table) != "*" && e.table != table) continue;
    if (e.column[0] == '@') {
      const std::string want = e.column + 1;
      if (!col || (want == "calculated" ? !col->calculated : jet::columnTypeName(col->type) != want)) continue;
    } else if (std::string(e.column) != "*" && e.column != column) {
      continue;
    }
    if (std::string(e.oracle) != "*" && e.oracle != oracle) continue;
    return &e;
  }
  return nullptr;
}

// "-0012.3400" -> "-12.34"
std::string canonDecimal(std::string t) {
  bool neg = !t.empty() && t[0] == '-';
  if (neg || (!t.empty() && t[0] == '+')) t.erase(0, 1);
  if (t.find_first_of("eE") != std::string::npos) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", std::strtod(t.c_str(), nullptr));
    t = buf;
  }
  size_t dot = t.find('.');
  std::string ip = dot == std::string::npos ? t : t.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : t.substr(dot + 1);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  if (ip.empty()) ip = "0";
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string r = ip + (fp.empty() ? "" : "." + fp);
  if (r == "0") neg = false;
  return (neg ? "-" : "") + r;
}

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + static_cast<int64_t>(yoe * 365 + yoe / 4 - yoe / 100 + doy) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fff][Z]" as milliseconds since 1970, in text; `seconds` rounds to the
// nearest second, as mdb-json prints them.
std::string canonDate(const std::string& t, bool seconds) {
  int y, mo, d, h, mi, s;
  char sep;
  if (t.size() < 19 || std::sscanf(t.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &s) != 7)
    return "bad-date:" + t;
  int64_t ms = 0;
  if (t.size() > 20 && t[19] == '.') {
    std::string f;
    for (size_t i = 20; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) f += t[i];
    f.resize(3, '0');
    ms = std::stoi(f);
  }
  int64_t total = ((daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 24 + h) * 60 + mi) * 60000 +
                  s * 1000 + ms;
  if (seconds) total = (total + (total >= 0 ? 500 : -500)) / 1000 * 1000;
  return std::to_string(total);
}

std::string text(const JValue* v) {
  if (!v || v->type == JValue::Type::Null) return "";
  if (v->type == JValue::Type::Bool) return v->boolean ? "1" : "0";
  return v->text;
}

// "YYYY-MM-DDTHH:MM:SS[.f...]" (ours) or "YYYY.MM.DD HH:MM:SS.fffffffff" (mdb-reader) as
// "YYYY-MM-DD HH:MM:SS.fffffffff".
std::string canonExtendedDate(const std::string& t) {
  int y, mo, d, h, mi, s, n = 0;
  char a, b, sep;
  if (std::sscanf(t.c_str(), "%d%c%d%c%d%c%d:%d:%d%n", &y, &a, &mo, &b, &d, &sep, &h, &mi, &s, &n) != 9)
    return "bad-date:" + t;
  std::string frac = static_cast<size_t>(n) < t.size() && t[static_cast<size_t>(n)] == '.' ? t.substr(n + 1) : "";
  frac.resize(9, '0');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.", y, mo, d, h, mi, s);
  return buf + frac;
}

// A complex value: its id for mdb-json (which prints only that), its attachments
// ("name/type;...") for mdb-reader (which prints only those).
std::string canonComplex(const JValue* v, bool mdbJson) {
  const JValue* id = v->type == JValue::Type::Object ? v->get("id") : v;
  const JValue* list = v->type == JValue::Type::Object ? v->get("attachments") : v;
  if (mdbJson) return id && id->type == JValue::Type::Number ? "id:" + id->text : "no-id";
  if (!list || list->type != JValue::Type::Array) return "no-attachments";
  std::string o = "attachments:";
  for (const auto& a : list->items) {
    const JValue* name = a.get("name");
    const JValue* type = a.get("type");
    o += (name ? name->text : "?") + "/" + (type ? type->text : "?") + ";";
  }
  return o;
}

std::string canon(const JValue* v, const jet::Column& c, bool mdbJson, bool ours) {
  using T = jet::ColumnType;
  if (c.type == T::Boolean) {
    // Another reader's missing or null Yes/No is No; ours must say so itself.
    if (!v || v->type == JValue::Type::Null) return ours ? "null" : "false";
    if (v->type == JValue::Type::Bool) return v->boolean ? "true" : "false";
    return std::strtod(v->text.c_str(), nullptr) != 0 ? "true" : "false";
  }
  if (!v || v->type == JValue::Type::Null) return "null";
  switch (c.type) {
    case T::Byte:
    case T::Integer:
    case T::Long:
    case T::BigInt: return text(v);
    case T::Currency:
    case T::Numeric: return canonDecimal(text(v));
    case T::Single: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::strtof(text(v).c_str(), nullptr)));
      return buf;
    }
    case T::Double: {
      char buf[64];
      // mdb-json prints doubles with 15 significant digits at most
      std::snprintf(buf, sizeof buf, mdbJson ? "%.14g" : "%.17g", std::strtod(text(v).c_str(), nullptr));
      return buf;
    }
    case T::DateTime: return "date:" + canonDate(text(v), mdbJson);
    case T::DateTimeExtended: return canonExtendedDate(text(v));
    case T::Complex: return canonComplex(v, mdbJson);
    case T::Guid: {
      std::string s = text(v);
      if (s.size() == 36) s = "{" + s + "}";
      for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return s;
    }
    default: return text(v);
  }
}

using Rows = std::vector<JValue>;

Rows parseLines(const std::string& out) {
  Rows rows;
  for (const auto& line : jettest::splitLines(out)) {
    if (line.empty()) continue;
    JValue v;
    std::string err;
    if (!jettest::parseJson(line, v, &err)) {
      ADD_FAILURE() << "unparsable line (" << err << "): " << line.substr(0, 200);
      continue;
    }
    rows.push_back(std::move(v));
  }
  return rows;
}

// `ours` equals `theirs` once each C1 control (U+0080..U+009F) in ours is taken for the "?" or
// U+FFFD at the same place in theirs.
bool undefinedBytesOnly(const std::string& ours, const std::string& theirs) {
  size_t i = 0, j = 0;
  bool any = false;
  while (i < ours.size() && j < theirs.size()) {
    auto a = static_cast<unsigned char>(ours[i]);
    auto b = static_cast<unsigned char>(ours[i + 1 < ours.size() ? i + 1 : i]);
    if (a == 0xC2 && b >= 0x80 && b < 0xA0) {
      if (theirs[j] == '?') j += 1;
      else if (theirs.compare(j, 3, "\xEF\xBF\xBD") == 0) j += 3;
      else return false;
      i += 2;
      any = true;
      continue;
    }
    if (ours[i] != theirs[j]) return false;
    ++i, ++j;
  }
  return any && i == ours.size() && j == theirs.size();
}

// Compares our rows with an oracle's; returns the differences not excepted.
std::vector<std::string> compare(const std::string& file, const std::string& table,
                                 const std::vector<jet::Column>& cols, const Rows& ours, const Rows& theirs,
                                 const std::string& oracle, bool movedRows) {
  std::vector<std::string> diffs;
  bool mdbJson = oracle == "mdb-json";
  if (ours.size() != theirs.size()) {
    if (!excepted(file, table, "#table", oracle))
      diffs.push_back(oracle + ": " + std::to_string(theirs.size()) + " rows, we have " + std::to_string(ours.size()));
    return diffs;
  }
  // Every column an oracle names must be one of ours (mdb-json leaves out null ones).
  std::set<std::string> names;
  for (const auto& c : cols) names.insert(c.name);
  for (const auto& r : theirs)
    for (const auto& m : r.members)
      if (!names.count(m.first)) {
        diffs.push_back(oracle + ": column " + m.first + " that we do not have");
        return diffs;
      }
  auto key = [&](const JValue& r, bool oursSide, std::vector<std::string>& vals) {
    vals.clear();
    for (const auto& c : cols) {
      if (excepted(file, table, c.name, oracle, &c)) {
        vals.push_back("*");
        continue;
      }
      const JValue* v = r.get(c.name);
      // mdb-json leaves out every value of length 0, so an empty text reads as null there
      // (mdb-reader still tells the two apart).
      if (mdbJson && oursSide && (c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Memo) && v &&
          v->type == JValue::Type::String && v->text.empty())
        v = nullptr;
      vals.push_back(canon(v, c, mdbJson, oursSide));
    }
  };
  std::vector<std::vector<std::string>> a(ours.size()), b(theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) key(ours[i], true, a[i]), key(theirs[i], false, b[i]);
  // mdb-json computes seconds in floating point: times on a half second may come out either way.
  auto same = [&](const std::string& x, const std::string& y) {
    if (x == y) return true;
    // Bytes a code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252) we keep as the
    // C1 control of the same value, as Windows does; mdb-json writes "?", mdb-reader U+FFFD.
    if (undefinedBytesOnly(x, y)) return true;
    if (!mdbJson || x.rfind("date:", 0) != 0 || y.rfind("date:", 0) != 0) return false;
    return std::llabs(std::stoll(x.substr(5)) - std::stoll(y.substr(5))) <= 1000;
  };
  auto rowsSame = [&](const std::vector<std::vector<std::string>>& x, const std::vector<std::vector<std::string>>& y) {
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t k = 0; k < cols.size(); ++k)
        if (!same(x[i][k], y[i][k])) return false;
    return true;
  };
  if (rowsSame(a, b)) return diffs;
  auto sa = a, sb = b;
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  if (rowsSame(sa, sb) && (movedRows || excepted(file, table, "#order", oracle))) return diffs;
  for (size_t i = 0; i < a.size() && diffs.size() < 8; ++i)
    for (size_t k = 0; k < cols.size(); ++k)
      if (!same(a[i][k], b[i][k]))
        diffs.push_back(oracle + ": row " + std::to_string(i) + " column " + cols[k].name + ": ours " +
                        a[i][k].substr(0, 120) + " theirs " + b[i][k].substr(0, 120));
  if (diffs.empty()) diffs.push_back(oracle + ": rows in a different order");
  return diffs;
}

// True when the table holds a row moved by an update. We return such a row at its original
// slot, under its stable id; both oracles return it where the moved copy lies, so only the
// order of rows may differ there.
bool hasMovedRows(jet::Table& t) {
  for (uint32_t page : t.dataPages())
    for (jet::RowId id : t.rowIdsOnPage(page)) {
      auto rb = jet::ImplAccess::of(t).locate(id);
      if (rb && rb->pageNo != id.page) return true;
      if (rb) {
        auto slots = jet::readSlots(jet::ImplAccess::of(t).pager().format(), rb->page->data(), rb->pageNo, "");
        if (slots[id.slot].raw & jet::kSlotPointer) return true;
      }
    }
  return false;
}

class Differential : public ::testing::TestWithParam<std::string> {};

TEST_P(Differential, MatchesMdbJsonAndMdbReader) {
  const std::string file = GetParam();
  std::unique_ptr<jet::Database> db;
  try {
    db = jet::Database::open(file);
  } catch (const jet::Error& e) {
    // A protected file has nothing to compare: it must be refused as protected, and only the
    // corpus's protected files may be.
    ASSERT_EQ(e.kind(), jet::Error::Kind::Password) << e.what();
    EXPECT_NE(file.find("/password/"), std::string::npos) << "refused as protected: " << file;
    return;
  }
  const auto names = db->tableNames(true);
  // mdb-reader once per file, all tables.
  std::string cmd = "node " + jettest::shellQuote(std::string(MURVELA_SOURCE_DIR) + "/jet/tests/support/mdb_reader_dump.mjs") +
                    " " + jettest::shellQuote(jettest::oracleDir()) + " " + jettest::shellQuote(file);
  for (const auto& n : names) cmd += " " + jettest::shellQuote(n);
  std::map<std::string, std::string> readerOut;
  {
    std::string out = jettest::run(cmd + " 2>/dev/null");
    std::string current;
    for (const auto& line : jettest::splitLines(out)) {
      if (line.rfind("#TABLES ", 0) == 0) continue;
      if (line.rfind("#TABLE ", 0) == 0) {
        current = line.substr(7);
        readerOut[current];
        continue;
      }
      if (line.rfind("#ERROR ", 0) == 0) {
        readerOut[current] = line;
        continue;
      }
      readerOut[current] += line + "\n";
    }
  }
  // What Jackcess read back from a file it wrote: one JSON object per row, for the one user
  // table of the file.
  std::map<std::string, Rows> expected;
  if (std::ifstream in(file + ".expected.jsonl"); in) {
    std::string e((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(db->tableNames().size(), 1u) << "expected values name no table";
    expected[db->tableNames()[0]] = parseLines(e);
  }
  for (const auto& name : names) {
    SCOPED_TRACE("table " + name);
    const auto cols = db->table(name).columns();
    const bool moved = hasMovedRows(db->table(name));
    int st = 0;
    std::string oursOut = jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " json " + jettest::shellQuote(file) +
                                           " " + jettest::shellQuote(name) + " 2>&1",
                                       &st);
    ASSERT_EQ(st, 0) << oursOut;
    Rows ours = parseLines(oursOut);
    // Access does not keep the row count of its own system tables up to date.
    if (!db->table(name).isSystem() && !excepted(file, name, "#rowcount", "*"))
      EXPECT_EQ(ours.size(), static_cast<size_t>(db->table(name).rowCount()));

    int mst = 0;
    std::string mj = jettest::run("mdb-json -T '%Y-%m-%dT%H:%M:%S' " + jettest::shellQuote(file) + " " +
                                      jettest::shellQuote(name) + " 2>/dev/null",
                                  &mst);
    if (mst == 0) {
      for (const auto& d : compare(file, name, cols, ours, parseLines(mj), "mdb-json", moved)) ADD_FAILURE() << d;
    } else if (!excepted(file, name, "#table", "mdb-json")) {
      ADD_FAILURE() << "mdb-json failed on this table";
    }
    if (auto it = expected.find(name); it != expected.end())
      for (const auto& d : compare(file, name, cols, ours, it->second, "jackcess", moved)) ADD_FAILURE() << d;
    const std::string& mr = readerOut[name];
    if (mr.rfind("#ERROR", 0) == 0) {
      if (!excepted(file, name, "#table", "mdb-reader")) ADD_FAILURE() << "mdb-reader: " << mr;
    } else {
      for (const auto& d : compare(file, name, cols, ours, parseLines(mr), "mdb-reader", moved)) ADD_FAILURE() << d;
    }
  }
}

// Jet3 text in code page 1250 (our users' Czech files): no corpus file has it, so a copy of a
// Jet3 file full of accented letters gets 1250 in its header. mdb-json honours the header's code
// page; mdb-reader does not (it reads every Jet3 file as 1252), so it is left out here.
TEST(DifferentialCodePage, Jet3In1250MatchesMdbJson) {
  const std::string file = jettest::withCodePage(jettest::corpusDir() + "/jackcess/V1997/testIndexCodesV1997.mdb", 1250,
                                                 "jet-cp1250.mdb");
  auto db = jet::Database::open(file);
  ASSERT_EQ(db->codePage(), 1250);
  for (const char* name : {"Table1", "Table1_desc"}) {
    const auto cols = db->table(name).columns();
    Rows ours = parseLines(jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " json " + jettest::shellQuote(file) +
                                        " " + name));
    Rows theirs = parseLines(jettest::run("mdb-json " + jettest::shellQuote(file) + " " + name + " 2>/dev/null"));
    bool czech = false;
    for (const auto& r : ours)
      if (const JValue* v = r.get("data"); v && v->text.find("\xC5\xA4") != std::string::npos) czech = true;  // "Ť"
    EXPECT_TRUE(czech) << "the copy reads as Central European text";
    for (const auto& d : compare(file, name, cols, ours, theirs, "mdb-json", false)) ADD_FAILURE() << d;
  }
  std::remove(file.c_str());
}

// Table lists: every table, system ones included, as mdb-tables and mdb-reader list them. For
// the user list we also count as system any table named MSys..., as Access does: mdb-tables
// goes by the flags alone and so lists ACE's MSysCompactError among the user's tables.
TEST(DifferentialCatalog, TableListsMatchMdbTablesAndMdbReader) {
  auto lines = [](const std::string& out) {
    std::set<std::string> s;
    for (const auto& l : jettest::splitLines(out))
      if (!l.empty()) s.insert(l);
    return s;
  };
  jettest::forEachOpenableCorpusFile([&](const std::string& file, jet::Database& db) {
    auto all = db.tableNames(true), user = db.tableNames();
    std::set<std::string> ours(all.begin(), all.end()), oursUser(user.begin(), user.end());
    EXPECT_EQ(ours, lines(jettest::run("mdb-tables -S -1 " + jettest::shellQuote(file) + " 2>/dev/null"))) << file;
    std::set<std::string> theirsUser;
    for (const auto& n : lines(jettest::run("mdb-tables -1 " + jettest::shellQuote(file) + " 2>/dev/null")))
      if (n.rfind("MSys", 0) != 0) theirsUser.insert(n);
    EXPECT_EQ(oursUser, theirsUser) << file;
    std::string dump = jettest::run("node " +
                                    jettest::shellQuote(std::string(MURVELA_SOURCE_DIR) + "/jet/tests/support/mdb_reader_dump.mjs") +
                                    " " + jettest::shellQuote(jettest::oracleDir()) + " " + jettest::shellQuote(file) +
                                    " 2>/dev/null");
    JValue names;
    ASSERT_TRUE(jettest::parseJson(dump.substr(8, dump.find('\n') - 8), names)) << dump.substr(0, 200);
    std::set<std::string> reader;
    for (const auto& n : names.items) reader.insert(n.text);
    EXPECT_EQ(ours, reader) << file;
  });
}

// Required columns: mdb-schema writes NOT NULL for columns whose "Required" property is set,
// and for every Yes/No column (which can never be null).
TEST(DifferentialSchema, RequiredColumnsMatchMdbSchema) {
  int marked = 0;
  jettest::forEachOpenableCorpusFile([&](const std::string& file, jet::Database& db) {
    for (const auto& name : db.tableNames()) {
      std::set<std::string> ours, theirs;
      for (const auto& c : db.table(name).columns())
        if (c.required || c.type == jet::ColumnType::Boolean) ours.insert(c.name);
      marked += static_cast<int>(ours.size());
      for (const auto& line : jettest::splitLines(jettest::run("mdb-schema -T " + jettest::shellQuote(name) + " " +
                                                               jettest::shellQuote(file) + " 2>/dev/null"))) {
        size_t a = line.find('['), b = line.find(']');
        if (a != std::string::npos && b > a && line.find("NOT NULL") != std::string::npos)
          theirs.insert(line.substr(a + 1, b - a - 1));
      }
      EXPECT_EQ(ours, theirs) << file << " " << name;
    }
  });
  EXPECT_GT(marked, 0);
}

// Index metadata: mdb-schema's PostgreSQL output lists every index that is not a foreign key
// (CREATE [UNIQUE] INDEX ... (columns [DESC])) and the primary key.
TEST(DifferentialSchema, IndexesMatchMdbSchema) {
  auto lower = [](std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  // Tables where mdb-schema prints indexes without their columns. Their definitions name the
  // columns: delColTestV2000's id2 index is on column number 2 ("id2"), which follows a deleted
  // column, and mdb-schema takes the number for a position; in testIndexPropertiesV2000 the
  // logical indexes are numbered 1 and 2 (no 0) and mdb-schema loses their real indexes, so
  // the unique index on "data" (real index 1, flags 0x81) loses its UNIQUE too.
  const std::pair<const char*, const char*> kIndexExceptions[] = {
      {"delColTestV2000.mdb", "Table1"},
      {"testIndexPropertiesV2000.mdb", "TableIgnoreNulls2"},
      {"testIndexPropertiesV2000.mdb", "TableUnique1_temp"},
      {"testIndexPropertiesV2000.mdb", "TableUnique2_temp"},
  };
  int compared = 0;
  jettest::forEachOpenableCorpusFile([&](const std::string& file, jet::Database& db) {
    for (const auto& name : db.tableNames()) {
      bool skip = false;
      for (const auto& [f, t] : kIndexExceptions) skip = skip || (endsWith(file, f) && name == t);
      if (skip) continue;
      std::multiset<std::string> ours, theirs;
      for (const auto& ix : db.table(name).indexes()) {
        if (ix.foreign) continue;
        std::string cols;
        // a primary key is a constraint: mdb-schema gives no column order there
        for (const auto& c : ix.columns)
          cols += (cols.empty() ? "" : ", ") + lower(c.name) + (c.ascending || ix.primary ? "" : " desc");
        ours.insert((ix.primary ? "primary " : ix.unique ? "unique " : "index ") + cols);
      }
      for (const auto& line : jettest::splitLines(jettest::run("mdb-schema -T " + jettest::shellQuote(name) + " " +
                                                               jettest::shellQuote(file) + " postgres 2>/dev/null"))) {
        std::string kind = line.rfind("CREATE UNIQUE INDEX", 0) == 0 ? "unique "
                           : line.rfind("CREATE INDEX", 0) == 0      ? "index "
                           : line.find("PRIMARY KEY (") != std::string::npos ? "primary "
                                                                             : "";
        if (kind.empty()) continue;
        size_t a = line.rfind('('), b = line.rfind(')');
        std::string cols;
        for (char ch : line.substr(a + 1, b - a - 1))
          if (ch != '"') cols += ch;
        theirs.insert(kind + lower(cols));
      }
      compared += static_cast<int>(ours.size());
      EXPECT_EQ(ours, theirs) << file << " " << name;
    }
  });
  EXPECT_GT(compared, 0);
}

std::string paramName(const ::testing::TestParamInfo<std::string>& info) {
  const std::string& p = info.param;
  const std::string extra = jettest::extraCorpusDir();
  std::string s = p.compare(0, extra.size(), extra) == 0 ? p.substr(extra.size()) : p.substr(jettest::corpusDir().size());
  std::string o;
  for (char c : s) o += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return o;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Differential, ::testing::ValuesIn(jettest::corpusFiles()), paramName);
INSTANTIATE_TEST_SUITE_P(Extra, Differential, ::testing::ValuesIn(jettest::extraCorpusFiles()), paramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Differential);

TEST(DifferentialCorpus, Present) {
  EXPECT_TRUE(std::filesystem::is_directory(jettest::corpusDir()));
  EXPECT_FALSE(jettest::corpusFiles().empty());
  EXPECT_EQ(jettest::extraCorpusFiles().size(), 4u) << jettest::extraCorpusDir();
}

}  // namespace
