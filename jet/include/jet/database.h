// Database and Table: open an Access file, list its tables, read their definitions and rows.
//
// Reads are checked: a damaged file yields jet::Error naming the file, the page and what was
// wrong, never a crash, a hang or a read out of bounds. Objects are not thread-safe; one
// Database (and the Tables it hands out) is used by one thread at a time.
//
// Sharing: every read operation (a call below, or a whole scan) holds the file's shared read
// lock, so it never sees another process's commit half done, and sees every commit finished
// before it began: cached pages are dropped whenever the lock is taken anew, and a table's
// definition is parsed again when its bytes changed. Database::holdReads keeps that lock across
// many operations, for a caller that shows what it read and must not mix two states of the
// file. Writers of other processes wait for the lock while it is held.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/error.h"
#include "jet/field_batch.h"
#include "jet/schema.h"
#include "jet/value.h"
#include "jet/version.h"

namespace jet {

enum class OpenMode { ReadOnly, ReadWrite };

class Table;
struct ImplAccess;  // the engine's own way in (and its tests')

// Rows of a table in physical order (data pages in page order, slots in slot order). A row
// moved by an update is returned at its original place, under its original id. The cursor
// holds the read lock from its making until it has returned the last row (or is destroyed), so
// its rows are those of one state of the file: every transaction whole or not at all. A commit
// of another process waits meanwhile, so read to the end or let the cursor go; a write of this
// Database in between is seen from the next pages on. Made while the Database holds the reads
// (holdReads), it is part of that hold: once the hold is let go for a writer, its next rows
// would be of another state, and next() fails with Error(Locked) instead. Rows are read a few data pages at a
// time; memory stays that of a few pages' rows however large the table.
class Cursor {
 public:
  Cursor(Cursor&&) = default;
  Cursor& operator=(Cursor&&) = default;
  // Fills `row` with the next live row; false at the end.
  bool next(Row& row);

 private:
  friend class Table;
  friend struct ImplAccess;  // the engine's own way in (and its tests')
  Cursor(const Table* table, ReadOptions options);
  const Table* table_;
  ReadOptions options_;
  std::shared_ptr<void> hold_;  // the read lock, until the end
  uint64_t generation_ = 0;     // the file's state it reads
  std::vector<uint32_t> pages_;
  size_t nextPage_ = 0;
  std::vector<Row> batch_;  // rows of the current pages (batch_[0..batchSize_))
  size_t batchSize_ = 0;
  size_t nextRow_ = 0;
};

// Rows in the order of Cursor, read field by field without making a Value of each: for passes
// over whole tables (exports, searches). Only the columns asked for are decoded (the others read
// as Null); numbers come as numbers, text as UTF-8, memo and OLE values whole. Rows are decoded a
// few data pages at a time under one read lock, as Cursor's; what a field holds is valid until
// the next call of next().
class FieldCursor {
 public:
  // Moves to the next live row; false at the end.
  bool next();
  // Instead of next(): the rest of the rows, a batch at a time, into `batch` (whose buffers the
  // cursor keeps to reuse for a later batch); false at the end. A batch holds whole data pages,
  // decoded under one read lock, and stays valid however long the caller keeps it.
  bool nextBatch(FieldBatch& batch);
  RowId id() const { return batch_.ids[row_]; }
  // The kind of the field's value, as Value::kind() gives it.
  Value::Kind kind(size_t column) const { return cell(column).kind; }
  // The value in the plain form of its kind; call the one that matches kind().
  bool boolean(size_t column) const { return cell(column).b; }     // Boolean
  int64_t integer(size_t column) const { return cell(column).i; }  // Byte, Integer, Long, BigInt; Currency's count
  float single(size_t column) const { return cell(column).f; }     // Single
  double number(size_t column) const { return cell(column).d; }    // Double; DateTime's day number
  std::string_view text(size_t column) const { return batch_.textAt(row_, column); }  // Text
  // The field as a Value, of whatever kind (for decimals, bytes, GUIDs, complex values, ...).
  Value value(size_t column) const { return batch_.value(row_, column); }

 private:
  friend class Table;
  FieldCursor(const Table* table, std::vector<uint16_t> columns, ReadOptions options);
  const FieldBatch::Cell& cell(size_t column) const { return batch_.cell(row_, column); }
  // Decodes the next batch that has rows into batch_; false at the end.
  bool fill();
  const Table* table_;
  std::vector<uint16_t> wanted_;
  ReadOptions options_;
  std::vector<uint32_t> pages_;
  size_t nextPage_ = 0;
  FieldBatch batch_;
  size_t row_ = 0, rows_ = 0;
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& name() const;
  bool isSystem() const;
  uint32_t definitionPage() const;
  // References stay valid until the definition changes (another process altering the table).
  const std::vector<Column>& columns() const;
  // Index into columns() of the column named `name` (case-insensitive), or -1.
  int columnIndex(const std::string& name) const;
  const std::vector<IndexInfo>& indexes() const;          // logical indexes
  const std::vector<RealIndexInfo>& realIndexes() const;  // the structures in the file
  // Row count kept in the table definition (no scan).
  uint32_t rowCount() const;

  Cursor scan(ReadOptions options = {}) const;
  // The rows field by field (see FieldCursor): `columns` are indexes into columns(), none for all.
  // Error(Value) naming a column index the table does not have.
  FieldCursor fields(const std::vector<size_t>& columns = {}, ReadOptions options = {}) const;
  // The live row with this id (following a moved row); nullopt when deleted or never there.
  std::optional<Row> fetch(RowId id, ReadOptions options = {}) const;
  // The ids of the rows whose column `column` holds `value` (converted to the column's type as
  // insert() converts it), found through an index on that column alone, in the index's order;
  // nullopt when no such index can answer (then scan), or `value` is not one of the column's.
  // An index compares by its key: text in its sort order ("a" finds "A" too), so callers that
  // want the very value compare the rows' values.
  std::optional<std::vector<RowId>> lookup(size_t column, const Value& value) const;
  // Resolves a LongRef value to Text or Binary; other values come back unchanged.
  Value readLong(const Value& value) const;

  // Page-level access for lazy indexing of large tables: the table's data pages in page order
  // (from its usage map, only pages that it owns) and the live row ids of one of them.
  std::vector<uint32_t> dataPages() const;
  std::vector<RowId> rowIdsOnPage(uint32_t page) const;
  // The live rows of one data page, decoded together under one read lock (nothing when the
  // page is not one of this table's data pages).
  std::vector<Row> rowsOnPage(uint32_t page, ReadOptions options = {}) const;

  // Writes. Each throws Error(ReadOnly) saying why when the table cannot be written.
  bool writable() const;
  std::string readOnlyReason() const;
  // The index that keeps the table read-only (one the writer cannot keep exact); "" when none.
  std::string readOnlyIndex() const;
  RowId insert(const std::vector<Value>& values);
  void update(RowId id, const std::vector<Value>& values);
  void remove(RowId id);

  // Adds a nullable column of a fixed-size number or date type (Byte, Integer, Long, Currency,
  // Single, Double, DateTime) after the table's columns, in a transaction of its own or the
  // one open (before any row of this table is written in it). Rows stored before read it as
  // Null. Throws Error(ReadOnly) as the writes do, Error(Unsupported) when the table cannot
  // take a column (addColumnRefusal) or for another type, Error(Value) for a name in use or
  // a required or autonumber column; nothing is written then.
  void addColumn(const ColumnSpec& column);
  // Why addColumn would refuse this table whatever the column ("" when it would not): the
  // table's write refusal, an Access 97 or later file, a definition of several pages.
  std::string addColumnRefusal() const;

  struct Impl;

 private:
  friend class Database;
  friend class Cursor;
  friend class FieldCursor;
  friend struct ImplAccess;
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Database {
 public:
  // Opens an existing file. Throws Error: Io (cannot open), Format (not a database, damaged),
  // Unsupported (version), Password (protected or encrypted). ReadWrite falls back to read-only
  // when the file cannot be written; writable() and readOnlyReason() tell.
  static std::unique_ptr<Database> open(const std::string& path, OpenMode mode = OpenMode::ReadOnly);
  // The same, waiting at most `lockWaitMs` for a lock another process holds (see setLockWait).
  static std::unique_ptr<Database> open(const std::string& path, OpenMode mode, unsigned lockWaitMs);
  // Creates a new Jet4 file holding these tables (fails when `path` exists) and opens it
  // read-write.
  static std::unique_ptr<Database> create(const std::string& path, const std::vector<TableSpec>& tables);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const;
  bool writable() const;
  const std::string& readOnlyReason() const;
  // The journal a writer that died left beside the file, when it could not be played back
  // whole (damaged, or another file's): the pages it still held are restored, it is kept for
  // recovery, and the file is read-only while it lies there. "" when there is none.
  const std::string& keptJournal() const;

  Version version() const;
  uint8_t versionCode() const;  // header byte 0x14: 0 Jet3, 1 Jet4, 2.. ACE
  std::string versionName() const;  // "Jet3", "Jet4", "ACE12", ...
  uint32_t pageSize() const;
  uint32_t pageCount() const;
  uint16_t codePage() const;
  uint16_t sortOrder() const;
  double creationDate() const;  // day number (0 when the header holds none)

  // User tables by name in catalog order; includeSystem adds the MSys* and hidden tables.
  std::vector<std::string> tableNames(bool includeSystem = false) const;
  bool hasTable(const std::string& name) const;
  // The table by name (case-insensitive). Throws Error(Format) naming it when absent. The
  // reference stays valid as long as the Database.
  Table& table(const std::string& name);

  // Runs `body` as one transaction: every write inside it reaches the file together or not at
  // all. Throws Error(ReadOnly) when the database is not writable.
  void transaction(const std::function<void()>& body);

  // How long an operation waits for a lock that another process holds before it fails with
  // Error(Locked) naming who holds it, where the system tells (30 s unless set).
  void setLockWait(unsigned milliseconds);

  // Holding the reads: from holdReads() to releaseReads() the read lock stays taken, so every
  // read in between sees one state of the file (with this Database's own transactions on top),
  // and what was read stays true: no other process commits meanwhile. The hold is for a caller
  // that keeps what it read (rows on screen); it must let go soon when writerWaiting() says
  // another process waits to commit. A commit of another Database of this file in this thread
  // lets it go by itself, and so does a transaction of this one that must wait for another
  // process's; readsHeld() then turns false until the next read or holdReads() takes the lock
  // again, and changeCount() tells that the file may have changed. holdReads() on a hold in
  // place does nothing; Error(Locked) when the lock cannot be had within the lock wait.
  void holdReads();
  void releaseReads();
  bool readsHeld() const;
  bool writerWaiting() const;
  // Changes whenever another process's commit may have become visible here: each time the
  // file's lock is taken anew after it was let go. While it stays the same, everything read saw
  // one state of the file (this Database's own transactions aside).
  uint64_t changeCount() const;

  // Drops every cached page and table definition, so the next read sees the file as it is now
  // (called after taking a lock another process may have written under).
  void invalidate();

  struct Impl;

 private:
  friend struct ImplAccess;
  Database();
  std::unique_ptr<Impl> impl_;
};

}  // namespace jet
