/*
 * Copies a ledger's entries out as plain values and puts them back by adding each one afresh
 * through AddEntry. Removal is built on that pair: copy out, drop one, rebuild. The percentages
 * travel as exact text, so a rebuild does not shift them by rounding.
 */
#include "core/recipe.h"

#include <charconv>
#include <optional>

#include "core/number_locale.h"
#include "core/numeric_text.h"

namespace murvela {
namespace {

// The shortest text that reads back, correctly rounded, as exactly `value` (decimal point,
// exponent where shorter).
std::string ExactText(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string_view MaterialName(const MixtureSlot& slot) {
  // The label is EntryNumberText(n) + ". " + name.
  std::string_view label = slot.label;
  size_t pos = 0;
  if (pos < label.size() && (label[pos] == ' ' || label[pos] == '-')) ++pos;
  const size_t digits = pos;
  while (pos < label.size() && label[pos] >= '0' && label[pos] <= '9') ++pos;
  // "12. Hay" gives "Hay", while a label without a number and ". " comes back whole. The view
  // points into the slot's label, so copy it if it has to outlive the slot.
  if (pos == digits || label.substr(pos, 2) != ". ") return label;
  return label.substr(pos + 2);
}

std::vector<RecipeEntry> LedgerEntries(const MixtureLedger& ledger) {
  std::vector<RecipeEntry> entries;
  entries.reserve(static_cast<size_t>(ledger.count()));
  for (int i = 1; i <= ledger.count(); ++i) {
    const MixtureSlot& s = ledger.slot(i);
    entries.push_back({std::string(MaterialName(s)), s.quantity, s.carbonPct, s.nitrogenPct,
                       s.phosphatePct, s.moisturePct, s.dryBasis, s.extras});
  }
  return entries;
}

AddEntryResult RebuildLedger(MixtureLedger& ledger, const std::vector<RecipeEntry>& entries) {
  const NumberLocale locale = EnglishNumberLocale();  // the locale ExactText writes
  // All the work is done on a copy, so a refused entry leaves the caller's ledger as it was.
  MixtureLedger scratch = ledger;
  scratch.ResetCounters();
  for (const RecipeEntry& e : entries) {
    AddEntryResult added = scratch.AddEntry(
        e.material, ExactText(e.carbonPct), ExactText(e.nitrogenPct), ExactText(e.phosphatePct),
        ExactText(e.moisturePct), e.dryBasis ? "-1" : "0", locale);
    if (!added.added()) return added;
    // count() serves as the number of the entry just added, so this has to follow its own AddEntry
    // and come before the next one.
    scratch.SetExtras(scratch.count(), e.extras);
    scratch.SetCurrentQuantity(e.quantity);
  }
  ledger = scratch;
  return {};
}

std::string ExactQuantityText(float q, const NumberLocale& locale) {
  std::string text = RenderQuantityText(q, locale);
  const std::optional<float> back = RoundToSingle(ParseLeadingNumber(text));
  if (back && *back == q) return text;
  return ExactText(q);
}

bool RemoveEntry(MixtureLedger& ledger, int entry) {
  if (entry < 1 || entry > ledger.count()) return false;
  std::vector<RecipeEntry> entries = LedgerEntries(ledger);
  // Entries count from 1 and the vector from 0, so removing entry 3 erases index 2.
  entries.erase(entries.begin() + (entry - 1));
  return RebuildLedger(ledger, entries).added();
}

}  // namespace murvela
