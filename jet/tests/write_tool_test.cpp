// The writing commands of murvela-jet: create from a schema file, import a CSV all or nothing,
// update and delete rows chosen by a value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "jet/jet.h"
#include "oracles.h"
#include "write_oracle.h"

namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string tool(const std::string& args, int* status) {
  return jettest::run(jettest::shellQuote(jettest::murvelaJet()) + " " + args + " 2>&1", status);
}

const char* kSchema =
    "# two tables\n"
    "table\tTabulka1\n"
    "column\tsurovina\ttext\t40\trequired\n"
    "column\tměřeno v sušině?\tboolean\n"
    "column\tvlhkost\tsingle\n"
    "column\tpoznámka\tmemo\n"
    "column\tkusů\tinteger\n"
    "column\tcena\tcurrency\n"
    "column\tdatum\tdatetime\n"
    "\n"
    "table\tKlic\n"
    "column\tID\tautonumber\tprimarykey\n"
    "column\tjmeno\ttext\n";

TEST(WriteTool, CreateImportUpdateDelete) {
  jettest::TempDir dir;
  const std::string db = dir.file("t.mdb"), schema = dir.file("t.schema"), csv = dir.file("t.csv");
  writeText(schema, kSchema);
  int st = 0;
  std::string out = tool("create " + jettest::shellQuote(db) + " " + jettest::shellQuote(schema), &st);
  ASSERT_EQ(st, 0) << out;
  writeText(csv,
            "surovina,měřeno v sušině?,vlhkost,poznámka,kusů,cena,datum\r\n"
            "\"Sláma, pšeničná\",1,14.5,\"řádek 1\nřádek 2 s \"\"uvozovkami\"\"\",3,12.5,2024-03-01\r\n"
            "Piliny,false,,,,0.0001,2024-03-01T10:20:30\r\n"
            "Kůra,-1,60,,-7,,\r\n");
  out = tool("import " + jettest::shellQuote(db) + " Tabulka1 " + jettest::shellQuote(csv), &st);
  ASSERT_EQ(st, 0) << out;
  {
    auto d = jet::Database::open(db);
    jet::Table& t = d->table("Tabulka1");
    ASSERT_EQ(t.rowCount(), 3u);
    auto cur = t.scan();
    jet::Row r;
    ASSERT_TRUE(cur.next(r));
    EXPECT_EQ(r.values[0].asText(), "Sláma, pšeničná");
    EXPECT_TRUE(r.values[1].asBool());
    EXPECT_EQ(r.values[2], jet::Value::single(14.5f));
    EXPECT_EQ(r.values[3].asText(), "řádek 1\nřádek 2 s \"uvozovkami\"");
    EXPECT_EQ(r.values[4], jet::Value::integer(3));
    EXPECT_EQ(r.values[5], jet::Value::currency(125000));
    EXPECT_EQ(jet::formatDayNumber(r.values[6].dayNumber()), "2024-03-01T00:00:00");
    ASSERT_TRUE(cur.next(r));
    EXPECT_FALSE(r.values[1].asBool());
    EXPECT_TRUE(r.values[2].isNull());
    EXPECT_EQ(jet::formatDayNumber(r.values[6].dayNumber()), "2024-03-01T10:20:30");
  }
  EXPECT_EQ(jettest::threeReadersAgree(db, "Tabulka1"), "");

  out = tool("update " + jettest::shellQuote(db) + " Tabulka1 surovina Piliny vlhkost=33.25 " +
                 jettest::shellQuote("poznámka=suché"),
             &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_NE(out.find("1 row(s) updated"), std::string::npos) << out;
  out = tool("delete " + jettest::shellQuote(db) + " Tabulka1 " + jettest::shellQuote("měřeno v sušině?") + " 1", &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_NE(out.find("2 row(s) deleted"), std::string::npos) << out;
  auto d = jet::Database::open(db);
  jet::Table& t = d->table("Tabulka1");
  ASSERT_EQ(t.rowCount(), 1u);
  auto cur = t.scan();
  jet::Row r;
  ASSERT_TRUE(cur.next(r));
  EXPECT_EQ(r.values[0].asText(), "Piliny");
  EXPECT_EQ(r.values[2], jet::Value::single(33.25f));
  EXPECT_EQ(r.values[3].asText(), "suché");
}

// Rows chosen through an index are the rows a scan chooses: the same updates and deletes on a
// table with indexes on the columns compared and on the same table without any leave the same
// rows, and the indexes stay exact. Text keys compare in the sort order ("Kůra" and "KŮRA" share
// one), the values themselves decide.
TEST(WriteTool, RowsChosenThroughAnIndexAreThoseAScanChooses) {
  jettest::TempDir dir;
  auto col = [](const char* name, jet::ColumnType type, bool autonumber = false) {
    jet::ColumnSpec c;
    c.name = name;
    c.type = type;
    c.length = type == jet::ColumnType::Text ? 40 : 0;
    c.autonumber = autonumber;
    return c;
  };
  jet::TableSpec plain;
  plain.name = "T";
  plain.columns = {col("ID", jet::ColumnType::Long, true), col("jmeno", jet::ColumnType::Text),
                   col("v", jet::ColumnType::Single), col("cena", jet::ColumnType::Currency)};
  jet::TableSpec indexed = plain;
  auto index = [](const char* name, const char* column, bool primary) {
    jet::IndexSpec ix;
    ix.name = name;
    ix.columns = {column};
    ix.primary = ix.unique = primary;
    return ix;
  };
  indexed.indexes = {index("PrimaryKey", "ID", true), index("jmeno", "jmeno", false), index("v", "v", false),
                     index("cena", "cena", false)};
  const std::string a = dir.file("indexed.mdb"), b = dir.file("plain.mdb");
  for (const auto& [file, spec] : {std::pair{a, indexed}, std::pair{b, plain}}) {
    auto db = jet::Database::create(file, {spec});
    jet::Table& t = db->table("T");
    db->transaction([&] {
      const char* names[] = {"Kůra", "KŮRA", "kůra", "Piliny", "Kůra", "Sláma"};
      const float vs[] = {1.5f, 7.038531e-26f, -0.0f, 0.0f, 1.5f, 2.25f};
      for (int i = 0; i < 60; ++i)
        t.insert({jet::Value(), jet::Value::text(names[i % 6]), jet::Value::single(vs[i % 6] * (i < 30 ? 1 : 3)),
                  jet::Value::currency(12345 * (i % 4))});
    });
  }
  const char* changes[] = {
      "update T ID 7 v=9",          "update T ID 07 v=10",        "update T jmeno Kůra cena=1",
      "update T jmeno KŮRA v=4.5",  "update T v 7.038531e-26 v=5", "update T v -0 jmeno=nula",
      "update T v 4.5 v=6",         "update T cena 2.469 v=7",    "delete T jmeno kůra",
      "delete T ID 60",             "delete T v 1.5",             "update T jmeno Kůra jmeno=Piliny",
      "delete T jmeno Piliny",      "update T ID 999 v=1",
  };
  for (const char* change : changes) {
    std::string said[2];
    for (int k = 0; k < 2; ++k) {
      const std::string& file = k ? b : a;
      int st = 0;
      std::string args = change;
      args.insert(args.find(' '), " " + jettest::shellQuote(file));
      said[k] = tool(args, &st);
      ASSERT_EQ(st, 0) << change << ": " << said[k];
    }
    EXPECT_EQ(said[0], said[1]) << change;
    int st = 0;
    EXPECT_EQ(tool("json " + jettest::shellQuote(a) + " T", &st), tool("json " + jettest::shellQuote(b) + " T", &st))
        << change;
  }
  int st = 0;
  std::string out = tool("check " + jettest::shellQuote(a), &st);
  EXPECT_EQ(st, 0) << out;
}

TEST(WriteTool, RefusedImportsNameTheLineAndLeaveTheFileAsItWas) {
  jettest::TempDir dir;
  const std::string db = dir.file("t.mdb"), schema = dir.file("t.schema"), csv = dir.file("t.csv");
  writeText(schema, kSchema);
  int st = 0;
  tool("create " + jettest::shellQuote(db) + " " + jettest::shellQuote(schema), &st);
  ASSERT_EQ(st, 0);
  const std::string before = jettest::readBytes(db);
  struct Case {
    std::string table, csv, says;
  } cases[] = {
      {"Tabulka1", "surovina,vlhkost\nA,1\nB,\"mokrá\"\n", "line 3: table \"Tabulka1\", column \"vlhkost\""},
      {"Tabulka1", "surovina,kusů\nA,1\n\nB,70000\n", "line 4: table \"Tabulka1\", column \"kusů\""},
      {"Tabulka1", "surovina,vlhkost\nA,1\n,2\n", "line 3: table \"Tabulka1\", column \"surovina\": a value is required"},
      {"Tabulka1", "surovina,barva\nA,1\n", "no column \"barva\""},
      {"Tabulka1", "surovina\n\"A\n", "not closed"},
      {"Tabulka1", "surovina,vlhkost\nA\n", "line 2: 1 fields"},
      {"Klic", "ID,jmeno\n1,A\n1,B\n", "line 3: table \"Klic\": the unique index \"PrimaryKey\""},
  };
  for (const auto& c : cases) {
    writeText(csv, c.csv);
    std::string out = tool("import " + jettest::shellQuote(db) + " " + c.table + " " + jettest::shellQuote(csv), &st);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(jettest::readBytes(db), before) << c.csv;
  }
}

// An import larger than the memory the pager keeps for one transaction's new pages: the pages
// spilled beside the database come back whole at the commit, and a bad value on the last line
// still leaves the file byte for byte as it was, with nothing left beside it. The quoted,
// multi-line fields are long enough that the reader's blocks end inside them.
TEST(WriteTool, LongImportsStreamAndStayOneTransaction) {
  jettest::TempDir dir;
  const std::string db = dir.file("t.mdb"), schema = dir.file("t.schema"), csv = dir.file("t.csv");
  writeText(schema,
            "table\tVelka\ncolumn\tID\tautonumber\tprimarykey\ncolumn\tjmeno\ttext\t100\n"
            "column\tpoznámka\tmemo\ncolumn\tkusů\tinteger\n");
  int st = 0;
  ASSERT_EQ((tool("create " + jettest::shellQuote(db) + " " + jettest::shellQuote(schema), &st), st), 0);
  const int rows = 6000;
  auto note = [](int i) {
    std::string s = "řádek " + std::to_string(i) + " \"\"v uvozovkách\"\"\n";
    for (int k = 0; k < 150 + i % 50; ++k) s += "čřžšě";
    return s;
  };
  std::string body = "jmeno,poznámka,kusů\n";
  for (int i = 0; i < rows; ++i) body += "Kůra " + std::to_string(i) + ",\"" + note(i) + "\"," + std::to_string(i % 30000) + "\n";
  writeText(csv, body + "Piliny,,70000\n");
  const std::string before = jettest::readBytes(db);
  std::string out = tool("import " + jettest::shellQuote(db) + " Velka " + jettest::shellQuote(csv), &st);
  EXPECT_EQ(st, 1) << out;
  EXPECT_NE(out.find("line " + std::to_string(2 * rows + 2) + ": table \"Velka\", column \"kusů\""), std::string::npos)
      << out;
  EXPECT_EQ(jettest::readBytes(db), before);
  auto filesBeside = [&] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  };
  EXPECT_EQ(filesBeside(), 3u);

  writeText(csv, body);
  out = tool("import " + jettest::shellQuote(db) + " Velka " + jettest::shellQuote(csv), &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(filesBeside(), 3u);
  EXPECT_GT(std::filesystem::file_size(db), size_t{10} << 20);  // past what memory keeps
  {
    auto d = jet::Database::open(db);
    jet::Table& t = d->table("Velka");
    ASSERT_EQ(t.rowCount(), static_cast<uint32_t>(rows));
    auto cur = t.scan();
    jet::Row r;
    for (int i = 0; i < rows; ++i) {
      ASSERT_TRUE(cur.next(r));
      std::string want = note(i);
      for (size_t at; (at = want.find("\"\"")) != std::string::npos;) want.erase(at, 1);
      ASSERT_EQ(r.values[0], jet::Value::longInt(i + 1)) << i;
      ASSERT_EQ(r.values[1].asText(), "Kůra " + std::to_string(i)) << i;
      ASSERT_EQ(r.values[2].asText(), want) << i;
    }
  }
  out = tool("check " + jettest::shellQuote(db), &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_EQ(jettest::threeReadersAgree(db, "Velka"), "");
}

TEST(WriteTool, SchemaErrorsNameTheLineAndHelpDocumentsTheFormats) {
  jettest::TempDir dir;
  const std::string schema = dir.file("bad.schema");
  struct Case {
    std::string text, says;
  } cases[] = {
      {"column\ta\tlong\n", ":1: a column before the first table"},
      {"table\tT\ncolumn\ta\tnumber\n", ":2: unknown type \"number\""},
      {"table\tT\ncolumn\ta\ttext\t300\n", ":2: text size must be 1 to 255"},
      {"table\tT\ncolumn\ta\tlong\tprimarykey\n", ":2: primarykey is allowed only on an autonumber"},
      {"table\tT\ncolumn\ta\tlong\tunique\n", ":2: unknown flag \"unique\""},
  };
  int st = 0;
  for (const auto& c : cases) {
    writeText(schema, c.text);
    std::string out = tool("create " + jettest::shellQuote(dir.file("x.mdb")) + " " + jettest::shellQuote(schema), &st);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
  std::string help = tool("--help", &st);
  EXPECT_EQ(st, 0);
  for (const char* want : {"create FILE SCHEMA", "import FILE TABLE CSV", "column<TAB>NAME<TAB>TYPE", "RFC 4180",
                           "update FILE TABLE", "delete FILE TABLE", "generate FILE ROWS"})
    EXPECT_NE(help.find(want), std::string::npos) << want;
}

}  // namespace
