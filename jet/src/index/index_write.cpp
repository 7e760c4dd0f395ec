#include "index/index_write.h"

#include <algorithm>

#include "format/format.h"
#include "format/layout.h"
#include "index/index_keys.h"
#include "jet/error.h"
#include "file/pager.h"

namespace jet {

namespace {

bool keptType(const Column& c, Version version) {
  if (c.type == ColumnType::Text) return textKeysKept(version, c);
  switch (c.type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Guid: return true;
    default: return false;
  }
}

// The logical names over real index `ri` ("index N" when none names it).
std::string nameOf(const TableDef& def, const RealIndexInfo& ri) {
  std::string name;
  for (const auto& li : def.indexes)
    if (li.realIndex < def.realIndexes.size() && def.realIndexes[li.realIndex].number == ri.number)
      name += (name.empty() ? "" : ", ") + li.name;
  return name.empty() ? "index " + std::to_string(ri.number) : name;
}

bool isRequired(const TableDef& def, const RealIndexInfo& ri) {
  if (ri.required()) return true;
  for (const auto& li : def.indexes)
    if (li.primary && li.realIndex < def.realIndexes.size() && def.realIndexes[li.realIndex].number == ri.number)
      return true;
  return false;
}

}  // namespace

std::string indexMaintenanceRefusal(Pager& src, const TableDef& def, std::string* index) {
  auto blame = [&](const std::string& name, std::string why) {
    if (index) *index = name;
    return why;
  };
  for (const auto& li : def.indexes)
    if (li.foreign || li.relatedTablePage != 0)
      return blame(li.name, "table \"" + def.name + "\": the index \"" + li.name +
                                "\" belongs to a relationship between tables, which cannot be kept up to date yet; the "
                                "table is read-only");
  for (const auto& ri : def.realIndexes) {
    const std::string name = nameOf(def, ri);
    for (const auto& ic : ri.columns) {
      const Column* c = nullptr;
      for (const auto& col : def.columns)
        if (col.number == ic.columnNumber) c = &col;
      if (!c) return blame(name, "table \"" + def.name + "\": the index \"" + name + "\" names a column the table lacks");
      if (!keptType(*c, src.format().version))
        return blame(name, "table \"" + def.name + "\": the index \"" + name + "\" on the " + columnTypeName(c->type) +
                               " column \"" + c->name + "\"" +
                               (c->type == ColumnType::Text ? " (in its sort order)" : "") +
                               " cannot be kept up to date yet; the table is read-only");
    }
    const std::string at = "table \"" + def.name + "\": the index \"" + name + "\" has ";
    if (ri.firstPage == 0 || ri.firstPage >= src.pageCount())
      return blame(name, at + "no root page; the table is read-only");
    auto root = src.page(ri.firstPage);
    if ((*root)[0] != layout::kPageIndexLeaf && (*root)[0] != layout::kPageIndexNode)
      return blame(name, at + "no index page at its root; the table is read-only");
  }
  return "";
}

IndexWriter::IndexWriter(Pager& pager, PageSpace& space, const Format& f, const TableDef& def)
    : pager_(pager), space_(space), f_(f), def_(def) {
  for (const auto& ri : def.realIndexes) {
    Kept k;
    k.info = &ri;
    k.name = nameOf(def, ri);
    indexes_.push_back(std::move(k));
  }
}

IndexWriter::~IndexWriter() = default;

namespace {

// What a refused row was refused for, for callers that word their own message.
Error::IndexRefusal refusalOf(const TableDef& def, const RealIndexInfo& ri, const std::string& index,
                              Error::IndexRefusal::Why why, std::string column = "") {
  Error::IndexRefusal r;
  r.why = why;
  r.index = index;
  if (column.empty())
    for (const auto& ic : ri.columns)
      for (const auto& c : def.columns)
        if (c.number == ic.columnNumber) column += (column.empty() ? "" : ", ") + c.name;
  r.column = std::move(column);
  return r;
}

}  // namespace

std::optional<Bytes> IndexWriter::keyOf(const Kept& k, const std::vector<Value>& values) const {
  // An index that ignores nulls leaves out rows whose key is all null.
  if (k.info->ignoreNulls() && keyAllNull(def_.columns, *k.info, values)) return std::nullopt;
  std::string why;
  Error::IndexRefusal refusal;
  std::optional<Bytes> key = indexKey(def_.columns, *k.info, values, f_.version, &why, &refusal);
  if (!key) {
    refusal.index = k.name;
    throw Error(Error::Kind::Value, "table \"" + def_.name + "\", index \"" + k.name + "\": " + why, refusal);
  }
  return key;
}

std::optional<Bytes> IndexWriter::storedKeyOf(const Kept& k, const std::vector<Value>& values, bool& known) const {
  known = true;
  if (k.info->ignoreNulls() && keyAllNull(def_.columns, *k.info, values)) return std::nullopt;
  std::string why;
  std::optional<Bytes> key = indexKey(def_.columns, *k.info, values, f_.version, &why);
  // A row Access wrote may hold text whose codes we lack: its entry is then found by row.
  if (!key) known = false;
  return key;
}

IndexTree& IndexWriter::tree(Kept& k) {
  if (!k.tree) {
    // The table's indexes share a budget of decoded pages (some 4,000: tens of megabytes).
    const size_t share = 4096 / std::max<size_t>(indexes_.size(), 1);
    k.tree = std::make_unique<IndexTree>(pager_, space_, f_, def_.page, k.info->firstPage, k.info->usageMapRow, k.name,
                                         share);
    // The count the definition holds may be stale (Access lets it go); a one-page index is
    // counted anew, a larger one kept from there on by comparing each entry with its neighbours.
    std::optional<uint32_t> exact = k.tree->distinctKeysOfLeafRoot();
    k.distinct = exact ? *exact : k.info->entryCount;
  }
  return *k.tree;
}

template <class F>
void IndexWriter::guarded(F&& change, bool onlyReads) {
  if (broken_)
    throw Error(Error::Kind::Format, pager_.path() + ": table \"" + def_.name +
                                         "\": an index could not be changed earlier in this transaction",
                pager_.facts());
  try {
    change();
  } catch (const Error& e) {
    // A refusal by the checks changed nothing; anything else may have left a tree half-changed.
    if (!onlyReads || e.kind() != Error::Kind::Value) broken_ = true;
    throw;
  } catch (...) {
    broken_ = true;
    throw;
  }
}

void IndexWriter::check(const std::vector<Value>& values, std::optional<RowId> self) {
  guarded([&] { checkAll(values, self); }, true);
}

void IndexWriter::checkAll(const std::vector<Value>& values, std::optional<RowId> self) {
  for (auto& k : indexes_) {
    if (isRequired(def_, *k.info))
      for (const auto& ic : k.info->columns)
        for (size_t i = 0; i < def_.columns.size(); ++i)
          if (def_.columns[i].number == ic.columnNumber && values[i].isNull() &&
              def_.columns[i].type != ColumnType::Boolean && !def_.columns[i].autonumber)
            throw Error(Error::Kind::Value,
                        "table \"" + def_.name + "\", column \"" + def_.columns[i].name + "\": the index \"" +
                            k.name + "\" requires a value",
                        refusalOf(def_, *k.info, k.name, Error::IndexRefusal::Why::Required, def_.columns[i].name));
    std::optional<Bytes> key = keyOf(k, values);
    // A key longer than an index page could hold would never fit.
    if (key && key->size() + 8 > indexPageRoom(f_))
      throw Error(Error::Kind::Value, "table \"" + def_.name + "\": the key of index \"" + k.name + "\" is too long",
                  refusalOf(def_, *k.info, k.name, Error::IndexRefusal::Why::TooLong));
    if (!key) continue;
    if (k.info->unique() && !keyAllNull(def_.columns, *k.info, values)) {
      if (std::optional<RowId> holder = tree(k).holderOf(*key, self))
        throw Error(Error::Kind::Value, "table \"" + def_.name + "\": the unique index \"" + k.name +
                                            "\" already holds this key (row " + std::to_string(holder->page) + "/" +
                                            std::to_string(holder->slot) + "); nothing was written",
                    refusalOf(def_, *k.info, k.name, Error::IndexRefusal::Why::Duplicate));
    } else {
      tree(k).reach(*key);
    }
  }
}

void IndexWriter::insertEntry(Kept& k, const Bytes& key, RowId id) {
  if (tree(k).insert(key, id)) ++k.distinct;
  k.changed = true;
}

void IndexWriter::removeEntry(Kept& k, std::optional<Bytes> key, bool known, RowId id) {
  IndexTree& t = tree(k);
  if (!known) key = t.keyOfRow(id);
  if (!key) return;  // left out (null key in an index that ignores nulls)
  IndexTree::Removed r = t.erase(*key, id);
  if (r == IndexTree::Removed::NotFound && known) {
    // Not under the key its row gives (a key Access computed otherwise): found by row.
    std::optional<Bytes> stored = t.keyOfRow(id);
    if (stored && *stored != *key) r = t.erase(*stored, id);
  }
  if (r == IndexTree::Removed::KeyGone && k.distinct > 0) --k.distinct;
  if (r != IndexTree::Removed::NotFound) k.changed = true;
}

void IndexWriter::add(RowId id, const std::vector<Value>& values) {
  guarded([&] {
    for (auto& k : indexes_)
      if (std::optional<Bytes> key = keyOf(k, values)) insertEntry(k, *key, id);
  });
}

void IndexWriter::remove(RowId id, const std::vector<Value>* values) {
  guarded([&] {
    for (auto& k : indexes_) {
      bool known = false;
      std::optional<Bytes> key;
      if (values) key = storedKeyOf(k, *values, known);
      removeEntry(k, key, known, id);
    }
  });
}

void IndexWriter::change(RowId id, const std::vector<Value>& before, const std::vector<Value>& after) {
  guarded([&] {
    for (auto& k : indexes_) {
      std::optional<Bytes> now = keyOf(k, after);
      bool known = false;
      std::optional<Bytes> was = storedKeyOf(k, before, known);
      if (known && was == now) continue;  // only a changed key moves its entry
      removeEntry(k, was, known, id);
      if (now) insertEntry(k, *now, id);
    }
  });
}

void IndexWriter::flush() {
  guarded([&] {
    for (auto& k : indexes_)
      if (k.tree) k.tree->flush();
  });
}

void IndexWriter::writeCounts(uint8_t* tdef) const {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    const Kept& k = indexes_[i];
    if (!k.changed) continue;
    setIndexEntryCount(tdef, f_, static_cast<uint32_t>(i), k.distinct);
  }
}

}  // namespace jet
