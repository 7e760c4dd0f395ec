/*
 * Builds the Czech texts of the window layer as stateless functions: whole sentences, short
 * clauses and button captions. Values come in as arguments and fill numbered placeholders, so the
 * word order can change without touching a caller. Some texts are made from others: a clause on an
 * unusable folder becomes the reason in a longer sentence, an offer's explanation quotes its own
 * button, and the explanations are joined under the catalogue's message. Nothing here shows or
 * prints anything; that is left to the callers.
 */
#include "ui/messages.h"

namespace murvela::ui::messages {

QString title() { return QStringLiteral("MURVELA"); }

QString noRecordToInsert() {
  return QStringLiteral("Katalog nemá žádný vybraný záznam, není co vložit.");
}

// Added gives an empty string, so a caller checks added() first, as the insert handler does. The
// switch has no default, which lets a compiler warn when a new status is left without a text.
QString insertRefused(const AddEntryResult& result) {
  switch (result.status) {
    case AddEntryResult::Status::MixtureFull:
      return QStringLiteral("Směs už obsahuje %1 surovin, další do ní nelze vložit.")
          .arg(MixtureLedger::kMaxEntries);
    case AddEntryResult::Status::FieldNotANumber:
      return QStringLiteral("Surovinu nelze vložit do směsi: pole „%1“ neobsahuje číslo. Doplňte ho "
                            "v katalogu.")
          .arg(QString::fromStdString(result.field));
    case AddEntryResult::Status::Added:
      break;
  }
  return QString();
}

QString personalFolderUnusable(const QString& folder, const QString& reason,
                               const QString& startFolder, const QString& settingsFile) {
  // One arg() call with all four values fills the placeholders in a single pass. Chained calls
  // would search the text already filled in, so a folder named "a%2b" would have its "%2" taken
  // for the next placeholder.
  return QStringLiteral("Osobní složku „%1“ nelze použít: %2. Program proto pracuje ve složce, ze "
                        "které byl spuštěn („%3“). Jinou osobní složku nastavíte v souboru „%4“ "
                        "řádkem personalFolder=SLOŽKA.")
      .arg(folder, reason, startFolder, settingsFile);
}

// These clauses follow the colon in personalFolderUnusable(), which adds the full stop itself, so
// they start in lower case and end without punctuation.
QString personalFolderIsAFile() { return QStringLiteral("pod jejím názvem už je soubor"); }
QString personalFolderCannotBeMade() { return QStringLiteral("složku nelze založit"); }
QString personalFolderNotWritable() { return QStringLiteral("do složky nelze zapisovat"); }
QString personalFolderCannotBeEntered() { return QStringLiteral("do složky nelze vstoupit"); }

QString sampleCopied(const QString& path) {
  return QStringLiteral("Ukázkový katalog byl zkopírován do souboru „%1“ ve vaší osobní složce a "
                        "program s ním teď pracuje. Změny v katalogu se zapisují do této kopie; "
                        "ukázkový katalog zůstává beze změny.")
      .arg(path);
}

QString sampleMissing(const QString& folder) {
  return QStringLiteral("Ukázkový katalog programu nebyl nalezen (program není úplně nainstalován), "
                        "a nelze jej proto zkopírovat do složky „%1“.")
      .arg(folder);
}

QString sampleCopyFailed(const QString& path, const QString& reason) {
  return QStringLiteral("Ukázkový katalog se nepodařilo zkopírovat do souboru „%1“ (%2).").arg(path, reason);
}

// Without explanations the problem comes back unchanged and no question is added. With two, the
// result is the problem, a blank line, the question and two bulleted lines in the order given.
QString catalogueOffers(const QString& problem, const QStringList& explanations) {
  QString text = problem;
  if (!explanations.isEmpty()) {
    text += QStringLiteral("\n\nCo chcete udělat?");
    for (const QString& line : explanations) text += QStringLiteral("\n• ") + line;
  }
  return text;
}

QString offerLastChosenButton(const QString& fileName) {
  return QStringLiteral("Otevřít %1").arg(fileName);
}

QString offerLastChosen(const QString& fileName, const QString& path) {
  // The caption comes from the button's own function, so the explanation quotes exactly what the
  // button says and a new wording needs one edit. The other offers do the same.
  return QStringLiteral("„%1“ otevře katalog „%2“, který jste vybrali naposledy.")
      .arg(offerLastChosenButton(fileName), path);
}

QString offerFileDialogButton() { return QStringLiteral("Vybrat soubor…"); }

QString offerFileDialog() {
  return QStringLiteral("„%1“ otevře jiný soubor katalogu (databázi Access .mdb nebo .accdb).")
      .arg(offerFileDialogButton());
}

QString offerNewPersonalButton() { return QStringLiteral("Založit osobní katalog"); }

QString offerNewPersonal(const QString& folder) {
  return QStringLiteral("„%1“ zkopíruje ukázkový katalog do vaší osobní složky „%2“ a otevře kopii.")
      .arg(offerNewPersonalButton(), folder);
}

QString offerPersonalButton() { return QStringLiteral("Otevřít osobní katalog"); }

QString offerPersonal(const QString& path) {
  return QStringLiteral("„%1“ otevře katalog „%2“ z vaší osobní složky.").arg(offerPersonalButton(), path);
}

QString offerEmptyButton() { return QStringLiteral("Pokračovat bez katalogu"); }

QString offerEmpty() {
  return QStringLiteral("„%1“ nechá katalog prázdný; směs lze sestavovat i tak.").arg(offerEmptyButton());
}

QString fileDialogTitle() { return QStringLiteral("Otevřít katalog"); }

QStringList fileDialogFilters() {
  // The file dialog takes its patterns from the parentheses, separated by spaces, and starts with
  // the first filter. The second lets a catalogue with another ending be picked.
  return {QStringLiteral("Databáze Access (*.mdb *.accdb)"), QStringLiteral("Všechny soubory (*)")};
}

QString catalogueInUse(const QString& path, bool readOnly) {
  // An empty path means that no catalogue is open; readOnly then has no effect.
  if (path.isEmpty()) return QStringLiteral("Katalog: žádný, program pracuje s prázdným katalogem.");
  return QStringLiteral("Katalog: %1%2").arg(path, readOnly ? QStringLiteral(" (jen pro čtení)") : QString());
}

QString usage() {
  // The spaces are part of the layout: continuation lines are indented to stand under the
  // descriptions.
  return QStringLiteral(
      "Použití: murvela [--personal-folder] [SOUBOR]\n"
      "\n"
      "Plánování kompostových zakládek nad katalogem organických materiálů (databáze Access).\n"
      "\n"
      "  SOUBOR              otevře tento katalog (.mdb nebo .accdb) místo souboru org_mat.mdb\n"
      "                      ve složce, ze které je program spuštěn\n"
      "  --personal-folder   pracuje v osobní složce (tak program spouští nabídka): složku\n"
      "                      založí a při prvním spuštění do ní zkopíruje ukázkový katalog\n"
      "  -h, --help          vypíše tuto nápovědu\n"
      "  -v, --version       vypíše verzi programu\n"
      "\n"
      "Osobní složka je složka MURVELA ve složce dokumentů; jinou nastavíte v souboru\n"
      "~/.config/murvela/murvela.conf řádkem personalFolder=SLOŽKA.\n");
}

QString unknownOption(const QString& option) {
  return QStringLiteral("Neznámý přepínač „%1“. Nápovědu vypíše murvela --help.").arg(option);
}

QString tooManyFiles() {
  return QStringLiteral("Program otevírá jen jeden katalog; zadejte nejvýše jeden soubor.");
}

QString emptyFileName() { return QStringLiteral("Název souboru katalogu je prázdný."); }

// The message boxes recognise an answer by the button object clicked, not by its caption, so these
// words can change without changing what a click means.
QString yesButton() { return QStringLiteral("Ano"); }
QString noButton() { return QStringLiteral("Ne"); }
QString cancelButton() { return QStringLiteral("Storno"); }
QString okButton() { return QStringLiteral("OK"); }
// These two reach the box through the translator in message_boxes.cpp, which returns them in place
// of the toolkit's own captions.
QString showDetailsButton() { return QStringLiteral("Podrobnosti…"); }
QString hideDetailsButton() { return QStringLiteral("Skrýt podrobnosti"); }

}  // namespace murvela::ui::messages
