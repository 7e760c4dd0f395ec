#include <algorithm>
#include <cstring>

#include "api/impl_access.h"
#include "format/text_codec.h"
#include "index/index_keys.h"
#include "index/index_tree.h"
#include "table/data_page.h"
#include "table/encode.h"
#include "table/fields.h"
#include "table/long_value.h"
#include "table/page_space.h"
#include "table/properties.h"
#include "table/row.h"
#include "table/usage_map.h"

namespace jet {

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool hasComplexColumn(const TableDef& d) {
  return std::any_of(d.columns.begin(), d.columns.end(), [](const Column& c) { return c.type == ColumnType::Complex; });
}

const char* versionNameOf(uint8_t code) {
  switch (code) {
    case 0: return "Jet3";
    case 1: return "Jet4";
    case 2: return "ACE12";
    case 3: return "ACE14";
    case 4: return "ACE15";
    case 5: return "ACE16";
    case 6: return "ACE17";
  }
  return "unknown";
}

}  // namespace

// Applies the column properties the reader needs: "Required", and for calculated columns the
// "ResultType" (the type of the values Access stored) and the "Expression". Properties are
// descriptive: a damaged list leaves the columns as the definition has them rather than making
// the table unreadable.
static void applyColumnProperties(Pager& src, const CatalogEntry& e, TableDef& d) {
  try {
    std::vector<uint8_t> blob;
    if (e.properties.kind() == Value::Kind::Binary) blob = e.properties.asBytes();
    else if (e.properties.kind() == Value::Kind::LongRef)
      blob = readLongValue(src, e.properties.asLongRef().field.data(), kCatalogPage);
    for (const PropertyMap& m : parseProperties(blob, src.format().ucs2, src.codePage()))
      for (Column& c : d.columns) {
        if (c.name != m.object) continue;
        if (const Value* v = m.get("Required"); v && v->kind() == Value::Kind::Boolean) c.required = v->asBool();
        if (!c.calculated) continue;
        if (const Value* v = m.get("ResultType"); v && v->kind() == Value::Kind::Byte && v->asInt() != 0)
          c.type = static_cast<ColumnType>(v->asInt());
        if (const Value* v = m.get("Expression"); v && v->kind() == Value::Kind::Text) c.expression = v->asText();
      }
  } catch (const Error&) {
  }
}

// ---- Database::Impl ----

int Database::Impl::find(const std::string& name) const {
  for (size_t i = 0; i < catalog.size(); ++i)
    if (catalog[i].name == name) return static_cast<int>(i);
  for (size_t i = 0; i < catalog.size(); ++i)
    if (equalsIgnoreCase(catalog[i].name, name)) return static_cast<int>(i);
  return -1;
}

int Database::Impl::findByPage(uint32_t page) const {
  for (size_t i = 0; i < catalog.size(); ++i)
    if (catalog[i].tdefPage == page) return static_cast<int>(i);
  return -1;
}

Table& Database::Impl::table(const std::string& name) {
  int i = find(name);
  if (i < 0)
    throw Error(Error::Kind::Format, path + ": no table named \"" + name + "\"", Error::Facts{path, {}, {}, 0});
  if (!tables[i]) {
    auto ti = std::make_unique<Table::Impl>();
    ti->db = this;
    ti->entry = catalog[i];
    ti->def = readTableDef(*pager, catalog[i].tdefPage, catalog[i].name);
    applyColumnProperties(*pager, catalog[i], ti->def);
    ti->generation = generation;
    tables[i].reset(new Table(std::move(ti)));
  }
  return *tables[i];
}

void Database::Impl::reloadCatalog() {
  std::vector<CatalogEntry> fresh = readCatalog(*pager);
  // Keep the Table objects handed out; match them to the new catalog by name.
  std::vector<std::unique_ptr<Table>> kept(fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i)
    for (size_t j = 0; j < catalog.size() && j < tables.size(); ++j)
      if (tables[j] && catalog[j].name == fresh[i].name) {
        kept[i] = std::move(tables[j]);
        ImplAccess::of(*kept[i]).entry = fresh[i];
        break;
      }
  // Tables no longer in the catalog stay alive (references may be held) but read as gone.
  for (auto& t : tables)
    if (t) orphans.push_back(std::move(t));
  catalog = std::move(fresh);
  tables = std::move(kept);
}

void Database::Impl::invalidate() {
  pager->invalidate();
  fileGeneration = pager->generation();
  ++generation;
  reloadCatalog();
  catalogGeneration = generation;
}

void Database::Impl::sync() {
  if (pager->generation() != fileGeneration) {
    fileGeneration = pager->generation();
    ++generation;
  }
}

namespace {
// The catalog's definition and data pages, to tell whether another process changed it.
std::vector<uint8_t> catalogPages(Pager& src) {
  std::vector<uint8_t> bytes;
  TableDef def = readTableDef(src, kCatalogPage, "MSysObjects");
  bytes = def.raw;
  for (uint32_t p : ownedPages(src, def.ownedPagesPointer)) {
    auto buf = src.page(p);
    bytes.insert(bytes.end(), buf->begin(), buf->end());
  }
  return bytes;
}
}  // namespace

void Database::Impl::checkCatalog() {
  if (catalogGeneration == generation) return;
  std::vector<uint8_t> now = catalogPages(*pager);
  if (now != catalogBytes) {
    reloadCatalog();
    catalogBytes = std::move(now);
  }
  catalogGeneration = generation;
}

// ---- Table::Impl ----

namespace {
// True when the definition's pages still hold exactly the bytes it was parsed from.
bool sameDefinitionBytes(Pager& src, const TableDef& def) {
  const Format& f = src.format();
  uint32_t at = 0;
  for (size_t i = 0; i < def.pages.size(); ++i) {
    if (def.pages[i] >= src.pageCount()) return false;
    auto buf = src.page(def.pages[i]);
    uint32_t from = i == 0 ? 0 : f.tdefContinuation;
    uint32_t n = f.pageSize - from;
    if (at + n > def.raw.size() || std::memcmp(buf->data() + from, def.raw.data() + at, n) != 0) return false;
    at += n;
  }
  return at == def.raw.size();
}
}  // namespace

const TableDef& Table::Impl::definition() {
  if (generation != db->generation) {
    // Only the definition's own bytes are compared here, to keep each read cheap; a table that
    // was dropped meanwhile shows as a definition page that is one no longer.
    if (!sameDefinitionBytes(*db->pager, def)) {
      def = readTableDef(*db->pager, entry.tdefPage, entry.name);
      applyColumnProperties(*db->pager, entry, def);
    }
    generation = db->generation;
  }
  return def;
}

namespace {

std::vector<Row> allRows(Table::Impl& t, const ReadOptions& opt) {
  std::vector<Row> rows;
  size_t used = 0;
  for (uint32_t page : ownedPages(t.pager(), t.definition().ownedPagesPointer)) t.readPage(page, opt, rows, used);
  rows.resize(used);
  return rows;
}

const Value* valueOf(const Row& r, const TableDef& d, const std::string& column) {
  for (size_t i = 0; i < d.columns.size(); ++i)
    if (d.columns[i].name == column) return &r.values[i];
  return nullptr;
}

bool hasColumn(const TableDef& d, const std::string& name) {
  for (const auto& c : d.columns)
    if (c.name == name) return true;
  return false;
}

std::string textOf(const Value* v) { return v && v->kind() == Value::Kind::Text ? v->asText() : std::string(); }

Table::Impl& tableAt(Database::Impl& db, int at) {
  return ImplAccess::of(db.table(db.catalog[static_cast<size_t>(at)].name));
}

// The attachment lists of complex column `c` of `t`: MSysComplexColumns names, by the column's
// complex id, its hidden "flat" table and the template table of its kind; an attachment
// column's template has the columns FileName, FileType and FileData. The flat table holds the
// template's columns, an autonumber key and a Long that is the complex value id.
Table::Impl::AttachmentLists readAttachmentLists(Database::Impl& db, const Table::Impl& t, const Column& c) {
  Table::Impl::AttachmentLists out;
  int cc = db.find("MSysComplexColumns");
  if (cc < 0) return out;
  Table::Impl& columns = tableAt(db, cc);
  const TableDef& ccDef = columns.definition();
  uint32_t flatId = 0, typeId = 0;
  bool found = false;
  for (const Row& r : allRows(columns, {})) {
    const Value* id = valueOf(r, ccDef, "ComplexID");
    const Value* table = valueOf(r, ccDef, "ConceptualTableID");
    const Value* flat = valueOf(r, ccDef, "FlatTableID");
    const Value* type = valueOf(r, ccDef, "ComplexTypeObjectID");
    if (!id || !table || !flat || !type || id->kind() != Value::Kind::Long || table->kind() != Value::Kind::Long ||
        flat->kind() != Value::Kind::Long || type->kind() != Value::Kind::Long)
      continue;
    if (static_cast<uint32_t>(id->asInt()) != c.complexId ||
        (static_cast<uint32_t>(table->asInt()) & 0xFFFFFF) != t.entry.tdefPage)
      continue;
    flatId = static_cast<uint32_t>(flat->asInt()) & 0xFFFFFF;
    typeId = static_cast<uint32_t>(type->asInt()) & 0xFFFFFF;
    found = true;
    break;
  }
  int flatAt = found ? db.findByPage(flatId) : -1, typeAt = found ? db.findByPage(typeId) : -1;
  if (flatAt < 0 || typeAt < 0) return out;
  const TableDef& typeDef = tableAt(db, typeAt).definition();
  if (!hasColumn(typeDef, "FileName") || !hasColumn(typeDef, "FileType") || !hasColumn(typeDef, "FileData"))
    return out;
  Table::Impl& flat = tableAt(db, flatAt);
  const TableDef& flatDef = flat.definition();
  const Column* key = nullptr;
  for (const auto& fc : flatDef.columns)
    if (fc.type == ColumnType::Long && !fc.autonumber && !hasColumn(typeDef, fc.name)) key = &fc;
  if (!key) return out;
  ReadOptions lazy;
  lazy.lazyLongValues = true;  // the files' data is not needed
  for (const Row& r : allRows(flat, lazy)) {
    const Value& id = r.values[key->index];
    if (id.kind() != Value::Kind::Long) continue;
    out.byId[static_cast<int32_t>(id.asInt())].push_back(
        Attachment{textOf(valueOf(r, flatDef, "FileName")), textOf(valueOf(r, flatDef, "FileType"))});
  }
  out.known = true;
  return out;
}

}  // namespace

void Table::Impl::addAttachments(const Column& c, ComplexValue& v) {
  AttachmentLists& lists = attachments[c.index];
  if (lists.generation != db->generation) {
    AttachmentLists fresh;
    db->readingHiddenTables = true;
    try {
      fresh = readAttachmentLists(*db, *this, c);
    } catch (const Error& e) {
      db->readingHiddenTables = false;
      // A damaged hidden table leaves the id alone; failures of the file itself are not ours to hide.
      if (e.kind() != Error::Kind::Format && e.kind() != Error::Kind::Value) throw;
    }
    db->readingHiddenTables = false;
    fresh.generation = db->generation;
    lists = std::move(fresh);
  }
  if (!lists.known) return;
  v.attachmentsKnown = true;
  if (auto it = lists.byId.find(v.id); it != lists.byId.end()) v.attachments = it->second;
}

// Attachments come from other tables, read once the row's own bytes are done with. Complex
// values inside those tables keep only their ids, so no chain of tables can lead back here.
void Table::Impl::completeRow(Row& row) {
  if (db->readingHiddenTables) return;
  const TableDef& d = def;
  for (size_t i = 0; i < row.values.size() && i < d.columns.size(); ++i) {
    if (row.values[i].kind() != Value::Kind::Complex) continue;
    ComplexValue v = row.values[i].asComplex();
    addAttachments(d.columns[i], v);
    row.values[i] = Value::complex(std::move(v));
  }
}

void Table::Impl::readPage(uint32_t page, const ReadOptions& opt, std::vector<Row>& out, size_t& used) {
  size_t from = used;
  const TableDef& d = definition();
  decodeRowsOnPage(pager(), d, page, opt, layout, out, used);
  if (hasComplexColumn(d))
    for (size_t i = from; i < used; ++i) completeRow(out[i]);
}

// ---- Table ----

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::~Table() = default;

const std::string& Table::name() const { return impl_->entry.name; }
bool Table::isSystem() const { return impl_->entry.system; }
uint32_t Table::definitionPage() const { return impl_->entry.tdefPage; }

#define JET_READ ReadScope scope_(*impl_->db)
const std::vector<Column>& Table::columns() const {
  JET_READ;
  return impl_->definition().columns;
}
const std::vector<IndexInfo>& Table::indexes() const {
  JET_READ;
  return impl_->definition().indexes;
}
const std::vector<RealIndexInfo>& Table::realIndexes() const {
  JET_READ;
  return impl_->definition().realIndexes;
}
uint32_t Table::rowCount() const {
  JET_READ;
  return impl_->definition().rowCount;
}

int Table::columnIndex(const std::string& name) const {
  const auto& cols = columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == name) return static_cast<int>(i);
  for (size_t i = 0; i < cols.size(); ++i)
    if (equalsIgnoreCase(cols[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::vector<uint32_t> Table::dataPages() const {
  JET_READ;
  return ownedPages(impl_->pager(), impl_->definition().ownedPagesPointer);
}

std::vector<RowId> Table::rowIdsOnPage(uint32_t page) const {
  JET_READ;
  return liveRowIds(impl_->pager(), impl_->definition(), page);
}

std::vector<Row> Table::rowsOnPage(uint32_t page, ReadOptions options) const {
  JET_READ;
  std::vector<Row> rows;
  size_t used = 0;
  impl_->readPage(page, options, rows, used);
  rows.resize(used);
  return rows;
}

Cursor Table::scan(ReadOptions options) const { return Cursor(this, options); }

std::optional<Row> Table::fetch(RowId id, ReadOptions options) const {
  JET_READ;
  auto rb = impl_->locate(id);
  if (!rb) return std::nullopt;
  Row row;
  decodeRow(impl_->pager(), impl_->def, id, *rb, options, impl_->layout, row);
  if (hasComplexColumn(impl_->def)) impl_->completeRow(row);
  return row;
}

std::optional<std::vector<RowId>> Table::lookup(size_t column, const Value& value) const {
  JET_READ;
  const TableDef& d = impl_->definition();
  if (column >= d.columns.size() || value.isNull()) return std::nullopt;
  const Column& c = d.columns[column];
  const RealIndexInfo* index = nullptr;
  for (const RealIndexInfo& ri : d.realIndexes)
    if (ri.columns.size() == 1 && ri.columns[0].columnNumber == c.number && ri.firstPage != 0) index = &ri;
  if (!index) return std::nullopt;
  std::vector<Value> values(d.columns.size());
  try {
    values[column] = coerceValue(c, value);
  } catch (const Error&) {
    return std::nullopt;  // not a value of the column
  }
  std::string why;
  std::optional<Bytes> key = indexKey(d.columns, *index, values, impl_->pager().format().version, &why);
  if (!key) return std::nullopt;
  Pager& pager = impl_->pager();
  if (index->firstPage >= pager.pageCount()) return std::nullopt;
  PageSpace space(pager);  // a lookup only reads: nothing is handed out
  IndexTree tree(pager, space, pager.format(), d.page, index->firstPage, index->usageMapRow, c.name, 64);
  return tree.rowsOf(*key);
}

Value Table::readLong(const Value& value) const {
  if (value.kind() != Value::Kind::LongRef) return value;
  JET_READ;
  const LongRef& r = value.asLongRef();
  const TableDef& d = impl_->definition();
  if (r.column >= d.columns.size())
    throw Error(Error::Kind::Value, impl_->db->path + ": long value reference to column " + std::to_string(r.column),
                Error::Facts{impl_->db->path, {}, {}, 0});
  const Column& c = d.columns[r.column];
  Pager& src = impl_->pager();
  std::vector<uint8_t> bytes = readLongValue(src, r.field.data(), 0);
  if (c.type == ColumnType::Ole) return Value::binary(std::move(bytes));
  return decodeLongText(src.format(), c, bytes.data(), static_cast<uint32_t>(bytes.size()), src.codePage());
}

// ---- Cursor ----

Cursor::Cursor(const Table* table, ReadOptions options) : table_(table), options_(options) {
  Database::Impl& db = *table->impl_->db;
  // Inside the Database's hold of the reads the scan is part of it (and may be let go with it).
  if (!db.holdingReads) hold_ = std::make_shared<ReadScope>(db);
  pages_ = table->dataPages();
  generation_ = db.pager->generation();
}

bool Cursor::next(Row& row) {
  while (nextRow_ >= batchSize_) {
    if (nextPage_ >= pages_.size()) {
      hold_.reset();  // done: other processes may commit again
      return false;
    }
    batchSize_ = 0;
    nextRow_ = 0;
    Table::Impl& t = *table_->impl_;
    // Several pages under one lock check: fewer definition checks, and still a memory bound of
    // a few pages' rows.
    ReadScope scope(*t.db);
    // The lock was let go and taken again (the Database's hold let go for a writer, or a
    // transaction of this Database that had to wait for another process's): the rest of the
    // pages would show another state than the first.
    if (t.db->pager->generation() != generation_)
      throw Error(Error::Kind::Locked, t.db->path + ": the table changed while it was read; read it again",
                  Error::Facts{t.db->path, {}, "scan", 0});
    for (int k = 0; k < 16 && nextPage_ < pages_.size() && batchSize_ < 1024; ++k)
      t.readPage(pages_[nextPage_++], options_, batch_, batchSize_);
  }
  // Swapped, not moved: the caller's previous row goes back into the batch to be reused.
  std::swap(row, batch_[nextRow_++]);
  return true;
}
// ---- FieldCursor ----

FieldCursor Table::fields(const std::vector<size_t>& columns, ReadOptions options) const {
  const size_t count = this->columns().size();
  std::vector<uint16_t> wanted;
  if (columns.empty())
    for (size_t i = 0; i < count; ++i) wanted.push_back(static_cast<uint16_t>(i));
  for (size_t c : columns) {
    if (c >= count)
      throw Error(Error::Kind::Value, "table \"" + name() + "\" has no column " + std::to_string(c),
                  Error::Facts{impl_->db->path, {}, {}, 0});
    wanted.push_back(static_cast<uint16_t>(c));
  }
  return FieldCursor(this, std::move(wanted), options);
}

FieldCursor::FieldCursor(const Table* table, std::vector<uint16_t> columns, ReadOptions options)
    : table_(table), wanted_(std::move(columns)), options_(options) {
  pages_ = table->dataPages();
}

bool FieldCursor::next() {
  if (row_ + 1 < rows_) {
    ++row_;
    return true;
  }
  return fill();
}

bool FieldCursor::nextBatch(FieldBatch& batch) {
  if (!fill()) return false;
  std::swap(batch, batch_);
  row_ = rows_ = 0;
  return true;
}

bool FieldCursor::fill() {
  Table::Impl& t = *table_->impl_;
  while (nextPage_ < pages_.size()) {
    batch_.clear();
    row_ = rows_ = 0;
    ReadScope scope(*t.db);
    const TableDef& d = t.definition();
    batch_.columns = d.columns.size();
    const std::vector<FieldRead> reads = planFields(t.pager().format(), d, wanted_);
    for (int k = 0; k < 16 && nextPage_ < pages_.size() && batch_.ids.size() < 1024; ++k)
      decodeFieldsOnPage(t.pager(), d, pages_[nextPage_++], reads, options_, t.layout, batch_);
    if (hasComplexColumn(d) && !t.db->readingHiddenTables)
      for (size_t k = 0; k < batch_.cellsUsed; ++k) {
        FieldBatch::Cell& c = batch_.cells[k];
        if (c.kind != Value::Kind::Complex || !c.boxed) continue;
        ComplexValue v = batch_.others[c.at].asComplex();
        t.addAttachments(d.columns[k % batch_.columns], v);
        batch_.others[c.at] = Value::complex(std::move(v));
      }
    rows_ = batch_.ids.size();
    if (rows_ > 0) return true;
  }
  return false;
}

Value FieldBatch::value(size_t row, size_t column) const {
  const Cell& c = cell(row, column);
  if (c.boxed) return others[c.at];
  using K = Value::Kind;
  switch (c.kind) {
    case K::Boolean: return Value::boolean(c.b);
    case K::Byte: return Value::byte(static_cast<uint8_t>(c.i));
    case K::Integer: return Value::integer(static_cast<int16_t>(c.i));
    case K::Long: return Value::longInt(static_cast<int32_t>(c.i));
    case K::BigInt: return Value::bigInt(c.i);
    case K::Currency: return Value::currency(c.i);
    case K::Single: return Value::single(c.f);
    case K::Double: return Value::dbl(c.d);
    case K::DateTime: return Value::dateTime(c.d);
    case K::Text: return Value::text(std::string(textAt(row, column)));
    default: return Value::null();
  }
}
#undef JET_READ

// ---- Database ----

Database::Database() : impl_(std::make_unique<Impl>()) {}
Database::~Database() = default;

std::unique_ptr<Database> Database::open(const std::string& path, OpenMode mode) { return open(path, mode, 30000); }

std::unique_ptr<Database> Database::open(const std::string& path, OpenMode mode, unsigned lockWaitMs) {
  std::unique_ptr<Database> db(new Database());
  Impl& d = *db->impl_;
  d.path = path;
  d.mode = mode;
  d.pager = Pager::open(path, mode == OpenMode::ReadWrite ? Pager::Access::ReadWrite : Pager::Access::ReadOnly,
                        lockWaitMs);
  uint64_t size = d.pager->fileSize();
  if (size < layout::kSmallestPage)
    throw Error(Error::Kind::Format, path + ": too short for an Access database (" + std::to_string(size) + " bytes)",
                Error::Facts{path, {}, {}, 0});
  std::vector<uint8_t> first(static_cast<size_t>(std::min<uint64_t>(size, jet4Format().pageSize)));
  d.pager->readStart(first.data(), first.size());
  d.header = parseHeader(first.data(), first.size(), path);
  const Format& f = *d.header.format;
  if (!f.ucs2 && !codePageSupported(d.header.codePage))
    throw Error(Error::Kind::Unsupported,
                path + ": text in code page " + std::to_string(d.header.codePage) + " is not supported",
                Error::Facts{path, 0, {}, 0});
  d.pager->setFormat(f, d.header.codePage);
  {
    ReadScope scope(d);
    d.catalog = readCatalog(*d.pager);
    d.catalogBytes = catalogPages(*d.pager);
    d.catalogGeneration = d.generation;
  }
  d.tables.resize(d.catalog.size());
  d.readOnlyReason = d.pager->readOnlyReason();
  if (mode == OpenMode::ReadWrite && d.pager->writable()) prepareForWriting(d);
  else if (mode == OpenMode::ReadOnly) d.readOnlyReason = path + ": opened read-only";
  return db;
}

const std::string& Database::path() const { return impl_->path; }
// A journal kept while the file was open makes it read-only from then on.
bool Database::writable() const { return impl_->writable && impl_->pager->writable(); }
const std::string& Database::readOnlyReason() const {
  return impl_->writable && !impl_->pager->writable() ? impl_->pager->readOnlyReason() : impl_->readOnlyReason;
}
const std::string& Database::keptJournal() const { return impl_->pager->keptJournal(); }
Version Database::version() const { return impl_->format().version; }
uint8_t Database::versionCode() const { return impl_->header.versionCode; }
std::string Database::versionName() const { return versionNameOf(impl_->header.versionCode); }
uint32_t Database::pageSize() const { return impl_->format().pageSize; }
uint32_t Database::pageCount() const { return impl_->pager->pageCount(); }
uint16_t Database::codePage() const { return impl_->header.codePage; }
uint16_t Database::sortOrder() const { return impl_->header.sortOrder; }
double Database::creationDate() const { return impl_->header.creationDate; }

std::vector<std::string> Database::tableNames(bool includeSystem) const {
  ReadScope scope(*impl_);
  impl_->checkCatalog();
  std::vector<std::string> out;
  for (const auto& e : impl_->catalog)
    if (includeSystem || !e.system) out.push_back(e.name);
  return out;
}

bool Database::hasTable(const std::string& name) const {
  ReadScope scope(*impl_);
  impl_->checkCatalog();
  return impl_->find(name) >= 0;
}
Table& Database::table(const std::string& name) {
  ReadScope scope(*impl_);
  impl_->checkCatalog();
  return impl_->table(name);
}
void Database::invalidate() { impl_->invalidate(); }

void Database::setLockWait(unsigned milliseconds) { impl_->pager->setLockTimeout(milliseconds); }

void Database::holdReads() {
  Impl& d = *impl_;
  if (!d.holdingReads) {
    d.pager->holdYieldable();
    d.holdingReads = true;
  } else if (!d.pager->gateHeld()) {
    Pager::ReadLock again(*d.pager);  // taken anew; kept by the hold once this goes
  }
  d.sync();
}

void Database::releaseReads() {
  Impl& d = *impl_;
  if (!d.holdingReads) return;
  d.holdingReads = false;
  d.pager->releaseYieldable();
}

bool Database::readsHeld() const { return impl_->holdingReads && impl_->pager->gateHeld(); }
bool Database::writerWaiting() const { return impl_->holdingReads && impl_->pager->writerWaiting(); }
uint64_t Database::changeCount() const { return impl_->pager->generation(); }

}  // namespace jet
