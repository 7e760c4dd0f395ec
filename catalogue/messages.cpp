#include "catalogue/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

#include "jet/error.h"
#include "jet/sharing.h"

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

QString fileNotFound(const QString& path) {
  return QStringLiteral("Soubor katalogu „%1“ neexistuje. Zkontrolujte jeho název a složku.").arg(path) +
         kEmptyNote;
}

QString emptyCatalogueNote() { return kEmptyNote; }

namespace {

// `reason` may be empty.
QString notADatabase(const QString& path, const QString& reason) {
  const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
  return QStringLiteral("Soubor „%1“ není databáze Access, nebo je poškozený%2. Nahraďte jej "
                        "neporušenou kopií katalogu, například ze zálohy.")
             .arg(path, why) +
         kEmptyNote;
}

QString passwordProtected(const QString& path) {
  return QStringLiteral("Soubor „%1“ je chráněn heslem nebo zašifrován a program jej nedokáže otevřít. "
                        "Odstraňte heslo v aplikaci Access, nebo použijte nechráněnou kopii katalogu.")
             .arg(path) +
         kEmptyNote;
}

QString unsupported(const QString& path) {
  return QStringLiteral("Soubor „%1“ je databáze ve verzi nebo s vlastností, kterou program neumí číst. "
                        "Uložte katalog ve formátu Access 97 nebo Access 2000–2003 (.mdb).")
             .arg(path) +
         kEmptyNote;
}

QString cannotOpen(const QString& path, const QString& reason) {
  return QStringLiteral("Soubor „%1“ nelze otevřít (%2). Zkontrolujte, že jde o soubor a že k němu "
                        "máte právo čtení.")
             .arg(path, reason) +
         kEmptyNote;
}

QString lockedAtOpen(const QString& path) {
  return QStringLiteral("Soubor „%1“ má výhradně otevřený jiný program, takže jej nelze ani číst. "
                        "Zavřete ten program.")
             .arg(path) +
         kEmptyNote + kRestartNote;
}

QString details(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The step of the engine's failed system call, as the subject of "… se nepodařilo".
QString operationName(const std::string& operation) {
  if (operation == "open") return QStringLiteral("otevření");
  if (operation == "read") return QStringLiteral("čtení");
  if (operation == "write") return QStringLiteral("zapsání");
  if (operation == "sync") return QStringLiteral("uložení na disk");
  if (operation == "truncate") return QStringLiteral("zkrácení");
  if (operation == "lock") return QStringLiteral("zamčení");
  if (operation == "stat" || operation == "size") return QStringLiteral("zjištění velikosti");
  if (operation == "remove") return QStringLiteral("smazání");
  return QString();
}

// The operating system's reason for a failed call, by its error code.
QString systemReason(int code) {
  if (code == 0) return QString();
#ifdef _WIN32
  switch (code) {
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
      return QStringLiteral("soubor nebo složka neexistuje");
    case 5:  // ERROR_ACCESS_DENIED
      return QStringLiteral("přístup odepřen");
    case 19:  // ERROR_WRITE_PROTECT
      return QStringLiteral("disk je chráněn proti zápisu");
    case 32:  // ERROR_SHARING_VIOLATION
      return QStringLiteral("soubor používá jiný program");
    case 33:  // ERROR_LOCK_VIOLATION
      return QStringLiteral("část souboru má zamčenou jiný program");
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return QStringLiteral("na disku není volné místo");
    case 21:  // ERROR_NOT_READY
    case 23:  // ERROR_CRC
    case 1117:  // ERROR_IO_DEVICE
      return QStringLiteral("chyba disku");
    case 53:  // ERROR_BAD_NETPATH
    case 64:  // ERROR_NETNAME_DELETED
      return QStringLiteral("síťové umístění není dostupné");
  }
#else
  switch (code) {
    case EACCES:
    case EPERM:
      return QStringLiteral("přístup odepřen");
    case ENOENT:
      return QStringLiteral("soubor nebo složka neexistuje");
    case EROFS:
      return QStringLiteral("svazek je připojen jen pro čtení");
    case ENOSPC:
      return QStringLiteral("na disku není volné místo");
    case EDQUOT:
      return QStringLiteral("je vyčerpána disková kvóta");
    case EIO:
      return QStringLiteral("chyba disku nebo přerušené spojení se svazkem");
    case EISDIR:
      return QStringLiteral("je to složka, ne soubor");
    case ENOTDIR:
      return QStringLiteral("část cesty není složka");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("soubor je právě používán");
    case EAGAIN:
    case EDEADLK:
      return QStringLiteral("soubor má zamčený jiný program");
    case ENOLCK:
      return QStringLiteral("svazek neumožňuje soubor zamknout");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("je otevřeno příliš mnoho souborů");
    case ENAMETOOLONG:
      return QStringLiteral("název souboru je příliš dlouhý");
    case EFBIG:
      return QStringLiteral("soubor je příliš velký");
    case ESTALE:
      return QStringLiteral("síťový soubor už není dostupný");
  }
#endif
  return QStringLiteral("systémová chyba %1").arg(code);
}

// Where a file is not what the format allows: the page, or a size too small for any page;
// empty when the error tells neither.
QString formatReason(const jet::Error& e, const QString& path) {
  const jet::Error::Facts& facts = e.facts();
  // A page that could not be read because the file ends before it: cut short.
  if (facts.page && facts.operation == "read")
    return QStringLiteral("soubor je zkrácený: končí dřív, než stránka %1, kterou obsah souboru uvádí").arg(*facts.page);
  if (facts.page) return QStringLiteral("stránka %1 souboru je poškozená").arg(*facts.page);
  const QFileInfo info(facts.file.empty() ? path : QString::fromStdString(facts.file));
  if (info.isFile() && info.size() == 0) return QStringLiteral("soubor je prázdný");
  if (info.isFile() && info.size() < 2048)  // the smallest page of the format
    return QStringLiteral("soubor je příliš krátký, má jen %1 B").arg(info.size());
  return QString();
}

}  // namespace

QString engineReason(const jet::Error& e, const QString& path) {
  const jet::Error::Facts& facts = e.facts();
  const QString file = QString::fromStdString(facts.file);
  switch (e.kind()) {
    case jet::Error::Kind::Io: {
      const QString operation = operationName(facts.operation);
      QString why = systemReason(facts.systemError);
      // A journal or a lock file beside the catalogue is named; the catalogue itself is named
      // by the sentence around this clause.
      const bool otherFile =
          !file.isEmpty() && QFileInfo(file).absoluteFilePath() != QFileInfo(path).absoluteFilePath();
      const QString ofFile = otherFile ? QStringLiteral(" souboru „%1“").arg(QFileInfo(file).fileName()) : QString();
      if (!operation.isEmpty()) {
        const QString failed = QStringLiteral("%1%2 se nepodařilo").arg(operation, ofFile);
        return why.isEmpty() ? failed : QStringLiteral("%1: %2").arg(failed, why);
      }
      if (why.isEmpty()) why = QStringLiteral("operační systém ohlásil chybu");
      return otherFile ? QStringLiteral("soubor „%1“: %2").arg(QFileInfo(file).fileName(), why) : why;
    }
    case jet::Error::Kind::Format: {
      const QString where = formatReason(e, path);
      return where.isEmpty() ? QStringLiteral("obsah souboru neodpovídá formátu Access") : where;
    }
    case jet::Error::Kind::Unsupported:
      return QStringLiteral("verzi nebo vlastnost souboru program nepodporuje");
    case jet::Error::Kind::Password:
      return QStringLiteral("soubor je chráněn heslem nebo zašifrován");
    case jet::Error::Kind::ReadOnly:
      return QStringLiteral("soubor je otevřen jen pro čtení");
    case jet::Error::Kind::Value:
      return QStringLiteral("pole takovou hodnotu nepřijme");
    case jet::Error::Kind::Locked:
      return QStringLiteral("soubor má uzamčený jiný program");
  }
  return QStringLiteral("neznámá chyba");
}

QString isAFolder(const QString& path) { return cannotOpen(path, QStringLiteral("je to složka, ne soubor")); }

Message openFailed(const QString& path, const std::exception& error) {
  const auto* engine = dynamic_cast<const jet::Error*>(&error);
  if (engine == nullptr)
    return {cannotOpen(path, QStringLiteral("program při otevírání narazil na chybu")), details(error)};
  const jet::Error& e = *engine;
  switch (e.kind()) {
    case jet::Error::Kind::Password:
      return {passwordProtected(path), details(e)};
    case jet::Error::Kind::Format:
      return {notADatabase(path, formatReason(e, path)), details(e)};
    case jet::Error::Kind::Unsupported:
      return {unsupported(path), details(e)};
    case jet::Error::Kind::Locked:
      return {lockedAtOpen(path), details(e)};
    default:
      return {cannotOpen(path, engineReason(e, path)), details(e)};
  }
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

QString readOnlyBesideAccess(const QString& lockFile) {
  return QStringLiteral("katalog má nejspíš otevřený jiný program (Access), protože vedle něj leží "
                        "jeho zámkový soubor „%1“. Zavřete ten program a spusťte MURVELA znovu; "
                        "pokud soubor nikdo nepoužívá, je zámkový soubor zbytečný a můžete ho smazat")
      .arg(lockFile);
}

QString readOnlyFolder(const QString& folder) {
  return QStringLiteral("do složky „%1“ nelze zapisovat, a program proto vedle katalogu nemůže založit "
                        "deník, který chrání zápisy před poškozením. Chcete-li katalog upravovat, povolte "
                        "zápis do složky a spusťte program znovu")
      .arg(folder);
}

QString readOnlyIndex(const QString& index) {
  return QStringLiteral("tabulka katalogu má index „%1“, který program zatím neumí při změnách udržovat; "
                        "aby index nepoškodil, do tabulky nezapisuje")
      .arg(index);
}

QString readOnlyUnsafeFile() { return QStringLiteral("program do tohoto souboru nemůže bezpečně zapisovat"); }

QString readOnlyUnsafeTable() { return QStringLiteral("program do této tabulky nemůže bezpečně zapisovat"); }

QString readOnlyDamaged() { return QStringLiteral("část souboru je poškozená"); }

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
                       FieldKind needed) {
  QString neededKind;
  switch (needed) {
    case FieldKind::Text:
      neededKind = QStringLiteral("text");
      break;
    case FieldKind::YesNo:
      neededKind = QStringLiteral("ano/ne (Yes/No)");
      break;
    case FieldKind::Number:
      neededKind = QStringLiteral("číslo");
      break;
  }
  return QStringLiteral("Pole „%3“ v tabulce „%2“ souboru „%1“ je typu %4, program ale potřebuje %5. "
                        "Změňte typ pole v aplikaci Access, nebo použijte jiný soubor katalogu.")
             .arg(path, table, field, foundType, neededKind) +
         kEmptyNote;
}

QString catalogueEmpty(const QString& path) {
  return QStringLiteral("Katalog „%1“ neobsahuje žádnou položku. Novou položku napište do prázdného "
                        "řádku tabulky (je vybraný, a proto označený šipkou ▶). Do katalogu se zapíše, "
                        "jakmile řádek opustíte, například tlačítkem |◀ nad tabulkou.")
      .arg(path);
}

Message damaged(const QString& path, const jet::Error& e) {
  return {QStringLiteral("Část souboru „%1“ je poškozená a nedá se přečíst (%2). Nečitelné položky "
                         "se nezobrazují a do souboru se nebude nic zapisovat, aby se poškození "
                         "nerozšířilo. Nahraďte soubor neporušenou kopií, například ze zálohy.")
              .arg(path, engineReason(e, path)),
          details(e)};
}

QString editRefusedReadOnly(const QString& problem) {
  return QStringLiteral("Katalog nelze upravovat. ") + problem;
}

QString badValue(const QString& field, const QString& problem) {
  return QStringLiteral("Pole „%1“: %2 Opravte hodnotu, nebo úpravu zrušte klávesou Esc.").arg(field, problem);
}

namespace {

QString writeFailedBecause(const QString& reason) {
  return QStringLiteral("Změnu se nepodařilo zapsat do katalogu (%1). Rozepsané údaje zůstaly "
                        "v tabulce; zkuste řádek opustit znovu, nebo úpravu zrušte klávesou Esc.")
      .arg(reason);
}

QString writeLocked(const QString& holder) {
  return QStringLiteral("Katalog má právě uzamčený %1, změnu teď nelze zapsat. Rozepsané "
                        "údaje zůstaly v tabulce; zkuste řádek opustit za chvíli znovu, nebo úpravu "
                        "zrušte klávesou Esc.")
      .arg(holder);
}

QString writeValue() {
  return QStringLiteral("Katalog hodnotu nepřijal. Opravte ji, nebo úpravu zrušte klávesou Esc.");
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

}  // namespace

Message writeFailed(const QString& path, const jet::Error& e) {
  switch (e.kind()) {
    case jet::Error::Kind::Locked:
      return {writeLocked(lockHolder(e, path)), details(e)};
    case jet::Error::Kind::Value: {
      const auto& r = e.indexRefusal();
      const QString field = QString::fromStdString(r.column), index = QString::fromStdString(r.index);
      switch (r.why) {
        case jet::Error::IndexRefusal::Why::Duplicate:
          return {writeDuplicateKey(field, index), details(e)};
        case jet::Error::IndexRefusal::Why::Required:
          return {writeKeyRequired(field, index), details(e)};
        case jet::Error::IndexRefusal::Why::UnknownCharacter:
          return {writeKeyCharacter(field, index, QString::fromStdString(r.character)), details(e)};
        case jet::Error::IndexRefusal::Why::TooLong:
          return {writeKeyTooLong(field, index), details(e)};
        case jet::Error::IndexRefusal::Why::None:
          break;
      }
      return {writeValue(), details(e)};
    }
    case jet::Error::Kind::ReadOnly:
      return {editRefusedReadOnly(QStringLiteral("Soubor je otevřen jen pro čtení.")), details(e)};
    default:
      return {writeFailedBecause(engineReason(e, path)), details(e)};
  }
}

QString lockHolder(const jet::Error& e, const QString& path) {
  const jet::Error::LockHolder& who = e.lockHolder();
  const std::string lockFile = jet::existingAccessLockFile(QFile::encodeName(path).toStdString());
  if (!lockFile.empty()) {
    const QString name = QFileInfo(QString::fromStdString(lockFile)).fileName();
    QStringList where;
    for (const std::string& computer : jet::accessLockFileComputers(lockFile))
      where << QStringLiteral("„%1“").arg(QString::fromStdString(computer));
    const QString on = where.isEmpty() ? QString()
                       : where.size() == 1
                           ? QStringLiteral(" na počítači %1").arg(where.first())
                           : QStringLiteral(" na počítačích %1").arg(where.join(QStringLiteral(", ")));
    return QStringLiteral("program Access%1 (vedle katalogu leží jeho zámkový soubor „%2“)").arg(on, name);
  }
  if (who.pid > 0) {
    const QString program = QString::fromStdString(who.program);
    if (program.startsWith(QLatin1String("murvela"), Qt::CaseInsensitive))
      return QStringLiteral("jiná spuštěná kopie programu MURVELA (proces %1)").arg(who.pid);
    if (!program.isEmpty()) return QStringLiteral("program „%1“ (proces %2)").arg(program).arg(who.pid);
    return QStringLiteral("jiný program (proces %1)").arg(who.pid);
  }
  if (who.sameEngine) return QStringLiteral("jiný program (nejspíš jiná spuštěná kopie programu MURVELA)");
  return QStringLiteral("jiný program");
}

Message busyAtOpen(const QString& path, const jet::Error& e) {
  return {QStringLiteral("Katalog „%1“ má právě uzamčený %2, takže jej teď nelze otevřít. Okno programu "
                         "pracuje dál a katalog se načte sám, jakmile zámek pomine; jinak zavřete program, "
                         "který ho drží.")
              .arg(path, lockHolder(e, path)),
          details(e)};
}

Message catalogueBusy(const QString& path, const jet::Error& e) {
  return {QStringLiteral("Katalog „%1“ má právě uzamčený %2, takže z něj teď nelze číst ani do něj "
                         "zapisovat. Okno programu pracuje dál: tabulka ukazuje, co už bylo načteno, a "
                         "doplní se sama, jakmile zámek pomine. Rozepsanou změnu zapíšete, až bude katalog "
                         "volný.")
              .arg(path, lockHolder(e, path)),
          details(e)};
}

QString editWhileBusy() {
  return QStringLiteral("Tuto položku teď nelze upravit: katalog má právě uzamčený jiný program a její "
                        "uložené hodnoty nelze načíst. Zkuste to za chvíli znovu.");
}

QString readOnlyKeptJournal(const QString& journal) {
  return QStringLiteral("poslední změnu katalogu se nepodařilo dokončit: program, který ji zapisoval, "
                        "skončil uprostřed zápisu a deník „%1“, podle kterého se nedokončená změna vrací, je "
                        "poškozený nebo k souboru nepatří. Katalog proto může obsahovat napůl zapsanou "
                        "změnu. Soubor katalogu ani deník nemažte ani nepřepisujte: zkopírujte oba jinam "
                        "pro případnou obnovu a katalog nahraďte poslední zálohou")
      .arg(journal);
}

QString rowGone() {
  return QStringLiteral("Tuto položku mezitím smazal jiný program, změnu proto nelze zapsat. "
                        "Úpravu zrušte klávesou Esc.");
}

QString textTooLong(int length, int maxChars) {
  return QStringLiteral("text je příliš dlouhý (%1 znaků, pole přijme nejvýše %2).").arg(length).arg(maxChars);
}

QString notYesNo(const QString& typed) {
  return QStringLiteral("„%1“ není hodnota ano/ne; zadejte True nebo False, případně použijte tlačítko v buňce.")
      .arg(typed);
}

QString notANumber(const QString& typed, const QString& sample) {
  return QStringLiteral("„%1“ není číslo; zadejte číslo, například %2.").arg(typed, sample);
}

namespace {
QString wholeRange(qint64 low, qint64 high) { return QStringLiteral("celé číslo od %1 do %2").arg(low).arg(high); }

QString outOfRange(const QString& typed, const QString& range) {
  return QStringLiteral("číslo %1 se do tohoto pole nevejde (%2).").arg(typed, range);
}
}  // namespace

QString wholeNumbersOnly(qint64 low, qint64 high) {
  return QStringLiteral("pole přijímá jen celá čísla (%1).").arg(wholeRange(low, high));
}

QString outOfWholeRange(const QString& typed, qint64 low, qint64 high) {
  return outOfRange(typed, wholeRange(low, high));
}

QString outOfRangeAtMost(const QString& typed, const QString& largest) {
  return outOfRange(typed, QStringLiteral("nejvýše %1").arg(largest));
}

QString outOfCurrencyRange(const QString& typed, const QString& lowest, const QString& highest) {
  return outOfRange(typed, QStringLiteral("měna od %1 do %2").arg(lowest, highest));
}

QString outOfDecimalRange(const QString& typed, int precision, int scale) {
  return outOfRange(typed, QStringLiteral("nejvýše %1 číslic, z toho %2 za desetinnou čárkou").arg(precision).arg(scale));
}

QString typeNotEditable() { return QStringLiteral("pole tohoto typu program neupravuje."); }

QString questionTitle() { return QStringLiteral("Dotaz!!!"); }

QString deleteQuestion() { return QStringLiteral("Opravdu chcete položku smazat?"); }

QString dryMatterQuestion() {
  return QStringLiteral("Jsou udávané obsahy v sušině?  V opačném případě jsou v původní hmotě.");
}

QString freshMassIndicator() { return QStringLiteral("údaje v původní hmotě"); }

QString nothingToDelete() {
  return QStringLiteral("Katalog neobsahuje žádnou položku, není co smazat.");
}

QString noRecordSelected() {
  return QStringLiteral("Není vybrána žádná položka ke smazání. Klepněte v tabulce na řádek položky, "
                        "kterou chcete smazat.");
}

QString catalogueNowEmpty() {
  return QStringLiteral("Smazána poslední položka: katalog je nyní prázdný. Novou položku napište do "
                        "prázdného řádku tabulky (je vybraný, a proto označený šipkou ▶).");
}

// --- The optional fields

namespace {
QString quotedList(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted << QStringLiteral("„%1“").arg(f);
  return quoted.join(QStringLiteral(" a "));
}
}  // namespace

QString addOptionalFieldsQuestion(const QString& path, const QStringList& fields) {
  const bool one = fields.size() == 1;
  return QStringLiteral("Katalog „%1“ nemá pole %2. Přidat %3 do tabulky katalogu, aby se do %4 "
                        "hodnoty zapsaly? Ostatní údaje katalogu zůstanou, jak jsou.")
      .arg(path, quotedList(fields), one ? QStringLiteral("ho") : QStringLiteral("je"),
           one ? QStringLiteral("něj") : QStringLiteral("nich"));
}

QString addColumnsRefused(const QString& path, const QString& reason) {
  return QStringLiteral("Do katalogu „%1“ nelze přidat nová pole: %2 Hodnoty můžete použít jen "
                        "ve směsi (tlačítko „Použít ve směsi“); uloží se i do receptury.")
      .arg(path, reason);
}

QString addColumnsRefusedAccess97() {
  return QStringLiteral("soubor je ve formátu Access 97 a do jeho tabulek program pole přidávat "
                        "neumí. Pole lze přidat v Accessu, nebo katalog převést do formátu "
                        "Access 2000.");
}

QString addColumnsRefusedAccess2007() {
  return QStringLiteral("soubory Access 2007 a novější (.accdb) program jen čte.");
}

QString addColumnsRefusedLongDefinition() {
  return QStringLiteral("popis tabulky katalogu je pro přidání pole příliš dlouhý (tabulka má "
                        "mnoho polí). Pole lze přidat v Accessu.");
}

QString optionalFieldWrongKind(const QString& path, const QString& field, const QString& foundType) {
  return QStringLiteral("Pole „%1“ v katalogu „%2“ není číselné (typ %3), hodnotu do něj nelze "
                        "zapsat. Hodnotu můžete použít jen ve směsi.")
      .arg(field, path, foundType);
}

QString materialNotInCatalogue(const QString& material, const QString& path) {
  return QStringLiteral("Surovina „%1“ v katalogu „%2“ není (směs byla nejspíš otevřena "
                        "z receptury nebo položka mezitím zmizela). Hodnoty můžete použít jen ve "
                        "směsi.")
      .arg(material, path);
}

QString materialAmbiguous(const QString& material, int records, const QString& path) {
  return QStringLiteral("V katalogu „%1“ je %2 záznamů suroviny „%3“ a nelze poznat, ke kterému "
                        "položka směsi patří. Hodnoty můžete použít jen ve směsi.")
      .arg(path)
      .arg(records)
      .arg(material);
}

Message optionalWriteFailed(const QString& path, const jet::Error& e) {
  const QString details = QString::fromUtf8(e.what());
  if (e.kind() == jet::Error::Kind::Locked) {
    return {QStringLiteral("Katalog má právě uzamčený jiný program, hodnoty teď nelze zapsat. "
                           "V katalogu se nic nezměnilo; zkuste to za chvíli znovu."),
            details};
  }
  if (e.kind() == jet::Error::Kind::ReadOnly) {
    return {editRefusedReadOnly(QStringLiteral("Soubor je otevřen jen pro čtení.")), details};
  }
  return {QStringLiteral("Hodnoty se nepodařilo zapsat do katalogu (%1). V katalogu se nic "
                         "nezměnilo.")
              .arg(engineReason(e, path)),
          details};
}

QString optionalRecordGone(const QString& material) {
  return QStringLiteral("Záznam suroviny „%1“ mezitím smazal jiný program, hodnoty proto nelze "
                        "zapsat.")
      .arg(material);
}

}  // namespace murvela::messages
