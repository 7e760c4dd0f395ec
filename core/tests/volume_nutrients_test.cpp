// Volume and nutrients on the recipe sheet: tonnes, cubic metres and loader buckets; N, P2O5
// and K2O in kg and in % of dry matter; the check against the compost limits; the solver's
// answer in whole buckets.
#include <gtest/gtest.h>

#include <cmath>

#include "core/compost_check.h"
#include "core/mixture_evaluation.h"
#include "core/numeric_text.h"
#include "core/quantity_by_volume.h"
#include "core/recipe.h"
#include "core/recipe_sheet.h"
#include "core/recipe_solver.h"

namespace murvela {
namespace {

const NumberLocale kCzech = CzechNumberLocale();
constexpr std::optional<float> kNone;

TEST(QuantityByVolume, ConversionsOnATableOfCases) {
  struct Case {
    const char* what;
    double amount;                // m³, or buckets when bucket > 0
    double bucket;                // m³ per bucket; 0: the amount is m³
    std::optional<float> density;
    VolumeStatus status;
    float tonnes;
  } cases[] = {
      {"m³ of manure", 10, 0, 0.86f, VolumeStatus::Converted, 8.6f},
      {"buckets of straw", 3, 1.5, 0.12f, VolumeStatus::Converted, 0.54f},
      {"half a bucket", 0.5, 2, 0.65f, VolumeStatus::Converted, 0.65f},
      {"nothing", 0, 2, 0.65f, VolumeStatus::Converted, 0},
      {"no density", 10, 0, kNone, VolumeStatus::NoDensity, 0},
      {"no density, buckets", 3, 1.5, kNone, VolumeStatus::NoDensity, 0},
      {"a density of zero", 10, 0, 0.0f, VolumeStatus::NoDensity, 0},
      {"a negative density", 10, 0, -0.5f, VolumeStatus::NoDensity, 0},
      {"a negative volume", -1, 0, 0.86f, VolumeStatus::BadAmount, 0},
      {"not a number", NAN, 1.5, 0.86f, VolumeStatus::BadAmount, 0},
      {"a bucket of nothing", 3, -1, 0.86f, VolumeStatus::BadBucket, 0},
      {"a bucket too big", 3, kLargestBucket * 2, 0.86f, VolumeStatus::BadBucket, 0},
      {"beyond a single", 1e38, 0, 100.0f, VolumeStatus::TooLarge, 0},
  };
  for (const Case& c : cases) {
    const VolumeConversion v = c.bucket > 0 || c.bucket < 0
                                   ? TonnesFromBuckets(c.amount, c.bucket, c.density)
                                   : TonnesFromVolume(c.amount, c.density);
    EXPECT_EQ(static_cast<int>(v.status), static_cast<int>(c.status)) << c.what;
    if (!v.converted()) continue;
    // The nearest single of the exact product, which the quantity then stores.
    const double exact = c.amount * (c.bucket > 0 ? c.bucket : 1) * static_cast<double>(*c.density);
    EXPECT_EQ(v.tonnes, static_cast<float>(exact)) << c.what;
    EXPECT_FLOAT_EQ(v.tonnes, c.tonnes) << c.what;
    // And back, to the volume or the buckets it came from.
    const std::optional<double> back = c.bucket > 0 ? BucketsOfTonnes(exact, c.bucket, c.density)
                                                    : VolumeOfTonnes(exact, c.density);
    ASSERT_TRUE(back) << c.what;
    EXPECT_NEAR(*back, c.amount, 1e-12 * std::max(1.0, c.amount)) << c.what;
  }
  EXPECT_FALSE(VolumeOfTonnes(5, kNone));
  EXPECT_FALSE(VolumeOfTonnes(5, 0.0f));
  EXPECT_FALSE(BucketsOfTonnes(5, 0, 0.8f));

  // Typed amounts in the user's locale, a point taken as well.
  EXPECT_EQ(ParseAmount("2,5", kCzech), 2.5);
  EXPECT_EQ(ParseAmount(" 3.25 ", kCzech), 3.25);
  EXPECT_FALSE(ParseAmount("3 lžíce", kCzech));
  EXPECT_FALSE(ParseAmount("", kCzech));
}

struct Material {
  const char* name;
  const char* carbon;
  const char* nitrogen;
  const char* phosphate;
  const char* moisture;
  const char* flag;
  MaterialExtras extras;
  float quantity;
};

MixtureLedger LedgerOf(std::initializer_list<Material> materials) {
  MixtureLedger l;
  for (const Material& m : materials) {
    EXPECT_TRUE(l.AddEntry(m.name, m.carbon, m.nitrogen, m.phosphate, m.moisture, m.flag, kCzech).added());
    l.SetExtras(l.count(), m.extras);
    l.SetCurrentQuantity(m.quantity);
  }
  return l;
}

// Cattle manure per fresh mass, a sewage sludge per dry matter, straw without potash.
MixtureLedger Sample(float straw = 4) {
  return LedgerOf({
      {"Hnůj skotu", "9", "0,5", "0,3", "77", "0", {18.0f, 0.86f, 0.6f}, 10},
      {"Kal", "30", "4", "5", "75", "-1", {60.0f, kNone, 0.4f}, 2},
      {"Pšeničná sláma", "45", "0,5", "0,2", "15", "0", {90.0f, 0.12f, kNone}, straw},
  });
}

TEST(RecipeSheetNutrients, EntriesInKgAndTheirTotals) {
  const RecipeSheet sheet = BuildRecipeSheet(Sample(), kCzech);
  ASSERT_EQ(sheet.rows.size(), 3u);
  const RecipeSheetRow& manure = sheet.rows[0];
  const RecipeSheetRow& sludge = sheet.rows[1];
  const RecipeSheetRow& straw = sheet.rows[2];
  // 10 t with 0.5 % N, 0.6 % K2O, 18 % organic matter of the fresh mass, 0.86 t/m³.
  EXPECT_NEAR(manure.nitrogenKg, 50, 1e-4);
  EXPECT_NEAR(manure.nitrogenKg, manure.nitrogen * 1000, 1e-9);
  EXPECT_NEAR(manure.phosphateKg, 30, 1e-4);
  EXPECT_NEAR(*manure.potassiumKg, 60, 1e-4);
  EXPECT_NEAR(*manure.organicMatter, 1.8, 1e-6);
  EXPECT_NEAR(*manure.volume, 10 / 0.86, 1e-4);
  // 2 t at 75 % moisture: 0.5 t of dry matter, the contents per dry matter.
  EXPECT_NEAR(sludge.nitrogenKg, 20, 1e-4);
  EXPECT_NEAR(*sludge.potassiumKg, 2, 1e-4);
  EXPECT_NEAR(*sludge.organicMatter, 0.3, 1e-6);
  EXPECT_FALSE(sludge.volume);
  EXPECT_FALSE(straw.potassiumKg);
  EXPECT_NEAR(*straw.volume, 4 / 0.12, 1e-3);

  // The totals are the rows' sums; a value one entry with a quantity lacks has no total.
  const RecipeSheetTotals& t = sheet.totals;
  EXPECT_DOUBLE_EQ(t.nitrogenKg, manure.nitrogenKg + sludge.nitrogenKg + straw.nitrogenKg);
  EXPECT_DOUBLE_EQ(t.phosphateKg, manure.phosphateKg + sludge.phosphateKg + straw.phosphateKg);
  EXPECT_DOUBLE_EQ(*t.organicMatter, *manure.organicMatter + *sludge.organicMatter + *straw.organicMatter);
  EXPECT_FALSE(t.potassiumKg);
  EXPECT_EQ(t.missingPotassium, std::vector<int>{3});
  EXPECT_FALSE(t.volume);
  EXPECT_EQ(t.missingVolume, std::vector<int>{2});

  // Of the dry matter (2.3 + 0.5 + 3.4 t).
  const DryMatterContents& dm = sheet.ofDryMatter;
  EXPECT_NEAR(t.dryMatter, 6.2, 1e-6);
  EXPECT_NEAR(*dm.nitrogenPct, t.nitrogenKg / 6.2 / 10, 1e-6);
  EXPECT_NEAR(*dm.organicMatterPct, *t.organicMatter / t.dryMatter * 100, 1e-9);
  EXPECT_FALSE(dm.potassiumPct);
  // P2O5 of the dry matter is the evaluation's figure, up to its single-precision sums.
  EXPECT_NEAR(*dm.phosphatePct, sheet.results.totals.phosphateMass, 1e-5);

  // Without a quantity, an entry lacking a value adds nothing and blocks no total.
  const RecipeSheet noStraw = BuildRecipeSheet(Sample(0), kCzech);
  EXPECT_NEAR(*noStraw.totals.potassiumKg, 62, 1e-4);
  EXPECT_NEAR(*noStraw.ofDryMatter.potassiumPct, 62 / 2.8 / 10, 1e-6);
  EXPECT_FALSE(noStraw.totals.volume);  // the sludge still has none
}

TEST(MaterialExtras, TravelWithTheirEntryAndNeverStayBehind) {
  MixtureLedger l = Sample();
  ASSERT_TRUE(RemoveEntry(l, 1));
  EXPECT_EQ(l.slot(1).extras, (MaterialExtras{60.0f, kNone, 0.4f}));
  EXPECT_EQ(l.slot(2).extras, (MaterialExtras{90.0f, 0.12f, kNone}));
  // A new entry in a slot used before starts without extras.
  l.ResetCounters();
  ASSERT_TRUE(l.AddEntry("Nová", "1", "1", "1", "1", "0", kCzech).added());
  EXPECT_EQ(l.slot(1).extras, MaterialExtras{});
  EXPECT_FALSE(l.SetExtras(2, {}));
  // Texts as the catalogue gives them: empty or no number is no value.
  EXPECT_EQ(ReadMaterialExtras("18,5", "", "x", kCzech), (MaterialExtras{18.5f, kNone, kNone}));
}

TEST(CompostCheck, EachRuleMetNotMetOrWithoutAFigure) {
  const MoistureBand band{50, 60};
  auto outcomes = [&](const MixtureLedger& l) {
    return CheckCompostMixture(BuildRecipeSheet(l, kCzech), band);
  };
  // Manure and straw: combustibles far above 25 %, N above 0.6 % of the dry matter.
  {
    const auto items = outcomes(LedgerOf({
        {"Hnůj", "9", "0,5", "0,3", "77", "0", {18.0f, kNone, kNone}, 20},
        {"Sláma", "45", "0,5", "0,2", "15", "0", {90.0f, kNone, kNone}, 4.7f},
    }));
    ASSERT_EQ(items.size(), 4u);
    // 7.83 t of organic matter and 123.5 kg of N in 8.595 t of dry matter.
    EXPECT_EQ(items[0].rule, CompostRule::Combustibles);
    EXPECT_EQ(items[0].outcome, CheckOutcome::Met);
    EXPECT_DOUBLE_EQ(*items[0].figure, 91.1);
    EXPECT_EQ(items[1].rule, CompostRule::Nitrogen);
    EXPECT_EQ(items[1].outcome, CheckOutcome::Met);
    EXPECT_DOUBLE_EQ(*items[1].figure, 1.44);
    EXPECT_EQ(items[2].rule, CompostRule::CnRatio);
    EXPECT_EQ(items[2].outcome, CheckOutcome::Met);
    EXPECT_NEAR(*items[2].figure, 31.7, 0.05);
    // 16.1 t of water in 24.7 t: 65 %, above the band.
    EXPECT_EQ(items[3].rule, CompostRule::Moisture);
    EXPECT_EQ(items[3].outcome, CheckOutcome::NotMet);
    EXPECT_EQ(*items[3].figure, 65);
  }
  // Sawdust-like: too little N; no organic matter known for one entry.
  {
    const auto items = outcomes(LedgerOf({
        {"Piliny", "50", "0,1", "0", "20", "0", {95.0f, kNone, kNone}, 10},
        {"Neznámá", "10", "0,1", "0", "90", "0", {}, 1},
    }));
    EXPECT_EQ(items[0].outcome, CheckOutcome::NoValue);
    EXPECT_EQ(items[0].missing, std::vector<int>{2});
    EXPECT_EQ(items[1].outcome, CheckOutcome::NotMet);
    EXPECT_EQ(items[2].outcome, CheckOutcome::NotMet);
    EXPECT_EQ(items[3].outcome, CheckOutcome::NotMet);
  }
  // N judged as shown, to two decimals: 0.596 % shows 0,60 and meets 0.6.
  {
    const auto items = outcomes(LedgerOf({{"Směs", "30", "0,596", "0", "0", "0", {50.0f, kNone, kNone}, 1}}));
    EXPECT_EQ(items[1].outcome, CheckOutcome::Met);
    EXPECT_DOUBLE_EQ(*items[1].figure, 0.6);
  }
  // Nothing with a quantity: nothing to judge.
  MixtureLedger none = Sample();
  none.ClearQuantities();
  for (const CompostCheckItem& item : outcomes(none)) {
    EXPECT_EQ(item.outcome, CheckOutcome::NoValue) << static_cast<int>(item.rule);
    EXPECT_TRUE(item.missing.empty());
  }
}

TEST(SolverInBuckets, WholeBucketsEvaluatedExactlyOrWhyNot) {
  // Manure fixed at 20 t; straw free, 0.12 t/m³ in buckets of 2 m³: 0.24 t a bucket.
  MixtureLedger l = LedgerOf({
      {"Hnůj", "9", "0,5", "0,3", "77", "0", {18.0f, 0.86f, kNone}, 20},
      {"Sláma", "45", "0,5", "0,2", "15", "0", {90.0f, 0.12f, kNone}, 0},
  });
  SolverRequest request;
  request.cnRatio = 30;
  request.freeEntries = {2};
  request.bucketCubicMetres = 2;
  const SolverResult r = SolveMixture(l, request, kCzech);
  ASSERT_TRUE(r.hasProposal()) << static_cast<int>(r.status);
  ASSERT_EQ(r.proposal.size(), 1u);
  const ProposedQuantity& p = r.proposal[0];
  ASSERT_TRUE(p.changed && p.buckets);
  EXPECT_EQ(*p.buckets, std::round(*p.buckets));
  EXPECT_EQ(p.quantity, static_cast<float>(*p.buckets * 2 * double(0.12f)));
  // The exact answer in tonnes lies within half a bucket of it.
  request.bucketCubicMetres.reset();
  const SolverResult tonnes = SolveMixture(l, request, kCzech);
  ASSERT_TRUE(tonnes.hasProposal());
  EXPECT_LE(std::fabs(tonnes.proposal[0].quantity - p.quantity), 0.24 / 2 + 0.01);
  // What the proposal shows is the evaluation of its text through the quantity box.
  MixtureLedger applied = l;
  EvaluationTotals totals;
  applied.SelectEntry(applied.slot(2).label);
  totals.ApplyQuantityText(applied, p.text, kCzech);
  EXPECT_EQ(applied.slot(2).quantity, p.quantity);
  EXPECT_EQ(EvaluateMixture(applied, kCzech).display, r.evaluation.display);

  // A free material without a bulk density is named; a bucket of nothing is refused.
  request.bucketCubicMetres = 2;
  l.SetExtras(2, {90.0f, kNone, kNone});
  const SolverResult noDensity = SolveMixture(l, request, kCzech);
  EXPECT_EQ(noDensity.status, SolverStatus::NoBulkDensity);
  ASSERT_EQ(noDensity.facts.entries.size(), 1u);
  EXPECT_EQ(noDensity.facts.entries[0].entry, 2);
  EXPECT_EQ(noDensity.facts.entries[0].material, "Sláma");
  request.bucketCubicMetres = 0;
  EXPECT_EQ(SolveMixture(l, request, kCzech).status, SolverStatus::InvalidBucket);
}

}  // namespace
}  // namespace murvela
