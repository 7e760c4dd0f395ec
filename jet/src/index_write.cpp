#include "index_write.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "format.h"
#include "index_keys.h"
#include "jet/error.h"
#include "page_source.h"

namespace jet {

namespace {

struct LeafLayout {
  uint32_t prefixLength, mask, entries;
};
LeafLayout leafLayout(const Format& f) {
  if (f.version == Version::Jet3) return {20, 0x16, 0xF8};
  return {24, 0x1B, 0x1E0};
}

bool keptType(const Column& c, Version version) {
  if (c.type == ColumnType::Text) return textSortOrderKept(version, c.sortOrder);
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

// An entry as stored: the key, the row's 3-byte page and slot, and in nodes the child page
// (all big-endian).
Bytes entryBytes(const IndexEntry& e, bool leaf) {
  Bytes b = e.key;
  b.push_back(static_cast<uint8_t>(e.row.page >> 16));
  b.push_back(static_cast<uint8_t>(e.row.page >> 8));
  b.push_back(static_cast<uint8_t>(e.row.page));
  b.push_back(e.row.slot);
  if (!leaf)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(e.child >> s));
  return b;
}

bool entryLess(const IndexEntry& a, const IndexEntry& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.row < b.row;
}

// Bytes shared by every entry of a sorted page: those of its first and last entries.
size_t commonPrefix(const std::vector<IndexEntry>& entries, bool leaf, size_t cap) {
  if (entries.size() < 2) return 0;
  Bytes a = entryBytes(entries.front(), leaf), b = entryBytes(entries.back(), leaf);
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n] && n < cap) ++n;
  return std::min(n, std::min(a.size(), b.size()) - 1);
}

}  // namespace

std::string indexMaintenanceRefusal(PageSource& src, const TableDef& def) {
  for (const auto& li : def.indexes)
    if (li.foreign || li.relatedTablePage != 0)
      return "table \"" + def.name + "\": the index \"" + li.name +
             "\" belongs to a relationship between tables, which cannot be kept up to date yet; the table is read-only";
  for (const auto& ri : def.realIndexes) {
    const std::string name = nameOf(def, ri);
    for (const auto& ic : ri.columns) {
      const Column* c = nullptr;
      for (const auto& col : def.columns)
        if (col.number == ic.columnNumber) c = &col;
      if (!c) return "table \"" + def.name + "\": the index \"" + name + "\" names a column the table lacks";
      if (!keptType(*c, src.format().version))
        return "table \"" + def.name + "\": the index \"" + name + "\" on the " + columnTypeName(c->type) +
               " column \"" + c->name + "\" cannot be kept up to date yet; the table is read-only";
    }
    if (ri.firstPage == 0 || ri.firstPage >= src.pageCount())
      return "table \"" + def.name + "\": the index \"" + name + "\" has no root page; the table is read-only";
    auto root = src.page(ri.firstPage);
    if ((*root)[0] != 0x04 && (*root)[0] != 0x03)
      return "table \"" + def.name + "\": the index \"" + name + "\" has no index page at its root; the table is read-only";
  }
  return "";
}

IndexWriter::IndexWriter(PageIo& io, PageSource& src, const Format& f, const TableDef& def)
    : io_(io), src_(src), f_(f), def_(def) {
  for (const auto& ri : def.realIndexes) {
    Kept k;
    k.info = &ri;
    k.name = nameOf(def, ri);
    k.root = ri.firstPage;
    indexes_.push_back(std::move(k));
  }
}

std::optional<Bytes> IndexWriter::keyOf(const Kept& k, const std::vector<Value>& values) const {
  // An index that ignores nulls leaves out rows whose key is all null.
  if (k.info->ignoreNulls() && keyAllNull(def_.columns, *k.info, values)) return std::nullopt;
  std::string why;
  std::optional<Bytes> key = indexKey(def_.columns, *k.info, values, f_.version, &why);
  if (!key) throw Error(Error::Kind::Value, "table \"" + def_.name + "\", index \"" + k.name + "\": " + why);
  return key;
}

void IndexWriter::load(Kept& k) {
  if (k.loaded) return;
  k.entries = readIndexEntries(src_, k.root);
  std::sort(k.entries.begin(), k.entries.end(), entryLess);
  // Every page of the tree, to be reused when it is laid out anew.
  std::set<uint32_t> seen = {k.root};
  std::vector<uint32_t> todo = {k.root};
  while (!todo.empty()) {
    IndexPage ip = readIndexPage(src_, todo.back());
    todo.pop_back();
    if (ip.leaf) continue;
    std::vector<uint32_t> children;
    for (const auto& e : ip.entries) children.push_back(e.child);
    if (ip.childTail) children.push_back(ip.childTail);
    for (uint32_t c : children) {
      if (c == 0 || c >= io_.pageCount() || !seen.insert(c).second)
        throw Error(Error::Kind::Format, io_.path() + ": index \"" + k.name + "\": page " + std::to_string(ip.page) +
                                             " names a child page twice or past the end");
      todo.push_back(c);
    }
  }
  seen.erase(k.root);
  k.pages.assign(seen.begin(), seen.end());
  k.loaded = true;
}

uint32_t IndexWriter::bytesNeeded(const std::vector<IndexEntry>& entries, bool leaf) const {
  size_t prefix = commonPrefix(entries, leaf, f_.version == Version::Jet3 ? 255 : 65535);
  size_t n = 0;
  for (size_t i = 0; i < entries.size(); ++i) n += entries[i].key.size() + (leaf ? 4 : 8) - (i ? prefix : 0);
  return static_cast<uint32_t>(n);
}

void IndexWriter::check(const std::vector<Value>& values, std::optional<RowId> self) {
  for (auto& k : indexes_) {
    if (isRequired(def_, *k.info))
      for (const auto& ic : k.info->columns)
        for (size_t i = 0; i < def_.columns.size(); ++i)
          if (def_.columns[i].number == ic.columnNumber && values[i].isNull() &&
              def_.columns[i].type != ColumnType::Boolean && !def_.columns[i].autonumber)
            throw Error(Error::Kind::Value, "table \"" + def_.name + "\", column \"" + def_.columns[i].name +
                                                "\": the index \"" + k.name + "\" requires a value");
    std::optional<Bytes> key = keyOf(k, values);
    load(k);
    std::vector<IndexEntry> next;
    next.reserve(k.entries.size() + 1);
    for (const auto& e : k.entries)
      if (!self || e.row != *self) next.push_back(e);
    if (key && k.info->unique() && !keyAllNull(def_.columns, *k.info, values))
      for (const auto& e : next)
        if (e.key == *key)
          throw Error(Error::Kind::Value, "table \"" + def_.name + "\": the unique index \"" + k.name +
                                              "\" already holds this key (row " + std::to_string(e.row.page) + "/" +
                                              std::to_string(e.row.slot) + "); nothing was written");
    // A key longer than an index page could hold would never fit.
    if (key && leafLayout(f_).entries + key->size() + 8 > io_.pageSize())
      throw Error(Error::Kind::Value, "table \"" + def_.name + "\": the key of index \"" + k.name + "\" is too long");
  }
}

void IndexWriter::add(RowId id, const std::vector<Value>& values) {
  for (auto& k : indexes_) {
    std::optional<Bytes> key = keyOf(k, values);
    if (!key) continue;
    load(k);
    IndexEntry e{*key, id, 0};
    k.entries.insert(std::upper_bound(k.entries.begin(), k.entries.end(), e, entryLess), e);
    k.dirty = true;
  }
}

void IndexWriter::remove(RowId id, const std::vector<Value>& values) {
  (void)values;
  for (auto& k : indexes_) {
    load(k);
    auto it = std::find_if(k.entries.begin(), k.entries.end(), [&](const IndexEntry& e) { return e.row == id; });
    if (it == k.entries.end()) continue;  // left out (null key in an index that ignores nulls)
    k.entries.erase(it);
    k.dirty = true;
  }
}

void IndexWriter::change(RowId id, const std::vector<Value>& before, const std::vector<Value>& after) {
  (void)before;  // the old key is the one the index holds (its text may have no known codes)
  for (auto& k : indexes_) {
    std::optional<Bytes> now = keyOf(k, after);
    load(k);
    auto it = std::find_if(k.entries.begin(), k.entries.end(), [&](const IndexEntry& e) { return e.row == id; });
    std::optional<Bytes> was;
    if (it != k.entries.end()) was = it->key;
    if (was == now) continue;  // only a changed key moves its entry
    if (it != k.entries.end()) k.entries.erase(it);
    if (now) {
      IndexEntry e{*now, id, 0};
      k.entries.insert(std::upper_bound(k.entries.begin(), k.entries.end(), e, entryLess), e);
    }
    k.dirty = true;
  }
}

void IndexWriter::writePage(uint32_t page, bool leaf, const std::vector<IndexEntry>& entries, uint32_t prev,
                            uint32_t next) {
  const LeafLayout L = leafLayout(f_);
  const uint32_t ps = io_.pageSize();
  const size_t prefix = commonPrefix(entries, leaf, f_.version == Version::Jet3 ? 255 : 65535);
  Bytes p(ps, 0);
  p[0] = leaf ? 0x04 : 0x03;
  p[1] = 0x01;
  wr32(&p[4], def_.page);
  const uint32_t at = f_.version == Version::Jet3 ? 8 : 12;  // previous, next, child tail
  wr32(&p[at], prev);
  wr32(&p[at + 4], next);
  if (f_.version == Version::Jet3) p[L.prefixLength] = static_cast<uint8_t>(prefix);
  else wr16(&p[L.prefixLength], static_cast<uint16_t>(prefix));
  // The byte before the entry bitmap is 1 on every node page Access wrote, 0 on leaves.
  p[L.mask - 1] = leaf ? 0 : 1;
  uint32_t pos = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    Bytes b = entryBytes(entries[i], leaf);
    size_t skip = i ? prefix : 0;
    if (L.entries + pos + (b.size() - skip) > ps)
      throw Error(Error::Kind::Format, io_.path() + ": index entries overflow their page");
    std::memcpy(&p[L.entries + pos], b.data() + skip, b.size() - skip);
    pos += static_cast<uint32_t>(b.size() - skip);
    p[L.mask + pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
  }
  wr16(&p[2], static_cast<uint16_t>(ps - L.entries - pos));
  if (std::memcmp(io_.read(page), p.data(), ps) != 0) std::memcpy(io_.modify(page), p.data(), ps);
}

void IndexWriter::writeTree(Kept& k) {
  const uint32_t room = io_.pageSize() - leafLayout(f_).entries;
  // Pages for the levels below the root: the tree's own first, then new ones.
  std::vector<uint32_t> pool = k.pages;
  size_t used = 0;
  std::vector<uint32_t> taken;
  auto nextPage = [&]() -> uint32_t {
    if (used < pool.size()) return taken.push_back(pool[used]), pool[used++];
    Bytes blank(io_.pageSize(), 0);
    blank[0] = 0x04;
    blank[1] = 0x01;
    uint32_t n = io_.append(blank);
    if (k.info->usageMapRow) usageMapSet(io_, k.info->usageMapRow, n, true);
    taken.push_back(n);
    return n;
  };
  std::vector<IndexEntry> level = k.entries;
  bool leaf = true;
  for (;;) {
    // Fill each page in key order as far as it goes.
    std::vector<std::vector<IndexEntry>> pages(1);
    for (const auto& e : level) {
      pages.back().push_back(e);
      if (pages.back().size() > 1 && bytesNeeded(pages.back(), leaf) > room) {
        pages.back().pop_back();
        pages.push_back({e});
      }
    }
    if (pages.size() == 1) {
      writePage(k.root, leaf, pages.front(), 0, 0);
      break;
    }
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < pages.size(); ++i) numbers.push_back(nextPage());
    std::vector<IndexEntry> parents;
    for (size_t i = 0; i < pages.size(); ++i) {
      writePage(numbers[i], leaf, pages[i], i ? numbers[i - 1] : 0, i + 1 < pages.size() ? numbers[i + 1] : 0);
      // A node names each child by the child's last entry.
      IndexEntry up = pages[i].back();
      up.child = numbers[i];
      parents.push_back(std::move(up));
    }
    level = std::move(parents);
    leaf = false;
  }
  // Pages the smaller tree no longer needs go back to the file's free pages.
  for (size_t i = used; i < pool.size(); ++i) {
    if (k.info->usageMapRow) usageMapSet(io_, k.info->usageMapRow, pool[i], false);
    usageMapSet(io_, kGlobalMap, pool[i], true, true);
  }
  std::sort(taken.begin(), taken.end());
  k.pages = taken;
  k.changed = true;
}

void IndexWriter::flush() {
  for (auto& k : indexes_)
    if (k.dirty) {
      writeTree(k);
      k.dirty = false;
    }
}

void IndexWriter::writeCounts(uint8_t* tdef) const {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    const Kept& k = indexes_[i];
    if (!k.changed) continue;
    std::set<Bytes> keys;
    for (const auto& e : k.entries) keys.insert(e.key);
    wr32(tdef + f_.tdefIndexCounts + i * f_.tdefIndexCountSize + f_.tdefIndexCountField,
         static_cast<uint32_t>(keys.size()));
  }
}

}  // namespace jet
