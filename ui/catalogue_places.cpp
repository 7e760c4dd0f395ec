/*
 * Decides where the user's catalogue, the shipped sample and the settings lie, and makes the
 * user's own copy of the sample. The paths come in through the constructor, with SystemPaths
 * giving the usual ones. Each query opens the settings file anew, so a changed setting counts from
 * the next call. copySampleToPersonalFolder writes into the personal folder without creating it,
 * so makePersonalFolder has to succeed first.
 */
#include "ui/catalogue_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "ui/messages.h"

namespace murvela::ui {

namespace {

const QString kPersonalFolderKey = QStringLiteral("personalFolder");
const QString kLastCatalogueKey = QStringLiteral("lastCatalogue");

QString CatalogueName() { return QString::fromLatin1(kCatalogueFileName); }

// "~/x" and "x" lie in the home folder; an absolute path stays as it is.
QString InHome(const QString& path) {
  // With the home folder /home/u, "~" gives /home/u, while "~/x" and "x" both give /home/u/x.
  // "~other/x" is no other user's home but a folder named "~other" in this one.
  if (path == QStringLiteral("~")) return QDir::homePath();
  if (path.startsWith(QStringLiteral("~/"))) return QDir::home().filePath(path.mid(2));
  return QDir::cleanPath(QDir::home().absoluteFilePath(path));
}

// Waits until what was written to `file`, or the entries of a folder, is on the disk.
void SyncToDisk([[maybe_unused]] int descriptor) {
#ifdef Q_OS_UNIX
  // A negative descriptor means no open file and is passed over.
  if (descriptor >= 0) ::fsync(descriptor);
#endif
}

// A rename changes the folder, not the file, so the new name is on the disk only once the folder
// is synced too. A folder that cannot be opened is passed over, since the file itself is already
// complete.
void SyncFolder([[maybe_unused]] const QString& folder) {
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#endif
}

}  // namespace

CataloguePlaces::Paths CataloguePlaces::SystemPaths() {
  Paths paths;
  paths.settingsFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                           .filePath(QStringLiteral("murvela/murvela.conf"));
  paths.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (paths.documentsFolder.isEmpty()) paths.documentsFolder = QDir::homePath();
  const QDir program(QCoreApplication::applicationDirPath());
  const QString sample = QStringLiteral("murvela/") + CatalogueName();
  // The program's own installation first, then the build tree it was built in, then the data
  // folders of the system.
  paths.sampleCandidates << program.filePath(QStringLiteral("../share/") + sample)
                         << program.filePath(QStringLiteral("../shipped/") + CatalogueName())
                         << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, sample);
  return paths;
}

CataloguePlaces::CataloguePlaces(Paths paths) : paths_(std::move(paths)) {}

QString CataloguePlaces::personalFolder() const {
  const QSettings settings(paths_.settingsFile, QSettings::IniFormat);
  // A setting of blanks alone counts as not set.
  const QString set = settings.value(kPersonalFolderKey).toString().trimmed();
  if (!set.isEmpty()) return InHome(set);
  return QDir(paths_.documentsFolder).filePath(QStringLiteral("MURVELA"));
}

QString CataloguePlaces::personalCatalogue() const {
  return QDir(personalFolder()).filePath(CatalogueName());
}

// The first candidate that is a file wins, so the order of the list matters. The canonical path is
// free of ".." and symbolic links.
QString CataloguePlaces::sampleCatalogue() const {
  for (const QString& candidate : paths_.sampleCandidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return info.canonicalFilePath();
  }
  return QString();
}

// A remembered file that has since gone gives an empty string, but the setting is kept, and
// dialogFolder can still use its folder.
QString CataloguePlaces::lastChosen() const {
  const QSettings settings(paths_.settingsFile, QSettings::IniFormat);
  const QString path = settings.value(kLastCatalogueKey).toString();
  return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void CataloguePlaces::rememberChosen(const QString& path) {
  QSettings settings(paths_.settingsFile, QSettings::IniFormat);
  // Stored as an absolute path, because a relative one would change its meaning with the working
  // folder.
  settings.setValue(kLastCatalogueKey, QFileInfo(path).absoluteFilePath());
}

// Tries the folder of the last catalogue, even if the file itself is gone, then the personal
// folder, then the current one.
QString CataloguePlaces::dialogFolder() const {
  const QSettings settings(paths_.settingsFile, QSettings::IniFormat);
  const QString last = settings.value(kLastCatalogueKey).toString();
  if (!last.isEmpty() && QFileInfo(QFileInfo(last).absolutePath()).isDir())
    return QFileInfo(last).absolutePath();
  const QString personal = personalFolder();
  if (QFileInfo(personal).isDir()) return personal;
  return QDir::currentPath();
}

// Returns an empty string when the folder is ready, otherwise the message to show. Missing parent
// folders are made as well.
QString CataloguePlaces::makePersonalFolder() const {
  const QString folder = personalFolder();
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir()) return messages::personalFolderIsAFile();
  if (!info.exists() && !QDir().mkpath(folder)) return messages::personalFolderCannotBeMade();
  if (!QFileInfo(folder).isWritable()) return messages::personalFolderNotWritable();
  return QString();
}

CataloguePlaces::Copy CataloguePlaces::copySampleToPersonalFolder() const {
  const QString folder = personalFolder();
  const QString target = personalCatalogue();
  // An existing catalogue is left alone, and the default Copy carries no message.
  if (QFileInfo::exists(target)) return {};
  const QString sample = sampleCatalogue();
  if (sample.isEmpty()) return {false, messages::sampleMissing(QDir::toNativeSeparators(folder))};
  const auto failed = [&](const QString& reason) {
    return Copy{false, messages::sampleCopyFailed(QDir::toNativeSeparators(target), reason)};
  };
  QFile source(sample);
  if (!source.open(QIODevice::ReadOnly)) return failed(source.errorString());
  // Written under a name of its own and named org_mat.mdb only when complete: a copy cut off
  // by a crash is never taken for the user's catalogue.
  QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".org_mat.mdb-XXXXXX")));
  if (!copy.open()) return failed(copy.errorString());
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 16);
    if (chunk.isEmpty() && source.error() != QFile::NoError) return failed(source.errorString());
    if (copy.write(chunk) != chunk.size()) return failed(copy.errorString());
  }
  // The order matters: flush hands Qt's buffer to the system, the sync puts it on the disk, and
  // only then does the file get its final name.
  if (!copy.flush()) return failed(copy.errorString());
  SyncToDisk(copy.handle());
  // QTemporaryFile makes files that only their owner can read; the catalogue is to be readable by
  // others too.
  copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // Must come before the rename, or the destructor would delete the finished catalogue.
  copy.setAutoRemove(false);
  // Renaming never replaces a file: one that appeared meanwhile is the user's and stays.
  if (!copy.rename(target)) {
    // Saved first, since remove may replace the error text. With automatic removal off, the
    // temporary file has to be removed by hand.
    const QString why = copy.errorString();
    copy.remove();
    if (QFileInfo::exists(target)) return {};
    return failed(why);
  }
  SyncFolder(folder);
  return {true, QString()};
}

}  // namespace murvela::ui
