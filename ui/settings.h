// The user's settings of the program (the recipe sheet's moisture band), in the desktop's
// usual place for them (~/.config/murvela/murvela.conf on Linux).
#pragma once

#include <QSettings>
#include <memory>

namespace murvela::ui {

std::unique_ptr<QSettings> OpenSettings();

}  // namespace murvela::ui
