// Where a catalogue comes from when the folder the program started in has none: the user's
// personal folder (the documents folder's "MURVELA", or the folder the settings name), the
// sample catalogue installed with the program, and the catalogue last chosen in the file
// dialog. The settings are one file, by default ~/.config/murvela/murvela.conf:
//
//   [General]
//   personalFolder=~/kompost     (where the menu starts the program)
//   lastCatalogue=/home/.../katalog.mdb   (written by the program)
//
// No file of the user's is ever overwritten or renamed here.
#pragma once

#include <QString>
#include <QStringList>

namespace murvela::ui {

// The name of the catalogue in a folder, the one the program opens where it starts.
inline constexpr char kCatalogueFileName[] = "org_mat.mdb";

class CataloguePlaces {
 public:
  struct Paths {
    QString settingsFile;
    QString documentsFolder;       // the default personal folder goes in here
    QStringList sampleCandidates;  // the first that exists is the sample catalogue
  };
  // The places of this user and this installation: the settings in the user's configuration
  // folder, the XDG documents folder, the sample installed beside the program (share/murvela
  // of its prefix, the XDG data folders, or shipped/ of the build tree).
  static Paths SystemPaths();

  explicit CataloguePlaces(Paths paths);

  const QString& settingsFile() const { return paths_.settingsFile; }
  // The setting "personalFolder" ("~/" is the home folder; a relative one lies in the home
  // folder), else the documents folder's "MURVELA".
  QString personalFolder() const;
  QString personalCatalogue() const;  // org_mat.mdb in the personal folder
  // The installed sample catalogue; empty when it is not installed.
  QString sampleCatalogue() const;

  // The catalogue last chosen in the file dialog and opened; empty when none, or when that
  // file is no longer there.
  QString lastChosen() const;
  void rememberChosen(const QString& path);
  // Where the file dialog starts: the last chosen file's folder, else the personal folder if
  // it exists, else the current folder.
  QString dialogFolder() const;

  // Makes the personal folder if needed; empty when it is there and can be written, else why
  // not (a Czech clause).
  QString makePersonalFolder() const;

  // Copies the sample catalogue into the personal folder when no catalogue is there. The copy
  // is complete on disk before it takes its name, and a file that appears under that name
  // meanwhile is kept as it is.
  struct Copy {
    bool copied = false;
    QString problem;  // a Czech sentence; empty when the copy was made or was not needed
  };
  Copy copySampleToPersonalFolder() const;

 private:
  Paths paths_;
};

}  // namespace murvela::ui
