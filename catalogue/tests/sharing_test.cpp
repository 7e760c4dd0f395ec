// The catalogue beside other programs: the grid never shows half of another program's
// transaction, another program's lock is told as a lock and never freezes the window, and a
// journal that could not be played back or a file cut short is told for what it is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <map>

#include "catalogue/field_text.h"
#include "catalogue/material_table.h"
#include "catalogue/messages.h"
#include "catalogue_fixture.h"
#include "core/numeric_text.h"

namespace murvela {
namespace {

using namespace murvela::testing;

// The engine's lock bytes (far past any data): the read gate, and the byte a writer holds
// while it waits for the gate.
constexpr off_t kGateByte = 0x7FFFFF01;
constexpr off_t kPendingByte = 0x7FFFFF02;

// Runs the event loop until `done` (or `seconds` pass); whether it came true.
bool SpinUntil(const std::function<bool()>& done, int seconds = 10) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::usleep(2000);
  }
  return true;
}

// A lock another program takes on the catalogue, as any program can: a classic POSIX lock.
class ForeignLock {
 public:
  explicit ForeignLock(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR)) {}
  ~ForeignLock() { ::close(fd_); }
  bool take(off_t byte) { return set(byte, F_WRLCK); }
  void release(off_t byte) { set(byte, F_UNLCK); }

 private:
  bool set(off_t byte, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd_, F_SETLK, &fl) == 0;
  }
  int fd_;
};

// The writer another program is: transaction n deletes the rows of n-3, sets the moisture of
// the rows of n-1 to n and inserts RowsOf(n) rows of its own, "dávka n/j" with moisture 0.
int RowsOf(int n) { return 15 + n % 6; }
std::string BatchName(int n, int j) { return "dávka " + std::to_string(n) + "/" + std::to_string(j); }
int BatchOf(const QString& name) { return name.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0).toInt(); }

void RunBatches(const QString& path, int transactions) {
  auto db = jet::Database::open(QFile::encodeName(path).toStdString(), jet::OpenMode::ReadWrite);
  jet::Table& t = db->table("Tabulka1");
  const size_t name = static_cast<size_t>(t.columnIndex("surovina"));
  const size_t moisture = static_cast<size_t>(t.columnIndex("vlhkost"));
  for (int n = 1; n <= transactions; ++n) {
    db->transaction([&] {
      std::vector<jet::Row> older;
      auto cur = t.scan();
      for (jet::Row r; cur.next(r);) older.push_back(r);
      for (jet::Row& r : older) {
        const int batch = BatchOf(QString::fromStdString(r.values[name].asText()));
        if (batch == n - 3) {
          t.remove(r.id);
        } else if (batch == n - 1) {
          r.values[moisture] = jet::Value::single(static_cast<float>(n));
          t.update(r.id, r.values);
        }
      }
      for (int j = 0; j < RowsOf(n); ++j) {
        std::vector<jet::Value> v(t.columns().size());
        v[name] = jet::Value::text(BatchName(n, j));
        v[moisture] = jet::Value::single(0);
        t.insert(v);
      }
    });
  }
}

// Another process running those transactions (it ends with 0 when all went well).
pid_t StartWriter(const QString& path, int transactions) {
  const pid_t writer = ::fork();
  if (writer == 0) {
    try {
      RunBatches(path, transactions);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  return writer;
}

// What is wrong with rows seen together (moisture texts by transaction), "" when they are the
// state after one whole transaction.
std::string Whole(const std::map<int, std::vector<QString>>& byTxn) {
  if (byTxn.empty()) return "";
  const int last = byTxn.rbegin()->first;
  std::string wrong;
  for (int n = std::max(1, last - 2); n <= last; ++n)
    if (!byTxn.count(n)) wrong += " transaction " + std::to_string(n) + " missing;";
  for (const auto& [n, moistures] : byTxn) {
    if (n < last - 2) wrong += " transaction " + std::to_string(n) + " still there;";
    if (static_cast<int>(moistures.size()) != RowsOf(n))
      wrong += " " + std::to_string(moistures.size()) + " rows of transaction " + std::to_string(n) + ";";
    const QString want = QString::number(n == last ? 0 : n + 1);
    for (const QString& m : moistures)
      if (m != want) {
        wrong += " transaction " + std::to_string(n) + " has moisture " + m.toStdString() + ";";
        break;
      }
  }
  return wrong;
}

// The grid's reads racing another program's transactions of many rows: whenever every row can
// be shown, they are those of one whole transaction, and the last one shows once it is done.
TEST(CatalogueSharing, TheGridNeverShowsHalfAnotherProgramsTransaction) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, {});
  MaterialTable table(EnglishNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  const int transactions = 150;
  const pid_t writer = StartWriter(path, transactions);
  int status = -1, passes = 0, shown = 0;
  std::string wrong;
  // One look at every row, as a grid showing them all does; skipped while some cannot be read.
  auto pass = [&] {
    std::map<int, std::vector<QString>> byTxn;
    for (int r = 0; r < table.rowCount(); ++r) {
      const auto values = table.valuesAt(r);
      if (!values) return;
      byTxn[BatchOf(BoundText((*values)[kSurovina], table.locale()))].push_back(
          BoundText((*values)[kVlhkost], table.locale()));
    }
    ++shown;
    wrong = Whole(byTxn);
  };
  for (bool ended = false; !ended && wrong.empty(); ++passes) {
    ended = ::waitpid(writer, &status, WNOHANG) == writer;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    table.moveFirst();  // where a user looks for others' changes
    pass();
  }
  if (!wrong.empty()) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
  }
  EXPECT_EQ(wrong, "") << "after " << shown << " of " << passes << " passes";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The last transaction shows by itself once it is done.
  EXPECT_TRUE(SpinUntil([&] {
    const auto last = table.valuesAt(table.rowCount() - 1);
    return table.rowCount() == RowsOf(transactions) + RowsOf(transactions - 1) + RowsOf(transactions - 2) && last &&
           BoundText((*last)[kSurovina], table.locale()).startsWith(QString::fromStdString("dávka " + std::to_string(transactions) + "/"));
  })) << table.rowCount() << " rows";
  EXPECT_GT(shown, 5);
}

// While a cell editor is open, another program still gets to commit; the rows keep their places
// under the editor and are read again once it closes.
TEST(CatalogueSharing, AWriterGetsInWhileACellEditorIsOpen) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable table(EnglishNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  table.setEditorOpen(true);
  const pid_t writer = StartWriter(path, 1);
  int status = -1;
  EXPECT_TRUE(SpinUntil([&] { return ::waitpid(writer, &status, WNOHANG) == writer; }, 10))
      << "the writer waited for the catalogue";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(table.rowCount(), 3);
  table.setEditorOpen(false);
  EXPECT_TRUE(SpinUntil([&] { return table.rowCount() == 3 + RowsOf(1); }));
}

// Rows that another program removed before the ones on screen move up; leaving an edited row
// for another still lands on the record clicked, wherever it is now.
TEST(CatalogueSharing, AMoveLandsOnTheRecordAskedForAfterOthersChangedThePlaces) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  const QString second = BoundText((*table.valuesAt(1))[kSurovina], table.locale());
  const QString third = BoundText((*table.valuesAt(2))[kSurovina], table.locale());
  ASSERT_TRUE(table.moveTo(1));
  EXPECT_EQ(table.setText(kVlhkost, "12"), "");
  {
    // Another copy of the program, in this very thread, removes the first record.
    auto other = jet::Database::open(QFile::encodeName(path).toStdString(), jet::OpenMode::ReadWrite);
    jet::Table& t = other->table("Tabulka1");
    jet::Row first;
    ASSERT_TRUE(t.scan().next(first));
    t.remove(first.id);
  }
  ASSERT_TRUE(table.moveTo(2));
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.currentRow(), 1);
  EXPECT_EQ(table.current().surovina, third);
  const auto rows = readBack(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(QString::fromStdString(rows[0][kSurovina]), second);
  EXPECT_EQ(rows[0][kVlhkost], "12");
}

// A lock another program takes on the engine's lock bytes is told as a lock, naming the program
// the system names, within about a second; the window never waits long for it, the rows come
// back once it is gone, and an edit is written then or refused with a message, never dropped.
TEST(CatalogueSharing, AnotherProgramsLockIsALockNotDamage) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  std::vector<Material> many;
  for (int i = 0; i < 40; ++i) many.push_back({"m" + std::to_string(i), false, 10.0 + i, 1, 2, 3, 4, 5});
  makeCatalogue(path, many);
  MaterialTable table(EnglishNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  for (int r = 0; r < 10; ++r) ASSERT_TRUE(table.valuesAt(r));  // on screen before the lock
  QSignalSpy failures(&table, &MaterialTable::failure);

  ForeignLock lock(path);
  ASSERT_TRUE(lock.take(kPendingByte));
  QElapsedTimer told;
  told.start();
  ASSERT_TRUE(SpinUntil([&] { return failures.count() > 0; }));
  EXPECT_LT(told.elapsed(), 3000) << "a lock must be told within about a second";
  const QString message = failures.first().at(0).toString();
  EXPECT_TRUE(message.contains(QString::fromUtf8("uzamčený"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("(proces %1)").arg(::getpid()))) << message.toStdString();
  EXPECT_FALSE(message.contains(QString::fromUtf8("poškoz"))) << message.toStdString();
  EXPECT_TRUE(table.isBusy());
  EXPECT_FALSE(table.isReadOnly()) << "a lock is no damage";
  ASSERT_TRUE(lock.take(kGateByte)) << "the catalogue let the lock go";

  // Clicking rows and typing stay quick; what was read stays shown, the rest waits.
  QElapsedTimer click;
  click.start();
  EXPECT_TRUE(table.moveTo(30));
  EXPECT_FALSE(table.valuesAt(30));
  EXPECT_TRUE(table.moveTo(5));
  EXPECT_EQ(BoundText((*table.valuesAt(5))[kVlhkost], table.locale()), "15");
  EXPECT_EQ(table.setText(kVlhkost, "77"), "");
  EXPECT_FALSE(table.moveTo(6)) << "the edit cannot be written while the lock is held";
  EXPECT_LT(click.elapsed(), 2000) << "the window must not wait for the lock";
  EXPECT_TRUE(table.isEditing());
  EXPECT_TRUE(failures.last().at(0).toString().contains(QString::fromUtf8("změnu teď nelze zapsat")));

  // The lock goes: the rows come back, the edit kept is written, and so is one typed now.
  lock.release(kGateByte);
  lock.release(kPendingByte);
  ASSERT_TRUE(SpinUntil([&] { return !table.isBusy() && table.valuesAt(30).has_value(); }));
  EXPECT_EQ(BoundText((*table.valuesAt(30))[kVlhkost], table.locale()), "40");
  EXPECT_TRUE(table.moveTo(6));
  EXPECT_EQ(table.setText(kDusik, "1.5"), "");
  EXPECT_TRUE(table.moveTo(7));
  const auto rows = readBack(path);
  EXPECT_EQ(rows[5][kVlhkost], "77");
  EXPECT_EQ(rows[6][kDusik], "1.5");
  EXPECT_FALSE(table.isReadOnly());
}

// At start-up with the file locked, the catalogue says at once that it is busy and opens by
// itself once the lock is gone.
TEST(CatalogueSharing, ALockedCatalogueIsToldAtOnceAndOpensWhenTheLockGoes) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  auto lock = std::make_unique<ForeignLock>(path);
  ASSERT_TRUE(lock->take(kGateByte));
  MaterialTable table(CzechNumberLocale());
  QSignalSpy opened(&table, &MaterialTable::opened);
  QElapsedTimer t;
  t.start();
  table.open();
  EXPECT_LT(t.elapsed(), 2000) << "the window must appear at once";
  EXPECT_FALSE(table.isOpen());
  EXPECT_TRUE(table.isWaiting());
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8("uzamčený"))) << table.problem().toStdString();
  EXPECT_TRUE(table.problem().contains(QString::fromUtf8("načte sám"))) << table.problem().toStdString();
  lock.reset();
  ASSERT_TRUE(SpinUntil([&] { return table.isOpen(); }));
  EXPECT_EQ(opened.count(), 1);
  EXPECT_FALSE(table.isWaiting());
  EXPECT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.current().surovina, QString::fromUtf8("hnůj skotu"));
  EXPECT_TRUE(table.problem().isEmpty()) << table.problem().toStdString();
}

// A journal left by a writer that died, which cannot be played back whole: the catalogue opens
// read-only and says that the last change was not completed and what to do; both files stay.
TEST(CatalogueSharing, AJournalThatCannotBePlayedBackKeepsTheCatalogueReadOnly) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  const QByteArray before = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  QFile journal(path + "-journal");
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write(QByteArray("MVJNL002") + QByteArray(100, '\x37'));
  journal.close();
  MaterialTable table(CzechNumberLocale());
  table.open();
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  EXPECT_TRUE(table.isReadOnly());
  const QString problem = table.problem();
  EXPECT_TRUE(problem.contains(QString::fromUtf8("poslední změnu katalogu se nepodařilo dokončit"))) << problem.toStdString();
  EXPECT_TRUE(problem.contains(QString::fromUtf8("„%1-journal“").arg(path))) << problem.toStdString();
  EXPECT_TRUE(problem.contains(QString::fromUtf8("zálohou"))) << problem.toStdString();
  EXPECT_EQ(table.setText(kVlhkost, "1").isEmpty(), false);
  table.close();
  EXPECT_TRUE(QFileInfo::exists(path + "-journal"));
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  EXPECT_TRUE(f.readAll() == before);
}

// A file cut short is damage naming the page it lacks, not a catalogue without its table.
TEST(CatalogueSharing, AFileCutShortIsToldAsDamage) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file("org_mat.mdb");
  makeCatalogue(path, sampleMaterials());
  ASSERT_GT(QFileInfo(path).size(), 40000);
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 40000), 0);
  MaterialTable table(CzechNumberLocale());
  table.open();
  EXPECT_FALSE(table.isOpen());
  const QString problem = table.problem();
  EXPECT_TRUE(problem.contains(QString::fromUtf8("zkrácený"))) << problem.toStdString();
  EXPECT_TRUE(problem.contains(QString::fromUtf8("stránka"))) << problem.toStdString();
  EXPECT_FALSE(problem.contains(QString::fromUtf8("chybí tabulka"))) << problem.toStdString();
}

}  // namespace
}  // namespace murvela
