#pragma once

#include <optional>
#include <vector>

#include "core/recipe_sheet.h"

namespace murvela {

// The fresh mixture held against the limits a compost made of it has to meet: combustibles
// (organic matter) and nitrogen in its dry matter at least as the decree sets them for the
// compost type, its C:N in the band the program judges (the main window's), its moisture in
// the band the sheet judges. Guidance for the mixture, not a statement about the compost: the
// composting itself changes every figure, and only an analysis of the compost counts.

enum class CompostRule {
  Combustibles,  // organic matter, % of dry matter, at least kMinCombustiblesPct
  Nitrogen,      // total N, % of dry matter, at least kMinNitrogenPct
  CnRatio,       // strictly between kCnBandLow and kCnBandHigh, as the main window judges
  Moisture,      // within the sheet's moisture band, as JudgeMoisture judges
};

inline constexpr double kMinCombustiblesPct = 25;
inline constexpr double kMinNitrogenPct = 0.6;

enum class CheckOutcome {
  Met,
  NotMet,
  NoValue,  // no entry has a quantity, no dry matter, no nitrogen for a C:N, or entries with a
            // quantity lack the value (`missing`)
};

struct CompostCheckItem {
  CompostRule rule = CompostRule::Combustibles;
  CheckOutcome outcome = CheckOutcome::NoValue;
  std::optional<double> figure;  // the mixture's figure as judged (rounded as it is shown)
  std::vector<int> missing;      // entries with a quantity that lack the value it needs

  friend bool operator==(const CompostCheckItem&, const CompostCheckItem&) = default;
};

// The figures are judged as they are shown: combustibles to one decimal, N to two, C:N and
// moisture as the results show them.
inline constexpr int kCombustiblesDecimals = 1;
inline constexpr int kNitrogenDecimals = 2;

// One item per rule, in the order of CompostRule.
std::vector<CompostCheckItem> CheckCompostMixture(const RecipeSheet& sheet, const MoistureBand& band);

}  // namespace murvela
