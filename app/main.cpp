// The program's entry: the command line, the place the catalogue comes from, and the event
// loop with the main window as its start-up window.
#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef MURVELA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "core/mixture.h"
#include "ui/catalogue_places.h"
#include "ui/look.h"
#include "ui/message_boxes.h"
#include "ui/program.h"
#include "ui/start_up.h"
#include "ui/system_locale.h"

namespace {

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

}  // namespace

int main(int argc, char** argv) {
  // Help and the version need no display: answered before the toolkit connects to one.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      Print(stdout, murvela::ui::Usage());
      return 0;
    }
    if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0) {
      Print(stdout, murvela::ui::VersionText() + QLatin1Char('\n'));
      return 0;
    }
  }
  // The program-wide mixture, made once before anything else: it outlives every window, and
  // the toolkit too, whatever the toolkit deletes on its way out.
  murvela::Mixture mixture;
#ifdef MURVELA_HAVE_FONTCONFIG
  // Reading the font configuration takes about as long as connecting to the display, and the
  // first window needs both: do them at once. Joined before any font is looked up, so the
  // toolkit finds the configuration loaded and does not load it a second time.
  std::thread fontConfiguration([] { FcInit(); });
#endif
  QApplication app(argc, argv);
#ifdef MURVELA_HAVE_FONTCONFIG
  fontConfiguration.join();
#endif
  const murvela::ui::CommandLine line = murvela::ui::ParseCommandLine(QCoreApplication::arguments());
  if (!line.error.isEmpty()) {
    Print(stderr, QStringLiteral("murvela: ") + line.error + QLatin1Char('\n'));
    return 2;
  }
  {
    // The first question about accessibility starts the bridge to the desktop's accessibility
    // service, which waits for the session bus. The font database, which every thread shares,
    // is read meanwhile.
    std::thread fonts(murvela::ui::PrepareFonts);
    QAccessible::isActive();
    fonts.join();
  }
  murvela::ui::InstallToolkitTranslations();
  QGuiApplication::setDesktopFileName(QStringLiteral("murvela"));  // the desktop entry's icon
  const murvela::NumberLocale locale = murvela::ui::NumberLocaleFrom(QLocale::system());
  murvela::ui::MessageBoxQuestions questions;
  murvela::ui::CataloguePlaces places(murvela::ui::CataloguePlaces::SystemPaths());
  murvela::ui::Program program(questions, locale, mixture);
  program.setCataloguePlaces(&places);
  murvela::ui::PrepareStart(program, places, line.options);
  program.start();
  return app.exec();
}
