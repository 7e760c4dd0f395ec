#include "core/recipe_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/numeric_text.h"

namespace murvela {
namespace {

const NumberLocale kCzech = CzechNumberLocale();
using enum SolverStatus;

}  // namespace

void PrintTo(SolverStatus s, std::ostream* os) { *os << "SolverStatus " << static_cast<int>(s); }

namespace {

struct Material {
  const char* name;
  const char* carbon;
  const char* nitrogen;
  const char* phosphate;
  const char* moisture;
  const char* flag;  // "-1" per dry matter, "0" per fresh mass
};
// Own C:N 18, moisture 75, per fresh mass.
const Material kManure{"Hnůj skotu", "9", "0,5", "0,3", "75", "0"};
// Own C:N 90 per dry matter, moisture 15.
const Material kStraw{"Pšeničná sláma", "45", "0,5", "0,2", "15", "-1"};
// Own C:N 16,7, moisture 80, per fresh mass.
const Material kGrass{"Tráva", "10", "0,6", "0,2", "80", "0"};
const Material kSawdust{"Piliny", "50", "0", "0,1", "30", "-1"};  // no nitrogen
const Material kWater{"Voda", "0", "0", "0", "100", "0"};         // adds moisture only
const Material kSludge{"Kal", "40", "1", "1", "100", "-1"};       // no dry matter at all
const Material kStone{"Kámen", "0", "0", "0", "5", "0"};          // no carbon, no nitrogen
// Own C:N 8,75 per dry matter, moisture 30: lowers both C:N and moisture.
const Material kPoultry{"Drůbeží trus", "35", "4", "3", "30", "-1"};
// The evaluation's worked examples: alone C:N 40 and 30, moisture 60 and 80.
const Material kFresh{"A", "40", "1", "0,5", "60", "0"};
const Material kDry{"B", "45", "1,5", "1", "80", "-1"};

struct Entry {
  Material material;
  double quantity;
};

MixtureLedger Ledger(const std::vector<Entry>& entries) {
  MixtureLedger l;
  for (const Entry& e : entries) {
    const Material& m = e.material;
    EXPECT_TRUE(
        l.AddEntry(m.name, m.carbon, m.nitrogen, m.phosphate, m.moisture, m.flag, kCzech).added());
    l.SetCurrentQuantity(e.quantity);
  }
  return l;
}

// The proposal applied as "Použít" applies it: each changed entry made current and its text
// written into the quantity box, whose change runs ApplyQuantityText. What the main window
// then shows.
MixtureDisplay ApplyThroughTheBox(MixtureLedger& ledger, const SolverResult& r) {
  EvaluationTotals totals;
  MixtureDisplay shown = totals.MixtureEvaluation(ledger, kCzech);
  for (const ProposedQuantity& p : r.proposal) {
    if (!p.changed) continue;
    EXPECT_TRUE(ledger.SelectEntry(ledger.slot(p.entry).label));
    shown.Update(totals.ApplyQuantityText(ledger, p.text, kCzech));
    EXPECT_EQ(ledger.slot(p.entry).quantity, p.quantity) << p.text;
  }
  return shown;
}

// A proposal is what the main window will show, and it shows the targets.
void ExpectProposalShowsTargets(const MixtureLedger& before, const SolverRequest& request,
                                const SolverResult& r) {
  ASSERT_TRUE(r.hasProposal());
  EXPECT_EQ(r.status, Solved);
  MixtureLedger ledger = before;
  const MixtureDisplay shown = ApplyThroughTheBox(ledger, r);
  EXPECT_EQ(shown.cnRatio, r.evaluation.display.cnRatio);
  EXPECT_EQ(shown.moisture, r.evaluation.display.moisture);
  EXPECT_EQ(shown.phosphate, r.evaluation.display.phosphate);
  if (request.cnRatio) {
    const float t = static_cast<float>(*request.cnRatio);
    EXPECT_EQ(shown.cnRatio.text, FormatPattern(t, t < 100 ? "###0.0" : "###0", kCzech));
    const bool green = kCnBandLow < t && t < kCnBandHigh;
    EXPECT_EQ(shown.cnRatio.color, green ? ResultColor::BandGreen : ResultColor::OutOfBandRed);
  }
  if (request.moisturePct) {
    EXPECT_EQ(shown.moisture.text,
              FormatPattern(static_cast<float>(*request.moisturePct), "###0", kCzech));
  }
  for (const ProposedQuantity& p : r.proposal) {
    EXPECT_GE(p.quantity, 0.0f);
    EXPECT_LE(p.quantity, request.maxQuantity);
    if (!p.changed) {
      EXPECT_EQ(p.quantity, before.slot(p.entry).quantity);
    }
  }
}

SolverRequest Request(std::optional<double> cn, std::optional<double> moisture,
                      std::vector<int> free, double max = 100) {
  return {cn, moisture, std::move(free), max, std::nullopt};
}

struct Case {
  const char* what;
  std::vector<Entry> entries;
  SolverRequest request;
  SolverStatus status;
  // For a proposal: the texts of the changed entries, in entry order ("" = any).
  std::vector<std::string> texts = {};
};

TEST(SolveMixture, CasesTable) {
  const Case cases[] = {
      // One free entry, one target: the closed form.
      {"straw brings manure to 30", {{kManure, 20}, {kStraw, 0}}, Request(30, {}, {2}), Solved},
      {"the worked examples: A to C:N 35 beside 5 t of B",
       {{kFresh, 0}, {kDry, 5}},
       Request(35, {}, {1}),
       Solved,
       {"1.5"}},
      {"the worked examples: B to moisture 70 beside 10 t of A",
       {{kFresh, 10}, {kDry, 0}},
       Request({}, 70, {2}),
       Solved,
       {"10"}},
      {"a nitrogen-free material raises the ratio",
       {{kManure, 20}, {kSawdust, 0}},
       Request(30, {}, {2}),
       Solved},
      {"reaching 80 needs 729 t, allowed when the limit is 1000",
       {{kManure, 100}, {kStraw, 0}},
       Request(80, {}, {2}, 1000),
       Solved},
      {"already at the target: nothing changes",
       {{kFresh, 0}, {kDry, 5}},
       Request(30, {}, {2}),
       Solved},
      // Two free entries, two targets: the 2x2 system (4,71 t straw, 5,29 t water).
      {"straw and water: C:N 30 and moisture 70",
       {{kManure, 20}, {kStraw, 0}, {kWater, 0}},
       Request(30, 70, {2, 3}),
       Solved},
      // More free: the least change.
      {"straw or sawdust, one target",
       {{kManure, 20}, {kStraw, 2}, {kSawdust, 1}},
       Request(30, {}, {2, 3}),
       Solved},
      {"three free, two targets",
       {{kManure, 20}, {kStraw, 5}, {kPoultry, 1}, {kWater, 1}},
       Request(30, 60, {2, 3, 4}),
       Solved},
      {"every entry free, started from today's",
       {{kManure, 20}, {kStraw, 5}, {kPoultry, 1}},
       Request(30, 60, {1, 2, 3}),
       Solved},
      {"a free material of no effect beside one that reaches",
       {{kManure, 20}, {kStraw, 0}, {kStone, 4}},
       Request(30, {}, {2, 3}),
       Solved},

      // The reasons for no proposal.
      {"no target", {{kManure, 20}}, Request({}, {}, {1}), NoTarget},
      {"nothing ticked", {{kManure, 20}, {kStraw, 1}}, Request(30, {}, {}), NothingFree},
      {"ticked entries beyond the mixture are ignored",
       {{kManure, 20}},
       Request(30, {}, {0, 2}),
       NothingFree},
      {"two targets, one free", {{kManure, 20}, {kStraw, 1}}, Request(30, 55, {2}), TooFewFree},
      {"C:N target 0", {{kManure, 20}, {kStraw, 1}}, Request(0, {}, {2}), InvalidTarget},
      {"moisture target 100 %", {{kManure, 20}, {kStraw, 1}}, Request({}, 100, {2}), InvalidTarget},
      {"no limit", {{kManure, 20}, {kStraw, 1}}, Request(30, {}, {2}, 0), InvalidLimit},
      {"below both own ratios", {{kManure, 20}, {kStraw, 0}}, Request(10, {}, {2}), OutsideReach},
      {"above the free material's own ratio",
       {{kManure, 20}, {kStraw, 0}},
       Request(95, {}, {2}),
       OutsideReach},
      {"a nitrogen-free material cannot lower the ratio",
       {{kManure, 20}, {kSawdust, 0}},
       Request(15, {}, {2}),
       OutsideReach},
      {"the rest is empty", {{kManure, 0}, {kStraw, 0}}, Request(30, {}, {2}), OutsideReach},
      {"729 t needed, 100 allowed",
       {{kManure, 100}, {kStraw, 0}},
       Request(80, {}, {2}),
       BeyondRange},
      {"no nitrogen anywhere", {{kSawdust, 5}, {kSawdust, 0}}, Request(30, {}, {2}), NoNitrogen},
      {"moisture 100 % per dry matter",
       {{kManure, 20}, {kSludge, 0}},
       Request(30, {}, {2}),
       FreeHasNoDryMatter},
      {"neither carbon nor nitrogen",
       {{kManure, 20}, {kStone, 0}},
       Request(30, {}, {2}),
       FreeHasNoEffect},
      {"the same material twice cannot set both targets",
       {{kManure, 20}, {kStraw, 0}, {kStraw, 0}},
       Request(30, 55, {2, 3}),
       Dependent},
      {"straw and water cannot dry the pile",
       {{kManure, 20}, {kStraw, 0}, {kWater, 0}},
       Request(30, 30, {2, 3}),
       OutsideReach},
      {"2x2 beyond the limit",
       {{kManure, 100}, {kStraw, 0}, {kWater, 0}},
       Request(30, 80, {2, 3}),
       BeyondRange},
      {"many free, out of reach",
       {{kManure, 20}, {kStraw, 1}, {kGrass, 1}},
       Request(120, {}, {2, 3}),
       OutsideReach},
      {"many free, beyond the limit",
       {{kManure, 100}, {kStraw, 1}, {kSawdust, 1}},
       Request(90, {}, {2, 3}),
       BeyondRange},
      {"everything free and empty: no size",
       {{kManure, 0}, {kStraw, 0}},
       Request(30, {}, {1, 2}),
       EmptyMixture},
      {"three wet or high-carbon materials cannot give 30 and 60 alone",
       {{kManure, 20}, {kStraw, 5}, {kGrass, 3}},
       Request(30, 60, {1, 2, 3}),
       OutsideReach},
      {"manure and grass alone cannot reach C:N 30",
       {{kManure, 20}, {kGrass, 3}},
       Request(30, {}, {1, 2}),
       OutsideReach},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MixtureLedger ledger = Ledger(c.entries);
    const SolverResult r = SolveMixture(ledger, c.request, kCzech);
    EXPECT_EQ(r.status, c.status);
    if (c.status != Solved) {
      EXPECT_TRUE(r.proposal.empty());
      continue;
    }
    ExpectProposalShowsTargets(ledger, c.request, r);
    std::vector<std::string> texts;
    for (const ProposedQuantity& p : r.proposal) {
      if (p.changed) texts.push_back(p.text);
    }
    if (!c.texts.empty()) {
      EXPECT_EQ(texts, c.texts);
    }
  }
}

TEST(SolveMixture, ProposalsAreHundredthsOfATonneWhereTheyShowTheTarget) {
  // 20 t manure, straw free for C:N 30: exactly 4.70588... t; 4.71 shows 30,0 in green.
  const MixtureLedger ledger = Ledger({{kManure, 20}, {kStraw, 0}});
  const SolverResult r = SolveMixture(ledger, Request(30, {}, {2}), kCzech);
  ASSERT_EQ(r.status, Solved);
  ASSERT_EQ(r.proposal.size(), 1u);
  EXPECT_EQ(r.proposal[0].entry, 2);
  EXPECT_EQ(r.proposal[0].text, "4.71");
  EXPECT_EQ(r.evaluation.display.cnRatio.text, "30,0");
  EXPECT_EQ(r.evaluation.display.cnRatio.color, ResultColor::BandGreen);

  // Straw and water for C:N 30 and moisture 70: straw as above, 5.294... t of water.
  const MixtureLedger three = Ledger({{kManure, 20}, {kStraw, 0}, {kWater, 0}});
  const SolverResult both = SolveMixture(three, Request(30, 70, {2, 3}), kCzech);
  ASSERT_EQ(both.status, Solved);
  EXPECT_EQ(both.proposal[0].text, "4.71");
  EXPECT_EQ(both.proposal[1].text, "5.29");
  EXPECT_EQ(both.evaluation.display.moisture.text, "70");
}

TEST(SolveMixture, LeastChangeMovesWhatMovesTheTargetMost) {
  // Straw and sawdust are free; both raise C:N. The least squared change splits the work by
  // each one's pull on the equation (coefficient c - 30 n per tonne): straw 2550, sawdust 3500.
  // (About 7 and 9.6 t more, so the texts' hundredths hardly matter.)
  const MixtureLedger ledger = Ledger({{kManure, 100}, {kStraw, 2}, {kSawdust, 1}});
  const SolverResult r = SolveMixture(ledger, Request(30, {}, {2, 3}), kCzech);
  ASSERT_EQ(r.status, Solved);
  const double straw = r.proposal[0].quantity - 2.0, sawdust = r.proposal[1].quantity - 1.0;
  EXPECT_GT(straw, 0);
  EXPECT_NEAR(sawdust / straw, 3500.0 / 2550.0, 0.005);
  // A fixed entry keeps its quantity.
  EXPECT_EQ(r.evaluation.totals.totalMass,
            100.0f + r.proposal[0].quantity + r.proposal[1].quantity);
}

TEST(SolveMixture, FactsNameTheMaterialAndItsNumbers) {
  {
    // Straw (C:N 90) cannot bring manure (C:N 18) to C:N 10: it would need a negative quantity.
    const SolverResult r =
        SolveMixture(Ledger({{kManure, 20}, {kStraw, 0}}), Request(10, {}, {2}), kCzech);
    ASSERT_EQ(r.status, OutsideReach);
    ASSERT_EQ(r.facts.entries.size(), 1u);
    const SolverEntryFacts& e = r.facts.entries[0];
    EXPECT_EQ(e.entry, 2);
    EXPECT_EQ(e.material, "Pšeničná sláma");
    EXPECT_NEAR(*e.ownValue, 90, 1e-9);
    EXPECT_NEAR(*r.facts.restValue, 18, 1e-9);
    // 20 (900 - 10 * 50) + q (3825 - 10 * 42.5) = 0
    EXPECT_NEAR(*e.neededQuantity, -8000.0 / 3400.0, 1e-9);
    EXPECT_EQ(r.facts.target, SolverTarget::CnRatio);
    EXPECT_EQ(r.facts.targetValue, 10);
    // Within 0..100 t of straw the mixture's C:N runs from the manure's 18 up.
    EXPECT_NEAR(*r.facts.reachLow, 18, 1e-9);
    EXPECT_NEAR(*r.facts.reachHigh, (18000 + 382500) / (1000 + 4250.0), 1e-9);
  }
  {
    const SolverResult r =
        SolveMixture(Ledger({{kManure, 100}, {kStraw, 0}}), Request(80, {}, {2}), kCzech);
    ASSERT_EQ(r.status, BeyondRange);
    EXPECT_NEAR(*r.facts.entries[0].neededQuantity, 310000.0 / 425.0, 1e-6);
    EXPECT_EQ(r.facts.maxQuantity, 100);
  }
  {
    // Sawdust has no nitrogen: no own ratio, and the ratio grows without end with it.
    const SolverResult r =
        SolveMixture(Ledger({{kManure, 20}, {kSawdust, 0}}), Request(15, {}, {2}), kCzech);
    ASSERT_EQ(r.status, OutsideReach);
    EXPECT_FALSE(r.facts.entries[0].ownValue);
    EXPECT_NEAR(*r.facts.reachLow, 18, 1e-9);
  }
  {
    // No nitrogen in the rest either: the reach has no value at all.
    const SolverResult r =
        SolveMixture(Ledger({{kSawdust, 5}, {kSawdust, 0}}), Request(30, {}, {2}), kCzech);
    EXPECT_EQ(r.status, NoNitrogen);
    EXPECT_FALSE(r.facts.restValue);
  }
  {
    const SolverResult r = SolveMixture(Ledger({{kManure, 20}, {kStraw, 0}, {kWater, 0}}),
                                        Request(30, 30, {2, 3}), kCzech);
    ASSERT_EQ(r.status, OutsideReach);
    ASSERT_EQ(r.facts.entries.size(), 2u);
    EXPECT_GT(*r.facts.entries[0].neededQuantity, 0);
    EXPECT_LT(*r.facts.entries[1].neededQuantity, 0);  // water would have to be taken out
    EXPECT_EQ(*r.facts.cnRatio, 30);
    EXPECT_EQ(*r.facts.moisturePct, 30);
  }
}

TEST(SolveMixture, NothingChangesBeforeItIsApplied) {
  const MixtureLedger ledger = Ledger({{kManure, 20}, {kStraw, 0}});
  const MixtureLedger copy = ledger;
  (void)SolveMixture(ledger, Request(30, 55, {1, 2}), kCzech);
  for (int i = 0; i < MixtureLedger::kSlotCount; ++i) {
    EXPECT_EQ(ledger.slot(i).quantity, copy.slot(i).quantity);
  }
  EXPECT_EQ(ledger.current(), copy.current());
}

TEST(SolveMixture, AFreeEntryOfNoUseKeepsItsQuantity) {
  // Stone moves neither C:N nor anything the target asks; the least change leaves it.
  const MixtureLedger ledger = Ledger({{kManure, 20}, {kStraw, 0}, {kStone, 4}});
  const SolverResult r = SolveMixture(ledger, Request(30, {}, {2, 3}), kCzech);
  ASSERT_EQ(r.status, Solved);
  EXPECT_FALSE(r.proposal[1].changed);
  EXPECT_EQ(r.proposal[1].quantity, 4.0f);
}

TEST(SolveMixture, RandomMixturesEitherShowTheTargetsOrSayWhyNot) {
  // Catalogue-like materials and requests; a proposal is always what the main window then
  // shows, and each reason agrees with a second solve that allows far more.
  std::mt19937 random(21);
  auto pick = [&](double lo, double hi) {
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(random);
  };
  auto text = [](double v) {
    std::string s = std::to_string(v);
    for (char& c : s) {
      if (c == '.') c = ',';
    }
    return s;
  };
  int solved = 0, approximate = 0;
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    MixtureLedger ledger;
    const int n = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) {
      const std::string c = text(pick(0, 55)), nitrogen = text(random() % 6 ? pick(0, 4) : 0),
                        p = text(pick(0, 3)), m = text(random() % 9 ? pick(5, 90) : 100);
      ASSERT_TRUE(ledger
                      .AddEntry("m" + std::to_string(i), c, nitrogen, p, m,
                                random() % 2 ? "-1" : "0", kCzech)
                      .added());
      ledger.SetCurrentQuantity(random() % 4 ? pick(0, 60) : 0);
    }
    SolverRequest request;
    if (random() % 4) request.cnRatio = pick(12, 45);
    if (!request.cnRatio || random() % 2) request.moisturePct = pick(35, 75);
    for (int i = 1; i <= n; ++i) {
      if (random() % 2) request.freeEntries.push_back(i);
    }
    const SolverResult r = SolveMixture(ledger, request, kCzech);
    if (r.status == Solved) {
      ++solved;
      ExpectProposalShowsTargets(ledger, request, r);
      continue;
    }
    if (r.status == Approximate) {
      ++approximate;
      continue;
    }
    EXPECT_TRUE(r.proposal.empty());
    SolverRequest more = request;
    more.maxQuantity = kSolverLargestLimit;
    const SolverStatus wider = SolveMixture(ledger, more, kCzech).status;
    if (r.status == BeyondRange) {
      EXPECT_TRUE(wider == Solved || wider == Approximate || wider == BeyondRange);
    } else {
      EXPECT_EQ(wider, r.status);
    }
  }
  EXPECT_GT(solved, 250);
  EXPECT_LE(approximate, 3);
}

TEST(SolveMixture, AHundredFreeEntriesAndTwoTargets) {
  MixtureLedger ledger;
  for (int i = 0; i < MixtureLedger::kMaxEntries; ++i) {
    const Material& m = i % 3 == 0 ? kManure : i % 3 == 1 ? kStraw : kPoultry;
    ASSERT_TRUE(
        ledger.AddEntry(m.name, m.carbon, m.nitrogen, m.phosphate, m.moisture, m.flag, kCzech)
            .added());
    ledger.SetCurrentQuantity(1 + i % 7);
  }
  SolverRequest request = Request(30, 60, {});
  for (int i = 1; i <= MixtureLedger::kMaxEntries; ++i) request.freeEntries.push_back(i);
  const SolverResult r = SolveMixture(ledger, request, kCzech);
  ExpectProposalShowsTargets(ledger, request, r);
}

}  // namespace
}  // namespace murvela
