/*
 * Works out the figures of a recipe sheet from a ledger and judges the mixture's moisture against
 * a band. One pass fills a row per entry and adds it to the totals; dry matter contents and shares
 * come after it, because they divide by finished sums. JudgeMoisture stands apart and needs only
 * the evaluation's results.
 */
#include "core/recipe_sheet.h"

#include <cmath>
#include <tuple>

#include "core/recipe.h"

namespace murvela {

RecipeSheet BuildRecipeSheet(const MixtureLedger& ledger, const NumberLocale& locale) {
  RecipeSheet sheet;
  sheet.results = EvaluateMixture(ledger, locale);
  sheet.rows.reserve(static_cast<size_t>(ledger.count()));
  double potassium = 0, organicMatter = 0, volume = 0;
  for (int i = 1; i <= ledger.count(); ++i) {
    const MixtureSlot& s = ledger.slot(i);
    const double q = s.quantity, C = s.carbonPct, N = s.nitrogenPct, P = s.phosphatePct,
                 b = s.basisMoisturePct, m = s.moisturePct;
    RecipeSheetRow& row = sheet.rows.emplace_back();
    row.entry = i;
    row.material = std::string(MaterialName(s));
    row.quantity = q;
    // The evaluation's products, scaled by multiplications (these figures are only shown).
    const double perFresh = q * (100 - b);
    // Dry matter uses the entry's own moisture m, while the nutrients use the basis moisture b: 10
    // t at m = 40 hold 6 t.
    row.dryMatter = (100 - m) * q * 0.01;
    // Both 100 - b and C are percentages, hence 1e-4 for tonnes and 0.1 for kilograms. With q =
    // 10, b = 40 and N = 2, perFresh is 600, giving 0.12 t or 120 kg of nitrogen.
    row.carbon = perFresh * C * 1e-4;
    row.nitrogen = perFresh * N * 1e-4;
    row.phosphateKg = perFresh * P * 0.1;
    row.dryBasis = s.dryBasis;
    row.moisturePct = m;
    row.nitrogenKg = perFresh * N * 0.1;
    const MaterialExtras& x = s.extras;
    if (x.potassiumPct) row.potassiumKg = perFresh * *x.potassiumPct * 0.1;
    if (x.organicMatterPct) row.organicMatter = perFresh * *x.organicMatterPct * 1e-4;
    if (x.bulkDensity && *x.bulkDensity > 0) row.volume = q / *x.bulkDensity;

    RecipeSheetTotals& t = sheet.totals;
    t.quantity += row.quantity;
    t.dryMatter += row.dryMatter;
    t.carbon += row.carbon;
    t.nitrogen += row.nitrogen;
    t.phosphateKg += row.phosphateKg;
    t.nitrogenKg += row.nitrogenKg;
    // The tuples hold pointers, so the copies made by `auto` still write to the totals.
    for (auto [value, total, missing] :
         {std::tuple{&row.potassiumKg, &potassium, &t.missingPotassium},
          std::tuple{&row.organicMatter, &organicMatter, &t.missingOrganicMatter},
          std::tuple{&row.volume, &volume, &t.missingVolume}}) {
      if (*value) {
        *total += **value;
      } else if (q != 0) {
        // An entry with no quantity adds nothing, so its lack of a value does not spoil the total.
        missing->push_back(i);
      }
    }
  }
  RecipeSheetTotals& t = sheet.totals;
  // One missing value leaves the whole total unset, since a partial sum would look complete.
  if (t.missingPotassium.empty()) t.potassiumKg = potassium;
  if (t.missingOrganicMatter.empty()) t.organicMatter = organicMatter;
  if (t.missingVolume.empty()) t.volume = volume;
  if (t.dryMatter > 0) {
    // kg and t over t of dry matter, in %.
    DryMatterContents& c = sheet.ofDryMatter;
    // 120 kg in 6 t of dry matter is 20 kg/t, which is 2 %.
    c.nitrogenPct = t.nitrogenKg / t.dryMatter * 0.1;
    c.phosphatePct = t.phosphateKg / t.dryMatter * 0.1;
    if (t.potassiumKg) c.potassiumPct = *t.potassiumKg / t.dryMatter * 0.1;
    if (t.organicMatter) c.organicMatterPct = *t.organicMatter / t.dryMatter * 100;
  }
  // Shares of the rows' own sum, so that they add up to 100.
  if (sheet.totals.quantity > 0) {
    const double toPercent = 100 / sheet.totals.quantity;
    for (RecipeSheetRow& row : sheet.rows) row.sharePct = row.quantity * toPercent;
  }
  return sheet;
}

MoistureJudgement JudgeMoisture(const MixtureResults& results, const MoistureBand& band) {
  const EvaluationTotals& t = results.totals;
  // Written as a negation so that a NaN mass also gives NoValue.
  if (t.allZero == 1 || !(t.totalMass > 0) || !std::isfinite(t.waterMass)) {
    return MoistureJudgement::NoValue;
  }
  // The text rounds exact halves away from zero, as std::round does.
  const double shown = std::round(static_cast<double>(t.waterMass));
  // Both limits belong to the band and the rounded figure is compared, so 60.4 counts as 60 and
  // passes an upper limit of 60.
  return band.low <= shown && shown <= band.high ? MoistureJudgement::InBand
                                                 : MoistureJudgement::OutOfBand;
}

}  // namespace murvela
