#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/mixture_evaluation.h"
#include "core/mixture_ledger.h"
#include "core/number_locale.h"

namespace murvela {

// The recipe solver ("Dopočítat"): quantities for the entries the user lets change, so that
// the mixture reaches a target C:N ratio and, optionally, a target moisture.
//
// Both targets are linear in the quantities: C:N = R means sum q (c - R n) = 0, with
// c = C (100 - b) and n = N (100 - b) per entry as in the evaluation, and moisture = M means
// sum q (m - M) = 0. So one free entry and one target is a closed form, two free entries and
// two targets a 2x2 system, and otherwise the least change from today's quantities (the
// smallest sum of squared changes) meeting the targets within 0..maxQuantity per free entry.
//
// A proposal is a quantity text per changed entry, as the quantity box takes it, and its
// evaluation: the ledger with those texts applied through ApplyQuantityText and evaluated by
// EvaluateMixture, so it shows exactly what the main window will show once applied. The texts
// are the coarsest (whole hundredths of a tonne first) whose evaluation shows each target as
// the target itself would show (the same text and, for C:N, the same side of the band).

enum class SolverTarget { CnRatio, Moisture };

// The largest target C:N and per-entry limit a request may ask.
inline constexpr double kSolverLargestCnRatio = 1e4;
inline constexpr double kSolverLargestLimit = 1e6;  // t; every sum stays far inside a single

struct SolverRequest {
  std::optional<double> cnRatio;      // target C:N
  std::optional<double> moisturePct;  // target moisture, % of the total mass
  std::vector<int> freeEntries;       // entries 1..count that may change (others are ignored)
  double maxQuantity = 100;           // t per free entry; the user may allow more
  // Answer in whole buckets of a loader of this many m³: each changed quantity is a whole
  // number of buckets at its material's bulk density (which every free material then needs),
  // the combination nearest the exact answer whose evaluation shows the targets, else the one
  // nearest the targets (Approximate).
  std::optional<double> bucketCubicMetres = std::nullopt;
};

enum class SolverStatus {
  Solved,
  Approximate,         // a proposal, but no quantity text makes a target show as asked
  NoTarget,            // neither target given
  NothingFree,         // no entry may change
  TooFewFree,          // two targets need at least two free entries
  InvalidTarget,       // `facts.target`: C:N not within 0 < R <= kSolverLargestCnRatio, or
                       // moisture not within 0 <= M < 100 %
  InvalidLimit,        // maxQuantity not within 0 < max <= kSolverLargestLimit
  NoNitrogen,          // neither the free materials nor the rest carry nitrogen: no C:N at all
  FreeHasNoDryMatter,  // the free material(s) have moisture 100 % with contents per dry matter:
                       // they bring neither carbon nor nitrogen and cannot move C:N
  FreeHasNoEffect,     // the free material(s) carry neither carbon nor nitrogen
  OutsideReach,        // the target lies outside what the free materials can give at any
                       // quantity (it would need a negative, or an endless, quantity)
  BeyondRange,         // reachable, but only with more than maxQuantity of a free material
  Dependent,           // the free materials move both targets alike: they cannot set both
  EmptyMixture,        // the targets fix only proportions and nothing else gives the mixture
                       // a size: every quantity would be 0 (give a fixed entry a quantity)
  NoBulkDensity,       // an answer in buckets, but `facts.entries` have no bulk density
  InvalidBucket,       // a bucket size not within 0 < size <= kLargestBucket
};

// One free entry as the reason concerns it.
struct SolverEntryFacts {
  int entry = 0;
  std::string material;
  std::optional<double> ownValue;        // the material's own C:N (none without nitrogen) or
                                         // moisture, for `SolverFacts::target`
  std::optional<double> neededQuantity;  // t that the target would need (negative, beyond the
                                         // limit); none when no quantity would do
};

// The facts behind a status, for a concrete sentence.
struct SolverFacts {
  std::optional<double> cnRatio, moisturePct;   // the targets asked for
  SolverTarget target = SolverTarget::CnRatio;  // the target the reason concerns
  double targetValue = 0;
  std::vector<SolverEntryFacts> entries;  // the free entries it concerns
  std::optional<double> restValue;        // the fixed rest's C:N or moisture; none when the
                                          // rest has no nitrogen (C:N) or no quantity
  bool restEmpty = false;                 // no fixed entry has a quantity
  double maxQuantity = 0;
  // With one target: the least and greatest value the free materials can give within
  // 0..maxQuantity (none for an end without a value, e.g. an endless C:N).
  std::optional<double> reachLow, reachHigh;
};

struct ProposedQuantity {
  int entry = 0;
  bool changed = false;  // false: today's quantity stays (no text to write)
  std::string text;      // what to write into the quantity box (decimal point); empty if unchanged
  float quantity = 0;    // what the box's change stores from `text` (today's when unchanged)
  // In an answer in buckets: the buckets of `quantity` (whole for a changed entry).
  std::optional<double> buckets;
};

struct SolverResult {
  SolverStatus status = SolverStatus::Solved;
  SolverFacts facts;
  std::vector<ProposedQuantity> proposal;  // every free entry, for Solved and Approximate
  MixtureResults evaluation;               // the proposal evaluated, for Solved and Approximate

  bool hasProposal() const {
    return status == SolverStatus::Solved || status == SolverStatus::Approximate;
  }
};

SolverResult SolveMixture(const MixtureLedger& ledger, const SolverRequest& request,
                          const NumberLocale& locale);

}  // namespace murvela
