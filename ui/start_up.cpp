#include "ui/start_up.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include "ui/catalogue_places.h"
#include "ui/messages.h"
#include "ui/program.h"

namespace murvela::ui {

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  bool optionsEnd = false;
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!optionsEnd && argument == QStringLiteral("--")) {
      optionsEnd = true;
    } else if (!optionsEnd && (argument == QStringLiteral("-h") || argument == QStringLiteral("--help"))) {
      line.help = true;
    } else if (!optionsEnd && (argument == QStringLiteral("-v") || argument == QStringLiteral("--version"))) {
      line.version = true;
    } else if (!optionsEnd && argument == QStringLiteral("--personal-folder")) {
      line.options.personalFolder = true;
    } else if (!optionsEnd && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      line.error = messages::unknownOption(argument);
      return line;
    } else {
      files << argument;
    }
  }
  if (files.size() > 1) {
    line.error = messages::tooManyFiles();
    return line;
  }
  if (!files.isEmpty()) {
    QString file = files.front();
    // A file manager may hand over a URL.
    if (file.startsWith(QStringLiteral("file:"))) file = QUrl(file).toLocalFile();
    if (file.isEmpty()) {
      line.error = messages::emptyFileName();
      return line;
    }
    line.options.file = file;
  }
  return line;
}

QString Usage() { return messages::usage(); }

QString VersionText() { return QStringLiteral("MURVELA 2.00"); }

void InstallToolkitTranslations() {
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  } else {
    delete qt;
  }
}

void PrepareStart(Program& program, CataloguePlaces& places, const StartOptions& options) {
  // Named before the working folder may change: a relative FILE is the user's, where they
  // started.
  if (!options.file.isEmpty()) program.setCatalogueFile(QDir::cleanPath(QFileInfo(options.file).absoluteFilePath()));
  if (!options.personalFolder) return;
  const QString folder = places.personalFolder();
  QString problem = places.makePersonalFolder();
  if (problem.isEmpty() && !QDir::setCurrent(folder)) problem = messages::personalFolderCannotBeEntered();
  if (!problem.isEmpty()) {
    program.tellOnStart(messages::personalFolderUnusable(QDir::toNativeSeparators(folder), problem,
                                                         QDir::toNativeSeparators(QDir::currentPath()),
                                                         QDir::toNativeSeparators(places.settingsFile())));
    return;
  }
  if (!options.file.isEmpty()) return;  // a file opened from the file manager: no sample
  const CataloguePlaces::Copy copy = places.copySampleToPersonalFolder();
  if (copy.copied) program.tellOnStart(messages::sampleCopied(QDir::toNativeSeparators(places.personalCatalogue())));
  else if (!copy.problem.isEmpty()) program.tellOnStart(copy.problem);
}

}  // namespace murvela::ui
