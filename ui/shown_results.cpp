#include "ui/shown_results.h"

#include "ui/look.h"

namespace murvela::ui {

namespace {

void Lay(ShownResult& shown, const ResultDisplay& newer) {
  if (newer.text) shown.text = QString::fromUtf8(newer.text->data(), qsizetype(newer.text->size()));
  if (newer.color) shown.color = ResultColorValue(*newer.color);
}

}  // namespace

uint32_t ResultColorValue(ResultColor color) {
  switch (color) {
    case ResultColor::BandGreen:
      return colors::kGreen;
    case ResultColor::OutOfBandRed:
      return colors::kRed;
    case ResultColor::Navy:
      return colors::kNavy;
    case ResultColor::Grey:
      break;
  }
  return colors::kGrayText;
}

void ShownResults::update(const MixtureDisplay& display) {
  Lay(cnRatio, display.cnRatio);
  Lay(moisture, display.moisture);
  Lay(moistureUnit, display.moistureUnit);
  Lay(phosphate, display.phosphate);
}

}  // namespace murvela::ui
