// How the program is started: its command line, and what the start prepares before the main
// window loads.
//
//   murvela                      opens org_mat.mdb in the current folder
//   murvela FILE                 opens FILE instead (any name, any folder)
//   murvela --personal-folder [FILE]
//                                as the menu starts it: works in the personal folder (made on
//                                first use, the sample catalogue copied in when it holds no
//                                org_mat.mdb, which is told once); a FILE still opens FILE
#pragma once

#include <QString>
#include <QStringList>

namespace murvela::ui {

class CataloguePlaces;
class Program;

struct StartOptions {
  bool personalFolder = false;
  QString file;  // as given; empty for org_mat.mdb in the working folder
};

struct CommandLine {
  StartOptions options;
  bool help = false;     // print usage() and end
  bool version = false;  // print the version and end
  QString error;         // what is wrong with the arguments, in Czech; empty when nothing
};

// Reads the program's own arguments (the first is the program; the toolkit has taken its own
// before). A FILE may also be given as a file: URL.
CommandLine ParseCommandLine(const QStringList& arguments);
QString Usage();
QString VersionText();

// Loads the toolkit's own Czech texts (context menus, file dialogs, standard buttons), which
// Debian ships in qt6-translations-l10n; every text the user sees is Czech, whatever the
// system's language. Without them the toolkit's texts stay English.
void InstallToolkitTranslations();

// Prepares the start as `options` ask: the catalogue FILE names becomes the one every load
// opens; with the personal folder, the working folder becomes it, and the sample is copied in
// when it holds no catalogue. What is to be told (the copy, a personal folder that cannot be
// used) waits in the program until the main window is on screen.
void PrepareStart(Program& program, CataloguePlaces& places, const StartOptions& options);

}  // namespace murvela::ui
