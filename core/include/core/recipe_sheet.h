#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/mixture_evaluation.h"
#include "core/mixture_ledger.h"
#include "core/number_locale.h"

namespace murvela {

// The figures of the recipe sheet: every entry of the mixture and their totals, by the
// evaluation's own definitions, so that the totals give the main window's results.

// One entry's figures, from its stored singles (q quantity, C, N, P contents, b basis
// moisture, m moisture).
struct RecipeSheetRow {
  int entry = 0;                   // 1..count
  std::string material;            // the record's name
  double quantity = 0;             // t
  std::optional<double> sharePct;  // q / the rows' total * 100; none while that is not positive
  double dryMatter = 0;            // t: (100 - m) * q / 100
  double carbon = 0;               // t: q * C * (100 - b) / 10000
  double nitrogen = 0;             // t: q * N * (100 - b) / 10000
  double phosphateKg = 0;          // kg: q * P / 100 * (100 - b) / 100 * 1000
  bool dryBasis = false;           // contents per dry matter ("sušina"), else per fresh mass
  double moisturePct = 0;          // m
  // From the material's extras (none where it has no such value):
  double nitrogenKg = 0;                  // kg: q * N / 100 * (100 - b) / 100 * 1000
  std::optional<double> potassiumKg;      // kg of K2O, as P2O5
  std::optional<double> organicMatter;    // t: q * OM * (100 - b) / 10000
  std::optional<double> volume;           // m³: q / bulk density (a density above zero)
};

// The sums of the rows' figures, in entry order.
struct RecipeSheetTotals {
  double quantity = 0;
  double dryMatter = 0;
  double carbon = 0;
  double nitrogen = 0;
  double phosphateKg = 0;
  double nitrogenKg = 0;
  // None while an entry with a quantity other than zero lacks the value (the entries in
  // `missing...`, in order); an entry without a quantity adds nothing either way.
  std::optional<double> potassiumKg, organicMatter, volume;
  std::vector<int> missingPotassium, missingOrganicMatter, missingVolume;
};

// The mixture's contents in % of its dry matter (the rows' totals over their dry matter); none
// without dry matter, or while a total is none.
struct DryMatterContents {
  std::optional<double> nitrogenPct, phosphatePct, potassiumPct, organicMatterPct;
};

struct RecipeSheet {
  std::vector<RecipeSheetRow> rows;
  RecipeSheetTotals totals;
  // The mixture's three results from the evaluation itself (EvaluateMixture): while the
  // mixture has entries, its texts and colours are what the main window shows after any
  // quantity change. (Between an activation reset and the next quantity change the main window
  // keeps its earlier ratio and moisture; a window that must match it then lays its own display.)
  MixtureResults results;
  DryMatterContents ofDryMatter;
};

RecipeSheet BuildRecipeSheet(const MixtureLedger& ledger, const NumberLocale& locale);

// The moisture judgement beside the C:N band: the moisture as the results show it (rounded to
// whole percent, as its text) against a band with both ends inside.
struct MoistureBand {
  double low = 50;   // %
  double high = 60;  // %
};
enum class MoistureJudgement {
  NoValue,  // no entry has a quantity, or the total mass is not positive: no moisture shown
  InBand,
  OutOfBand,
};
MoistureJudgement JudgeMoisture(const MixtureResults& results, const MoistureBand& band);

}  // namespace murvela
