#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/number_locale.h"

namespace murvela {

// An entry number as the ledger and the mixture panel show it: one blank (the sign position
// of a non-negative number), then the digits: " 7", " 100", " 0". A negative number, which
// no entry has, gets its "-" in the sign position instead.
std::string EntryNumberText(int16_t n);

// What a material brings beyond the six values an entry is evaluated with, for the recipe
// sheet only: none where the record has no value (or no such field). Contents are on the
// record's own basis, like the others.
struct MaterialExtras {
  std::optional<float> organicMatterPct;  // "organické látky" (combustibles), %
  std::optional<float> bulkDensity;       // "objemová hmotnost", t/m³ of the mass as it is
  std::optional<float> potassiumPct;      // "draslík, K2O", %

  friend bool operator==(const MaterialExtras&, const MaterialExtras&) = default;
};

// The extras from the record's field texts in `locale` ("" or a text that is no number: none).
MaterialExtras ReadMaterialExtras(std::string_view organicMatterText, std::string_view bulkDensityText,
                                  std::string_view potassiumText, const NumberLocale& locale);

// One slot of the mixture: a material copied from the catalogue and its quantity in tonnes.
struct MixtureSlot {
  std::string label;            // EntryNumberText(slot) + ". " + material name
  float quantity = 0;           // tonnes
  float carbonPct = 0;          // "uhlík, C"
  float nitrogenPct = 0;        // "dusík, N"
  float phosphatePct = 0;       // "fosfor, P2O5"
  float basisMoisturePct = 0;   // moisture taken off before the contents apply; 0 per fresh mass
  float moisturePct = 0;        // "vlhkost"
  bool dryBasis = false;        // the record gives its contents per dry matter ("údaje v sušině")
  MaterialExtras extras;        // AddEntry clears them; SetExtras sets them

  friend bool operator==(const MixtureSlot&, const MixtureSlot&) = default;
};

// What AddEntry did. On a refusal nothing in the ledger changed.
struct AddEntryResult {
  enum class Status {
    Added,
    MixtureFull,      // count was already kMaxEntries
    FieldNotANumber,  // `field` names the catalogue field whose text is no number
  };
  Status status = Status::Added;
  // The catalogue field whose text is no number: "uhlík, C", "dusík, N", "fosfor, P2O5" or
  // "vlhkost"; empty otherwise. The window words the refusal for the user.
  std::string field;

  bool added() const { return status == Status::Added; }
};

// The mixture: slots 0..100, entries in slots 1..count, slot 0 never an entry (the quantity
// controls edit it while the mixture is empty, and no result reads it). Every operation
// leaves the ledger consistent before it returns and touches no slot outside 0..100.
class MixtureLedger {
 public:
  static constexpr int16_t kMaxEntries = 100;
  static constexpr int kSlotCount = kMaxEntries + 1;

  int16_t count() const { return count_; }
  int16_t current() const { return current_; }
  // Slot `index` (0..100); throws std::out_of_range beyond.
  const MixtureSlot& slot(int index) const {
    if (index < 0 || index >= kSlotCount) ThrowSlotOutOfRange();
    return slots_[static_cast<size_t>(index)];
  }

  // current := 0, then count := 0; labels, contents and quantities stay.
  void ResetCounters();

  // Quantities of slots 1..100 := 0; slot 0 and everything else stay.
  void ClearQuantities();

  // Appends the material given by the texts of the current record (read with `locale`) in
  // slot count + 1 and makes it current. Per fresh mass exactly when `dryBasisFlagText` is
  // "0". The quantity is not written (it is 0 already). Refused, with nothing written, when
  // the mixture is full or a contents text is no number (the first such field in the order
  // carbon, nitrogen, P2O5, moisture is named).
  AddEntryResult AddEntry(std::string_view nameText, std::string_view carbonText,
                          std::string_view nitrogenText, std::string_view phosphateText,
                          std::string_view moistureText, std::string_view dryBasisFlagText,
                          const NumberLocale& locale);

  // Makes current the entry whose number the label begins with (after its blank, up to the
  // first "."). A label that names no entry 1..count changes nothing and gives false.
  bool SelectEntry(std::string_view label);

  // The extras of entry `entry` (1..count); false, with nothing changed, for another entry.
  bool SetExtras(int entry, const MaterialExtras& extras);

  // Stores `value` rounded to single as the quantity of slot current. No range check; a
  // value that does not fit a single (or NaN) is stored as 0.
  void SetCurrentQuantity(double value);

 private:
  [[noreturn]] static void ThrowSlotOutOfRange();

  std::array<MixtureSlot, kSlotCount> slots_{};
  int16_t count_ = 0;
  int16_t current_ = 0;
};

}  // namespace murvela
