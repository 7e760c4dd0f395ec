// Write entry points of the public API: transactions over the pager's journal, and the
// per-table writers.
#include "api/impl_access.h"
#include "jet/sharing.h"
#include "write/add_column.h"
#include "write/create.h"
#include "write/write_session.h"

namespace jet {

namespace {

// Runs `body` inside a transaction, joining the one already open.
template <class F>
void inTransaction(Database::Impl& db, F&& body) {
  if (!db.writable) throw Error(Error::Kind::ReadOnly, db.readOnlyReason, Error::Facts{db.path, {}, {}, 0});
  WriteSession& s = *db.session;
  if (s.depth == 0) {
    // Access may have opened the file since we did: its lock file is all we can see of it.
    std::string lock = existingAccessLockFile(db.path);
    if (!lock.empty())
      throw Error(Error::Kind::ReadOnly, besideAccessReason(db.path, lock), Error::Facts{lock, {}, {}, 0});
  }
  if (s.depth > 0) {
    ++s.depth;
    try {
      body();
    } catch (...) {
      --s.depth;
      throw;
    }
    --s.depth;
    return;
  }
  db.pager->begin();
  s.depth = 1;
  auto end = [&]() {
    s.end();
    s.depth = 0;
  };
  try {
    // Another process may have committed since we last looked.
    db.invalidate();
    body();
    // Index trees last: they name rows the body wrote.
    s.finish();
    db.pager->commit();
  } catch (...) {
    db.pager->rollback();
    end();
    try {
      db.invalidate();
    } catch (...) {
    }
    throw;
  }
  end();
  db.invalidate();
}

// After a change inside a transaction: later reads check the definitions again (the pager
// already reads the changed pages as changed).
void changed(Database::Impl& db) { ++db.generation; }

}  // namespace

void prepareForWriting(Database::Impl& db) {
  db.writable = false;
  if (db.format().version == Version::Ace) {
    db.readOnlyReason = db.path + ": Access 2007 and later (.accdb) files are read-only";
    return;
  }
  if (db.header.dbKey != 0 || db.header.hasPassword) {
    db.readOnlyReason = db.path + ": encrypted or password-protected files are read-only";
    return;
  }
  std::string lock = existingAccessLockFile(db.path);
  if (!lock.empty()) {
    db.readOnlyReason = besideAccessReason(db.path, lock);
    return;
  }
  db.writable = true;
  db.readOnlyReason.clear();
  db.session = std::make_unique<WriteSession>(*db.pager);
}

std::unique_ptr<Database> Database::create(const std::string& path, const std::vector<TableSpec>& tables) {
  createDatabaseFile(path, tables, currentDayNumber());
  return open(path, OpenMode::ReadWrite);
}

void Database::transaction(const std::function<void()>& body) { inTransaction(*impl_, body); }

bool Table::writable() const { return readOnlyReason().empty(); }

std::string Table::readOnlyReason() const {
  Database::Impl& db = *impl_->db;
  if (!db.writable) return db.readOnlyReason;
  return tableWriteRefusal(impl_->pager(), impl_->definition(), isSystem());
}

std::string Table::readOnlyIndex() const {
  Database::Impl& db = *impl_->db;
  std::string index;
  if (db.writable) tableWriteRefusal(impl_->pager(), impl_->definition(), isSystem(), &index);
  return index;
}

namespace {
// Checks once per transaction and table: the writer made for it proves it writable.
void requireWritable(const Table& t) {
  Table::Impl& ti = ImplAccess::of(t);
  WriteSession* s = ti.db->session.get();
  if (s && s->depth > 0 && s->existing(ti.entry.tdefPage)) return;
  std::string why = t.readOnlyReason();
  if (!why.empty()) throw Error(Error::Kind::ReadOnly, why, Error::Facts{ti.db->path, ti.entry.tdefPage, {}, 0});
}

// The writer of the table in the open transaction (made from its definition on first use).
TableWriter& writerOf(Table::Impl& t) {
  WriteSession& s = *t.db->session;
  if (TableWriter* w = s.existing(t.entry.tdefPage)) return *w;
  return s.writer(t.definition());
}
}  // namespace

RowId Table::insert(const std::vector<Value>& values) {
  requireWritable(*this);
  RowId id;
  Database::Impl& db = *impl_->db;
  inTransaction(db, [&] {
    id = writerOf(*impl_).insert(values);
    changed(db);
  });
  return id;
}

void Table::update(RowId id, const std::vector<Value>& values) {
  requireWritable(*this);
  Database::Impl& db = *impl_->db;
  inTransaction(db, [&] {
    writerOf(*impl_).update(id, values);
    changed(db);
  });
}

std::string Table::addColumnRefusal() const {
  if (std::string why = readOnlyReason(); !why.empty()) return why;
  return jet::addColumnRefusal(impl_->pager().format(), impl_->definition());
}

void Table::addColumn(const ColumnSpec& column) {
  Database::Impl& db = *impl_->db;
  if (!db.writable) throw Error(Error::Kind::ReadOnly, db.readOnlyReason, Error::Facts{db.path, {}, {}, 0});
  inTransaction(db, [&] {
    // Checked under the write lock, on the definition as it is now.
    if (std::string why = readOnlyReason(); !why.empty())
      throw Error(Error::Kind::ReadOnly, why, Error::Facts{db.path, impl_->entry.tdefPage, {}, 0});
    if (db.session->existing(impl_->entry.tdefPage))
      throw Error(Error::Kind::Unsupported, "table \"" + name() +
                                                "\": a column is added before any row of the table is written in the transaction");
    jet::addColumn(impl_->pager(), impl_->definition(), column);
    changed(db);
  });
}

void Table::remove(RowId id) {
  requireWritable(*this);
  Database::Impl& db = *impl_->db;
  inTransaction(db, [&] {
    writerOf(*impl_).remove(id);
    changed(db);
  });
}

}  // namespace jet
