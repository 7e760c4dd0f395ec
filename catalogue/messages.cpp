#include "catalogue/messages.h"

namespace murvela::messages {

namespace {
const QString kEmptyNote = QStringLiteral(
    " Okno programu pracuje dál: směs lze sestavovat, katalog však zůstane prázdný.");
const QString kRestartNote = QStringLiteral(" Po nápravě tlačítkem „Odebrat vše“ katalog znovu načtete.");
}  // namespace

QString title() { return QStringLiteral("MURVELA"); }

QString fileMissing(const QString& fileName, const QString& folder) {
  return QStringLiteral("Soubor katalogu „%1“ nebyl nalezen ve složce „%2“. Program hledá soubor „%1“ "
                        "ve složce, ze které byl spuštěn: spusťte jej ze složky s katalogem, nebo soubor "
                        "do této složky zkopírujte.")
             .arg(fileName, folder) +
         kEmptyNote;
}

QString notADatabase(const QString& path, const QString& detail) {
  return QStringLiteral("Soubor „%1“ není databáze Access, nebo je poškozený (%2). Nahraďte jej "
                        "neporušenou kopií katalogu, například ze zálohy.")
             .arg(path, detail) +
         kEmptyNote;
}

QString passwordProtected(const QString& path) {
  return QStringLiteral("Soubor „%1“ je chráněn heslem nebo zašifrován a program jej nedokáže otevřít. "
                        "Odstraňte heslo v aplikaci Access, nebo použijte nechráněnou kopii katalogu.")
             .arg(path) +
         kEmptyNote;
}

QString unsupported(const QString& path, const QString& detail) {
  return QStringLiteral("Soubor „%1“ je databáze, kterou program neumí číst (%2). Uložte katalog "
                        "ve formátu Access 97 nebo Access 2000–2003 (.mdb).")
             .arg(path, detail) +
         kEmptyNote;
}

QString cannotOpen(const QString& path, const QString& detail) {
  return QStringLiteral("Soubor „%1“ nelze otevřít (%2). Zkontrolujte, že jde o soubor a že k němu "
                        "máte právo čtení.")
             .arg(path, detail) +
         kEmptyNote;
}

QString lockedAtOpen(const QString& path) {
  return QStringLiteral("Soubor „%1“ má výhradně otevřený jiný program, takže jej nelze ani číst. "
                        "Zavřete ten program.")
             .arg(path) +
         kEmptyNote + kRestartNote;
}

QString readOnly(const QString& path, const QString& reason) {
  return QStringLiteral("Katalog „%1“ je otevřen jen pro čtení: %2. Položky lze prohlížet a vkládat "
                        "do směsi, katalog však nelze upravovat.")
      .arg(path, reason);
}

QString readOnlyFilePermission() {
  return QStringLiteral("do souboru nelze zapisovat (soubor je jen pro čtení nebo k zápisu nemáte "
                        "oprávnění). Chcete-li katalog upravovat, povolte zápis do souboru a spusťte "
                        "program znovu");
}

QString readOnlyLocked() {
  return QStringLiteral("soubor má pro zápis uzamčený jiný program. Chcete-li katalog upravovat, "
                        "zavřete ten program a spusťte MURVELA znovu");
}

QString readOnlyBesideAccess(const QString& lockFile) {
  return QStringLiteral("katalog má nejspíš otevřený jiný program (Access), protože vedle něj leží "
                        "jeho zámkový soubor „%1“. Zavřete ten program a spusťte MURVELA znovu; "
                        "pokud soubor nikdo nepoužívá, je zámkový soubor zbytečný a můžete ho smazat")
      .arg(lockFile);
}

QString readOnlyIndex(const QString& index, const QString& detail) {
  return QStringLiteral("tabulka katalogu má index „%1“, který program zatím neumí při změnách udržovat; "
                        "aby index nepoškodil, do tabulky nezapisuje (%2)")
      .arg(index, detail);
}

QString tableMissing(const QString& path, const QString& table) {
  return QStringLiteral("V souboru „%1“ chybí tabulka „%2“ s katalogem materiálů. Použijte soubor "
                        "katalogu, který tuto tabulku obsahuje.")
             .arg(path, table) +
         kEmptyNote;
}

QString fieldMissing(const QString& path, const QString& table, const QString& field) {
  return QStringLiteral("V tabulce „%2“ souboru „%1“ chybí pole „%3“. Doplňte pole (přesně tohoto "
                        "jména) v aplikaci Access, nebo použijte jiný soubor katalogu.")
             .arg(path, table, field) +
         kEmptyNote;
}

QString fieldWrongKind(const QString& path, const QString& table, const QString& field, const QString& foundType,
                       const QString& neededKind) {
  return QStringLiteral("Pole „%3“ v tabulce „%2“ souboru „%1“ je typu %4, program ale potřebuje %5. "
                        "Změňte typ pole v aplikaci Access, nebo použijte jiný soubor katalogu.")
             .arg(path, table, field, foundType, neededKind) +
         kEmptyNote;
}

QString catalogueEmpty(const QString& path) {
  return QStringLiteral("Katalog „%1“ neobsahuje žádnou položku. Nové položky zapíšete do posledního "
                        "řádku tabulky (označeného hvězdičkou).")
      .arg(path);
}

QString damagedWhileReading(const QString& path, const QString& detail) {
  return QStringLiteral("Část souboru „%1“ je poškozená a nedá se přečíst (%2). Nečitelné položky "
                        "se nezobrazují a do souboru se nebude nic zapisovat, aby se poškození "
                        "nerozšířilo. Nahraďte soubor neporušenou kopií, například ze zálohy.")
      .arg(path, detail);
}

QString editRefusedReadOnly(const QString& problem) {
  return QStringLiteral("Katalog nelze upravovat. ") + problem;
}

QString badValue(const QString& field, const QString& problem) {
  return QStringLiteral("Pole „%1“: %2 Opravte hodnotu, nebo úpravu zrušte klávesou Esc.").arg(field, problem);
}

QString writeFailed(const QString& detail) {
  return QStringLiteral("Změnu se nepodařilo zapsat do katalogu (%1). Rozepsané údaje zůstaly "
                        "v tabulce; zkuste řádek opustit znovu, nebo úpravu zrušte klávesou Esc.")
      .arg(detail);
}

QString writeLocked() {
  return QStringLiteral("Katalog má právě uzamčený jiný program, změnu teď nelze zapsat. Rozepsané "
                        "údaje zůstaly v tabulce; zkuste řádek opustit za chvíli znovu, nebo úpravu "
                        "zrušte klávesou Esc.");
}

QString writeValue(const QString& detail) {
  return QStringLiteral("Katalog hodnotu nepřijal (%1). Opravte ji, nebo úpravu zrušte klávesou Esc.").arg(detail);
}

QString writeDuplicateKey(const QString& field, const QString& index) {
  return QStringLiteral("Katalog hodnotu nepřijal: index „%2“ souboru nepřipouští dvě položky se stejnou "
                        "hodnotou a v poli „%1“ ji už má jiná položka. Opravte ji, nebo úpravu zrušte "
                        "klávesou Esc.")
      .arg(field, index);
}

QString writeKeyRequired(const QString& field, const QString& index) {
  return QStringLiteral("Katalog hodnotu nepřijal: pole „%1“ musí být vyplněno, vyžaduje to index „%2“ "
                        "souboru. Doplňte je, nebo úpravu zrušte klávesou Esc.")
      .arg(field, index);
}

QString writeKeyCharacter(const QString& field, const QString& index, const QString& character) {
  return QStringLiteral("Katalog hodnotu nepřijal: znak „%3“ v poli „%1“ program zatím neumí zařadit do "
                        "indexu „%2“ souboru, a zápis by index poškodil. Napište hodnotu bez tohoto znaku, "
                        "nebo úpravu zrušte klávesou Esc.")
      .arg(field, index, character);
}

QString writeKeyTooLong(const QString& field, const QString& index) {
  return QStringLiteral("Katalog hodnotu nepřijal: hodnota pole „%1“ je pro index „%2“ souboru příliš "
                        "dlouhá. Zkraťte ji, nebo úpravu zrušte klávesou Esc.")
      .arg(field, index);
}

QString rowGone() {
  return QStringLiteral("Tuto položku mezitím smazal jiný program, změnu proto nelze zapsat. "
                        "Úpravu zrušte klávesou Esc.");
}

QString nothingToDelete() {
  return QStringLiteral("Katalog neobsahuje žádnou položku, není co smazat.");
}

QString noRecordSelected() {
  return QStringLiteral("Není vybrána žádná položka ke smazání. Klepněte v tabulce na řádek položky, "
                        "kterou chcete smazat.");
}

QString catalogueNowEmpty() {
  return QStringLiteral("Smazána poslední položka: katalog je nyní prázdný. Nové položky zapíšete "
                        "do řádku označeného hvězdičkou.");
}

}  // namespace murvela::messages
