// Read-only commands: tables, schema, json, csv.
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "jet/jet.h"

namespace murvela_jet {

namespace {

// Whether any of the eight bytes of w is below 0x20, '"' or '\\' (bytes that need escaping).
constexpr bool anyEscaped(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & highs; };
  return ((w - 0x20 * ones) & ~w & highs) | zeroByte(w ^ (0x22 * ones)) | zeroByte(w ^ (0x5C * ones));
}

// JSON string: the escapes written in place into room for the worst case (six bytes a byte),
// eight plain bytes at a time.
void jsonString(Output& o, std::string_view s) {
  char* p = o.room(s.size() * 6 + 2 + 8);
  *p++ = '"';
  size_t i = 0;
  for (;;) {
    while (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (anyEscaped(w)) break;
      std::memcpy(p, &w, 8);
      p += 8, i += 8;
    }
    if (i == s.size()) break;
    const char ch = s[i++];
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = ch;
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case '\n': *p++ = 'n'; break;
      case '\r': *p++ = 'r'; break;
      case '\t': *p++ = 't'; break;
      case '\b': *p++ = 'b'; break;
      case '\f': *p++ = 'f'; break;
      default: {
        static const char* hex = "0123456789abcdef";
        std::memcpy(p, "u00", 3);
        p[3] = hex[c >> 4];
        p[4] = hex[c & 15];
        p += 5;
      }
    }
  }
  *p++ = '"';
  o.done(p);
}

void appendSingle(Output& o, float v) { o.done(jet::formatSingleTo(o.room(jet::kFloatTextRoom), v)); }
void appendDouble(Output& o, double v) { o.done(jet::formatDoubleTo(o.room(jet::kFloatTextRoom), v)); }

void appendInteger(Output& o, int64_t v) {
  char* p = o.room(24);
  o.done(std::to_chars(p, p + 24, v).ptr);
}

void jsonValue(Output& o, const jet::Value& v) {
  using K = jet::Value::Kind;
  switch (v.kind()) {
    case K::Null:
    case K::LongRef: o.append("null"); return;
    case K::Unsupported: {
      o.append("{\"unsupported\":" + std::to_string(v.asUnsupported().type) + ",\"reason\":");
      jsonString(o, v.asUnsupported().reason);
      o.put('}');
      return;
    }
    case K::Complex: {
      const jet::ComplexValue& c = v.asComplex();
      if (!c.attachmentsKnown) {
        appendInteger(o, c.id);
        return;
      }
      o.append("{\"id\":" + std::to_string(c.id) + ",\"attachments\":[");
      for (size_t i = 0; i < c.attachments.size(); ++i) {
        o.append(i ? ",{\"name\":" : "{\"name\":");
        jsonString(o, c.attachments[i].name);
        o.append(",\"type\":");
        jsonString(o, c.attachments[i].type);
        o.put('}');
      }
      o.append("]}");
      return;
    }
    case K::Single:
      if (!std::isfinite(v.asSingle())) o.append("null");
      else appendSingle(o, v.asSingle());
      return;
    case K::Double:
      if (!std::isfinite(v.asDouble())) o.append("null");
      else appendDouble(o, v.asDouble());
      return;
    case K::Boolean: o.append(v.asBool() ? "true" : "false"); return;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::BigInt: appendInteger(o, v.asInt()); return;
    case K::Currency:
    case K::Decimal: o.append(v.toString()); return;
    case K::Text: jsonString(o, v.asText()); return;
    case K::DateTime:
    case K::Binary:
    case K::Guid: jsonString(o, v.toString()); return;
  }
}

// The characters that make a CSV field quoted.
constexpr bool needsQuotes(unsigned char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

void csvField(Output& o, std::string_view s) {
  size_t i = 0;
  while (i < s.size() && !needsQuotes(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) {
    o.append(s);
    return;
  }
  char* p = o.room(2 * s.size() + 2);
  *p++ = '"';
  for (char c : s) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  o.done(p);
}

// A field of a batch's row in JSON: the plain kinds straight from the cell, the others through
// their Value.
void jsonField(Output& o, const jet::FieldBatch& b, size_t row, size_t i) {
  using K = jet::Value::Kind;
  const jet::FieldBatch::Cell& c = b.cell(row, i);
  switch (c.kind) {
    case K::Null: o.append("null"); return;
    case K::Boolean: o.append(c.b ? "true" : "false"); return;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::BigInt: appendInteger(o, c.i); return;
    case K::Single:
      if (!std::isfinite(c.f)) o.append("null");
      else appendSingle(o, c.f);
      return;
    case K::Double:
      if (!std::isfinite(c.d)) o.append("null");
      else appendDouble(o, c.d);
      return;
    case K::Text: jsonString(o, b.textAt(row, i)); return;
    default: jsonValue(o, b.value(row, i)); return;
  }
}

// The same in CSV: the value's canonical text (Value::toString), quoted where it must be.
void csvValue(Output& o, const jet::FieldBatch& b, size_t row, size_t i) {
  using K = jet::Value::Kind;
  const jet::FieldBatch::Cell& c = b.cell(row, i);
  switch (c.kind) {
    case K::Null: return;
    case K::Boolean: o.append(c.b ? "true" : "false"); return;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::BigInt: appendInteger(o, c.i); return;
    case K::Single: appendSingle(o, c.f); return;
    case K::Double: appendDouble(o, c.d); return;
    case K::Text: csvField(o, b.textAt(row, i)); return;
    default: csvField(o, b.value(row, i).toString()); return;
  }
}

// Writes the cursor's rows to standard output, formatted a batch at a time by `format`
// (FieldBatch, Output) on worker threads, each batch into a text of its own that is written
// in the order of the rows. A few batches are in flight at most: memory stays flat.
template <class Format>
void writeRows(jet::FieldCursor& cur, const Format& format) {
  Output& o = output();
  auto formatHere = [&] {
    jet::FieldBatch b;
    while (cur.nextBatch(b)) {
      format(b, o);
      o.maybeFlush();
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t workers = cores > 1 ? std::min<size_t>(cores - 1, 4) : 0;
  if (workers == 0) return formatHere();
  struct Slot {
    jet::FieldBatch batch;
    Output text;
    std::exception_ptr error;
    bool done = false;
  };
  const size_t kSlots = 2 * workers + 2;
  std::vector<Slot> slots(kSlots);
  std::mutex m;
  std::condition_variable work, finished;
  std::deque<size_t> queue;
  bool stop = false;
  struct Threads {
    std::vector<std::thread> all;
    std::function<void()> stop;
    ~Threads() {
      stop();
      for (auto& t : all) t.join();
    }
  } threads;
  threads.stop = [&] {
    {
      std::lock_guard<std::mutex> l(m);
      stop = true;
    }
    work.notify_all();
  };
  auto formatQueued = [&] {
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> l(m);
        work.wait(l, [&] { return stop || !queue.empty(); });
        if (stop) return;
        k = queue.front();
        queue.pop_front();
      }
      Slot& s = slots[k];
      try {
        format(s.batch, s.text);
      } catch (...) {
        s.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> l(m);
        s.done = true;
      }
      finished.notify_one();
    }
  };
  for (size_t w = 0; w < workers; ++w) {
    try {
      threads.all.emplace_back(formatQueued);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: those there are do the work
    }
  }
  if (threads.all.empty()) return formatHere();
  o.flush();  // what precedes the rows
  size_t submitted = 0, written = 0;
  auto isDone = [&](size_t n) {
    std::lock_guard<std::mutex> l(m);
    return slots[n % kSlots].done;
  };
  auto writeNext = [&] {
    Slot& s = slots[written % kSlots];
    {
      std::unique_lock<std::mutex> l(m);
      finished.wait(l, [&] { return s.done; });
      s.done = false;
    }
    ++written;
    if (s.error) std::rethrow_exception(s.error);
    s.text.flush();
  };
  for (;;) {
    if (submitted - written == kSlots) writeNext();
    Slot& s = slots[submitted % kSlots];
    bool more = false;
    try {
      more = cur.nextBatch(s.batch);
    } catch (...) {
      // A damaged page ends the rows: those before it are written first, then the error.
      while (written < submitted) writeNext();
      throw;
    }
    if (!more) break;
    {
      std::lock_guard<std::mutex> l(m);
      queue.push_back(submitted % kSlots);
    }
    work.notify_one();
    ++submitted;
    while (written < submitted && isDone(written)) writeNext();
  }
  while (written < submitted) writeNext();
}

std::string flagsOf(const jet::Column& c) {
  std::string f;
  auto add = [&](const char* s) {
    if (!f.empty()) f += ',';
    f += s;
  };
  add(c.fixed ? "fixed" : "variable");
  if (c.autonumber) add("autonumber");
  if (c.guidAutonumber) add("guid-autonumber");
  if (!c.nullable) add("not-null");
  if (c.required) add("required");
  if (c.compressedText) add("compressed");
  if (c.hyperlink) add("hyperlink");
  if (c.calculated) add("calculated");
  return f;
}

int cmdTables(const std::vector<std::string>& args) {
  bool system = false;
  std::string file;
  for (const auto& a : args) {
    if (a == "--system") system = true;
    else if (file.empty()) file = a;
    else return usageError("tables");
  }
  if (file.empty()) return usageError("tables");
  auto db = jet::Database::open(file, jet::OpenMode::ReadOnly);
  for (const auto& n : db->tableNames(system)) out(n + "\n");
  return 0;
}

int cmdSchema(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("schema");
  auto db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
  jet::Table& t = db->table(args[1]);
  std::string o = "table " + t.name() + " (" + db->versionName() + ", " + std::to_string(t.rowCount()) + " rows)\n";
  for (const auto& c : t.columns()) {
    o += "  column " + c.name + "\t" + jet::columnTypeName(c.type);
    if (c.type == jet::ColumnType::Numeric)
      o += "(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    o += "\tsize " + std::to_string(c.length) + "\tnumber " + std::to_string(c.number) + "\t" + flagsOf(c);
    if (c.calculated) {
      std::string e = c.expression;
      for (char& ch : e)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';  // one line per column
      o += "\t= " + e;
    }
    o += "\n";
  }
  for (const auto& ix : t.indexes()) {
    o += "  index " + ix.name + " (";
    for (size_t i = 0; i < ix.columns.size(); ++i) {
      if (i) o += ", ";
      o += ix.columns[i].name + (ix.columns[i].ascending ? "" : " DESC");
    }
    o += ")";
    if (ix.primary) o += " primary";
    if (ix.foreign) o += " foreign";
    if (ix.unique) o += " unique";
    if (ix.ignoreNulls) o += " ignore-nulls";
    if (ix.required) o += " required";
    o += "\n";
  }
  out(o);
  return 0;
}

int cmdJson(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("json");
  auto db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
  jet::Table& t = db->table(args[1]);
  const auto& cols = t.columns();
  // Each key with what precedes it: "{" for the first, "," for the others; padded, so that a
  // short one is copied as one block.
  constexpr size_t kBlock = 32;
  std::vector<std::string> keys;
  std::vector<size_t> lengths;
  for (const auto& c : cols) {
    Output k;
    k.put(keys.empty() ? '{' : ',');
    jsonString(k, c.name);
    k.put(':');
    lengths.push_back(k.text().size());
    keys.push_back(k.text() + std::string(kBlock, ' '));
  }
  jet::FieldCursor cur = t.fields();
  writeRows(cur, [&](const jet::FieldBatch& b, Output& o) {
    for (size_t r = 0; r < b.rows(); ++r) {
      if (cols.empty()) o.put('{');
      for (size_t i = 0; i < cols.size(); ++i) {
        if (lengths[i] <= kBlock) {
          char* p = o.room(kBlock);
          std::memcpy(p, keys[i].data(), kBlock);
          o.done(p + lengths[i]);
        } else {
          o.append(std::string_view(keys[i]).substr(0, lengths[i]));
        }
        jsonField(o, b, r, i);
      }
      o.append("}\n");
    }
  });
  return 0;
}

int cmdCsv(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("csv");
  auto db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
  jet::Table& t = db->table(args[1]);
  const auto& cols = t.columns();
  Output& head = output();
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) head.put(',');
    csvField(head, cols[i].name);
  }
  head.append("\r\n");
  jet::FieldCursor cur = t.fields();
  writeRows(cur, [&](const jet::FieldBatch& b, Output& o) {
    for (size_t r = 0; r < b.rows(); ++r) {
      for (size_t i = 0; i < cols.size(); ++i) {
        if (i) o.put(',');
        csvValue(o, b, r, i);
      }
      o.append("\r\n");
    }
  });
  return 0;
}

}  // namespace

void registerReadCommands() {
  addCommand({"tables", "tables [--system] FILE", cmdTables,
              "The names of the tables, one a line, in catalog order; --system adds the system and\n"
              "hidden tables."});
  addCommand({"schema", "schema FILE TABLE", cmdSchema,
              "The table's version and row count, then a line per column (name, type, size, stored\n"
              "number, flags, TAB separated) and per index (name, columns, kind)."});
  addCommand({"json", "json FILE TABLE", cmdJson,
              "Every row of TABLE as one JSON object a line, in physical order, memo and OLE values\n"
              "in full."});
  addCommand({"csv", "csv FILE TABLE", cmdCsv,
              "Every row of TABLE as CSV (RFC 4180), after a header line of the column names."});
}

}  // namespace murvela_jet
