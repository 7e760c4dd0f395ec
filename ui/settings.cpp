#include "ui/settings.h"

#include <QDir>
#include <QStandardPaths>

namespace murvela::ui {

std::unique_ptr<QSettings> OpenSettings() {
  // One settings file for the whole program (the personal folder and the last catalogue live in
  // it too), named here rather than through the application's names, which start-up may not set.
  const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                           .filePath(QStringLiteral("murvela/murvela.conf"));
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace murvela::ui
