// The catalogue as the program sees it: the record set over the table "Tabulka1" of
// "org_mat.mdb", in the engine's physical order, with one current record, and the pending edit
// of one row, written in one transaction when the row is left.
//
// Nothing at open is proportional to the number of rows (see RecordIndex); rows are read when
// they are shown and kept in a small cache. Another program may edit the same file: every
// write re-reads its row under the engine's lock and changes only the fields the user edited;
// a record is read again when it becomes current, and moveFirst rebuilds the record set when
// the table's row count changed, so committed edits of others show up.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "catalogue/material_fields.h"
#include "catalogue/material_record.h"
#include "catalogue/message.h"
#include "catalogue/record_index.h"
#include "core/number_locale.h"
#include "jet/database.h"

namespace murvela {

using FieldValues = std::array<jet::Value, kFieldCount>;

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
  void setReadOnly(const Message& reason);
  void readFailed(const jet::Error& e);
  void damagedBy(const jet::Error& e);
  bool commitIfEditing();
  void setCurrent(int row);
  void requery();
  void checkReadProblems();
  void scheduleCheck();
  std::optional<FieldValues> readRow(jet::RowId id);
  FieldValues fieldsOf(const jet::Row& row) const;
  // Rows read in order come from a cursor, which reads several pages under one lock.
  bool readInOrder(int row, jet::RowId id, std::optional<FieldValues>& values);
  bool countChanged();
  void clearPending();

  NumberLocale locale_;
  QString path_;
  Message problem_;
  Message readOnly_;
  std::unique_ptr<jet::Database> db_;
  jet::Table* table_ = nullptr;
  FieldBinding binding_;
  RecordIndex index_;
  int currentRow_ = -1;

  // Rows read last, by row number, most recent first.
  struct Cached {
    int row;
    std::optional<jet::RowId> id;
    std::optional<FieldValues> values;
  };
  std::list<Cached> cache_;
  std::unordered_map<int, std::list<Cached>::iterator> cacheByRow_;
  const Cached& cached(int row, bool fresh = false);
  std::optional<jet::Cursor> scan_;
  int scanRow_ = -1;  // the row the cursor returned last
  int lastRead_ = -2;  // the row read last
  void dropCache();

  bool editing_ = false;
  bool adding_ = false;
  int editRow_ = -1;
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
