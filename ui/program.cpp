/*
 * Runs the lives of the main, About and recipe windows and keeps what outlasts a single window,
 * such as the catalogue file in use and the results as shown. The main and About windows must be
 * loaded before they are shown, while the recipe window is made when first asked for. After the
 * main window's first show, a queued call tells the waiting notices and, if the catalogue failed
 * to open, offers ways to another until one opens or the user goes on without. Unloading clears
 * the window's pointer first and deletes the window later, so code that may run in between
 * compares pointers before going on.
 */
#include "ui/program.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <utility>

#ifdef MURVELA_UI_ICON_PIXELS
#include "ui_icon_pixels.h"
#endif

#include "catalogue/messages.h"
#include "ui/about_window.h"
#include "ui/catalogue_places.h"
#include "ui/file_dialogs.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/recipe_window.h"
#include "ui/resources.h"

namespace murvela::ui {

Program::Program(QuestionService& questions, const NumberLocale& locale, Mixture& mixture,
                 QObject* parent)
    : QObject(parent), questions_(questions), locale_(locale), mixture_(mixture) {}

// The windows are created without a parent, so nothing else deletes them here. They go before the
// members do, because they hold references to this object. Deleting a null pointer does nothing,
// so windows never loaded need no check.
Program::~Program() {
  delete recipeWindow_.data();
  delete mainWindow_.data();
  delete aboutWindow_.data();
}

void Program::start() {
  loadMainWindow();
  showMainWindow();
}

void CenterOnScreen(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  // The frame's margins are zero until the window system has added a frame. With an area of 1920 x
  // 1040 at the origin and a frame of 816 x 639, the window moves to 552, 200; move() places the
  // outer corner of the frame, not the client area.
  const QSize margins = frame.size() - window->size();
  const QSize outer = window->size() + margins;
  window->move(area.left() + (area.width() - outer.width()) / 2,
               area.top() + (area.height() - outer.height()) / 2);
}

void SetUpWindow(QWidget* window, const char* name, const QString& caption) {
  window->setObjectName(QString::fromLatin1(name));
  window->setWindowTitle(caption);
  window->setAccessibleName(caption);
  InitResources();
#ifdef MURVELA_UI_ICON_PIXELS
  // The QImage only refers to the pixel array, but the pixmap made from it holds its own copy.
  window->setWindowIcon(QIcon(QPixmap::fromImage(
      QImage(reinterpret_cast<const uchar*>(kIconPixels), kIconWidth, kIconHeight,
             QImage::Format_RGB32))));
#else
  if (QFile::exists(kIconResource)) window->setWindowIcon(QIcon(kIconResource));
#endif
  QPalette p = window->palette();
  p.setColor(QPalette::Window, SystemColor(syscolor::kButtonFace));
  window->setPalette(p);
  // Without this a child widget would not paint the palette's background itself.
  window->setAutoFillBackground(true);
  window->setFocusPolicy(Qt::NoFocus);
}

// Does nothing when the window is already loaded. The pointer is set before load(), because the
// load handler already calls back into this object to show the starting results.
void Program::loadMainWindow() {
  if (mainWindow_) return;
  mainWindow_ = new MainWindow(*this, questions_, locale_, mixture_, recordReader_);
  mainWindow_->installEventFilter(this);
  // A catalogue that was locked at first opens later by itself; its signal is passed on so that
  // listeners hear of it just as of one opened at load.
  connect(mainWindow_, &MainWindow::catalogueOpened, this, &Program::catalogueChanged);
  mainWindowFresh_ = true;
  mainWindow_->load();
  emit catalogueChanged();
}

QString Program::cataloguePath() const {
  // The window also remembers the path of a catalogue that failed to open, so the path counts only
  // while a catalogue is open.
  return mainWindow_ && mainWindow_->catalogueOpen() ? mainWindow_->cataloguePath() : QString();
}

bool Program::catalogueReadOnly() const {
  return mainWindow_ && mainWindow_->catalogueOpen() && mainWindow_->catalogueReadOnly();
}

namespace {

// The first show after a load: at design size, centred on the screen.
void ShowFresh(QWidget* window, QSize designSize) {
  window->resize(designSize);
  CenterOnScreen(window);
  window->show();
  CenterOnScreen(window);  // again, now that the frame is known
}

}  // namespace

void Program::showMainWindow() {
  if (!mainWindow_) return;
  MainWindow* window = mainWindow_;
  if (mainWindowFresh_) {
    // Cleared before the show, so a later call only raises the window and does not resize or
    // centre it again.
    mainWindowFresh_ = false;
    ShowFresh(window, window->designSize());
    window->activateWindow();
    // Notices and the catalogue's problems are told once the window is on screen.
    if (!startNotices_.isEmpty() || !window->catalogueProblem().isEmpty()) {
      // Queued, so the boxes come up from the event loop after this show has returned. With the
      // window as context, the call is dropped if the window is deleted first.
      QMetaObject::invokeMethod(
          window,
          [this, window] {
            // The list is emptied before the first box opens: each box runs an event loop, and a
            // second call arriving meanwhile must not tell the same notices again.
            const QStringList notices = std::exchange(startNotices_, {});
            for (const QString& notice : notices) {
              if (mainWindow_ == window) questions_.tell(window, notice, messages::title());
            }
            if (mainWindow_ == window) reportCatalogue(window);
          },
          Qt::QueuedConnection);
    }
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {

// Compares cleaned absolute paths as text, without following symbolic links. Started in /home/a,
// "x/../k.mdb" and "/home/a/k.mdb" are the same file. An empty path matches nothing, not even
// another empty one.
bool SameFile(const QString& a, const QString& b) {
  return !a.isEmpty() && !b.isEmpty() &&
         QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The catalogue's message without its closing note on the empty catalogue: the offers below
// it say what going on without one means.
QString WithoutEmptyNote(QString text) {
  const QString note = murvela::messages::emptyCatalogueNote();
  text.replace(note, QString());
  return text;
}

// The ways to a catalogue after `failed` could not be opened, in the order offered: the one
// chosen last, the file dialog, the personal catalogue (or a copy of the sample made there),
// and on without a catalogue, which is also what Esc means.
enum class Way { LastChosen, FileDialog, Personal, Empty };
struct Offer {
  Way way;
  QString button, explanation;
};

// The order carries meaning: the message box makes the first button the default and the last one
// the answer to Esc, so the way without a catalogue must stay last. The file that just failed is
// not offered again as the last chosen or the personal one. Without `places` only the file dialog
// and the empty catalogue remain.
QList<Offer> OffersAfter(const CataloguePlaces* places, const QString& failed) {
  QList<Offer> offers;
  const QString last = places != nullptr ? places->lastChosen() : QString();
  if (!last.isEmpty() && !SameFile(last, failed)) {
    const QString name = QFileInfo(last).fileName();
    offers.append({Way::LastChosen, messages::offerLastChosenButton(name),
                   messages::offerLastChosen(name, QDir::toNativeSeparators(last))});
  }
  offers.append({Way::FileDialog, messages::offerFileDialogButton(), messages::offerFileDialog()});
  if (places != nullptr) {
    const QString personal = places->personalCatalogue();
    if (QFileInfo::exists(personal)) {
      if (!SameFile(personal, failed))
        offers.append({Way::Personal, messages::offerPersonalButton(),
                       messages::offerPersonal(QDir::toNativeSeparators(personal))});
    } else if (!places->sampleCatalogue().isEmpty()) {
      offers.append({Way::Personal, messages::offerNewPersonalButton(),
                     messages::offerNewPersonal(QDir::toNativeSeparators(places->personalFolder()))});
    }
  }
  offers.append({Way::Empty, messages::offerEmptyButton(), messages::offerEmpty()});
  return offers;
}

}  // namespace

// Each question runs its own event loop, in which the main window can be unloaded or replaced.
// That is why mainWindow_ is compared with `window` after each one, before either is used again.
void Program::reportCatalogue(MainWindow* window) {
  Message problem = window->catalogueProblem();
  // Locked by another program: it opens by itself once the lock is gone, so there is nothing
  // to choose, only to tell.
  if (window->catalogueWaiting()) {
    questions_.tell(window, problem.text, messages::title(), problem.details);
    return;
  }
  // (A build without the catalogue has nothing to open and nothing to say.)
  while (mainWindow_ == window && !window->catalogueOpen() && !problem.isEmpty()) {
    // The path is that of the last attempt, so after a second file fails the offers leave out that
    // one and may bring back the first.
    const QList<Offer> offers = OffersAfter(places_, window->cataloguePath());
    QStringList buttons, explanations;
    for (const Offer& offer : offers) {
      buttons << offer.button;
      explanations << offer.explanation;
    }
    const int chosen =
        questions_.choose(window, messages::catalogueOffers(WithoutEmptyNote(problem.text), explanations),
                          messages::title(), buttons, problem.details);
    if (mainWindow_ != window) return;
    // The buttons were filled from the offers in the same order, so the index chosen fits both
    // lists. An index outside the list, such as -1, counts as going on without a catalogue.
    const Way way = chosen >= 0 && chosen < offers.size() ? offers[chosen].way : Way::Empty;
    QString path, copied;
    switch (way) {
      case Way::Empty:
        return;
      case Way::LastChosen:
        // Used without a null check because this way is offered only when places_ is set; the same
        // holds for the personal catalogue below.
        path = places_->lastChosen();
        break;
      case Way::FileDialog:
        path = questions_.chooseFileToOpen(window, messages::fileDialogTitle(),
                                           places_ != nullptr ? places_->dialogFolder() : QDir::currentPath(),
                                           messages::fileDialogFilters());
        break;
      case Way::Personal:
        path = personalCatalogue(window, copied);
        break;
    }
    if (mainWindow_ != window) return;
    if (path.isEmpty()) continue;  // a cancelled dialog, or no personal catalogue: the offers again
    const bool opened = openInstead(window, path);
    if (mainWindow_ != window) return;
    if (!copied.isEmpty()) questions_.tell(window, copied, messages::title());
    // Only a file picked in the dialog that really opened is remembered, so a failed pick does not
    // become the next "last chosen" offer.
    if (opened && way == Way::FileDialog && places_ != nullptr) places_->rememberChosen(path);
    problem = window->catalogueProblem();
  }
  // Open, but with something to say (read-only, empty).
  if (mainWindow_ == window && !problem.isEmpty()) questions_.tell(window, problem.text, messages::title(), problem.details);
}

// Returns an empty path after telling the user why, which brings the caller back to its offers.
// `copied` is filled only when a copy was made now; the caller tells it after trying to open the
// file.
QString Program::personalCatalogue(MainWindow* window, QString& copied) {
  const QString made = places_->makePersonalFolder();
  if (!made.isEmpty()) {
    questions_.tell(window,
                    messages::personalFolderUnusable(QDir::toNativeSeparators(places_->personalFolder()), made,
                                                     QDir::toNativeSeparators(QDir::currentPath()),
                                                     QDir::toNativeSeparators(places_->settingsFile())),
                    messages::title());
    return QString();
  }
  const CataloguePlaces::Copy copy = places_->copySampleToPersonalFolder();
  if (!copy.problem.isEmpty()) {
    questions_.tell(window, copy.problem, messages::title());
    return QString();
  }
  const QString path = places_->personalCatalogue();
  if (copy.copied) copied = messages::sampleCopied(QDir::toNativeSeparators(path));
  return path;
}

bool Program::openInstead(MainWindow* window, const QString& path) {
  // The catalogue in use from now on, for every reload too.
  catalogueFile_ = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  window->openCatalogue(catalogueFile_);
  emit catalogueChanged();
  return window->catalogueOpen();
}

void Program::unloadMainWindow() {
  if (!mainWindow_) return;
  MainWindow* window = mainWindow_;
  // Cleared first: calls that come back during unload() or hide() then find no main window, and a
  // nested unload returns at once.
  mainWindow_ = nullptr;
  window->removeEventFilter(this);
  window->unload();
  window->hide();
  // The window may be unloading from inside one of its own handlers: delete it once they
  // have returned.
  window->deleteLater();
}

void Program::reloadMainWindow() {
  // Between the unload and the show no window of ours may be visible; that is no end.
  const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
  // The earlier value is restored at the end rather than simply set to true, as the application
  // may have had it switched off.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  unloadMainWindow();
  loadMainWindow();
  showMainWindow();
  QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
}

void Program::loadAboutWindow() {
  if (aboutWindow_) return;
  aboutWindow_ = new AboutWindow(*this);
  aboutWindow_->installEventFilter(this);
  aboutWindowFresh_ = true;
}

void Program::showAboutWindow() {
  if (!aboutWindow_) return;
  if (aboutWindowFresh_) {
    aboutWindowFresh_ = false;
    ShowFresh(aboutWindow_, aboutWindow_->designSize());
  }
  aboutWindow_->show();
  aboutWindow_->raise();
  aboutWindow_->activateWindow();
}

void Program::unloadAboutWindow() {
  if (!aboutWindow_) return;
  AboutWindow* window = aboutWindow_;
  aboutWindow_ = nullptr;
  window->removeEventFilter(this);
  // Read before hide(), which takes the activation away from the window.
  const bool wasActive = window->isActiveWindow();
  window->hide();
  window->deleteLater();
  // Closing the About window hands the activation back to the main window.
  if (wasActive && mainWindow_ && mainWindow_->isVisible()) mainWindow_->activateWindow();
}

void Program::showRecipeWindow() {
  if (!recipeWindow_) {
    // Dialogs supplied from elsewhere are used as they are. Otherwise the system ones are made
    // once and kept here, so a recipe window opened later uses the same object.
    if (fileDialogs_ == nullptr) {
      systemFileDialogs_ = std::make_unique<SystemFileDialogs>();
      fileDialogs_ = systemFileDialogs_.get();
    }
    recipeWindow_ = new RecipeWindow(*this, questions_, *fileDialogs_, locale_, mixture_);
    // Takes the larger of each dimension: a hint of 700 x 500 and a design size of 640 x 560 give
    // 700 x 560. Unlike the other two windows, this one gets no event filter, so its activation
    // does not reach activated().
    ShowFresh(recipeWindow_, recipeWindow_->sizeHint().expandedTo(RecipeWindow::designSize()));
  }
  recipeWindow_->show();
  recipeWindow_->raise();
  recipeWindow_->activateWindow();
}

void Program::unloadRecipeWindow() {
  if (!recipeWindow_) return;
  RecipeWindow* window = recipeWindow_;
  recipeWindow_ = nullptr;
  window->hide();
  window->deleteLater();
}

// Merges the new display into the kept results. The main window calls this before it writes its
// labels from shownResults(), so a directly connected listener runs while those labels still show
// the old values.
void Program::showResults(const MixtureDisplay& display) {
  shownResults_.update(display);
  emit mixtureShown();
}

// Replaces all the kept results at once, where showResults() updates them from a display.
void Program::showResultsAtStart(const ShownResults& start) {
  shownResults_ = start;
  emit mixtureShown();
}

bool Program::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    if (auto* window = qobject_cast<QWidget*>(watched)) activated(window);
  }
  // The event is only observed; the base class lets it go on to the window.
  return QObject::eventFilter(watched, event);
}

// Counts changes between the watched windows, not every activation event. Main, About, main gives
// three signals; main, a message box, main gives one, since the box is not watched. lastActive_ is
// set before the signal, so a listener that activates the same window again does not start a
// second round.
void Program::activated(QWidget* window) {
  if (window == lastActive_) return;
  lastActive_ = window;
  emit activation(window);
  if (window == mainWindow_) mainWindow_->onActivate();
}

}  // namespace murvela::ui
