#include "core/recipe_solver.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/least_change.h"
#include "core/numeric_text.h"
#include "core/quantity_by_volume.h"
#include "core/recipe.h"

namespace murvela {
namespace {

constexpr double kRelativeZero = 1e-12;
constexpr int kCoarsestDecimals = 2;  // the scale's step, 0.01 t
constexpr int kFinestDecimals = 6;

// One entry's part in the two targets, per tonne, as the evaluation counts it.
struct Part {
  int entry = 0;
  std::string material;
  double q = 0;                // today's quantity
  double c = 0, n = 0, m = 0;  // C (100 - b), N (100 - b), moisture
  bool dryBasis = false;
  bool free = false;
};

double Coefficient(const Part& p, SolverTarget target, double value) {
  return target == SolverTarget::CnRatio ? p.c - value * p.n : p.m - value;
}

// The target's value for the parts selected by `use` at their today's quantities: C:N (none
// without nitrogen) or moisture (none without quantity).
template <class Use>
std::optional<double> ValueOf(const std::vector<Part>& parts, SolverTarget target, Use use) {
  double num = 0, den = 0;
  for (const Part& p : parts) {
    if (!use(p)) continue;
    num += p.q * (target == SolverTarget::CnRatio ? p.c : p.m);
    den += target == SolverTarget::CnRatio ? p.q * p.n : p.q;
  }
  if (!(den > 0)) return std::nullopt;
  return num / den;
}

std::optional<double> OwnValue(const Part& p, SolverTarget target) {
  if (target == SolverTarget::Moisture) return p.m;
  if (!(p.n > 0)) return std::nullopt;
  return p.c / p.n;
}

// The greatest value of (P0 + p.x) / (D0 + d.x) over 0 <= x <= upper where the denominator is
// positive (Dinkelbach's iteration over the box's vertices); none when it grows without end
// or nowhere has a value.
std::optional<double> GreatestRatio(double P0, const std::vector<double>& p, double D0,
                                    const std::vector<double>& d, double upper) {
  const size_t n = p.size();
  std::vector<double> x(n);
  auto at = [&](const std::vector<double>& v, double base) {
    double s = base;
    for (size_t j = 0; j < n; ++j) s += v[j] * x[j];
    return s;
  };
  for (size_t j = 0; j < n; ++j) x[j] = d[j] > 0 ? upper : 0;
  double den = at(d, D0);
  if (!(den > 0)) return std::nullopt;
  double lambda = at(p, P0) / den;
  double scale = std::fabs(P0) + std::fabs(D0);
  for (size_t j = 0; j < n; ++j) scale += (std::fabs(p[j]) + std::fabs(d[j])) * upper;
  for (int iteration = 0; iteration < 200; ++iteration) {
    for (size_t j = 0; j < n; ++j) x[j] = p[j] - lambda * d[j] > 0 ? upper : 0;
    den = at(d, D0);
    const double excess = at(p, P0) - lambda * den;
    if (excess <= kRelativeZero * scale * (1 + std::fabs(lambda))) return lambda;
    if (!(den > 0)) return std::nullopt;
    lambda = at(p, P0) / den;
  }
  return lambda;
}

// What the free parts can give the target within 0..upper.
void Reach(const std::vector<Part>& parts, SolverTarget target, double upper, SolverFacts& f) {
  double P0 = 0, D0 = 0;
  std::vector<double> p, d, negP;
  for (const Part& part : parts) {
    const double num = target == SolverTarget::CnRatio ? part.c : part.m;
    const double den = target == SolverTarget::CnRatio ? part.n : 1.0;
    if (part.free) {
      p.push_back(num);
      negP.push_back(-num);
      d.push_back(den);
    } else {
      P0 += part.q * num;
      D0 += part.q * den;
    }
  }
  f.reachHigh = GreatestRatio(P0, p, D0, d, upper);
  if (std::optional<double> low = GreatestRatio(-P0, negP, D0, d, upper)) f.reachLow = -*low;
}

std::string TargetText(SolverTarget target, double value, const NumberLocale& locale) {
  const float v = static_cast<float>(value);
  if (target == SolverTarget::Moisture) return FormatPattern(v, "###0", locale);
  return FormatPattern(v, v < 100 ? "###0.0" : "###0", locale);
}

bool InCnBand(float ratio) { return kCnBandLow < ratio && ratio < kCnBandHigh; }

// Whether a C:N ratio or moisture `value` shows as the target would show.
bool ShowsAs(SolverTarget target, double value, double targetValue, const NumberLocale& locale) {
  if (TargetText(target, value, locale) != TargetText(target, targetValue, locale)) return false;
  return target == SolverTarget::Moisture ||
         InCnBand(static_cast<float>(value)) == InCnBand(static_cast<float>(targetValue));
}

// Whether the evaluated mixture shows every requested target as the target itself would.
bool ShowsTargets(const MixtureResults& r, const SolverRequest& request,
                  const NumberLocale& locale) {
  const EvaluationTotals& t = r.totals;
  if (t.allZero == 1 || !(t.totalMass > 0)) return false;
  if (request.cnRatio) {
    if (!(t.nitrogenSum > 0)) return false;
    const float target = static_cast<float>(*request.cnRatio);
    if (r.display.cnRatio.text != TargetText(SolverTarget::CnRatio, target, locale)) return false;
    const ResultColor band = InCnBand(target) ? ResultColor::BandGreen : ResultColor::OutOfBandRed;
    if (r.display.cnRatio.color != band) return false;
  }
  if (request.moisturePct &&
      r.display.moisture.text != TargetText(SolverTarget::Moisture, *request.moisturePct, locale)) {
    return false;
  }
  return true;
}

// A quantity with `decimals` decimals, trailing zeros dropped, as the quantity box reads it;
// negative `decimals`: the shortest text of the nearest single.
std::string QuantityText(double x, int decimals) {
  char buffer[64];
  std::to_chars_result r =
      decimals < 0
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(x),
                          std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  std::string text(buffer, r.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The ledger with the proposal's texts applied as the quantity box applies them, evaluated.
MixtureResults EvaluateProposal(const MixtureLedger& ledger, std::vector<ProposedQuantity>& p,
                                const NumberLocale& locale) {
  MixtureLedger scratch = ledger;
  EvaluationTotals totals;
  for (ProposedQuantity& e : p) {
    if (!e.changed) continue;
    scratch.SelectEntry(scratch.slot(e.entry).label);
    totals.ApplyQuantityText(scratch, e.text, locale);
    e.quantity = scratch.slot(e.entry).quantity;
  }
  return EvaluateMixture(scratch, locale);
}

// Turns the exact quantities `x` of the free parts into texts: the coarsest decimals whose
// evaluation shows the targets, trying for each entry the nearest value and then, one entry
// at a time, the value on the other side of it.
void Propose(const MixtureLedger& ledger, const SolverRequest& request,
             const std::vector<const Part*>& free, const std::vector<double>& x,
             const NumberLocale& locale, SolverResult& result) {
  const size_t k = free.size();
  std::vector<ProposedQuantity> base(k);
  std::vector<bool> changed(k);
  for (size_t j = 0; j < k; ++j) {
    base[j].entry = free[j]->entry;
    base[j].quantity = static_cast<float>(free[j]->q);
    changed[j] =
        std::fabs(x[j] - free[j]->q) > kRelativeZero * std::max(1.0, std::fabs(free[j]->q));
    base[j].changed = changed[j];
  }
  auto text = [&](double v, int decimals) {
    return QuantityText(std::clamp(v, 0.0, request.maxQuantity), decimals);
  };
  for (int decimals = kCoarsestDecimals; decimals <= kFinestDecimals; ++decimals) {
    const double step = std::pow(10.0, -decimals);
    std::vector<double> nearest(k), other(k);
    for (size_t j = 0; j < k; ++j) {
      nearest[j] = std::round(x[j] / step) * step;
      if (nearest[j] > request.maxQuantity) {
        nearest[j] = std::floor(request.maxQuantity / step) * step;
      }
      other[j] = x[j] >= nearest[j] ? nearest[j] + step : nearest[j] - step;
    }
    std::vector<ProposedQuantity> candidate = base;
    for (size_t j = 0; j < k; ++j) {
      if (changed[j]) candidate[j].text = text(nearest[j], decimals);
    }
    MixtureResults evaluated = EvaluateProposal(ledger, candidate, locale);
    if (ShowsTargets(evaluated, request, locale)) {
      result.proposal = std::move(candidate);
      result.evaluation = std::move(evaluated);
      return;
    }
    for (size_t j = 0; j < k; ++j) {
      if (!changed[j] || other[j] < 0 || other[j] > request.maxQuantity) continue;
      std::vector<ProposedQuantity> flipped = candidate;
      flipped[j].text = text(other[j], decimals);
      evaluated = EvaluateProposal(ledger, flipped, locale);
      if (ShowsTargets(evaluated, request, locale)) {
        result.proposal = std::move(flipped);
        result.evaluation = std::move(evaluated);
        return;
      }
    }
  }
  // The nearest singles themselves.
  std::vector<ProposedQuantity> finest = base;
  for (size_t j = 0; j < k; ++j) {
    if (changed[j]) finest[j].text = text(x[j], -1);
  }
  result.evaluation = EvaluateProposal(ledger, finest, locale);
  result.proposal = std::move(finest);
  if (!ShowsTargets(result.evaluation, request, locale)) result.status = SolverStatus::Approximate;
}

// How far an evaluation lies from the targets, relative to each target.
double Distance(const MixtureResults& r, const SolverRequest& request) {
  const EvaluationTotals& t = r.totals;
  if (t.allZero == 1 || !(t.totalMass > 0)) return HUGE_VAL;
  double d = 0;
  if (request.cnRatio) {
    if (!(t.nitrogenSum > 0)) return HUGE_VAL;
    d += std::fabs(t.cnRatio - *request.cnRatio) / *request.cnRatio;
  }
  if (request.moisturePct) d += std::fabs(t.waterMass - *request.moisturePct) / 100;
  return d;
}

// The exact quantities `x` of the free parts as whole buckets: each changed one rounded down
// or up (within 0..maxQuantity); of the combinations, the one nearest `x` whose evaluation
// shows the targets, else the one nearest the targets. Past 2^kMaxBucketChoices combinations
// only the nearest counts.
constexpr size_t kMaxBucketChoices = 8;
void ProposeInBuckets(const MixtureLedger& ledger, const SolverRequest& request,
                      const std::vector<const Part*>& free, const std::vector<double>& x,
                      const NumberLocale& locale, SolverResult& result) {
  const size_t k = free.size();
  struct Choice {
    int entry = 0;
    bool changed = false;
    double perBucket = 0;
    double exact = 0;                 // buckets of x
    std::vector<double> counts;       // whole buckets to try
  };
  std::vector<Choice> choices(k);
  size_t combinations = 1;
  for (size_t j = 0; j < k; ++j) {
    Choice& c = choices[j];
    c.entry = free[j]->entry;
    c.perBucket = *request.bucketCubicMetres * *ledger.slot(c.entry).extras.bulkDensity;
    c.changed = std::fabs(x[j] - free[j]->q) > kRelativeZero * std::max(1.0, std::fabs(free[j]->q));
    c.exact = x[j] / c.perBucket;
    if (!c.changed) continue;
    const double down = std::floor(c.exact), up = std::ceil(c.exact);
    for (double n : {std::round(c.exact), down, up}) {
      if (n >= 0 && n * c.perBucket <= request.maxQuantity &&
          std::find(c.counts.begin(), c.counts.end(), n) == c.counts.end()) {
        c.counts.push_back(n);
      }
    }
    if (c.counts.empty()) c.counts.push_back(std::floor(request.maxQuantity / c.perBucket));
    if (combinations <= (size_t{1} << kMaxBucketChoices)) combinations *= c.counts.size();
  }
  const bool nearestOnly = combinations > (size_t{1} << kMaxBucketChoices);
  if (nearestOnly) combinations = 1;

  std::optional<std::vector<ProposedQuantity>> best;
  MixtureResults bestEvaluation;
  bool bestShows = false;
  double bestScore = HUGE_VAL;
  for (size_t combination = 0; combination < combinations; ++combination) {
    std::vector<ProposedQuantity> candidate(k);
    double offExact = 0;
    size_t rest = combination;
    for (size_t j = 0; j < k; ++j) {
      const Choice& c = choices[j];
      ProposedQuantity& p = candidate[j];
      p.entry = c.entry;
      p.changed = c.changed;
      p.quantity = static_cast<float>(free[j]->q);
      if (!c.changed) {
        p.buckets = free[j]->q / c.perBucket;
        continue;
      }
      const double n = nearestOnly ? c.counts.front() : c.counts[rest % c.counts.size()];
      if (!nearestOnly) rest /= c.counts.size();
      p.buckets = n;
      p.text = QuantityText(n * c.perBucket, -1);
      offExact += std::fabs(n - c.exact);
    }
    MixtureResults evaluated = EvaluateProposal(ledger, candidate, locale);
    const bool shows = ShowsTargets(evaluated, request, locale);
    const double score = shows ? offExact : Distance(evaluated, request);
    if (!best || (shows && !bestShows) || (shows == bestShows && score < bestScore)) {
      best = std::move(candidate);
      bestEvaluation = std::move(evaluated);
      bestShows = shows;
      bestScore = score;
    }
  }
  result.proposal = std::move(*best);
  result.evaluation = std::move(bestEvaluation);
  if (!bestShows) result.status = SolverStatus::Approximate;
}

SolverEntryFacts EntryFacts(const Part& p, SolverTarget target) {
  return {p.entry, p.material, OwnValue(p, target), std::nullopt};
}

}  // namespace

SolverResult SolveMixture(const MixtureLedger& ledger, const SolverRequest& request,
                          const NumberLocale& locale) {
  SolverResult result;
  SolverFacts& facts = result.facts;
  facts.maxQuantity = request.maxQuantity;
  facts.cnRatio = request.cnRatio;
  facts.moisturePct = request.moisturePct;
  auto fail = [&](SolverStatus status) {
    result.status = status;
    return result;
  };

  // The request.
  if (!request.cnRatio && !request.moisturePct) return fail(SolverStatus::NoTarget);
  facts.target = request.cnRatio ? SolverTarget::CnRatio : SolverTarget::Moisture;
  facts.targetValue = request.cnRatio ? *request.cnRatio : *request.moisturePct;
  if (request.cnRatio && !(*request.cnRatio > 0 && *request.cnRatio <= kSolverLargestCnRatio)) {
    return fail(SolverStatus::InvalidTarget);
  }
  if (request.moisturePct && !(*request.moisturePct >= 0 && *request.moisturePct < 100)) {
    facts.target = SolverTarget::Moisture;
    facts.targetValue = *request.moisturePct;
    return fail(SolverStatus::InvalidTarget);
  }
  if (!(request.maxQuantity > 0 && request.maxQuantity <= kSolverLargestLimit)) {
    return fail(SolverStatus::InvalidLimit);
  }

  std::vector<Part> parts(static_cast<size_t>(ledger.count()));
  for (int i = 1; i <= ledger.count(); ++i) {
    const MixtureSlot& s = ledger.slot(i);
    Part& p = parts[static_cast<size_t>(i - 1)];
    p.entry = i;
    p.material = std::string(MaterialName(s));
    p.q = s.quantity;
    // The evaluation's own products, in double from the stored singles.
    p.c = static_cast<double>(s.carbonPct) * (100 - static_cast<double>(s.basisMoisturePct));
    p.n = static_cast<double>(s.nitrogenPct) * (100 - static_cast<double>(s.basisMoisturePct));
    p.m = s.moisturePct;
    p.dryBasis = s.dryBasis;
  }
  for (int e : request.freeEntries) {
    if (e >= 1 && e <= ledger.count()) parts[static_cast<size_t>(e - 1)].free = true;
  }
  std::vector<const Part*> free;
  for (const Part& p : parts) {
    if (p.free) free.push_back(&p);
  }
  if (free.empty()) return fail(SolverStatus::NothingFree);
  if (request.bucketCubicMetres) {
    if (!(*request.bucketCubicMetres > 0 && *request.bucketCubicMetres <= kLargestBucket)) {
      return fail(SolverStatus::InvalidBucket);
    }
    for (const Part* p : free) {
      const std::optional<float> density = ledger.slot(p->entry).extras.bulkDensity;
      if (!density || !std::isfinite(*density) || !(*density > 0)) {
        facts.entries.push_back({p->entry, p->material, std::nullopt, std::nullopt});
      }
    }
    if (!facts.entries.empty()) return fail(SolverStatus::NoBulkDensity);
  }
  std::vector<SolverTarget> targets;
  if (request.cnRatio) targets.push_back(SolverTarget::CnRatio);
  if (request.moisturePct) targets.push_back(SolverTarget::Moisture);
  auto valueOf = [&](SolverTarget t) {
    return t == SolverTarget::CnRatio ? *request.cnRatio : *request.moisturePct;
  };
  if (targets.size() == 2 && free.size() < 2) return fail(SolverStatus::TooFewFree);

  // Already there: nothing changes.
  const bool todayInRange = std::all_of(free.begin(), free.end(), [&](const Part* p) {
    return p->q >= 0 && p->q <= request.maxQuantity;
  });
  MixtureResults today = EvaluateMixture(ledger, locale);
  if (todayInRange && ShowsTargets(today, request, locale)) {
    for (const Part* p : free) {
      ProposedQuantity& kept = result.proposal.emplace_back();
      kept.entry = p->entry;
      kept.quantity = static_cast<float>(p->q);
      if (request.bucketCubicMetres) {
        kept.buckets = BucketsOfTonnes(p->q, *request.bucketCubicMetres,
                                       ledger.slot(p->entry).extras.bulkDensity);
      }
    }
    result.evaluation = std::move(today);
    return result;
  }

  const auto isFixed = [](const Part& p) { return !p.free; };
  for (const Part* p : free) facts.entries.push_back(EntryFacts(*p, facts.target));
  facts.restValue = ValueOf(parts, facts.target, isFixed);
  const bool restEmpty =
      std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.free || p.q == 0; });
  facts.restEmpty = restEmpty;

  if (request.cnRatio) {
    double restNitrogen = 0;
    for (const Part& p : parts) {
      if (!p.free) restNitrogen += p.q * p.n;
    }
    const bool freeNitrogen =
        std::any_of(free.begin(), free.end(), [](const Part* p) { return p->n > 0; });
    if (!(restNitrogen > 0) && !freeNitrogen) return fail(SolverStatus::NoNitrogen);
    const bool noEffect =
        std::all_of(free.begin(), free.end(), [](const Part* p) { return p->c == 0 && p->n == 0; });
    if (noEffect) {
      const std::optional<double> rest = ValueOf(parts, SolverTarget::CnRatio, isFixed);
      if (!rest || !ShowsAs(SolverTarget::CnRatio, *rest, *request.cnRatio, locale)) {
        facts.target = SolverTarget::CnRatio;
        facts.targetValue = *request.cnRatio;
        facts.restValue = rest;
        const bool noDryMatter = std::all_of(
            free.begin(), free.end(), [](const Part* p) { return p->dryBasis && p->m == 100; });
        return fail(noDryMatter ? SolverStatus::FreeHasNoDryMatter : SolverStatus::FreeHasNoEffect);
      }
      // The ratio stays as the rest gives it; only the moisture, if asked, is left to meet.
      targets.erase(targets.begin());
      if (request.moisturePct) {
        facts.target = SolverTarget::Moisture;
        facts.targetValue = *request.moisturePct;
        for (size_t j = 0; j < free.size(); ++j) {
          facts.entries[j] = EntryFacts(*free[j], facts.target);
        }
        facts.restValue = ValueOf(parts, facts.target, isFixed);
      }
    }
  }

  // The equations over the free parts: sum over free of coefficient * x = -(rest's part).
  std::vector<LinearEquation> equations;
  for (SolverTarget t : targets) {
    LinearEquation e;
    for (const Part& p : parts) {
      const double a = Coefficient(p, t, valueOf(t));
      if (p.free) {
        e.coefficients.push_back(a);
      } else {
        e.rhs -= a * p.q;
      }
    }
    equations.push_back(std::move(e));
  }

  std::vector<double> x;
  if (equations.empty()) {
    // Nothing left to meet: the least change only brings today's quantities into range.
    for (const Part* p : free) x.push_back(std::clamp(p->q, 0.0, request.maxQuantity));
  } else if (free.size() == 1 && equations.size() == 1) {
    // The closed form: the ratio (or moisture) is a linear fraction of the one quantity.
    const double a = equations[0].coefficients[0], rhs = equations[0].rhs;
    const Part& p = *free[0];
    const double scale = std::fabs(Coefficient(p, facts.target, 0)) +
                         std::fabs(facts.targetValue) *
                             (facts.target == SolverTarget::CnRatio ? std::fabs(p.n) : 1.0);
    if (restEmpty) {
      const std::optional<double> own = OwnValue(p, facts.target);
      Reach(parts, facts.target, request.maxQuantity, facts);
      return fail(own && ShowsAs(facts.target, *own, facts.targetValue, locale)
                      ? SolverStatus::EmptyMixture
                      : SolverStatus::OutsideReach);
    }
    if (std::fabs(a) <= kRelativeZero * scale) {
      Reach(parts, facts.target, request.maxQuantity, facts);
      return fail(SolverStatus::OutsideReach);
    }
    const double needed = rhs / a;
    facts.entries[0].neededQuantity = needed;
    if (needed < 0 || needed > request.maxQuantity) {
      Reach(parts, facts.target, request.maxQuantity, facts);
      return fail(needed < 0 ? SolverStatus::OutsideReach : SolverStatus::BeyondRange);
    }
    x = {needed};
  } else {
    std::optional<std::vector<double>> exact;
    if (free.size() == 2 && equations.size() == 2) {
      // The 2x2 system, when it has one solution.
      const double a1 = equations[0].coefficients[0], a2 = equations[0].coefficients[1];
      const double w1 = equations[1].coefficients[0], w2 = equations[1].coefficients[1];
      const double r1 = equations[0].rhs, r2 = equations[1].rhs;
      const double det = a1 * w2 - a2 * w1;
      if (std::fabs(det) > kRelativeZero * (std::fabs(a1 * w2) + std::fabs(a2 * w1))) {
        const std::vector<double> solved = {(r1 * w2 - a2 * r2) / det, (a1 * r2 - r1 * w1) / det};
        if (restEmpty) return fail(SolverStatus::OutsideReach);
        for (size_t j = 0; j < 2; ++j) facts.entries[j].neededQuantity = solved[j];
        const double slack = kRelativeZero * 1e3 * request.maxQuantity;
        if (solved[0] < -slack || solved[1] < -slack) return fail(SolverStatus::OutsideReach);
        if (solved[0] > request.maxQuantity + slack || solved[1] > request.maxQuantity + slack) {
          return fail(SolverStatus::BeyondRange);
        }
        exact = {std::clamp(solved[0], 0.0, request.maxQuantity),
                 std::clamp(solved[1], 0.0, request.maxQuantity)};
      }
    }
    if (exact) {
      x = std::move(*exact);
    } else if (restEmpty && !HasNonZeroHomogeneousSolution(equations)) {
      // Only the free materials: the targets ask for proportions that no mix of them has.
      if (equations.size() == 1) Reach(parts, facts.target, request.maxQuantity, facts);
      return fail(SolverStatus::OutsideReach);
    } else {
      switch (CheckFeasibility(equations, request.maxQuantity)) {
        case Feasibility::Feasible:
          break;
        case Feasibility::NeedsLarger:
          if (equations.size() == 1) Reach(parts, facts.target, request.maxQuantity, facts);
          return fail(SolverStatus::BeyondRange);
        case Feasibility::Infeasible: {
          if (equations.size() == 1) {
            Reach(parts, facts.target, request.maxQuantity, facts);
            return fail(SolverStatus::OutsideReach);
          }
          // Two equations whose free coefficients are proportional: one moves with the other.
          double cross = 0, scale = 0;
          for (size_t j = 0; j < free.size(); ++j) {
            for (size_t i = 0; i < j; ++i) {
              const double a = equations[0].coefficients[i] * equations[1].coefficients[j];
              const double b = equations[0].coefficients[j] * equations[1].coefficients[i];
              cross = std::max(cross, std::fabs(a - b));
              scale = std::max(scale, std::fabs(a) + std::fabs(b));
            }
          }
          return fail(cross <= kRelativeZero * scale ? SolverStatus::Dependent
                                                     : SolverStatus::OutsideReach);
        }
      }
      std::vector<double> start;
      for (const Part* p : free) start.push_back(p->q);
      x = LeastChange(start, equations, request.maxQuantity);
    }
  }

  // A proposal must leave a mixture whose results have values (a gram counts as nothing).
  constexpr double kNoMass = 1e-6;  // t
  double total = 0, nitrogen = 0, nitrogenScale = 0;
  for (const Part& p : parts) {
    if (p.free) continue;
    total += p.q;
    nitrogen += p.q * p.n;
  }
  for (size_t j = 0; j < free.size(); ++j) {
    total += x[j];
    nitrogen += x[j] * free[j]->n;
  }
  for (const Part& p : parts) nitrogenScale = std::max(nitrogenScale, std::fabs(p.n));
  if (!(total > kNoMass) || (request.cnRatio && !(nitrogen > kNoMass * nitrogenScale))) {
    return fail(SolverStatus::EmptyMixture);
  }

  result.status = SolverStatus::Solved;
  if (request.bucketCubicMetres) {
    ProposeInBuckets(ledger, request, free, x, locale, result);
  } else {
    Propose(ledger, request, free, x, locale, result);
  }
  return result;
}

}  // namespace murvela
