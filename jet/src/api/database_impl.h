// Internals of Database and Table: the pager every read and write goes through, the catalog,
// each table's definition as last read, and the write session of a transaction.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file/pager.h"
#include "format/format.h"
#include "jet/database.h"
#include "table/catalog.h"
#include "table/row.h"
#include "table/rows.h"
#include "table/table_def.h"
#include "write/write_session.h"

namespace jet {

struct Database::Impl {
  std::string path;
  OpenMode mode = OpenMode::ReadOnly;
  std::unique_ptr<Pager> pager;  // every read and write goes through it
  Header header;
  std::vector<CatalogEntry> catalog;
  std::vector<std::unique_ptr<Table>> tables;   // parallel to catalog; made on first use
  std::vector<std::unique_ptr<Table>> orphans;  // tables dropped from the catalog, still referenced
  bool writable = false;
  std::string readOnlyReason;
  // Bumped by invalidate() and whenever the pager may have seen the file change (sync()):
  // tables then check their definition, and the catalog is checked, before the next use.
  uint64_t generation = 0;
  uint64_t fileGeneration = 0;        // pager generation last seen by sync()
  uint64_t catalogGeneration = 0;     // generation at which the catalog was last checked
  std::vector<uint8_t> catalogBytes;  // the catalog's definition and data pages as last read
  bool holdingReads = false;  // holdReads() in force
  // The writing side's transaction state; made when the file opens for writing.
  std::unique_ptr<WriteSession> session;

  const Format& format() const { return *header.format; }
  // Index into `catalog` of the table named `name` (exact, then case-insensitive), or -1.
  int find(const std::string& name) const;
  bool readingHiddenTables = false;  // reading the hidden tables of complex columns
  // Index into `catalog` of the table whose definition starts at `page`, or -1.
  int findByPage(uint32_t page) const;
  Table& table(const std::string& name);
  void reloadCatalog();
  void invalidate();
  // Under a read lock: notes whether the file may have changed since the last operation.
  void sync();
  // Re-reads the catalog when its pages changed since it was read.
  void checkCatalog();
};

// One read operation: holds the pager's shared read lock (so no commit is seen half done) and
// brings cached state up to date.
class ReadScope {
 public:
  explicit ReadScope(Database::Impl& db) : lock_(*db.pager) { db.sync(); }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  Pager::ReadLock lock_;
};

struct Table::Impl {
  Database::Impl* db = nullptr;
  CatalogEntry entry;
  TableDef def;
  uint64_t generation = 0;
  RowLayout layout;  // scratch of the row decoder, reused from row to row

  // The definition as of now: after Database::invalidate() or a change of the file it is read
  // again, and parsed again only when its bytes changed.
  const TableDef& definition();
  Pager& pager() { return *db->pager; }
  // Where the row lives now (table/rows.h); nullopt when deleted or never there.
  std::optional<RowBytes> locate(RowId id) { return locateRow(pager(), definition(), id); }
  // The rows of data page `page` into out[used...], reusing the rows already there.
  void readPage(uint32_t page, const ReadOptions& opt, std::vector<Row>& out, size_t& used);

  // Attachment columns: the files of each complex value id, from the column's hidden table,
  // read when a row first needs them and again after the file changed.
  struct AttachmentLists {
    uint64_t generation = UINT64_MAX;  // db generation it was read at
    bool known = false;  // false: not an attachment column, or its hidden table is unreadable
    std::map<int32_t, std::vector<Attachment>> byId;
  };
  std::map<uint16_t, AttachmentLists> attachments;  // by column index
  void addAttachments(const Column& c, ComplexValue& v);
  // Fills in what a decoded row's complex values take from other tables.
  void completeRow(Row& row);
};

// Writing side hooks (write_api.cpp). Called by Database::open in ReadWrite mode once the
// header and catalog are read: decides db.writable / db.readOnlyReason.
void prepareForWriting(Database::Impl& db);

}  // namespace jet
