// The murvela-jet command line as users and scripts meet it: output formats and exit status.
#include <gtest/gtest.h>

#include <fstream>

#include "jet/jet.h"
#include "oracles.h"
#include "write_oracle.h"

namespace {

std::string tool() { return jettest::shellQuote(jettest::murvelaJet()); }

std::string corpus(const std::string& rel) { return jettest::shellQuote(jettest::corpusDir() + "/" + rel); }

TEST(Tool, TablesSchemaJsonCsv) {
  int st = -1;
  EXPECT_EQ(jettest::run(tool() + " tables " + corpus("jackcess/V2000/testV2000.mdb"), &st),
            "Table1\nTable2\nTable3\nTable4\n");
  EXPECT_EQ(st, 0);
  std::string all = jettest::run(tool() + " tables --system " + corpus("jackcess/V2000/testV2000.mdb"));
  EXPECT_NE(all.find("MSysObjects\n"), std::string::npos);

  std::string schema = jettest::run(tool() + " schema " + corpus("jackcess/V2000/indexTestV2000.mdb") + " Table1");
  EXPECT_NE(schema.find("column id\tLong\tsize 4"), std::string::npos) << schema;
  EXPECT_NE(schema.find("index PrimaryKey (id) primary unique"), std::string::npos) << schema;

  std::string json = jettest::run(tool() + " json " + corpus("jackcess/V2000/testV2000.mdb") + " Table1");
  EXPECT_EQ(json.substr(0, json.find('\n')),
            R"({"A":"abcdefg","B":"hijklmnop","C":2,"D":222,"E":333333333,"F":444.555,"G":"1974-09-21T00:00:00",)"
            R"("H":3.5,"I":true})");

  std::string csv = jettest::run(tool() + " csv " + corpus("jackcess/V2000/testV2000.mdb") + " Table1");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
            "A,B,C,D,E,F,G,H,I\r\nabcdefg,hijklmnop,2,222,333333333,444.555,1974-09-21T00:00:00,3.5,true\r\n");
}

// Rows are formatted a batch of pages at a time on several threads: every row once, in the
// order of a scan, over more batches than are ever in flight; a damaged page in the middle ends
// the output after the rows before its batch, whole, with the error on a line of its own.
TEST(Tool, JsonAndCsvOfManyPagesKeepEveryRowInOrder) {
  jettest::TempDir dir;
  const std::string db = dir.file("t.mdb"), schema = dir.file("t.schema"), csv = dir.file("t.csv");
  std::ofstream(schema, std::ios::binary) << "table\tVelka\ncolumn\tjmeno\ttext\t100\ncolumn\tano\tboolean\n"
                                              "column\tvlhkost\tsingle\ncolumn\tcena\tdouble\ncolumn\tkusů\tinteger\n";
  const int rows = 40000;
  {
    std::ofstream out(csv, std::ios::binary);
    out << "jmeno,ano,vlhkost,cena,kusů\n";
    for (int i = 0; i < rows; ++i)
      out << (i % 7 ? "\"Kůra, \"\"" + std::to_string(i) + "\"\"\"" : std::string()) << "," << (i % 3 ? "true" : "false")
          << "," << (i % 11 ? std::to_string(i / 7.0) : std::string()) << "," << i * 1.0e-3 << "," << i % 30000 << "\n";
  }
  const std::string path = jettest::shellQuote(db);
  int st = 0;
  ASSERT_EQ((jettest::run(tool() + " create " + path + " " + jettest::shellQuote(schema) + " 2>&1", &st), st), 0);
  ASSERT_EQ((jettest::run(tool() + " import " + path + " Velka " + jettest::shellQuote(csv) + " 2>&1", &st), st), 0);

  // What a scan reads, in CSV (Value::toString, quoted) and as the texts a JSON line holds.
  std::string wantCsv = "jmeno,ano,vlhkost,cena,kusů\r\n";
  std::vector<std::string> wantJson;
  std::vector<uint32_t> pages;
  {
    auto d = jet::Database::open(db, jet::OpenMode::ReadOnly);
    jet::Table& t = d->table("Velka");
    pages = t.dataPages();
    auto cur = t.scan();
    jet::Row r;
    while (cur.next(r)) {
      std::string line, json;
      for (size_t i = 0; i < r.values.size(); ++i) {
        std::string v = r.values[i].toString();
        if (v.find_first_of(",\"") != std::string::npos) {
          for (size_t at = 0; (at = v.find('"', at)) != std::string::npos; at += 2) v.insert(at, 1, '"');
          v = "\"" + v + "\"";
        }
        line += (i ? "," : "") + v;
      }
      wantCsv += line + "\r\n";
      const jet::Value& name = r.values[0];
      const jet::Value& moist = r.values[2];
      wantJson.push_back(std::string("{\"jmeno\":") + (name.isNull() ? "null" : "\"" + [&] {
        std::string e = name.asText();
        for (size_t at = 0; (at = e.find('"', at)) != std::string::npos; at += 2) e.insert(at, 1, '\\');
        return e;
      }() + "\"") + ",\"ano\":" + r.values[1].toString() + ",\"vlhkost\":" + (moist.isNull() ? "null" : moist.toString()) +
                         ",\"cena\":" + r.values[3].toString() + ",\"kusů\":" + r.values[4].toString() + "}");
    }
  }
  ASSERT_EQ(wantJson.size(), static_cast<size_t>(rows));
  ASSERT_GT(pages.size(), 300u) << "dozens of batches";
  EXPECT_EQ(jettest::run(tool() + " csv " + path + " Velka", &st), wantCsv);
  EXPECT_EQ(st, 0);
  const std::string json = jettest::run(tool() + " json " + path + " Velka", &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(jettest::splitLines(json), wantJson);

  // A data page two thirds in claims more rows than a page holds.
  std::string bytes = jettest::readBytes(db);
  const size_t damaged = pages[pages.size() * 2 / 3];
  bytes[damaged * 4096 + 12] = '\xFF';
  bytes[damaged * 4096 + 13] = '\x7F';
  jettest::writeBytes(db, bytes);
  const std::string err = dir.file("err.txt");
  const std::string cut = jettest::run(tool() + " json " + path + " Velka 2>" + jettest::shellQuote(err), &st);
  EXPECT_EQ(st, 1);
  // Every row the engine's cursor gives before it meets the damage, and no other.
  size_t rowsBeforeDamage = 0;
  {
    auto d = jet::Database::open(db, jet::OpenMode::ReadOnly);
    jet::FieldCursor cur = d->table("Velka").fields();
    EXPECT_THROW(while (cur.next()) ++rowsBeforeDamage, jet::Error);
  }
  EXPECT_GT(rowsBeforeDamage, 0u);
  EXPECT_EQ(jettest::splitLines(cut).size(), rowsBeforeDamage);
  EXPECT_EQ(json.compare(0, cut.size(), cut), 0) << "the rows before the damage, in order";
  EXPECT_EQ(cut.back(), '\n');
  const std::string message = jettest::readBytes(err);
  EXPECT_NE(message.find("page " + std::to_string(damaged)), std::string::npos) << message;
}

TEST(Tool, CsvQuotesFieldsThatNeedIt) {
  // MSysQueries holds SQL texts with commas, quotes and line breaks.
  std::string csv = jettest::run(tool() + " csv " + corpus("jackcess/V2000/queryTestV2000.mdb") + " MSysQueries");
  EXPECT_NE(csv.find("\"\""), std::string::npos) << "doubled quote inside a quoted field";
  size_t quoted = 0;
  bool inQuotes = false;
  for (char c : csv) {
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes && c == '\n') ++quoted;
  }
  EXPECT_FALSE(inQuotes) << "every quoted field is closed";
  EXPECT_GT(quoted, 0u) << "line breaks inside fields stay inside quotes";
}

TEST(Tool, ErrorsAreOneLineAndNonZero) {
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"json /nonexistent.mdb T", 1, "/nonexistent.mdb"},
      {"json " + corpus("jackcess/V2000/testV2000.mdb") + " NoSuch", 1, "no table named \"NoSuch\""},
      {"json " + corpus("mdb-reader/password/V2000_with-password.mdb") + " x", 1, "password"},
      {"json", 2, "usage"},
      {"frobnicate", 2, "unknown command"},
  };
  for (const auto& c : cases) {
    int st = 0;
    std::string out = jettest::run(tool() + " " + c.args + " 2>&1", &st);
    EXPECT_EQ(st, c.status) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    if (c.status == 1) EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
  }
}

// --help and the usage list come from one table of commands: every command the usage list
// names is described in --help, under its usage line, and the help says what is written.
TEST(Tool, HelpDescribesEveryCommand) {
  int st = 0;
  const std::string list = jettest::run(tool() + " 2>&1", &st);
  EXPECT_EQ(st, 2);
  const std::string help = jettest::run(tool() + " --help", &st);
  EXPECT_EQ(st, 0);
  size_t commands = 0;
  for (const auto& line : jettest::splitLines(list)) {
    if (line.rfind("  murvela-jet ", 0) != 0) continue;
    ++commands;
    const size_t at = help.find(line + "\n");
    ASSERT_NE(at, std::string::npos) << line << " is not in --help";
    EXPECT_EQ(help.compare(at + line.size() + 1, 6, "      "), 0) << line << " has no description";
  }
  EXPECT_EQ(commands, 11u) << list;
  for (const char* fact : {"check FILE", "Access 97", ".accdb", "read only", "indexes"})
    EXPECT_NE(help.find(fact), std::string::npos) << fact;
}

}  // namespace
