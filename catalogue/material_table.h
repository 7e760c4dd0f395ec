// The catalogue as the program sees it: the record set over the table "Tabulka1" of
// "org_mat.mdb", in the engine's physical order, with one current record, and the pending edit
// of one row, written in one transaction when the row is left.
//
// Nothing at open is proportional to the number of rows (see RecordIndex); rows are read when
// they are shown and kept in a small cache. Another program may edit the same file: every
// write re-reads its row under the engine's lock and changes only the fields the user edited.
//
// What is shown is of one state of the file: the table holds the engine's read lock while it
// is open (Database::holdReads), so no other program's commit lands between two rows read.
// Every kWatchMs it looks whether another program waits to commit; then it lets go, takes the
// lock again once that commit is done and reads everything again (rowsRefreshed), the current
// record and the one being edited kept wherever they are now. Rows not read before are not
// read from a newer state than the rest in between. A lock that another program keeps is no
// damage: the catalogue is busy (isBusy), the window goes on, the rows come back once the lock
// is gone, and an edit is written then or refused with a message, never dropped. A catalogue
// locked when it is opened opens by itself once the lock is gone (isWaiting, opened).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "catalogue/material_fields.h"
#include "catalogue/material_record.h"
#include "catalogue/message.h"
#include "catalogue/optional_fields.h"
#include "catalogue/record_index.h"
#include "core/number_locale.h"
#include "jet/database.h"

namespace murvela {

using FieldValues = std::array<jet::Value, kFieldCount>;
using OptionalValues = std::array<jet::Value, kOptionalFieldCount>;

// Values for the optional fields of one record: only the fields `edited` are written, each
// with its value (none: Null).
struct OptionalEdit {
  std::array<bool, kOptionalFieldCount> edited{};
  std::array<std::optional<float>, kOptionalFieldCount> value{};
};

class MaterialTable : public QObject {
  Q_OBJECT

 public:
  explicit MaterialTable(const NumberLocale& locale, QObject* parent = nullptr);
  ~MaterialTable() override;

  // Opens the catalogue file at `fileName` (a bare name is resolved against the current
  // working directory) and checks its material table; never throws. Afterwards the first
  // record is current, if there is one; problem() tells the user what went wrong or why the
  // catalogue is read-only or empty, and problemDetails() gives the engine's own words.
  void open(const QString& fileName = QStringLiteral("org_mat.mdb"));
  void close();

  bool isOpen() const { return table_ != nullptr; }
  // Another program keeps the file locked: what has been read stays shown, nothing more is read
  // and edits cannot be written until it lets go.
  bool isBusy() const { return busy_; }
  // Not open yet because the file was locked when it was to be opened; opens by itself.
  bool isWaiting() const { return !waiting_.isEmpty(); }
  // What to tell while busy.
  Message busyMessage() const;
  bool isReadOnly() const;
  QString problem() const { return problem_.text; }
  QString problemDetails() const { return problem_.details; }
  QString readOnlyReason() const { return readOnly_.text; }
  QString path() const { return path_; }
  const NumberLocale& locale() const { return locale_; }

  bool hasCurrent() const;
  MaterialRecord current() const;
  int rowCount() const;

  // Record operations. Each move first writes a pending edit; when that fails the move does
  // not happen and failure() tells why. No move goes past either end.
  void moveFirst();
  void movePrevious();
  void moveNext();
  void moveLast();
  // Removes the current record (a pending edit of it is dropped); afterwards there is no
  // current record until the next move. No-op without a current record or when read-only
  // (failure() tells why).
  void deleteCurrent();

  // --- For the grid. Rows 0..rowCount()-1 are records; rowCount() is the new-record row.
  int currentRow() const { return currentRow_; }  // -1 when there is none
  bool onNewRow() const { return isOpen() && currentRow_ == rowCount(); }
  // Makes `row` current (rowCount() for the new-record row when the catalogue is writable).
  bool moveTo(int row);
  // The stored values of a row, nullopt when it is gone or cannot be read.
  std::optional<FieldValues> valuesAt(int row);
  // The same without a copy, for drawing: valid until the next call on the table; null when
  // valuesAt would give nullopt.
  const FieldValues* storedValues(int row);
  const jet::Column& column(int field) const;
  int maxChars(int field) const;  // text fields; 0 without a limit

  // The pending edit of the current row.
  bool isEditing() const { return editing_; }
  bool isAdding() const { return editing_ && adding_; }
  bool hasPending(int field) const { return pending_[static_cast<size_t>(field)].has_value(); }
  QString pendingText(int field) const;
  // Puts the user's text for a field of the current row into the pending edit, starting an
  // edit (or, on the new-record row, a new record) when none is pending. Returns the problem
  // ("" when the text is valid); an invalid text stays pending and blocks writing the row.
  QString setText(int field, const QString& text);
  // Starts a new record on the new-record row; false when read-only or not on that row.
  bool beginAdd();
  // Drops one field's pending text, or the whole pending edit.
  void revertField(int field);
  void cancelEdit();
  // Writes the pending edit now. An empty message on success, else the problem.
  Message commitEdit();
  // Writes the pending edit as leaving the record does: false when it failed, after
  // failure() told why.
  bool saveEdit() { return commitIfEditing(); }
  bool isInvalid(int field) const {
    return pending_[static_cast<size_t>(field)] && !pendingValue_[static_cast<size_t>(field)];
  }
  // The first field whose pending text is invalid, -1 when none.
  int invalidField() const;

  // Reads a row again if it was cached (emitting rowChanged when it differs).
  void refreshRow(int row);
  // The grid has a cell editor open: rows keep their places until it closes.
  void setEditorOpen(bool open);

  static constexpr unsigned kLockWaitMs = 250;  // a lock waited for at a time, on the window's thread
  static constexpr unsigned kRetryWaitMs = 10;  // the same, while another program keeps it
  static constexpr int kWatchMs = 100;          // how often a waiting writer is looked for
  static constexpr int kBusyTellMs = 1000;      // a lock kept this long is told

  // --- The optional fields (optional_fields.h), read into MaterialRecord when present.
  const OptionalBinding& optionalBinding() const { return optional_; }
  // The records whose name is `material`: exactly as stored, else (when none is) trimmed and
  // ignoring case; in physical order. Read with one scan of the table; empty on a read error,
  // which failure() then tells.
  struct NamedRecord {
    jet::RowId id;
    MaterialRecord record;
  };
  std::vector<NamedRecord> recordsNamed(const QString& material);
  // Why the optional fields cannot be added to this catalogue (a Czech clause for
  // messages::addColumnsRefused), "" when they can.
  QString addFieldsRefusal() const;
  // Writes the edited optional fields of record `id` (of `material`, for messages) in one
  // transaction, re-reading the record under the lock so that its other fields keep what is
  // stored now; with `addAbsent`, first adds the edited fields the table lacks. Nothing is
  // written on a refusal; an empty message on success.
  Message writeOptionalValues(jet::RowId id, const QString& material, const OptionalEdit& edit,
                              bool addAbsent);

  // The sources of the named materials' values from the catalogue's optional table "Prameny"
  // (columns "surovina" and "prameny", text): material name to source text, for the names that
  // table holds (trimmed, matched exactly, else ignoring case). Empty when the catalogue has no
  // such table or it cannot be read; never throws (material_sources.cpp).
  std::map<QString, QString> sources(const QStringList& materials) const;

 signals:
  // After every change of the current record or of its stored texts.
  void currentChanged();
  // The record set was rebuilt: open, close, delete, or a new count of rows.
  void rowsReset();
  // Every row was read again after another program's commit; `recordsBefore` records were
  // there before (the new-record row follows them).
  void rowsRefreshed(int recordsBefore);
  // The catalogue became busy, or free again.
  void busyChanged(bool busy);
  // A catalogue that was waited for has opened.
  void opened();
  // A record was added at the end of the record set.
  void rowAppended(int row);
  // Stored values or pending state of one row changed.
  void rowChanged(int row);
  // The pending text of one field of a row changed.
  void fieldChanged(int row, int field);
  // The pending edit began or ended.
  void editingChanged();
  // The record set is about to close: an editor still open should hand over its text.
  void aboutToClose();
  // An operation failed: a Czech message for the user, and the engine's own words for its
  // details (often empty).
  void failure(const QString& message, const QString& details);

 private:
  void openFile(const QString& fileName, unsigned lockWaitMs);
  void waitForLock(const QString& fileName, const jet::Error& e);
  // The rows cached are of the state of the file held now.
  bool fresh() const;
  // Takes the read lock again if it was let go (and reads everything again when the file may
  // have changed); false when it cannot be had now.
  bool tryHold(unsigned waitMs);
  // For the record operations: fresh, or made fresh now if the lock can be had.
  bool ensureFresh();
  void watch();
  void scheduleWatch();
  void reload();
  void setBusy(bool busy, const jet::Error* why = nullptr);
  void setReadOnly(const Message& reason);
  void readFailed(const jet::Error& e);
  void damagedBy(const jet::Error& e);
  bool commitIfEditing();
  void setCurrent(int row);
  void requery();
  void checkReadProblems();
  void scheduleCheck();
  std::optional<FieldValues> readRow(jet::RowId id, OptionalValues& optional);
  FieldValues fieldsOf(const jet::Row& row) const;
  OptionalValues optionalOf(const jet::Row& row) const;
  MaterialRecord recordOf(const FieldValues& values, const OptionalValues& optional) const;
  // Rows read in order come from a cursor, which reads several pages under one lock.
  bool readInOrder(int row, jet::RowId id, std::optional<FieldValues>& values, OptionalValues& optional);
  bool countChanged();
  void clearPending();

  NumberLocale locale_;
  QString path_;
  Message problem_;
  Message readOnly_;
  std::unique_ptr<jet::Database> db_;
  jet::Table* table_ = nullptr;
  std::vector<jet::Column> columns_;  // the table's, as at open
  QTimer watch_;
  uint64_t seen_ = 0;   // the state of the file the cached rows are of (Database::changeCount)
  QString waiting_;     // the file to open once its lock is gone
  bool busy_ = false;
  bool busyTold_ = false;
  QElapsedTimer busySince_;
  jet::Error busyError_{jet::Error::Kind::Locked, ""};
  bool editorOpen_ = false;
  bool watchQueued_ = false;
  FieldBinding binding_;
  OptionalBinding optional_;
  RecordIndex index_;
  int currentRow_ = -1;

  // Rows read last, by row number, most recent first.
  struct Cached {
    int row;
    std::optional<jet::RowId> id;
    std::optional<FieldValues> values;
    OptionalValues optional{};
  };
  std::list<Cached> cache_;
  std::unordered_map<int, std::list<Cached>::iterator> cacheByRow_;
  const Cached& cached(int row, bool again = false);
  const Cached unread_{-1, std::nullopt, std::nullopt, {}};  // a row that cannot be read now
  std::optional<jet::Cursor> scan_;
  int scanRow_ = -1;  // the row the cursor returned last
  int lastRead_ = -2;  // the row read last
  void dropCache();

  bool editing_ = false;
  bool adding_ = false;
  int editRow_ = -1;
  std::optional<jet::RowId> editId_;  // the record being edited (not a new one)
  std::array<std::optional<QString>, kFieldCount> pending_;
  std::array<std::optional<jet::Value>, kFieldCount> pendingValue_;  // empty: the text is invalid
  std::array<QString, kFieldCount> pendingProblem_;

  std::optional<jet::Error> readError_;  // the first met while reading rows
  bool damaged_ = false;
  bool checkScheduled_ = false;
  int deletedAt_ = 0;
  uint32_t lastCount_ = 0;
};

}  // namespace murvela
