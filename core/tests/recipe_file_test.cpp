/*
 * Exercises the recipe text format both ways: what the writer puts out byte for byte, and what the
 * reader accepts, normalises or refuses. Sample() feeds the exact-text test and the round trip, so
 * a change to its entries must be followed in the expected text. The round trip also passes
 * entries through a ledger, since the evaluated mixture has to survive saving. The other tests
 * hand literal text to the reader and compare the recipe or the reported status, line and field.
 */
#include "core/recipe_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mixture_evaluation.h"

namespace murvela {
namespace {

using Status = RecipeReadResult::Status;

// The entries cover a quantity that needs eight digits, a separator between outer spaces, an empty
// name with tiny values, and names starting with =, - or an apostrophe. The extras come complete,
// absent and with the density alone.
Recipe Sample() {
  Recipe r;
  r.pileName = "Zakládka 3; „jižní“ řada";
  r.date = "2025-03-14";
  r.note = "Překopat po 14 dnech.\nVlhkost hlídat \"rukou\".\n";
  r.entries = {
      {"Pšeničná sláma", 12.3456789f, 45.1f, 0.53f, 0.2f, 14.7f, true, {91.5f, 0.12f, 1.1f}},
      {"  Hnůj; skot  ", 0.1f, 9, 0.5f, 0.3f, 75, false, {}},
      {"", 1e-7f, 1e-7f, 33333.33f, 0, 0, true, {std::nullopt, 0.86f, std::nullopt}},
      {"=1+1", 100, 0, 0, 0, 100, false, {}},
      {"'citace'", 1, 0, 0, 0, 0, false, {}},
      {"-@+", 1, 0, 0, 0, 0, false, {}},
  };
  return r;
}

TEST(RecipeFile, WritesSpreadsheetCsv) {
  const std::string text = WriteRecipeFile(Sample());
  // The text opens with the three-byte UTF-8 byte-order mark, which is why the comparison below
  // starts at offset 3.
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // Rows end in CRLF, but breaks inside the quoted note stay LF. A name that already starts with
  // an apostrophe gets a second one, so that the reader, dropping one, returns the original. 1e-7f
  // is spelled out without an exponent, and an absent extra leaves its field empty, as in ;;0,86;
  // for a density alone.
  const std::string expected =
      "Receptura MURVELA;verze 2\r\n"
      "Zakládka;\"Zakládka 3; „jižní“ řada\"\r\n"
      "Datum;2025-03-14\r\n"
      "Poznámka;\"Překopat po 14 dnech.\nVlhkost hlídat \"\"rukou\"\".\n\"\r\n"
      "\r\n"
      "Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v sušině;"
      "Organické látky (%);Objemová hmotnost (t/m³);Draslík K2O (%)\r\n"
      "Pšeničná sláma;12,345679;45,1;0,53;0,2;14,7;ano;91,5;0,12;1,1\r\n"
      "\"  Hnůj; skot  \";0,1;9;0,5;0,3;75;ne;;;\r\n"
      ";0,0000001;0,0000001;33333,33;0;0;ano;;0,86;\r\n"
      "'=1+1;100;0;0;0;100;ne;;;\r\n"
      "''citace';1;0;0;0;0;ne;;;\r\n"
      "'-@+;1;0;0;0;0;ne;;;\r\n";
  EXPECT_EQ(text.substr(3), expected);
}

TEST(RecipeFile, RoundTripGivesTheSameRecipeLedgerAndResults) {
  const Recipe recipe = Sample();
  const RecipeReadResult read = ReadRecipeFile(WriteRecipeFile(recipe));
  ASSERT_TRUE(read.read()) << static_cast<int>(read.status) << " line " << read.line;
  // Equality covers the floats, so the written digits must identify each single exactly, not
  // merely come close.
  EXPECT_EQ(read.recipe, recipe);

  // Saved from a ledger and opened into another, the mixture and its results are the same.
  MixtureLedger saved;
  ASSERT_TRUE(RebuildLedger(saved, recipe.entries).added());
  Recipe again = recipe;
  again.entries = LedgerEntries(saved);
  const RecipeReadResult reopened = ReadRecipeFile(WriteRecipeFile(again));
  ASSERT_TRUE(reopened.read());
  MixtureLedger opened;
  ASSERT_TRUE(RebuildLedger(opened, reopened.recipe.entries).added());
  ASSERT_EQ(opened.count(), saved.count());
  for (int i = 1; i <= saved.count(); ++i) EXPECT_TRUE(opened.slot(i) == saved.slot(i)) << i;
  const NumberLocale czech = CzechNumberLocale();
  EXPECT_EQ(EvaluateMixture(opened, czech).display, EvaluateMixture(saved, czech).display);

  // Line breaks in any form come back as LF, and then stay so.
  Recipe breaks;
  // CRLF counts as one break and a lone CR as one, so the run CR CR LF before d gives two, hence
  // the empty line in the expected text.
  breaks.note = "a\r\nb\rc\r\r\nd";
  breaks.pileName = "x\ry";
  const RecipeReadResult lf = ReadRecipeFile(WriteRecipeFile(breaks));
  ASSERT_TRUE(lf.read());
  EXPECT_EQ(lf.recipe.note, "a\nb\nc\n\nd");
  EXPECT_EQ(lf.recipe.pileName, "x\ny");
  EXPECT_EQ(ReadRecipeFile(WriteRecipeFile(lf.recipe)).recipe, lf.recipe);

  // An empty recipe too.
  const RecipeReadResult empty = ReadRecipeFile(WriteRecipeFile(Recipe{}));
  ASSERT_TRUE(empty.read());
  EXPECT_EQ(empty.recipe, Recipe{});
}

TEST(RecipeFile, ReadsWhatASpreadsheetSavesBack) {
  // No byte-order mark, LF, rows padded to the widest one, a decimal point, an exponent, a
  // Czech date, quotes where none were needed, an empty line among the entries.
  const std::string text =
      "Receptura MURVELA;verze 1;;;;;\n"
      "Zakládka;Hromada;;;;;\n"
      "Datum;14.3.2025;;;;;\n"
      "Poznámka;;;;;;\n"
      ";;;;;;\n"
      "Vlhkost (%);Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Údaje v sušině\n"
      "60;\"Sláma\";12.5;45;1,5E-01;0,2;ano\n"
      ";;;;;;\n"
      "75;Hnůj;2;9;0,5;0,3;ne\n";
  // The moisture column comes first here, so values must be matched to fields by heading and not
  // by position. Trailing empty fields from the padding are tolerated, whereas a filled surplus
  // field is an error in the refusal table below.
  const RecipeReadResult r = ReadRecipeFile(text);
  ASSERT_TRUE(r.read()) << static_cast<int>(r.status) << " line " << r.line;
  EXPECT_EQ(r.recipe.pileName, "Hromada");
  EXPECT_EQ(r.recipe.date, "2025-03-14");
  EXPECT_EQ(r.recipe.note, "");
  ASSERT_EQ(r.recipe.entries.size(), 2u);
  // 1,5E-01 reads as 0.15 and 12.5 as written, so comma and point both work within one row. The 60
  // from the first column lands in moisture.
  EXPECT_EQ(r.recipe.entries[0], (RecipeEntry{"Sláma", 12.5f, 45, 0.15f, 0.2f, 60, true, {}}));
  EXPECT_EQ(r.recipe.entries[1], (RecipeEntry{"Hnůj", 2, 9, 0.5f, 0.3f, 75, false, {}}));
}

// Files of version 1 open as they did: without the extras, a leading apostrophe kept as text.
// In version 2 the extras' columns may be left out, or left empty, and the apostrophe that
// keeps a spreadsheet from taking a text for a formula is dropped again.
TEST(RecipeFile, OlderFilesAndSpreadsheetEditsOfTheExtrasRead) {
  const RecipeReadResult v1 = ReadRecipeFile(
      "Receptura MURVELA;verze 1\r\nZakládka;'A\r\nDatum;\r\nPoznámka;\r\n\r\n"
      "Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v sušině\r\n"
      "'=1+1;2;9;0,5;0,3;75;ne\r\n");
  ASSERT_TRUE(v1.read()) << static_cast<int>(v1.status) << " line " << v1.line;
  EXPECT_EQ(v1.recipe.pileName, "'A");
  ASSERT_EQ(v1.recipe.entries.size(), 1u);
  EXPECT_EQ(v1.recipe.entries[0], (RecipeEntry{"'=1+1", 2, 9, 0.5f, 0.3f, 75, false, {}}));

  // Potassium is the only extra column and stands first. Its field is empty in the second row,
  // which must give no value and not 0.
  const RecipeReadResult v2 = ReadRecipeFile(
      "Receptura MURVELA;verze 2\nZakládka;'-3\nDatum;\nPoznámka;'@ráno\n\n"
      "Draslík K2O (%);Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);"
      "Údaje v sušině\n"
      "0.6;'+sláma;2;45;0,5;0,2;15;ano\n"
      ";Hnůj;2;9;0,5;0,3;75;ne\n");
  ASSERT_TRUE(v2.read()) << static_cast<int>(v2.status) << " line " << v2.line;
  EXPECT_EQ(v2.recipe.pileName, "-3");
  EXPECT_EQ(v2.recipe.note, "@ráno");
  ASSERT_EQ(v2.recipe.entries.size(), 2u);
  EXPECT_EQ(v2.recipe.entries[0],
            (RecipeEntry{"+sláma", 2, 45, 0.5f, 0.2f, 15, true, {std::nullopt, std::nullopt, 0.6f}}));
  EXPECT_EQ(v2.recipe.entries[1], (RecipeEntry{"Hnůj", 2, 9, 0.5f, 0.3f, 75, false, {}}));
}

TEST(RecipeFile, RefusesDamagedFilesNamingTheLine) {
  const std::string head =
      "Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;\r\nPoznámka;\"dva\r\nřádky\"\r\n\r\n";
  const std::string headings =
      "Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v "
      "sušině\r\n";
  const std::string good = "Sláma;1;45;0,5;0,2;15;ano\r\n";  // line 8
  std::string tooMany = head + headings;
  for (int i = 0; i < 100; ++i) tooMany += good;
  tooMany += "Navíc;1;1;1;1;1;ne\r\n";

  struct Case {
    const char* what;
    std::string text;
    Status status;
    // Lines count from 1. For something absent it is the line where it was expected, as 2 for a
    // file ending after the version; for a quote never closed it is the line where the quote
    // opens.
    int line;
    // Holds the key or heading that is missing or whose value is bad, but the offending text
    // itself when a field is unexpected, such as B. It stays empty in the other cases.
    std::string field = {};
  } cases[] = {
      {"empty", "", Status::NotARecipe, 1},
      {"some other CSV", "Název;Hodnota\r\n", Status::NotARecipe, 1},
      {"version without a number", "Receptura MURVELA;verze X\r\n", Status::NotARecipe, 1},
      {"a later version", "Receptura MURVELA;verze 3\r\n", Status::NewerVersion, 1},
      {"an empty line first", "\r\nReceptura MURVELA;verze 1\r\n", Status::NotARecipe, 1},
      {"ends after the version", "Receptura MURVELA;verze 1\r\n", Status::MissingField, 2,
       "Zakládka"},
      {"keys out of order", "Receptura MURVELA;verze 1\r\nDatum;\r\nZakládka;A\r\n",
       Status::MissingField, 2, "Zakládka"},
      {"a key with a third field", "Receptura MURVELA;verze 1\r\nZakládka;A;B\r\n",
       Status::UnexpectedField, 2, "B"},
      {"no calendar date",
       "Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;2025-02-29\r\nPoznámka;\r\n",
       Status::BadDate, 3, "Datum"},
      {"a quote never closed",
       "Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;\r\nPoznámka;\"x\r\n", Status::BadQuotes,
       4},
      {"text after a closing quote", "Receptura MURVELA;verze 1\r\nZakládka;\"A\"B\r\n",
       Status::BadQuotes, 2},
      {"no headings", head, Status::MissingField, 7, "Surovina"},
      {"a heading missing", head + "Surovina;Množství (t)\r\n", Status::MissingField, 7,
       "Uhlík C (%)"},
      {"an unknown heading", head + "Surovina;Objem (m3)\r\n", Status::UnexpectedField, 7,
       "Objem (m3)"},
      {"a heading twice", head + "Surovina;Surovina\r\n", Status::UnexpectedField, 7, "Surovina"},
      {"a unit after the quantity", head + headings + good + "Hnůj;12,5 t;9;0,5;0,3;75;ne\r\n",
       Status::BadNumber, 9, "Množství (t)"},
      {"grouping in a number", head + headings + "Hnůj;1 200;9;0,5;0,3;75;ne\r\n",
       Status::BadNumber, 8, "Množství (t)"},
      {"beyond a single", head + headings + "Hnůj;1;1E40;0,5;0,3;75;ne\r\n", Status::BadNumber, 8,
       "Uhlík C (%)"},
      {"not a number", head + headings + "Hnůj;1;9;nan;0,3;75;ne\r\n", Status::BadNumber, 8,
       "Dusík N (%)"},
      {"an empty number", head + headings + "Hnůj;1;9;0,5;;75;ne\r\n", Status::BadNumber, 8,
       "Fosfor P2O5 (%)"},
      {"a missing last column", head + headings + "Hnůj;1;9;0,5;0,3;75\r\n", Status::BadFlag, 8,
       "Údaje v sušině"},
      {"a flag in English", head + headings + "Hnůj;1;9;0,5;0,3;75;yes\r\n", Status::BadFlag, 8,
       "Údaje v sušině"},
      {"a field too many", head + headings + "Hnůj;1;9;0,5;0,3;75;ne;navíc\r\n",
       Status::UnexpectedField, 8, "navíc"},
      {"a column of version 2 in a version-1 file", head + "Surovina;Draslík K2O (%)\r\n",
       Status::UnexpectedField, 7, "Draslík K2O (%)"},
      {"a density that is no number",
       "Receptura MURVELA;verze 2\r\nZakládka;A\r\nDatum;\r\nPoznámka;\r\n\r\n" +
           headings.substr(0, headings.size() - 2) + ";Objemová hmotnost (t/m³)\r\n" +
           "Hnůj;1;9;0,5;0,3;75;ne;0,8 t/m3\r\n",
       Status::BadNumber, 7, "Objemová hmotnost (t/m³)"},
      {"a hundred and one entries", tooMany, Status::TooManyEntries, 108},
      {"saved as Windows-1250", head + headings + "Sl\xe1ma;1;45;0,5;0,2;15;ano\r\n",
       Status::NotUtf8, 8},
      {"a broken sequence in the note",
       "Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;\r\n"
       "Poznámka;\xC4\r\n",
       Status::NotUtf8, 4},
      {"an overlong form", "Receptura MURVELA;verze 1\r\nZakládka;\xC0\xAF\r\n", Status::NotUtf8,
       2},
  };
  for (const Case& c : cases) {
    const RecipeReadResult r = ReadRecipeFile(c.text);
    EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(c.status)) << c.what;
    EXPECT_EQ(r.line, c.line) << c.what;
    EXPECT_EQ(r.field, c.field) << c.what;
    EXPECT_TRUE(r.recipe.entries.empty()) << c.what;
    if (c.status == Status::NewerVersion) {
      EXPECT_EQ(r.version, 3);
    }
  }
  // The good rows alone are read.
  const RecipeReadResult hundred = ReadRecipeFile(tooMany.substr(0, tooMany.rfind("Navíc")));
  ASSERT_TRUE(hundred.read());
  EXPECT_EQ(hundred.recipe.entries.size(), 100u);
  EXPECT_EQ(hundred.recipe.note, "dva\nřádky");
}

}  // namespace
}  // namespace murvela
