// The engine's errors as the user reads them: Czech, worded from the error's kind and facts,
// with the engine's English only in the details.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>

#include "catalogue/messages.h"
#include "jet/error.h"

namespace murvela {
namespace {

using Kind = jet::Error::Kind;

// Words of the engine's English messages that a Czech text never holds (outside the names of
// files, which stand in „…“).
void ExpectNoEngineEnglish(const Message& m) {
  QString text = m.text;
  // The class [^“] ends each match at the nearest closing mark, so text between two quoted names
  // is still checked. Without the removal, a name such as „org_mat.mdb-journal“ would trip the
  // word "journal".
  text.remove(QRegularExpression(QString::fromUtf8("„[^“]*“")));
  // The match is by substring and ignores case, so a Czech word that merely contains one of these
  // fails too.
  for (const char* word : {"page", "file", "bytes", "truncated", "journal", "failed", "denied", "space"})
    EXPECT_FALSE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << m.text.toStdString();
  // A QString contains the empty string, so without the guard a message with no details would fail
  // here.
  if (!m.details.isEmpty()) EXPECT_FALSE(m.text.contains(m.details));
}

struct Case {
  const char* name;
  jet::Error error;
  // What is made of it: opening the catalogue, or writing to it.
  enum { Open, Write, Damage } use;
  // A fragment of the text in UTF-8, not the whole of it; words around it may change without
  // breaking the case.
  const char* says;  // the Czech clause the text holds
};

TEST(EngineErrors, AreWordedInCzechWithTheEnglishInTheDetails) {
  QTemporaryDir dir;
  const QString path = dir.filePath("org_mat.mdb");
  const std::string file = path.toStdString();
  const std::string journal = file + "-journal";
  // The braces after the English text hold the facts: file, page, operation, system error number.
  // A second group describes who holds the lock: process 4321, "python3", or true for another copy
  // of this program. The catalogue itself is never created here, so the wording has to come from
  // the error. "no facts at all" shows the general sentence used when nothing was given.
  const Case cases[] = {
      {"open refused", jet::Error(Kind::Io, file + ": Permission denied", {file, {}, "open", EACCES}),
       Case::Open, "otevření se nepodařilo: přístup odepřen"},
      {"read failed", jet::Error(Kind::Io, file + ": read failed: Input/output error", {file, {}, "read", EIO}),
       Case::Open, "čtení se nepodařilo: chyba disku"},
      {"journal full",
       jet::Error(Kind::Io, journal + ": write failed: No space left", {journal, {}, "write", ENOSPC}),
       Case::Write, "zapsání souboru „org_mat.mdb-journal“ se nepodařilo: na disku není volné místo"},
      {"unknown system error", jet::Error(Kind::Io, file + ": lock failed", {file, {}, "lock", 12345}),
       Case::Write, "zamčení se nepodařilo: systémová chyba 12345"},
      {"no facts at all", jet::Error(Kind::Io, file + ": cannot create"), Case::Write,
       "operační systém ohlásil chybu"},
      {"damaged page", jet::Error(Kind::Format, file + ": page 7: bad row offset", {file, 7, {}, 0}),
       Case::Damage, "stránka 7 souboru je poškozená"},
      {"past the end",
       jet::Error(Kind::Format, file + ": page 2 lies past the end of the file (2 pages; truncated?)"),
       Case::Open, "není databáze Access, nebo je poškozený. Nahraďte"},
      {"unsupported", jet::Error(Kind::Unsupported, file + ": ACE 17 is not supported"), Case::Open,
       "verzi nebo s vlastností, kterou program neumí číst"},
      {"locked while writing", jet::Error(Kind::Locked, file + ": locked by another process"), Case::Write,
       "uzamčený jiný program"},
      {"locked by a process the system names",
       jet::Error(Kind::Locked, file + ": locked", {file, {}, "lock", 0}, {4321, "python3", false}), Case::Write,
       "uzamčený program „python3“ (proces 4321)"},
      {"locked by another copy", jet::Error(Kind::Locked, file + ": locked", {file, {}, "lock", 0}, {0, "", true}),
       Case::Write, "jiná spuštěná kopie programu MURVELA"},
      {"cut short",
       jet::Error(Kind::Format, file + ": page 14: past the end of the file (9 pages; truncated?)", {file, 14, "read", 0}),
       Case::Open, "soubor je zkrácený: končí dřív, než stránka 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Message m = c.use == Case::Open    ? messages::openFailed(path, c.error)
                      : c.use == Case::Write ? messages::writeFailed(path, c.error)
                                             : messages::damaged(path, c.error);
    EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.says))) << m.text.toStdString();
    // The details are the engine's text unchanged, path included, so rewording or trimming what()
    // on the way breaks every case.
    EXPECT_EQ(m.details, QString::fromUtf8(c.error.what()));
    ExpectNoEngineEnglish(m);
  }
}

// Access's lock file beside the catalogue names the computers that have it open.
TEST(EngineErrors, ALockBesideAccessNamesItsComputers) {
  QTemporaryDir dir;
  const QString path = dir.filePath("org_mat.mdb");
  QFile ldb(dir.filePath("org_mat.ldb"));
  ASSERT_TRUE(ldb.open(QIODevice::WriteOnly));
  for (const char* computer : {"PC-ZAHRADA", "KANCELAR"}) {
    // One lock file record is 64 bytes: the computer name from byte 0, the user name from byte 32,
    // zeros between. Each replace swaps equal lengths, so the record stays 64 bytes long and the
    // second computer starts at byte 64.
    QByteArray record(64, '\0');
    record.replace(0, static_cast<int>(qstrlen(computer)), computer);
    record.replace(32, 5, "Admin");
    ldb.write(record);
  }
  // Closing flushes the buffered records to disk; the message is built from the file afterwards.
  ldb.close();
  // This error carries no facts about the holder, so the two computer names can only come from the
  // lock file.
  const jet::Error e(Kind::Locked, path.toStdString() + ": locked");
  const Message m = messages::catalogueBusy(path, e);
  EXPECT_TRUE(m.text.contains(QString::fromUtf8("program Access na počítačích „PC-ZAHRADA“, „KANCELAR“")))
      << m.text.toStdString();
  EXPECT_TRUE(m.text.contains(QString::fromUtf8("„org_mat.ldb“"))) << m.text.toStdString();
  ExpectNoEngineEnglish(m);
}

// Both rounds raise the same error with the same English text, so the difference in the Czech can
// only come from the size of the file on disk: 0 bytes reads as empty, 100 bytes as too short with
// the size stated.
TEST(EngineErrors, AFormatErrorWithoutAPageIsToldBySize) {
  QTemporaryDir dir;
  const QString path = dir.filePath("org_mat.mdb");
  struct Size {
    int bytes;
    const char* says;
  } sizes[] = {{0, "soubor je prázdný"}, {100, "soubor je příliš krátký, má jen 100 B"}};
  for (const Size& size : sizes) {
    QFile f(path);
    // Both rounds reuse one path; truncating makes the size exactly size.bytes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size.bytes, 'x'));
    f.close();
    const jet::Error e(Kind::Format, path.toStdString() + ": too short for an Access database");
    const Message m = messages::openFailed(path, e);
    EXPECT_TRUE(m.text.contains(QString::fromUtf8(size.says))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(path));
    ExpectNoEngineEnglish(m);
  }
}

}  // namespace
}  // namespace murvela
