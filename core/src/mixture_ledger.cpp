#include "core/mixture_ledger.h"

#include <optional>
#include <stdexcept>

#include "core/numeric_text.h"

namespace murvela {
namespace {

AddEntryResult Refusal(AddEntryResult::Status status, std::string field = {}) {
  AddEntryResult r;
  r.status = status;
  r.field = std::move(field);
  return r;
}

}  // namespace

std::string EntryNumberText(int16_t n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

void MixtureLedger::ThrowSlotOutOfRange() {
  throw std::out_of_range("mixture slot out of 0..100");
}

void MixtureLedger::ResetCounters() {
  current_ = 0;
  count_ = 0;
}

void MixtureLedger::ClearQuantities() {
  for (size_t i = 1; i < slots_.size(); ++i) slots_[i].quantity = 0;
}

AddEntryResult MixtureLedger::AddEntry(std::string_view nameText, std::string_view carbonText,
                                       std::string_view nitrogenText,
                                       std::string_view phosphateText,
                                       std::string_view moistureText,
                                       std::string_view dryBasisFlagText,
                                       const NumberLocale& locale) {
  const int16_t n = static_cast<int16_t>(count_ + 1);
  if (n > kMaxEntries) {
    return Refusal(AddEntryResult::Status::MixtureFull);
  }

  // Every text is read before anything is written, so a refusal leaves the slot untouched.
  struct Field {
    std::string_view name;
    std::string_view text;
    std::optional<float> value;
  };
  Field fields[] = {{"uhlík, C", carbonText, {}},
                    {"dusík, N", nitrogenText, {}},
                    {"fosfor, P2O5", phosphateText, {}},
                    {"vlhkost", moistureText, {}}};
  for (Field& f : fields) {
    f.value = ParseFieldNumber(f.text, locale);
    if (!f.value) {
      return Refusal(AddEntryResult::Status::FieldNotANumber, std::string(f.name));
    }
  }

  MixtureSlot& s = slots_[static_cast<size_t>(n)];
  s.label = EntryNumberText(n) + ". " + std::string(nameText);
  s.carbonPct = *fields[0].value;
  s.nitrogenPct = *fields[1].value;
  s.phosphatePct = *fields[2].value;
  s.dryBasis = dryBasisFlagText != "0";
  s.basisMoisturePct = s.dryBasis ? *fields[3].value : 0.0f;
  s.moisturePct = *fields[3].value;
  s.extras = {};
  count_ = n;
  current_ = n;
  return {};
}

bool MixtureLedger::SelectEntry(std::string_view label) {
  size_t pos = 0;
  if (pos < label.size() && label[pos] == ' ') ++pos;
  int number = 0;
  size_t firstDigit = pos;
  while (pos < label.size() && label[pos] >= '0' && label[pos] <= '9') {
    number = number * 10 + (label[pos] - '0');
    if (number > kMaxEntries) return false;
    ++pos;
  }
  if (pos == firstDigit || pos >= label.size() || label[pos] != '.') return false;
  if (number < 1 || number > count_) return false;
  current_ = static_cast<int16_t>(number);
  return true;
}

bool MixtureLedger::SetExtras(int entry, const MaterialExtras& extras) {
  if (entry < 1 || entry > count_) return false;
  slots_[static_cast<size_t>(entry)].extras = extras;
  return true;
}

MaterialExtras ReadMaterialExtras(std::string_view organicMatterText, std::string_view bulkDensityText,
                                  std::string_view potassiumText, const NumberLocale& locale) {
  return {ParseFieldNumber(organicMatterText, locale), ParseFieldNumber(bulkDensityText, locale),
          ParseFieldNumber(potassiumText, locale)};
}

void MixtureLedger::SetCurrentQuantity(double value) {
  slots_[static_cast<size_t>(current_)].quantity = RoundToSingle(value).value_or(0.0f);
}

}  // namespace murvela
