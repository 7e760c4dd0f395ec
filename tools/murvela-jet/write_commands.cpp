// Commands that change a file: create, import, update, delete, generate; and check, which
// verifies the indexes those changes keep.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "jet/jet.h"
#include "jet/verify.h"

namespace murvela_jet {

namespace {

// Binary mode hands over the bytes unchanged, so parseSchema sees a \r before the \n and drops it
// itself. The whole file is held in memory at once, which suits a schema; import reads its data
// through CsvReader instead.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives one piece more than there are separators, empty ones included: "a<TAB><TAB>b" becomes "a",
// "", "b". An empty string gives one empty piece, so the result has at least one element and
// parseSchema may read f[0] unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

// An empty string is no number here, nor is one with a sign or a blank, so what passes can go to
// std::stoul or std::stoull without a "no conversion" error. Overflow is left to the caller.
bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The schema file: UTF-8, one directive per line, fields separated by TABs, '#' starts a
// comment line, blank lines are ignored.
//   table<TAB>NAME
//   column<TAB>NAME<TAB>TYPE[<TAB>SIZE][<TAB>FLAG...]
std::vector<jet::TableSpec> parseSchema(const std::string& path) {
  std::string text = readFile(path);
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<jet::TableSpec> tables;
  std::vector<std::string> lines = split(text, '\n');
  for (size_t ln = 0; ln < lines.size(); ++ln) {
    std::string line = lines[ln];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Throws, so the code after each check below may rely on the checked condition. ln counts from
    // 0 and the message from 1.
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(path + ":" + std::to_string(ln + 1) + ": " + what);
    };
    if (line.empty() || line[0] == '#') continue;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> f = split(line, '\t');
    if (f[0] == "table") {
      if (f.size() != 2 || f[1].empty()) fail("expected: table<TAB>NAME");
      // The newest table stays the target: later column lines add their columns and indexes to
      // tables.back() until the next table line.
      tables.push_back({});
      tables.back().name = f[1];
      continue;
    }
    if (f[0] != "column") fail("unknown directive \"" + f[0] + "\" (expected table or column)");
    if (tables.empty()) fail("a column before the first table line");
    if (f.size() < 3 || f[1].empty()) fail("expected: column<TAB>NAME<TAB>TYPE[<TAB>SIZE][<TAB>FLAG...]");
    jet::ColumnSpec c;
    c.name = f[1];
    // autonumber shares ColumnType::Long with long; only the flag set from the type's name below
    // tells the two apart.
    static const std::map<std::string, jet::ColumnType> kTypes = {
        {"text", jet::ColumnType::Text},         {"memo", jet::ColumnType::Memo},
        {"boolean", jet::ColumnType::Boolean},   {"byte", jet::ColumnType::Byte},
        {"integer", jet::ColumnType::Integer},   {"long", jet::ColumnType::Long},
        {"autonumber", jet::ColumnType::Long},   {"single", jet::ColumnType::Single},
        {"double", jet::ColumnType::Double},     {"currency", jet::ColumnType::Currency},
        {"datetime", jet::ColumnType::DateTime},
    };
    auto t = kTypes.find(f[2]);
    if (t == kTypes.end())
      fail("unknown type \"" + f[2] +
           "\" (text, memo, boolean, byte, integer, long, autonumber, single, double, currency, datetime)");
    c.type = t->second;
    c.autonumber = f[2] == "autonumber";
    size_t i = 3;
    // The size is optional, so the fourth field is taken as one only when it is all digits. In
    // "column<TAB>x<TAB>text<TAB>required" it is left to the flag loop, and c.length keeps its
    // default.
    if (i < f.size() && allDigits(f[i])) {
      if (c.type != jet::ColumnType::Text) fail("a size is given only for text columns");
      // Cutting to six digits keeps std::stoul from overflowing on a long run of digits; the
      // length test then refuses what was cut. "0000100" is read as 10, which is in range, but its
      // seven characters make it fail. "000100" passes as 100.
      unsigned long n = std::stoul(f[i].substr(0, 6));
      if (n < 1 || n > 255 || f[i].size() > 6) fail("text size must be 1 to 255 characters");
      c.length = static_cast<uint16_t>(n);
      ++i;
    }
    bool primary = false;
    // Flags may come in any order, and empty fields are passed over, so TABs at the end of a line
    // do no harm. A number in any place but the fourth field ends up here as an unknown flag.
    for (; i < f.size(); ++i) {
      if (f[i] == "required") c.required = true;
      else if (f[i] == "primarykey") primary = true;
      else if (f[i].empty()) continue;
      else fail("unknown flag \"" + f[i] + "\" (required, primarykey)");
    }
    // The flag is carried by an index, not by the column: a unique index over this one column,
    // tied to it by name.
    if (primary) {
      if (!c.autonumber) fail("primarykey is allowed only on an autonumber column");
      jet::IndexSpec ix;
      ix.name = "PrimaryKey";
      ix.columns = {c.name};
      ix.primary = true;
      ix.unique = true;
      tables.back().indexes.push_back(ix);
    }
    tables.back().columns.push_back(c);
  }
  if (tables.empty()) throw std::runtime_error(path + ": no table in the schema");
  return tables;
}

// RFC 4180: comma separated, fields in double quotes may hold commas, quotes (doubled) and line
// breaks. Each record remembers the line it starts on. Read a block at a time: memory stays that
// of one record however long the file.
struct CsvRecord {
  size_t line = 0;
  size_t count = 0;                 // fields in this record: fields[0..count)
  std::vector<std::string> fields;  // reused from record to record
  // Runs parallel to fields. It lets next tell a line that holds only "" from a blank one.
  std::vector<bool> quoted;
};

// Works on a window, buf_[pos_..end_), of the file. next drives the reading: it looks at the first
// byte of a field, lets readQuoted or readPlain collect the text, and handles the comma or line
// end itself. All of them look ahead through peek, which loads the next block when the window is
// used up, so fields, doubled quotes and line ends may straddle two blocks.
class CsvReader {
 public:
  // The first block is read at once so that a byte order mark can be stepped over; otherwise it
  // would stick to the first header name, which would then match no column.
  explicit CsvReader(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) throw std::runtime_error(path + ": cannot be read");
    fill();
    if (end_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  }
  ~CsvReader() { std::fclose(file_); }
  // The reader owns the FILE; a copy would close it a second time.
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record, blank lines passed over; false at the end of the file.
  bool next(CsvRecord& r) {
    // One turn reads one line or multi-line record. A blank one sends the loop round again, so a
    // file with nothing but blank lines ends in false.
    while (peek() >= 0) {
      r.line = line_;
      r.count = 0;
      for (;;) {
        // fields only grows, so the strings keep their storage, and entries from count on may hold
        // text of an earlier, wider record. The reference below is taken after the growth, which
        // may move the strings.
        if (r.count == r.fields.size()) r.fields.emplace_back(), r.quoted.push_back(false);
        std::string& field = r.fields[r.count];
        field.clear();
        // Only the first byte decides: a space before the quote makes the field an unquoted one,
        // and readPlain then refuses the quote.
        const bool quoted = peek() == '"';
        r.quoted[r.count] = quoted;
        ++r.count;
        if (quoted) readQuoted(field, r.line);
        else readPlain(field);
        // A comma promises another field, even an empty one: "a," gives two fields at a line end
        // as well as at the end of the file.
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        // Takes \r\n, a lone \n or a lone \r as one line end, and nothing at the end of the file,
        // so a last record without a line break still counts.
        if (peek() == '\r') ++pos_;
        if (peek() == '\n') ++pos_;
        ++line_;
        break;
      }
      // In a file with a single column a line holding only "" is a record, which import stores as
      // Null, while an empty line is skipped.
      if (r.count == 1 && r.fields[0].empty() && !r.quoted[0]) continue;  // blank line
      return true;
    }
    return false;
  }

 private:
  // The next byte without taking it; -1 at the end of the file.
  int peek() {
    // The cast keeps a byte 0xFF at 255, apart from the -1 for the end. A refill resets pos_ and
    // end_, so an index into buf_ taken before a call of peek is no longer valid after it.
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // Overwrites the buffer, and so acts only once every byte in it has been taken. A read of zero
  // bytes is either an error, which throws, or the end of the file.
  bool fill() {
    if (pos_ < end_) return true;
    pos_ = 0;
    end_ = std::fread(buf_.data(), 1, buf_.size(), file_);
    if (end_ == 0 && std::ferror(file_)) throw std::runtime_error(path_ + ": cannot be read");
    return end_ > 0;
  }
  // The line is passed in because an unclosed quote is reported at the start of its record, while
  // the other errors use the line reached.
  [[noreturn]] void fail(size_t line, const std::string& what) const {
    throw std::runtime_error(path_ + ": line " + std::to_string(line) + ": " + what);
  }
  // Copies a whole run of bytes at a time and stops before the comma or line end, which next still
  // has to see.
  void readPlain(std::string& field) {
    for (;;) {
      if (peek() < 0) return;
      size_t i = pos_;
      while (i < end_ && buf_[i] != ',' && buf_[i] != '\n' && buf_[i] != '\r' && buf_[i] != '"') ++i;
      field.append(buf_.data() + pos_, i - pos_);
      pos_ = i;
      // The run reached the end of the block, not of the field: peek loads the next block and the
      // field goes on.
      if (i == end_) continue;
      if (buf_[i] == '"') fail(line_, "a quote inside an unquoted field");
      return;
    }
  }
  // Expects pos_ at the opening quote, as next has just seen it through peek.
  void readQuoted(std::string& field, size_t recordLine) {
    ++pos_;  // the opening quote
    for (;;) {
      if (peek() < 0) fail(recordLine, "a quoted field is not closed");
      size_t i = pos_;
      // Line breaks inside the quotes belong to the field and are kept as they are. They are
      // counted here so that later messages name the right line.
      while (i < end_ && buf_[i] != '"') {
        if (buf_[i] == '\n') ++line_;
        ++i;
      }
      field.append(buf_.data() + pos_, i - pos_);
      pos_ = i;
      if (i == end_) continue;
      ++pos_;  // a quote: doubled, or the closing one
      // For "a""b" the first run gives a, the quote after it is followed by another, so one quote
      // is added, and the second run gives b: the field is a"b. A quote followed by anything else
      // closes the field.
      if (peek() == '"') {
        field += '"';
        ++pos_;
        continue;
      }
      break;
    }
    // Only a comma, a line end or the end of the file may follow: "a"b is refused rather than
    // joined to ab.
    const int c = peek();
    if (c >= 0 && c != ',' && c != '\n' && c != '\r') fail(line_, "text after the closing quote of a field");
  }

  std::string path_;
  std::FILE* file_;
  std::vector<char> buf_ = std::vector<char>(1 << 20);
  size_t pos_ = 0, end_ = 0;
  size_t line_ = 1;
};

// Used by update, where "COLUMN=" therefore stores Null and not an empty text.
jet::Value cellValue(std::string text) { return text.empty() ? jet::Value() : jet::Value::text(std::move(text)); }

// One line per real index: "ok", "not checked" (keys we cannot compute; structure checked) or
// "INCONSISTENT" with what is wrong, indented below it.
int cmdCheck(const std::vector<std::string>& a) {
  if (a.size() != 1) return usageError("check");
  auto db = jet::Database::open(a[0]);
  size_t bad = 0, unchecked = 0, total = 0;
  for (const auto& r : jet::verifyIndexes(*db)) {
    ++total;
    std::string line = r.table + " [" + r.index + "]: ";
    switch (r.status) {
      case jet::IndexReport::Status::Consistent:
        line = "ok " + line + std::to_string(r.entries) + " entries";
        break;
      case jet::IndexReport::Status::KeysNotChecked:
        ++unchecked;
        line = "not checked " + line + std::to_string(r.entries) + " entries in order, keys not compared: " +
               r.notChecked;
        break;
      case jet::IndexReport::Status::Inconsistent:
        ++bad;
        line = "INCONSISTENT " + line;
        for (const auto& p : r.problems) line += "\n  " + p;
        break;
    }
    out(line + "\n");
  }
  // The ok figure is what remains: 12 indexes with 1 inconsistent and 2 not checked give 9 ok.
  out(std::to_string(total) + " indexes: " + std::to_string(total - bad - unchecked) + " ok, " +
      std::to_string(unchecked) + " not checked, " + std::to_string(bad) + " inconsistent\n");
  // Indexes whose keys were not compared do not count as a failure.
  return bad ? 1 : 0;
}

int cmdCreate(const std::vector<std::string>& a) {
  if (a.size() != 2) return usageError("create");
  // The schema is read in full first, so a mistake in it is reported before any database file is
  // made.
  auto tables = parseSchema(a[1]);
  auto db = jet::Database::create(a[0], tables);
  out(a[0] + ": created with " + std::to_string(tables.size()) + " table(s)\n");
  return 0;
}

int cmdImport(const std::vector<std::string>& a) {
  if (a.size() != 3) return usageError("import");
  auto db = jet::Database::open(a[0], jet::OpenMode::ReadWrite);
  jet::Table& t = db->table(a[1]);
  if (!t.writable()) throw std::runtime_error(t.readOnlyReason());
  CsvReader csv(a[2]);
  CsvRecord rec;
  if (!csv.next(rec)) throw std::runtime_error(a[2] + ": no header line");
  const std::vector<jet::Column> columns = t.columns();
  // A copy, because rec is refilled by each call of next while the header is needed for every row.
  const std::vector<std::string> header(rec.fields.begin(), rec.fields.begin() + static_cast<long>(rec.count));
  // target[k] is the table position of the k-th CSV field. With table columns A, B, C and the
  // header "C,A" it is {2, 0}, and B is not assigned.
  std::vector<int> target(header.size());
  std::vector<bool> seen(columns.size(), false);
  for (size_t k = 0; k < header.size(); ++k) {
    int idx = -1;
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c].name == header[k]) idx = static_cast<int>(c);
    if (idx < 0)
      throw std::runtime_error(a[2] + ": line " + std::to_string(rec.line) + ": the table has no column \"" +
                               header[k] + "\"");
    // Two fields with one target would silently overwrite each other in every row.
    if (seen[idx]) throw std::runtime_error(a[2] + ": column \"" + header[k] + "\" named twice in the header");
    seen[idx] = true;
    target[k] = idx;
  }
  // One transaction, its rows streamed from the file: the pager keeps the pages it appends on
  // disk beside the database until the commit, so memory stays flat however long the file.
  size_t count = 0;
  // One value per table column, in table order, kept for the whole import. Columns missing from
  // the header are not assigned in the loop and stay the Null they begin as.
  std::vector<jet::Value> values(columns.size());
  // Errors from the reader, the field count or insert all leave through transaction, which is what
  // keeps a partly read file from being stored.
  db->transaction([&] {
    while (csv.next(rec)) {
      // Must come before the fields are used: in a shorter record the entries past count may still
      // hold the texts of the row before.
      if (rec.count != header.size())
        throw std::runtime_error(a[2] + ": line " + std::to_string(rec.line) + ": " + std::to_string(rec.count) +
                                 " fields where the header has " + std::to_string(header.size()));
      // Texts into the values of the row before (their storage reused), empty fields null.
      for (size_t k = 0; k < header.size(); ++k) {
        jet::Value& v = values[target[k]];
        if (rec.fields[k].empty()) v = jet::Value();
        else v.assignText(rec.fields[k]);
      }
      // Adds the file and the line the record starts on, and keeps the kind of the error for
      // whoever handles it further up.
      try {
        t.insert(values);
      } catch (const jet::Error& e) {
        throw jet::Error(e.kind(), a[2] + ": line " + std::to_string(rec.line) + ": " + e.what());
      }
      ++count;
    }
  });
  out(a[0] + ": " + std::to_string(count) + " row(s) imported into " + t.name() + "\n");
  return 0;
}

// Rows whose value in `column` reads as `text`: the canonical text of the stored value (as
// the json command writes it), yes/no also as 1/-1/0, and "" for null.
bool matches(const jet::Value& v, const std::string& text) {
  // Null answers to the empty text alone, which is how update and delete select it.
  if (v.isNull()) return text.empty();
  if (v.kind() == jet::Value::Kind::Boolean) {
    bool b = v.asBool();
    // Yes answers to true, 1 and -1, no to false and 0. The comparison is exact, so "True" matches
    // neither.
    return text == (b ? "true" : "false") || text == (b ? "1" : "0") || (b && text == "-1");
  }
  return v.toString() == text;
}

// The form for scans: text is compared straight from the cursor, and only other kinds go through a
// jet::Value.
bool matches(const jet::FieldCursor& cur, size_t column, const std::string& text) {
  if (cur.kind(column) == jet::Value::Kind::Text) return cur.text(column) == text;
  return matches(cur.value(column), text);
}

// Throws instead of returning -1, so callers may use the result as an index at once. The name must
// match exactly, upper and lower case included.
int selectColumn(const jet::Table& t, const std::string& name) {
  for (size_t c = 0; c < t.columns().size(); ++c)
    if (t.columns()[c].name == name) return static_cast<int>(c);
  throw std::runtime_error("table \"" + t.name() + "\" has no column \"" + name + "\"");
}

// The rows whose column `where` matches `text`, in physical order, their values as stored
// (long values as references). Through an index on the column where one answers for exactly
// these texts: a value whose canonical text `text` is, of a kind whose canonical text is one
// to one (numbers, text, GUIDs; not dates, kept to the millisecond, nor yes/no, which has
// several); otherwise a scan that decodes the column alone.
std::vector<jet::Row> rowsMatching(jet::Table& t, size_t where, const std::string& text) {
  // Update hands these rows back to t.update with their long values still as references, except in
  // the columns it sets.
  jet::ReadOptions lazy;
  lazy.lazyLongValues = true;
  std::vector<jet::RowId> ids;
  bool indexed = false;
  // The empty text stands for Null and is left to the scan.
  if (!text.empty()) {
    using T = jet::ColumnType;
    const T type = t.columns()[where].type;
    const bool oneToOne = type == T::Byte || type == T::Integer || type == T::Long || type == T::Currency ||
                          type == T::Single || type == T::Double || type == T::Text || type == T::Guid;
    // An empty optional means that no index answered, and the scan below runs. A list without ids
    // is an answer too, and then no scan follows.
    if (oneToOne)
      if (auto found = t.lookup(where, jet::Value::text(text))) {
        ids = std::move(*found);
        // Sorting by RowId brings the index's answer into the physical order that the scan gives
        // by itself.
        std::sort(ids.begin(), ids.end());
        indexed = true;
      }
  }
  if (!indexed) {
    // Only ids are collected here; whole rows are fetched below, for the matches alone.
    jet::FieldCursor cur = t.fields({where}, lazy);
    while (cur.next())
      if (matches(cur, where, text)) ids.push_back(cur.id());
  }
  // The caller gets a finished list, so its changes to the table cannot disturb the search.
  std::vector<jet::Row> rows;
  for (jet::RowId id : ids) {
    std::optional<jet::Row> row = t.fetch(id, lazy);
    // Index entries compare by key (text in its sort order): the value itself decides.
    if (row && matches(row->values[where], text)) rows.push_back(std::move(*row));
  }
  return rows;
}

// Needs at least five arguments: file, table, WHERE column, value and one COLUMN=NEW-VALUE. All
// column names are resolved before the transaction starts, so a wrong one changes nothing.
int cmdUpdate(const std::vector<std::string>& a) {
  if (a.size() < 5) return usageError("update");
  auto db = jet::Database::open(a[0], jet::OpenMode::ReadWrite);
  jet::Table& t = db->table(a[1]);
  if (!t.writable()) throw std::runtime_error(t.readOnlyReason());
  int where = selectColumn(t, a[2]);
  std::vector<std::pair<int, std::string>> sets;
  for (size_t i = 4; i < a.size(); ++i) {
    // The first = divides, so "note=a=b" sets note to "a=b".
    size_t eq = a[i].find('=');
    if (eq == std::string::npos) return usageError("update");
    sets.emplace_back(selectColumn(t, a[i].substr(0, eq)), a[i].substr(eq + 1));
  }
  size_t count = 0;
  db->transaction([&] {
    // The matching rows are all found before the first update; setting the WHERE column itself
    // therefore neither adds rows to the loop nor drops them from it.
    for (jet::Row& r : rowsMatching(t, static_cast<size_t>(where), a[3])) {
      // Settings apply in the order given, so of two for the same column the last one counts.
      for (const auto& [c, v] : sets) r.values[c] = cellValue(v);
      t.update(r.id, r.values);
      ++count;
    }
  });
  out(std::to_string(count) + " row(s) updated\n");
  return 0;
}

int cmdDelete(const std::vector<std::string>& a) {
  if (a.size() != 4) return usageError("delete");
  auto db = jet::Database::open(a[0], jet::OpenMode::ReadWrite);
  jet::Table& t = db->table(a[1]);
  if (!t.writable()) throw std::runtime_error(t.readOnlyReason());
  int where = selectColumn(t, a[2]);
  size_t count = 0;
  db->transaction([&] {
    // All hits are gathered before the first removal, so no search runs over a table that is being
    // emptied.
    std::vector<jet::Row> hits = rowsMatching(t, static_cast<size_t>(where), a[3]);
    for (const jet::Row& r : hits) t.remove(r.id);
    count = hits.size();
  });
  out(std::to_string(count) + " row(s) deleted\n");
  return 0;
}

// The catalogue's table shape with made-up materials: used by benchmarks and stress tests.
std::vector<jet::TableSpec> catalogueShape() {
  jet::TableSpec t;
  t.name = "Tabulka1";
  auto col = [](const char* n, jet::ColumnType ty, uint16_t len = 0) {
    jet::ColumnSpec c;
    c.name = n;
    c.type = ty;
    c.length = len;
    return c;
  };
  using T = jet::ColumnType;
  // The order must stay that of the values in catalogueRow, since insert takes them by position.
  t.columns = {col("surovina", T::Text, 100), col("měřeno v sušině?", T::Boolean), col("vlhkost", T::Single),
               col("organické látky", T::Single), col("uhlík, C", T::Single), col("dusík, N", T::Single),
               col("C:N", T::Single), col("fosfor, P2O5", T::Single)};
  return {t};
}

// The row depends on i alone, so two runs produce the same rows, and a larger file begins with the
// rows of a smaller one.
std::vector<jet::Value> catalogueRow(uint64_t i) {
  static const char* kNames[] = {"Hnůj skotu", "Sláma pšeničná", "Piliny", "Kůra", "Tráva", "Listí",
                                 "Kejda prasat", "Čistírenský kal", "Zbytky zeleniny", "Řepné řízky"};
  // Unsigned arithmetic wraps modulo 2^64 by definition, so the overflow is harmless and gives
  // each row its own starting point.
  uint64_t x = i * 6364136223846793005ull + 1442695040888963407ull;
  // Each call moves x on and yields 0 to 99.999 in steps of 0.001. The order of the calls is
  // therefore part of the result.
  auto next = [&]() {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<double>(x % 100000) / 1000.0;
  };
  // n lies between 0.2 and about 2.2, so the division c / n below never meets zero; c lies between
  // 5 and about 38.3.
  double n = 0.2 + next() / 50.0;
  double c = 5 + next() / 3.0;
  // Braces evaluate from left to right, which fixes the order of the next() calls. The number
  // makes every name unique: i = 12 picks kNames[2] and gives "Piliny 13".
  return {jet::Value::text(std::string(kNames[i % 10]) + " " + std::to_string(i + 1)),
          jet::Value::boolean(i % 3 == 0),
          jet::Value::single(static_cast<float>(next())),
          jet::Value::single(static_cast<float>(2 * c)),
          jet::Value::single(static_cast<float>(c)),
          jet::Value::single(static_cast<float>(n)),
          jet::Value::single(static_cast<float>(c / n)),
          jet::Value::single(static_cast<float>(next() / 20.0))};
}

int cmdGenerate(const std::vector<std::string>& a) {
  // A number too large for std::stoull makes it throw here, before the file is created.
  if (a.size() != 2 || !allDigits(a[1])) return usageError("generate");
  uint64_t rows = std::stoull(a[1]);
  auto db = jet::Database::create(a[0], catalogueShape());
  jet::Table& t = db->table("Tabulka1");
  // A single transaction for all rows; with ROWS 0 it inserts nothing and the table stays empty.
  db->transaction([&] {
    for (uint64_t i = 0; i < rows; ++i) t.insert(catalogueRow(i));
  });
  out(a[0] + ": " + std::to_string(rows) + " row(s) in Tabulka1\n");
  return 0;
}

}  // namespace

// Each entry pairs a command's name and usage line with its function and help text. The functions
// pass the same name to usageError, so the two must be changed together. The arguments they
// receive begin with FILE, not with the command's name.
void registerWriteCommands() {
  addCommand({"check", "check FILE", cmdCheck,
              "Verifies every index of every table against the table's rows: one line per index, \"ok\",\n"
              "\"not checked\" (keys with characters whose codes are not known; the structure and the\n"
              "order are checked) or \"INCONSISTENT\" with what is wrong. Exit status 1 when an index is\n"
              "inconsistent."});
  addCommand({"create", "create FILE SCHEMA", cmdCreate,
              "Makes a new Access 2000 database FILE (which must not exist) with the tables of the\n"
              "schema file SCHEMA. The schema file is UTF-8 text, one directive per line, the fields of\n"
              "a line separated by TAB characters; a line starting with # is a comment, blank lines are\n"
              "ignored:\n"
              "  table<TAB>NAME\n"
              "      starts a table;\n"
              "  column<TAB>NAME<TAB>TYPE[<TAB>SIZE][<TAB>FLAG...]\n"
              "      adds a column to the table above. TYPE is one of text (SIZE = the most\n"
              "      characters, 1-255, default 255), memo, boolean, byte, integer, long, autonumber\n"
              "      (a Long autonumber), single, double, currency, datetime. FLAGs: required,\n"
              "      primarykey (only on an autonumber column).\n"
              "Example:\n"
              "  table<TAB>Tabulka1\n"
              "  column<TAB>surovina<TAB>text<TAB>100\n"
              "  column<TAB>měřeno v sušině?<TAB>boolean"});
  addCommand({"import", "import FILE TABLE CSV", cmdImport,
              "Appends the rows of CSV to TABLE, all in one transaction: either every row is stored or,\n"
              "on the first bad value, none is and the file stays exactly as it was; the error names the\n"
              "line and the column. CSV follows RFC 4180: comma separated, double quotes around fields\n"
              "that hold commas, quotes (doubled) or line breaks, UTF-8. The header line names columns\n"
              "of the table exactly; columns it leaves out are stored empty (Null). An empty field is\n"
              "Null. Yes/No values are 1, 0, -1, true or false; numbers use a point as decimal mark;\n"
              "dates are YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS."});
  addCommand({"update", "update FILE TABLE WHERE-COLUMN VALUE COLUMN=NEW-VALUE...", cmdUpdate,
              "Sets the columns given on every row whose WHERE-COLUMN holds VALUE, in one transaction.\n"
              "VALUE is compared with the stored value's text as the json command writes it (yes/no\n"
              "also as 1/0/-1; an empty VALUE selects Null); NEW-VALUE is read as in import."});
  addCommand({"delete", "delete FILE TABLE WHERE-COLUMN VALUE", cmdDelete,
              "Deletes every row whose WHERE-COLUMN holds VALUE (compared as in update), in one\n"
              "transaction."});
  addCommand({"generate", "generate FILE ROWS", cmdGenerate,
              "Makes a new database FILE with a table Tabulka1 shaped like the material catalogue\n"
              "(surovina text, a yes/no flag and six single-precision numbers) holding ROWS made-up\n"
              "rows. For benchmarks and stress tests."});
}

}  // namespace murvela_jet
