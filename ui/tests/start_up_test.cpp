// The start-up situations on real files: the folder the program starts in, a FILE on the
// command line, the start from the menu in the personal folder, and the offers that follow a
// catalogue that could not be opened (the file dialog, the personal copy of the sample, the
// last choice); the catalogue in use is the one each reload opens and the About window names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue_writer.h"
#include "ui/about_window.h"
#include "ui/catalogue_places.h"
#include "ui/start_up.h"
#include "ui_test_support.h"

#ifdef MURVELA_HAVE_CATALOGUE
#include "catalogue/material_table.h"
#include "catalogue/messages.h"
#endif

namespace murvela::ui {
namespace {

using testing::Settle;
using testing::StartedProgram;

// Each row gives the arguments after the program name and what ParseCommandLine must make of them.
// The loop puts "murvela" in front, because the parser takes the whole argument list, program name
// included.
TEST(CommandLine, ReadsTheOptionsAndOneFile) {
  struct Case {
    QStringList arguments;
    bool personal;
    QString file;
    bool error;
  };
  // After "--" a leading dash no longer marks an option, so "-k.mdb" is a file, while "-x" without
  // it is an error. A file URL becomes a plain path with its escapes decoded as UTF-8:
  // "m%C5%AF%20j" gives "mů j". A second file and an empty argument are errors too.
  const Case cases[] = {
      {{}, false, {}, false},
      {{QStringLiteral("katalog.mdb")}, false, QStringLiteral("katalog.mdb"), false},
      {{QStringLiteral("--personal-folder")}, true, {}, false},
      {{QStringLiteral("--personal-folder"), QStringLiteral("/data/k.accdb")}, true, QStringLiteral("/data/k.accdb"), false},
      {{QStringLiteral("--"), QStringLiteral("-k.mdb")}, false, QStringLiteral("-k.mdb"), false},
      {{QStringLiteral("file:///data/m%C5%AF%20j.mdb")}, false, QString::fromUtf8("/data/mů j.mdb"), false},
      {{QStringLiteral("-x")}, false, {}, true},
      {{QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}, false, {}, true},
      {{QString()}, false, {}, true},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("murvela")} + c.arguments);
    const std::string shown = c.arguments.join(' ').toStdString();
    EXPECT_EQ(!line.error.isEmpty(), c.error) << shown;
    // After an error the options carry no meaning for this test, so rows with an error leave
    // personal and file unset and stop here.
    if (c.error) continue;
    EXPECT_EQ(line.options.personalFolder, c.personal) << shown;
    EXPECT_EQ(line.options.file, c.file) << shown;
  }
  EXPECT_TRUE(ParseCommandLine({QStringLiteral("murvela"), QStringLiteral("--help")}).help);
  EXPECT_TRUE(Usage().contains(QStringLiteral("--personal-folder")));
}

// The texts are read from a real widget and from the translator itself, so both ways of reaching
// the toolkit's Czech are covered. The translations must be installed before the menu is built,
// since its texts are fixed at that moment.
TEST(ToolkitTexts, AreCzech) {
  InstallToolkitTranslations();
  // The quantity box's own context menu, as the user opens it.
  QLineEdit box;
  box.setText(QStringLiteral("5"));
  // The caller owns the menu that createStandardContextMenu returns. It is declared after the box,
  // so it is destroyed first.
  std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  // An empty list would let every check for a missing English text pass without proving anything.
  ASSERT_FALSE(texts.isEmpty());
  for (const char* english : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join(", ").toStdString();
  // translate() gives back the source text when it finds no translation, so a different result
  // shows that one is loaded.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

#if defined(MURVELA_HAVE_CATALOGUE) && defined(MURVELA_JET_TOOL)

// The two sets of rows begin with different names, so firstRecord() alone tells which file was
// opened: "Vzorek hnůj" for the sample, "Vlastní kompost" for the user's own catalogue.
const QByteArray kSampleRows = "Vzorek hnůj,0,75,70,36,2.4,15,1.6\nVzorek sláma,0,15,80,40,0.5,80,0.2\n";
const QByteArray kOwnRows = "Vlastní kompost,1,40,50,25,1.2,21,0.8\n";

// A file that cannot be opened and a file of zero bytes both give an empty array. Where the
// difference matters, existence has to be checked separately.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test its own folder tree and a program that can be started in it several times. SetUp
// fills paths_, Start builds places_ from it and then the program, and the tests read the outcome
// through the small accessors. A test that wants other places changes paths_ before it calls
// Start.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // The current folder belongs to the whole process, so it is remembered here and put back in
    // TearDown. Otherwise later tests would run inside a deleted folder.
    previous_ = QDir::currentPath();
    for (const char* folder : {"start", "home/Documents", "share", "data", "config"})
      ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(folder)));
    sample_ = path("share/org_mat.mdb");
    ASSERT_TRUE(testing::WriteCatalogue(sample_, kSampleRows));
    // The first sample candidate does not exist, so the search has to pass over it and reach the
    // second one.
    paths_ = {path("config/murvela.conf"), path("home/Documents"), {path("nowhere/org_mat.mdb"), sample_}};
    ASSERT_TRUE(QDir::setCurrent(path("start")));
  }
  // The program goes first, while its folders still exist. The current folder is left before root_
  // deletes the tree, because some systems refuse to remove a folder in use.
  void TearDown() override {
    Stop();
    QDir::setCurrent(previous_);
  }

  QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }
  QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }
  QString personal() const { return path("home/Documents/MURVELA/org_mat.mdb"); }

  // Starts the program as main() does with `arguments`; the offers are answered by `choices`
  // (button texts), the file dialogs by `files`.
  void Start(const QStringList& arguments, std::deque<QString> choices = {}, std::deque<QString> files = {}) {
    // The running program holds a pointer to places_, so it must be gone before places_ is built
    // anew on the next line.
    Stop();
    places_.emplace(paths_);
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("murvela")} + arguments);
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    // The answers and the places are set before PrepareStart, so that whatever it tells or asks is
    // already recorded and answered. The lambda captures locals by reference and therefore must
    // run before Start returns.
    program_.emplace(EnglishNumberLocale(), std::nullopt, [&](StartedProgram& p) {
      p.questions.choices = std::move(choices);
      p.questions.files = std::move(files);
      p.program.setCataloguePlaces(&*places_);
      PrepareStart(p.program, *places_, line.options);
    });
    Settle();
  }
  // Resetting an empty optional does nothing, so this may be called before the first Start and
  // twice in a row. Settle then lets events left over from the closed windows run out.
  void Stop() {
    program_.reset();
    Settle();
  }

  // This and the accessors below need a started program. Each Start makes a new StartedProgram, so
  // questions() holds what was told and offered since the latest Start, not since the test began.
  MainWindow& window() { return program_->window(); }
  testing::ScriptedQuestions& questions() { return program_->questions; }
  // Empty when there is no current record, so a comparison with a name fails plainly instead of
  // reading an empty optional.
  QString firstRecord() {
    return window().currentRecord() ? window().currentRecord()->surovina : QString();
  }
  QString inUse() { return program_->program.cataloguePath(); }
  // Removing everything makes the program reload its catalogue, which is how the tests trigger a
  // reload. The main window must be active again before the outcome is read, as an offer may have
  // come up in between.
  void RemoveAll() {
    QTest::mouseClick(window().removeAllButton, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(testing::WaitActive(program_->mainWindow()));
    Settle();
  }

  QTemporaryDir root_;
  QString previous_;
  QString sample_;
  CataloguePlaces::Paths paths_;
  // Members are destroyed in reverse order: program_ before the places_ it points to, and root_
  // with the files last.
  std::optional<CataloguePlaces> places_;
  std::optional<StartedProgram> program_;
};

TEST_F(StartUp, FromATerminalInAFolderWithTheCatalogueAllIsAsAlways) {
  ASSERT_TRUE(testing::WriteCatalogue(path("start/org_mat.mdb"), kOwnRows));
  Start({});
  EXPECT_TRUE(questions().told.isEmpty()) << questions().told.join('\n').toStdString();
  EXPECT_TRUE(questions().offered.empty());
  EXPECT_EQ(window().windowTitle(), QString::fromUtf8("MURVELA 2.00 - Databáze organických materiálů"));
  EXPECT_EQ(firstRecord(), QString::fromUtf8("Vlastní kompost"));
  EXPECT_EQ(inUse(), path("start/org_mat.mdb"));
  // An ordinary start that finds its catalogue must not create the personal folder as a side
  // effect.
  EXPECT_FALSE(QFileInfo::exists(path("home/Documents/MURVELA")));
  // The reload opens it again.
  RemoveAll();
  EXPECT_EQ(inUse(), path("start/org_mat.mdb"));
  EXPECT_TRUE(questions().offered.empty());
}

TEST_F(StartUp, FromATerminalWithoutOneTheWaysToACatalogueAreOffered) {
  // No answer is scripted here, and the offer then counts as going on without a catalogue.
  Start({});
  EXPECT_TRUE(questions().told.isEmpty());
  ASSERT_EQ(questions().offered.size(), 1u);
  // This refers to an element of the list, so it is used up before RemoveAll adds a second offer
  // and may move the elements.
  const auto& offer = questions().offered[0];
  EXPECT_EQ(offer.buttons, (QStringList{QString::fromUtf8("Vybrat soubor…"), QString::fromUtf8("Založit osobní katalog"),
                                        QString::fromUtf8("Pokračovat bez katalogu")}));
  EXPECT_TRUE(offer.text.contains(QString::fromUtf8("„org_mat.mdb“"))) << offer.text.toStdString();
  EXPECT_TRUE(offer.text.contains(QDir::toNativeSeparators(path("home/Documents/MURVELA"))));
  // Going on leaves an empty catalogue, and nothing made anywhere.
  EXPECT_TRUE(inUse().isEmpty());
  EXPECT_FALSE(window().currentRecord().has_value());
  EXPECT_FALSE(QFileInfo::exists(path("home/Documents/MURVELA")));
  // Every reload offers them again.
  RemoveAll();
  EXPECT_EQ(questions().offered.size(), 2u);
}

TEST_F(StartUp, APersonalCopyOfTheSampleIsMadeOnRequestAndEachReloadOpensIt) {
  Start({}, {QString::fromUtf8("Založit osobní katalog")});
  ASSERT_EQ(questions().offered.size(), 1u);
  ASSERT_EQ(questions().told.size(), 1);
  EXPECT_TRUE(questions().told[0].contains(QDir::toNativeSeparators(personal()))) << questions().told[0].toStdString();
  EXPECT_EQ(Bytes(personal()), Bytes(sample_));
  EXPECT_EQ(inUse(), personal());
  EXPECT_EQ(firstRecord(), QString::fromUtf8("Vzorek hnůj"));
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(path("home/Documents/MURVELA")).entryList(QDir::Files | QDir::Hidden), QStringList{"org_mat.mdb"});
  RemoveAll();
  // Still the one offer from the start: the reload found the personal copy and had nothing to ask.
  EXPECT_EQ(questions().offered.size(), 1u);
  EXPECT_EQ(inUse(), personal());
  // Next time without a catalogue, the personal one is offered as it is.
  Start({});
  ASSERT_EQ(questions().offered.size(), 1u);
  // The button now says open instead of create, because the file made by the first start exists.
  EXPECT_TRUE(questions().offered[0].buttons.contains(QString::fromUtf8("Otevřít osobní katalog")));
}

TEST_F(StartUp, AFileChosenInTheDialogOpensAndIsOfferedFirstNextTime) {
  const QString chosen = path("data/katalog.mdb");
  ASSERT_TRUE(testing::WriteCatalogue(chosen, kOwnRows));
  Start({}, {QString::fromUtf8("Vybrat soubor…")}, {chosen});
  ASSERT_EQ(questions().fileDialogFolders.size(), 1);
  // Nothing has been chosen before, so the dialog begins in the folder the program was started in.
  EXPECT_EQ(questions().fileDialogFolders[0], path("start"));
  EXPECT_EQ(questions().fileDialogFilters.value(0), QStringLiteral("Databáze Access (*.mdb *.accdb)"));
  EXPECT_EQ(inUse(), chosen);
  EXPECT_EQ(firstRecord(), QString::fromUtf8("Vlastní kompost"));
  EXPECT_TRUE(questions().told.isEmpty());
  // The About window names it, and "Odebrat vše" opens it again.
  QTest::mouseClick(window().infoButton, Qt::LeftButton);
  ASSERT_NE(program_->aboutWindow(), nullptr);
  EXPECT_EQ(program_->aboutWindow()->catalogueLabel->accessibleName(), QStringLiteral("Katalog: ") + chosen);
  program_->aboutWindow()->close();
  RemoveAll();
  EXPECT_EQ(inUse(), chosen);
  EXPECT_EQ(questions().offered.size(), 1u);

  Start({}, {QString::fromUtf8("Otevřít katalog.mdb")});
  ASSERT_EQ(questions().offered.size(), 1u);
  // The earlier choice comes first, under its file name. It reached this start although places_
  // was built anew, and answering it opens the file without a dialog.
  EXPECT_EQ(questions().offered[0].buttons.value(0), QString::fromUtf8("Otevřít katalog.mdb"));
  EXPECT_TRUE(questions().offered[0].text.contains(chosen));
  EXPECT_EQ(inUse(), chosen);
  EXPECT_TRUE(questions().fileDialogFolders.isEmpty());
  // The dialog starts where that file lies.
  EXPECT_EQ(places_->dialogFolder(), path("data"));
}

TEST_F(StartUp, ABadChoiceIsToldWithTheCataloguesOwnMessageAndTheOffersComeAgain) {
  const QString damaged = path("data/poskozeny.mdb");
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
  }
  // A damaged file, then a cancelled dialog, then on without a catalogue.
  Start({}, {QString::fromUtf8("Vybrat soubor…"), QString::fromUtf8("Vybrat soubor…")}, {damaged});
  // Two answers are scripted, but only one file. The first offer leads to the damaged file, the
  // second to a dialog with no file left, which counts as cancelled, and the third finds no answer
  // and goes on: three offers.
  ASSERT_EQ(questions().offered.size(), 3u);
  const QString second = questions().offered[1].text;
  EXPECT_TRUE(second.contains(QString::fromUtf8("není databáze Access"))) << second.toStdString();
  EXPECT_TRUE(second.contains(QDir::toNativeSeparators(damaged)));
  EXPECT_FALSE(second.contains(murvela::messages::emptyCatalogueNote()));
  // Cancelling the dialog is not a new failure, so the message about the damaged file stands
  // unchanged.
  EXPECT_EQ(questions().offered[2].text, second);
  EXPECT_TRUE(inUse().isEmpty());
  EXPECT_EQ(Bytes(damaged), QByteArray(8192, 'x'));
  // A file that failed to open is not remembered, so the next start will not offer it.
  EXPECT_TRUE(places_->lastChosen().isEmpty());
  // The reload tries the catalogue in use, the bad one, again.
  RemoveAll();
  ASSERT_EQ(questions().offered.size(), 4u);
  EXPECT_EQ(questions().offered[3].text, second);
}

TEST_F(StartUp, AFileOnTheCommandLineOpensInsteadOrIsToldAndTheProgramGoesOn) {
  // A good catalogue lies in the start folder on purpose. If a bad argument fell back to it,
  // inUse() would not be empty and the test would fail.
  ASSERT_TRUE(testing::WriteCatalogue(path("start/org_mat.mdb"), kSampleRows));
  ASSERT_TRUE(testing::WriteCatalogue(path("data/katalog.mdb"), kOwnRows));
  {
    QFile f(path("data/prazdny.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* argument;
    const char* opened;    // the catalogue in use, empty when none opened
    const char* mentions;  // in the message offered, empty when none
  };
  const Case cases[] = {
      {"../data/katalog.mdb", "data/katalog.mdb", ""},
      {"../data/prazdny.mdb", "", "soubor je prázdný"},
      {"../data/chybi.mdb", "", "neexistuje"},
  };
  for (const Case& c : cases) {
    Start({QString::fromUtf8(c.argument)});
    SCOPED_TRACE(c.argument);
    EXPECT_TRUE(questions().told.isEmpty()) << questions().told.join('\n').toStdString();
    // The arguments are relative to the start folder, yet the path in use is absolute and free of
    // "..": "../data/katalog.mdb" is reported as data/katalog.mdb under the root.
    EXPECT_EQ(inUse(), *c.opened ? path(c.opened) : QString());
    if (*c.mentions) {
      ASSERT_EQ(questions().offered.size(), 1u);
      EXPECT_TRUE(questions().offered[0].text.contains(QString::fromUtf8(c.mentions))) << questions().offered[0].text.toStdString();
      // mid(3) drops the leading "../", so "../data/chybi.mdb" becomes "data/chybi.mdb", which
      // path() then places under the root.
      EXPECT_TRUE(questions().offered[0].text.contains(QDir::toNativeSeparators(path(QString::fromUtf8(c.argument).mid(3)))));
    } else {
      EXPECT_TRUE(questions().offered.empty());
    }
    EXPECT_TRUE(program_->mainWindow()->isVisible());
  }
  // A failed opening leaves the empty file empty, and the missing one is not created by the
  // attempt.
  EXPECT_EQ(Bytes(path("data/prazdny.mdb")), QByteArray());
  EXPECT_FALSE(QFileInfo::exists(path("data/chybi.mdb")));
}

TEST_F(StartUp, FromTheMenuInAFreshHomeTheSampleIsCopiedInOnceAndThenKept) {
  Start({QStringLiteral("--personal-folder")});
  EXPECT_EQ(QDir::currentPath(), path("home/Documents/MURVELA"));
  ASSERT_EQ(questions().told.size(), 1);
  EXPECT_TRUE(questions().told[0].contains(QDir::toNativeSeparators(personal())));
  EXPECT_TRUE(questions().offered.empty());
  EXPECT_EQ(firstRecord(), QString::fromUtf8("Vzorek hnůj"));
  EXPECT_EQ(inUse(), personal());
  // The user's changes stay: the next start copies nothing and says nothing.
  const QByteArray before = Bytes(personal());
  // The first start moved the process into the personal folder. Going back makes the second start
  // find its own way there.
  ASSERT_TRUE(QDir::setCurrent(path("start")));
  Start({QStringLiteral("--personal-folder")});
  EXPECT_TRUE(questions().told.isEmpty()) << questions().told.join('\n').toStdString();
  EXPECT_EQ(Bytes(personal()), before);
  EXPECT_EQ(inUse(), personal());
}

TEST_F(StartUp, FromTheMenuAnExistingPersonalCatalogueIsKeptAsItIs) {
  // The folder must exist before the catalogue can be written into it. The bytes are read after
  // writing and before the start, so any change made by the program would show.
  ASSERT_TRUE(QDir().mkpath(path("home/Documents/MURVELA")));
  ASSERT_TRUE(testing::WriteCatalogue(personal(), kOwnRows));
  const QByteArray own = Bytes(personal());
  Start({QStringLiteral("--personal-folder")});
  EXPECT_TRUE(questions().told.isEmpty());
  EXPECT_EQ(firstRecord(), QString::fromUtf8("Vlastní kompost"));
  EXPECT_EQ(Bytes(personal()), own);
}

TEST_F(StartUp, FromTheMenuAFileOpensInTheFileManagerWayWithoutTheSample) {
  ASSERT_TRUE(testing::WriteCatalogue(path("data/katalog.mdb"), kOwnRows));
  Start({QStringLiteral("--personal-folder"), path("data/katalog.mdb")});
  EXPECT_TRUE(questions().told.isEmpty());
  EXPECT_EQ(inUse(), path("data/katalog.mdb"));
  // A file named on the command line takes the place of the personal catalogue, so no sample is
  // copied even with the personal folder asked for.
  EXPECT_FALSE(QFileInfo::exists(personal()));
}

TEST_F(StartUp, APersonalFolderThatCannotBeMadeIsToldAndTheStartFolderServes) {
  ASSERT_TRUE(testing::WriteCatalogue(path("start/org_mat.mdb"), kOwnRows));
  {
    QFile file(path("home/soubor"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Must come before Start, which copies paths_ into places_. A folder cannot be made below a
  // plain file, whatever the user's rights.
  paths_.documentsFolder = path("home/soubor");  // a file where the folder should be made
  Start({QStringLiteral("--personal-folder")});
  EXPECT_EQ(QDir::currentPath(), path("start"));
  // One message names both the folder that failed and the one used instead. The program then opens
  // the catalogue of the start folder as in an ordinary start.
  ASSERT_EQ(questions().told.size(), 1);
  EXPECT_TRUE(questions().told[0].contains(QDir::toNativeSeparators(path("home/soubor/MURVELA"))));
  EXPECT_TRUE(questions().told[0].contains(QDir::toNativeSeparators(path("start"))));
  EXPECT_EQ(inUse(), path("start/org_mat.mdb"));
}

TEST_F(StartUp, ThePersonalFolderFollowsTheSettings) {
  {
    QFile settings(paths_.settingsFile);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The configured folder is used as it stands, without the MURVELA subfolder that is added
    // below the documents folder. The enclosing block closes the file, so the text is on disk
    // before the program reads it.
    settings.write(("[General]\npersonalFolder=" + path("kompost").toUtf8() + "\n"));
  }
  Start({QStringLiteral("--personal-folder")});
  EXPECT_EQ(QDir::currentPath(), path("kompost"));
  EXPECT_EQ(inUse(), path("kompost/org_mat.mdb"));
  EXPECT_FALSE(QFileInfo::exists(path("home/Documents/MURVELA")));
}

TEST_F(StartUp, WithoutTheSampleInstalledThePersonalCopyIsNotOffered) {
  // Leaves only the candidate that does not exist, so there is nothing to copy. The start tells
  // this once, and the offer that follows must not promise a copy it could not make.
  paths_.sampleCandidates = {path("nowhere/org_mat.mdb")};
  Start({QStringLiteral("--personal-folder")});
  ASSERT_EQ(questions().told.size(), 1);
  EXPECT_TRUE(questions().told[0].contains(QString::fromUtf8("nebyl nalezen")));
  ASSERT_EQ(questions().offered.size(), 1u);
  EXPECT_FALSE(questions().offered[0].buttons.contains(QString::fromUtf8("Založit osobní katalog")));
}

#endif

}  // namespace
}  // namespace murvela::ui
