/*
 * Checks the conversion between ledger and recipe entries, the removal of an entry, the quantity
 * text, the recipe sheet and the moisture verdict. Insert fills ledgers from Czech field texts,
 * and AwkwardLedger uses it to give the rebuild and removal tests values that a loss of precision
 * would spoil. The sheet tests set sums over the rows, and the displays built up by successive
 * changes, against the evaluation of the same ledger.
 */
#include "core/recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/mixture_evaluation.h"
#include "core/numeric_text.h"
#include "core/recipe_sheet.h"

namespace murvela {
namespace {

const NumberLocale kCzech = CzechNumberLocale();

// Inserts by Czech field texts, then sets the quantity exactly.
void Insert(MixtureLedger& l, const char* name, const char* carbon, const char* nitrogen,
            const char* phosphate, const char* moisture, const char* flag, float quantity) {
  // A new entry becomes the current one, so the quantity set next is its own. ASSERT_TRUE leaves
  // only this helper, and the caller would run on.
  ASSERT_TRUE(l.AddEntry(name, carbon, nitrogen, phosphate, moisture, flag, kCzech).added());
  l.SetCurrentQuantity(quantity);
}

// A mixture with awkward values: singles no short text holds, a material per dry matter with
// moisture 0, names with marks and separators.
MixtureLedger AwkwardLedger() {
  MixtureLedger l;
  Insert(l, "Pšeničná sláma; „suchá“", "45,1", "0,53", "0,2", "14,7", "-1", 12.3456789f);
  Insert(l, "  Hnůj \"skot\"  ", "9", "0,5", "0,3", "75", "0", 0.1f);
  Insert(l, "", "0,0000001", "33333,33", "1E-07", "0", "-1", 1e-7f);
  Insert(l, "Voda", "0", "0", "0", "100", "0", 100.0f);
  return l;
}

void ExpectSameEntries(const MixtureLedger& a, const MixtureLedger& b) {
  ASSERT_EQ(a.count(), b.count());
  for (int i = 1; i <= a.count(); ++i) EXPECT_TRUE(a.slot(i) == b.slot(i)) << "entry " << i;
}

TEST(RebuildLedger, GivesBackTheSameEntriesExactly) {
  const MixtureLedger original = AwkwardLedger();
  const std::vector<RecipeEntry> entries = LedgerEntries(original);
  ASSERT_EQ(entries.size(), 4u);
  // The material comes without the number that the ledger's label carries, and keeps its marks and
  // separators.
  EXPECT_EQ(entries[0].material, "Pšeničná sláma; „suchá“");
  EXPECT_EQ(entries[1].material, "  Hnůj \"skot\"  ");
  EXPECT_EQ(entries[2].material, "");
  EXPECT_TRUE(entries[2].dryBasis);  // per dry matter, though its moisture takes nothing off

  MixtureLedger rebuilt;
  Insert(rebuilt, "staré", "1", "1", "1", "1", "0", 3);  // replaced
  ASSERT_TRUE(RebuildLedger(rebuilt, entries).added());
  ExpectSameEntries(rebuilt, original);
  EXPECT_EQ(rebuilt.current(), 4);
  EXPECT_EQ(EvaluateMixture(rebuilt, kCzech).display, EvaluateMixture(original, kCzech).display);
}

TEST(RebuildLedger, MoreThanAHundredEntriesChangeNothing) {
  MixtureLedger l = AwkwardLedger();
  const MixtureLedger before = l;
  std::vector<RecipeEntry> entries(MixtureLedger::kMaxEntries + 1,
                                   RecipeEntry{"x", 1, 40, 1, 1, 50, false, {}});
  // All or nothing: 101 entries are refused with the four present ones untouched, and the current
  // entry stays as well.
  const AddEntryResult r = RebuildLedger(l, entries);
  EXPECT_EQ(r.status, AddEntryResult::Status::MixtureFull);
  ExpectSameEntries(l, before);
  EXPECT_EQ(l.current(), before.current());

  entries.pop_back();
  EXPECT_TRUE(RebuildLedger(l, entries).added());
  EXPECT_EQ(l.count(), 100);
}

TEST(RemoveEntry, TheOthersCloseUpWithTheirQuantities) {
  MixtureLedger l = AwkwardLedger();
  const MixtureLedger before = l;
  ASSERT_TRUE(RemoveEntry(l, 2));
  ASSERT_EQ(l.count(), 3);
  EXPECT_EQ(l.slot(1).label, before.slot(1).label);
  EXPECT_EQ(l.slot(2).label, " 2. ");  // the third, renumbered
  EXPECT_EQ(l.slot(2).quantity, before.slot(3).quantity);
  EXPECT_EQ(l.slot(3).label, " 3. Voda");
  EXPECT_EQ(l.slot(3).quantity, 100.0f);

  // Entries run from 1 to the count, now 3, so 0 and 4 are refused and nothing is removed.
  EXPECT_FALSE(RemoveEntry(l, 0));
  EXPECT_FALSE(RemoveEntry(l, 4));
  EXPECT_EQ(l.count(), 3);
  // Each removal moves the next entry up to number 1, so three calls with the same number empty
  // the ledger and leave 0 as current.
  ASSERT_TRUE(RemoveEntry(l, 1));
  ASSERT_TRUE(RemoveEntry(l, 1));
  ASSERT_TRUE(RemoveEntry(l, 1));
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.current(), 0);
}

TEST(ExactQuantityText, ReadsBackAsTheQuantityThroughTheBox) {
  struct Case {
    float q;
    const char* text;  // under a decimal comma
  };
  // The texts use a decimal point even under the Czech locale, and ParseLeadingNumber reads them
  // so. Seven digits of 12.3456789f would be 12.34568, which is a different single, hence the
  // eighth.
  const Case cases[] = {
      {12.5f, "12.5"},            // what the panel writes
      {0, "0"},
      {100, "100"},
      {1e-5f, "1E-05"},           // the panel's exponent form reads back
      {12.3456789f, "12.345679"},  // more than seven digits: the shortest exact text
      {1234567.9f, "1234567.9"},
  };
  for (const Case& c : cases) {
    const std::string text = ExactQuantityText(c.q, kCzech);
    EXPECT_EQ(text, c.text) << c.q;
    EXPECT_EQ(static_cast<float>(ParseLeadingNumber(text)), c.q) << text;
  }
}

// A holds 10 t at 60 % moisture, so 4 t dry, and its contents count on all 10 t: 0,5 % gives 50 kg
// of P2O5. B holds 5 t at 80 %, so 1 t dry, and its contents count on that tonne only: 1 % gives
// 10 kg.
TEST(RecipeSheet, TheWorkedExamplesRowByRow) {
  MixtureLedger l;
  Insert(l, "A", "40", "1", "0,5", "60", "0", 10);  // per fresh mass
  Insert(l, "B", "45", "1,5", "1", "80", "-1", 5);  // per dry matter
  const RecipeSheet sheet = BuildRecipeSheet(l, kCzech);
  ASSERT_EQ(sheet.rows.size(), 2u);
  const RecipeSheetRow &a = sheet.rows[0], &b = sheet.rows[1];
  EXPECT_EQ(a.material, "A");
  EXPECT_NEAR(*a.sharePct, 200.0 / 3, 1e-5);
  EXPECT_DOUBLE_EQ(a.dryMatter, 4);
  EXPECT_DOUBLE_EQ(a.carbon, 4);  // 10 t * 40 %
  EXPECT_DOUBLE_EQ(a.nitrogen, 0.1);
  EXPECT_DOUBLE_EQ(a.phosphateKg, 50);
  EXPECT_FALSE(a.dryBasis);
  EXPECT_EQ(b.entry, 2);
  EXPECT_DOUBLE_EQ(b.dryMatter, 1);
  EXPECT_DOUBLE_EQ(b.carbon, 0.45);  // 5 t * 20 % dry matter * 45 %
  EXPECT_DOUBLE_EQ(b.nitrogen, 0.015);
  EXPECT_DOUBLE_EQ(b.phosphateKg, 10);
  EXPECT_TRUE(b.dryBasis);
  EXPECT_DOUBLE_EQ(b.moisturePct, 80);
  EXPECT_DOUBLE_EQ(sheet.totals.quantity, 15);
  EXPECT_DOUBLE_EQ(sheet.totals.phosphateKg, 60);
  // The main window's texts for this mixture.
  EXPECT_EQ(sheet.results.display.cnRatio.text, "38,7");
  // C:N is 4.45 t of carbon over 0.115 t of nitrogen, about 38.696, which lies outside the band.
  EXPECT_EQ(sheet.results.display.cnRatio.color, ResultColor::OutOfBandRed);
  // 10 t of water in 15 t give 66.7 %, and 60 kg of P2O5 in 5 t of dry matter give 1.2 %.
  EXPECT_EQ(sheet.results.display.moisture.text, "67");
  EXPECT_EQ(sheet.results.display.phosphate.text, "1,20");
}

TEST(RecipeSheet, TotalsGiveTheEvaluationsResults) {
  // A hundred entries of varied materials and quantities.
  MixtureLedger l;
  // Nitrogen never falls below 0.1 % and moisture stays within 10 to 94 %, so the sums of nitrogen
  // and dry matter divided by below are not zero.
  for (int i = 0; i < MixtureLedger::kMaxEntries; ++i) {
    const std::string c = std::to_string(5 + i % 45), n = std::to_string(0.1 + (i % 7) * 0.4),
                      p = std::to_string(0.05 * (i % 11)), m = std::to_string(10 + (i * 7) % 85);
    auto comma = [](std::string s) {
      for (char& ch : s) {
        if (ch == '.') ch = ',';
      }
      return s;
    };
    Insert(l, "m", comma(c).c_str(), comma(n).c_str(), comma(p).c_str(), comma(m).c_str(),
           i % 3 ? "-1" : "0", static_cast<float>((i * 37 % 1000) / 10.0));
  }
  const RecipeSheet sheet = BuildRecipeSheet(l, kCzech);
  const EvaluationTotals& t = sheet.results.totals;
  double share = 0;
  for (const RecipeSheetRow& r : sheet.rows) share += *r.sharePct;
  EXPECT_NEAR(share, 100, 1e-9);
  EXPECT_NEAR(sheet.totals.quantity, t.totalMass, 1e-6 * t.totalMass);
  EXPECT_NEAR(sheet.totals.dryMatter, t.dryMass, 1e-6 * t.dryMass);
  EXPECT_NEAR(sheet.totals.carbon / sheet.totals.nitrogen, t.cnRatio, 1e-5 * t.cnRatio);
  // Water is what is not dry matter; P2O5 per dry matter.
  const double water = sheet.totals.quantity - sheet.totals.dryMatter;
  // Despite its name, waterMass is compared with a percentage of the total mass, and phosphateMass
  // below with a percentage of dry matter, after kilograms are turned into tonnes.
  EXPECT_NEAR(water / sheet.totals.quantity * 100, t.waterMass, 1e-5 * t.waterMass);
  EXPECT_NEAR(sheet.totals.phosphateKg / 1000 / sheet.totals.dryMatter * 100, t.phosphateMass,
              1e-5 * t.phosphateMass);
}

TEST(RecipeSheet, ResultsAreTheMainWindowsInEveryStateAfterAChange) {
  // The main window's road: every quantity text runs ApplyQuantityText on the program's totals,
  // and the display shown is every display laid over the one before.
  MixtureLedger l;
  // These totals and the display live through the whole test and carry state from change to
  // change, while the sheet is built from the ledger alone each time. The order of the steps
  // therefore matters.
  EvaluationTotals totals;
  MixtureDisplay shown;
  shown.Update(totals.ResetEvaluation(l, kCzech));
  auto type = [&](const char* text) { shown.Update(totals.ApplyQuantityText(l, text, kCzech)); };
  auto expectSame = [&](const char* what) {
    const MixtureDisplay sheet = BuildRecipeSheet(l, kCzech).results.display;
    EXPECT_EQ(sheet.cnRatio, shown.cnRatio) << what;
    EXPECT_EQ(sheet.moisture, shown.moisture) << what;
    EXPECT_EQ(sheet.moistureUnit, shown.moistureUnit) << what;
    EXPECT_EQ(sheet.phosphate, shown.phosphate) << what;
  };
  type("5");
  expectSame("empty mixture");
  ASSERT_TRUE(l.AddEntry("Piliny", "50", "0", "0,1", "30", "-1", kCzech).added());
  type("0");
  expectSame("one entry, no quantity");
  type("4");
  expectSame("no nitrogen: the ratio shows a dash");
  ASSERT_TRUE(l.AddEntry("Kal", "40", "1", "1", "100", "0", kCzech).added());
  type("3");
  expectSame("nitrogen from a material of moisture 100 %");
  // Typing goes to the current entry, so Piliny must be selected first. Setting it to 0 leaves
  // only 3 t of Kal at 100 % moisture, thus no dry matter to divide by.
  ASSERT_TRUE(l.SelectEntry(" 1. Piliny"));
  type("0");
  expectSame("no dry matter: the phosphate shows a dash");
  type("12.5");
  expectSame("a ratio in the band's neighbourhood");
}

TEST(JudgeMoisture, TheShownWholePercentAgainstTheBand) {
  struct Case {
    float waterMass;
    int16_t allZero;
    MoistureJudgement expected;
  } cases[] = {
      {49.4f, 0, MoistureJudgement::OutOfBand}, {49.5f, 0, MoistureJudgement::InBand},
      {55.0f, 0, MoistureJudgement::InBand},    {60.49f, 0, MoistureJudgement::InBand},
      {60.5f, 0, MoistureJudgement::OutOfBand}, {55.0f, 1, MoistureJudgement::NoValue},
  };
  // The percentage is rounded before it meets the band, halves upwards: 49.5 counts as 50 and is
  // in, 60.49 as 60 and is in, 60.5 as 61 and is out. A set allZero gives no value even with 10 t
  // of mass.
  for (const Case& c : cases) {
    MixtureResults r;
    r.totals.totalMass = 10;
    r.totals.waterMass = c.waterMass;
    r.totals.allZero = c.allZero;
    EXPECT_EQ(JudgeMoisture(r, MoistureBand{}), c.expected) << c.waterMass;
  }
  MixtureResults r;
  r.totals.waterMass = 55;
  EXPECT_EQ(JudgeMoisture(r, {40, 45}), MoistureJudgement::NoValue);  // no total mass
  r.totals.totalMass = 1;
  EXPECT_EQ(JudgeMoisture(r, {40, 45}), MoistureJudgement::OutOfBand);
  // Both limits belong to the band, so one of a single percent still accepts 55.
  EXPECT_EQ(JudgeMoisture(r, {55, 55}), MoistureJudgement::InBand);
}

}  // namespace
}  // namespace murvela
