// What the main window's result labels show, kept in one place for every window that shows
// the mixture's results: the program holds it, the main window writes its labels from it, and
// the recipe sheet shows the very same texts and colours. It is what the evaluations of the
// main window's life laid over its texts at start, so it also holds what a fresh evaluation
// would not show (an older ratio kept after an activation reset, the empty boxes of a new
// window).
#pragma once

#include <QString>
#include <cstdint>

#include "core/mixture_evaluation.h"

namespace murvela::ui {

struct ShownResult {
  QString text;
  uint32_t color = 0;  // window-system colour value

  friend bool operator==(const ShownResult&, const ShownResult&) = default;
};

struct ShownResults {
  ShownResult cnRatio;       // Label8
  ShownResult moisture;      // Label11
  ShownResult moistureUnit;  // Label13(0): colour only
  ShownResult phosphate;     // Label18: its grey is the window's own

  // Lays an evaluation's display over what is shown: each part it sets replaces the one here.
  void update(const MixtureDisplay& display);

  friend bool operator==(const ShownResults&, const ShownResults&) = default;
};

// The window-system colour value of each result colour.
uint32_t ResultColorValue(ResultColor color);

}  // namespace murvela::ui
