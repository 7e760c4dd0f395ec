// Read-only commands: tables, schema, json, csv.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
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

// A field of the cursor's row in JSON: the plain kinds straight from the cursor, the others
// through their Value.
void jsonField(Output& o, const jet::FieldCursor& cur, size_t i) {
  using K = jet::Value::Kind;
  switch (cur.kind(i)) {
    case K::Null: o.append("null"); return;
    case K::Boolean: o.append(cur.boolean(i) ? "true" : "false"); return;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::BigInt: appendInteger(o, cur.integer(i)); return;
    case K::Single:
      if (!std::isfinite(cur.single(i))) o.append("null");
      else appendSingle(o, cur.single(i));
      return;
    case K::Double:
      if (!std::isfinite(cur.number(i))) o.append("null");
      else appendDouble(o, cur.number(i));
      return;
    case K::Text: jsonString(o, cur.text(i)); return;
    default: jsonValue(o, cur.value(i)); return;
  }
}

// The same in CSV: the value's canonical text (Value::toString), quoted where it must be.
void csvValue(Output& o, const jet::FieldCursor& cur, size_t i) {
  using K = jet::Value::Kind;
  switch (cur.kind(i)) {
    case K::Null: return;
    case K::Boolean: o.append(cur.boolean(i) ? "true" : "false"); return;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::BigInt: appendInteger(o, cur.integer(i)); return;
    case K::Single: appendSingle(o, cur.single(i)); return;
    case K::Double: appendDouble(o, cur.number(i)); return;
    case K::Text: csvField(o, cur.text(i)); return;
    default: csvField(o, cur.value(i).toString()); return;
  }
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
  Output& o = output();
  while (cur.next()) {
    if (cols.empty()) o.put('{');
    for (size_t i = 0; i < cols.size(); ++i) {
      if (lengths[i] <= kBlock) {
        char* p = o.room(kBlock);
        std::memcpy(p, keys[i].data(), kBlock);
        o.done(p + lengths[i]);
      } else {
        o.append(std::string_view(keys[i]).substr(0, lengths[i]));
      }
      jsonField(o, cur, i);
    }
    o.append("}\n");
    o.maybeFlush();
  }
  return 0;
}

int cmdCsv(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("csv");
  auto db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
  jet::Table& t = db->table(args[1]);
  const auto& cols = t.columns();
  Output& o = output();
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) o.put(',');
    csvField(o, cols[i].name);
  }
  o.append("\r\n");
  jet::FieldCursor cur = t.fields();
  while (cur.next()) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (i) o.put(',');
      csvValue(o, cur, i);
    }
    o.append("\r\n");
    o.maybeFlush();
  }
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
