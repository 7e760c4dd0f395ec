#include "core/compost_check.h"

#include <cmath>

namespace murvela {
namespace {

// `value` rounded to `decimals` as its text shows it (halves away from zero).
double Shown(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

CompostCheckItem AtLeast(CompostRule rule, std::optional<double> value, double limit, int decimals,
                         std::vector<int> missing, bool anyQuantity) {
  CompostCheckItem item;
  item.rule = rule;
  if (!anyQuantity || !value || !std::isfinite(*value)) {
    item.missing = anyQuantity ? std::move(missing) : std::vector<int>{};
    return item;
  }
  item.figure = Shown(*value, decimals);
  item.outcome = *item.figure >= limit ? CheckOutcome::Met : CheckOutcome::NotMet;
  return item;
}

}  // namespace

std::vector<CompostCheckItem> CheckCompostMixture(const RecipeSheet& sheet, const MoistureBand& band) {
  const EvaluationTotals& t = sheet.results.totals;
  const bool anyQuantity = t.allZero != 1 && t.totalMass > 0;
  std::vector<CompostCheckItem> items;
  items.push_back(AtLeast(CompostRule::Combustibles, sheet.ofDryMatter.organicMatterPct,
                          kMinCombustiblesPct, kCombustiblesDecimals,
                          sheet.totals.missingOrganicMatter, anyQuantity));
  items.push_back(AtLeast(CompostRule::Nitrogen, sheet.ofDryMatter.nitrogenPct, kMinNitrogenPct,
                          kNitrogenDecimals, {}, anyQuantity));

  CompostCheckItem cn;
  cn.rule = CompostRule::CnRatio;
  if (anyQuantity && t.nitrogenSum > 0 && std::isfinite(t.cnRatio)) {
    cn.figure = t.cnRatio;
    cn.outcome = kCnBandLow < t.cnRatio && t.cnRatio < kCnBandHigh ? CheckOutcome::Met
                                                                  : CheckOutcome::NotMet;
  }
  items.push_back(cn);

  CompostCheckItem moisture;
  moisture.rule = CompostRule::Moisture;
  switch (JudgeMoisture(sheet.results, band)) {
    case MoistureJudgement::InBand: moisture.outcome = CheckOutcome::Met; break;
    case MoistureJudgement::OutOfBand: moisture.outcome = CheckOutcome::NotMet; break;
    case MoistureJudgement::NoValue: break;
  }
  if (moisture.outcome != CheckOutcome::NoValue) moisture.figure = std::round(double(t.waterMass));
  items.push_back(moisture);
  return items;
}

}  // namespace murvela
