#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/mixture_ledger.h"
#include "core/number_locale.h"

namespace murvela {

// One entry of a recipe: the material as it was inserted (its name and the values AddEntry
// stored) and its quantity. It stands on its own, without the catalogue it came from.
struct RecipeEntry {
  std::string material;  // the record's name
  float quantity = 0;    // tonnes
  float carbonPct = 0;
  float nitrogenPct = 0;
  float phosphatePct = 0;
  float moisturePct = 0;
  bool dryBasis = false;  // contents per dry matter
  MaterialExtras extras = {};  // for the recipe sheet's figures only

  friend bool operator==(const RecipeEntry&, const RecipeEntry&) = default;
};

// A recipe ("receptura zakládky"): the pile it is for, a date, a note and its entries.
struct Recipe {
  std::string pileName;  // the pile or windrow, free text
  std::string date;      // ISO 8601 "YYYY-MM-DD", or empty
  std::string note;      // free text, lines separated by "\n"
  std::vector<RecipeEntry> entries;

  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The material name of an entry's slot: its label without the leading entry number and ". ".
std::string_view MaterialName(const MixtureSlot& slot);

// Entries 1..count of the ledger, in order.
std::vector<RecipeEntry> LedgerEntries(const MixtureLedger& ledger);

// Makes `entries` the mixture with the ledger's own operations: ResetCounters, AddEntry of
// each (texts that read back as exactly the stored values), its extras, and each quantity set
// exactly.
// All or nothing: on a refusal (more than kMaxEntries entries) the ledger is unchanged.
// Slot 0 and the slots above the new count keep what they held, as after ResetCounters.
// The last entry is current afterwards (none when `entries` is empty).
AddEntryResult RebuildLedger(MixtureLedger& ledger, const std::vector<RecipeEntry>& entries);

// The text to write into the quantity box so that its change stores exactly `q`: the text the
// mixture panel writes (RenderQuantityText) where it reads back as q, else the shortest text
// with a decimal point that does (RenderQuantityText keeps seven significant digits, a typed
// quantity may hold more).
std::string ExactQuantityText(float q, const NumberLocale& locale);

// Removes entry `entry` (1..count) by rebuilding the ledger from the others with their
// quantities; the numbers of the later entries close up. False, with nothing changed, for an
// entry outside 1..count.
bool RemoveEntry(MixtureLedger& ledger, int entry);

}  // namespace murvela
