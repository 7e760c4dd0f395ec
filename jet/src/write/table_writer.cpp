#include "write/table_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "format/format.h"
#include "format/layout.h"
#include "index/index_write.h"
#include "jet/error.h"
#include "table/data_page.h"
#include "table/long_value.h"
#include "table/rows.h"
#include "table/usage_map.h"

namespace jet {

namespace {

using layout::kSlotDeleted;
using layout::kSlotPointer;
using layout::kSlotRemoved;
constexpr uint32_t kListedFree = 64;  // a page stays in the free-space map while this fits

}  // namespace

std::string tableWriteRefusal(Pager& pager, const TableDef& def, bool system, std::string* index) {
  if (system) return "\"" + def.name + "\" is a system table and is not written directly";
  if (std::string why = indexMaintenanceRefusal(pager, def, index); !why.empty()) return why;
  for (const auto& c : def.columns)
    if (c.calculated)
      return "table \"" + def.name + "\": column \"" + c.name +
             "\" is calculated by Access, which alone keeps its values; the table is read-only";
  for (const auto& c : def.columns)
    if (!isWritableType(c.type) || (c.autonumber && c.type != ColumnType::Long) || c.guidAutonumber ||
        c.fixed != isFixedType(c.type))
      return "table \"" + def.name + "\": column \"" + c.name + "\" of type " + columnTypeName(c.type) +
             " cannot be written yet; the table is read-only";
  return "";
}

// One part of a long value on a page of its own: the page less its header, the part's slot
// and some slack.
static uint32_t maxLvalRow(const Format& f) { return f.pageSize - f.dataRowTable - 6; }

TableWriter::TableWriter(Pager& pager, PageSpace& space, const TableDef& def)
    : pager_(pager), space_(space), format_(pager.format()), def_(def) {
  rowFormat_.jet3 = format_.version == Version::Jet3;
  rowFormat_.codePage = pager.codePage();
  cols_ = def_.columns;
  ownedMap_ = def_.ownedPagesPointer;
  freeMap_ = def_.freePagesPointer;
  rowCount_ = def_.rowCount;
  autonumber_ = def_.autonumber;
  for (const auto& m : def_.longValueMaps) longMaps_[m.columnNumber] = {m.ownedPagesPointer, m.freePagesPointer};
  indexes_ = std::make_unique<IndexWriter>(pager_, space_, format_, def_);
}

TableWriter::~TableWriter() = default;

void TableWriter::loadMaps() {
  // Read only when a row needs a page: a single update of a big table must not walk its maps.
  if (mapsLoaded_) return;
  mapsLoaded_ = true;
  owned_ = readUsageMap(pager_, ownedMap_).pages;
  for (uint32_t p : readUsageMap(pager_, freeMap_).pages) freeListed_.insert(p);
  unseenListed_ = freeListed_;
}

bool TableWriter::isOwnDataPage(uint32_t page) {
  if (page == 0 || page >= pager_.pageCount()) return false;
  return isDataPageOf(format_, pager_.page(page)->data(), def_.page);
}

void TableWriter::writeCounts() { setTableCounts(pager_.modify(def_.page), format_, rowCount_, autonumber_); }

void TableWriter::finish() {
  if (indexes_->empty()) return;
  indexes_->flush();
  indexes_->writeCounts(pager_.modify(def_.page));
}

std::optional<Row> TableWriter::readRow(RowId id) {
  auto rb = locateRow(pager_, def_, id);
  if (!rb) return std::nullopt;
  ReadOptions lazy;
  lazy.lazyLongValues = true;
  Row row;
  decodeRow(pager_, def_, id, *rb, lazy, layout_, row);
  return row;
}

std::vector<Value> TableWriter::prepare(const std::vector<Value>& values) {
  if (values.size() != cols_.size())
    throw Error(Error::Kind::Value, "table \"" + def_.name + "\": " + std::to_string(values.size()) +
                                        " values given for " + std::to_string(cols_.size()) + " columns");
  std::vector<Value> out(values.size());
  for (size_t i = 0; i < cols_.size(); ++i) {
    const Column& c = cols_[i];
    if (values[i].isNull()) {
      // A Yes/No column has no null: it is No.
      if (c.type == ColumnType::Boolean)
        out[i] = Value::boolean(false);
      else if (c.required && !c.autonumber)
        throw Error(Error::Kind::Value, "table \"" + def_.name + "\", column \"" + c.name + "\": a value is required");
      continue;
    }
    try {
      if (rowFormat_.jet3 && (c.type == ColumnType::Text || c.type == ColumnType::Memo) &&
          values[i].kind() == Value::Kind::Text) {
        // One byte a character in the file's code page: check it holds them, and the length.
        size_t len = encodeTextFor(rowFormat_, c, values[i].asText()).size();
        size_t max = c.type == ColumnType::Text ? c.length : 65535;
        if (len > max)
          throw Error(Error::Kind::Value, "column \"" + c.name + "\": the text is " + std::to_string(len) +
                                              " characters long; at most " + std::to_string(max) + " fit");
        out[i] = values[i];
      } else {
        out[i] = coerceValue(c, values[i]);
      }
    } catch (const Error& e) {
      throw Error(Error::Kind::Value, "table \"" + def_.name + "\", " + e.what());
    }
  }
  return out;
}

Bytes TableWriter::encode(const std::vector<Value>& values, bool dryRun) {
  return encodeRow(
      cols_, def_.maxColumns, values,
      [&](const Column& c, const Bytes& data, size_t room) -> Bytes {
        if (data.size() <= layout::kInlineLongValueMax && data.size() + layout::kLongValueFieldSize <= room)
          return inlineLongValueField(data);
        if (dryRun) return Bytes(layout::kLongValueFieldSize, 0);
        return writeLongValue(c, data);
      },
      format_.maxRowSize, rowFormat_);
}

bool TableWriter::lvalFits(uint32_t page, uint32_t need, bool chainPart, int& slot) {
  slot = -1;
  if (page == 0 || page >= pager_.pageCount() || space_.isReleased(page)) return false;
  try {
    Pager::Page hold = pager_.page(page);
    if (!isLongValuePage(hold->data())) return false;
    const DataPage pg = DataPage::view(hold->data(), format_, page, pager_.path());
    pg.checkChangeable();
    // Some readers take a row's end from the previous slot without masking its flags, so a
    // part of a chain must not follow a flagged slot: they would read past its end and cut the
    // value. The slot of a freed part is taken first: nothing names it.
    const int empty = pg.emptySlot(chainPart);
    if (empty >= 0 && pg.roomToGrow() >= need) {
      slot = empty;
      return true;
    }
    if (pg.freeForNewRow() < need) return false;
    unsigned n = pg.rowCount();
    return !chainPart || n == 0 || !(pg.slot(n - 1) & kSlotRemoved);
  } catch (const Error&) {
    return false;  // a damaged page is left as it is
  }
}

uint32_t TableWriter::lvalPage(uint16_t column, uint32_t need, bool chainPart, int& slot) {
  auto take = [&](uint32_t page) {
    lvalCurrent_[column] = page;
    return page;
  };
  if (auto it = lvalCurrent_.find(column); it != lvalCurrent_.end() && lvalFits(it->second, need, chainPart, slot))
    return it->second;
  // Room this transaction freed: pages where parts of the column's values were.
  if (auto fr = lvalFreed_.find(column); fr != lvalFreed_.end()) {
    int tries = 0;
    for (auto p = fr->second.begin(); p != fr->second.end() && tries < 8; ++tries) {
      if (lvalFits(*p, need, chainPart, slot)) return take(*p);
      int ignored;
      if (lvalFits(*p, kListedFree, false, ignored))
        ++p;
      else
        p = fr->second.erase(p);  // too full to look at again
    }
  }
  auto m = longMaps_.find(column);
  if (m != longMaps_.end() && lvalSearched_.insert(column).second) {
    // First search for this column in the transaction: a page it has already with room (values
    // freed by updates and deletes leave some), those its free-space map lists first, then its
    // newest pages.
    std::vector<uint32_t> pages;
    for (uint32_t map : {m->second.second, m->second.first}) {
      if (!map) continue;
      std::vector<uint32_t> listed = readUsageMap(pager_, map).pages;
      for (size_t k = 0; k < 8 && k < listed.size(); ++k) pages.push_back(listed[listed.size() - 1 - k]);
    }
    for (uint32_t p : pages)
      if ((m->second.first == 0 || usageMapHas(pager_, m->second.first, p)) && lvalFits(p, need, chainPart, slot))
        return take(p);
  }
  Bytes pg(pager_.pageSize(), 0);
  DataPage(pg.data(), format_, 0, pager_.path()).init(0, true);
  uint32_t n = space_.allocate(pg);
  if (m != longMaps_.end() && m->second.first) setUsageMapBit(pager_, m->second.first, n, true);
  slot = -1;
  return take(n);
}

void TableWriter::noteLvalRoom(uint16_t column, uint32_t page) {
  auto m = longMaps_.find(column);
  if (m == longMaps_.end() || !m->second.second) return;
  const uint32_t freeMap = m->second.second;
  bool room = false;
  if (!space_.isReleased(page)) {
    Pager::Page hold = pager_.page(page);
    room = isLongValuePage(hold->data()) &&
           DataPage::view(hold->data(), format_, page, pager_.path()).freeForNewRow() >= kListedFree &&
           m->second.first && usageMapHas(pager_, m->second.first, page);
  }
  if (usageMapHas(pager_, freeMap, page) != room) setUsageMapBit(pager_, freeMap, page, room);
}

Bytes TableWriter::writeLongValue(const Column& c, const Bytes& data) {
  if (data.size() > layout::kLongValueLengthMask)
    throw Error(Error::Kind::Value, "column \"" + c.name + "\": value too long");
  // A part of a chain starts with the pointer to the next; storeLongValue writes the last first.
  return storeLongValue(data, maxLvalRow(format_), [&](const Bytes& part, bool chainPart) {
    const auto len = static_cast<uint32_t>(part.size());
    int slot = -1;
    uint32_t page = lvalPage(c.number, len, chainPart, slot);
    DataPage p(pager_.modify(page), format_, page, pager_.path());
    if (slot >= 0)
      p.replaceRow(static_cast<unsigned>(slot), part.data(), len, 0);
    else
      slot = static_cast<int>(p.addRow(part.data(), len));
    noteLvalRoom(c.number, page);
    return layout::rowPointer(page, static_cast<uint8_t>(slot));
  });
}

void TableWriter::deleteSlot(uint32_t page, unsigned slot, uint16_t flags) {
  DataPage p(pager_.modify(page), format_, page, pager_.path());
  if (slot >= p.rowCount()) return;
  p.replaceRow(slot, nullptr, 0, flags);
}

void TableWriter::freeLongValue(uint16_t column, const uint8_t* field, uint32_t rowPage) {
  if ((rd32(field) & layout::kLongValueKindMask) == layout::kLongValueInline) return;
  // Nothing points at a freed part any more and no reader scans long-value pages, so the slot
  // is emptied without flags: some readers take a row's end from the previous slot unmasked,
  // and a flagged neighbour would cut the next part of another value short for them.
  std::set<uint32_t> pages;
  for (uint32_t part : longValueParts(pager_, field, rowPage)) {
    deleteSlot(layout::pointerPage(part), layout::pointerRow(part), 0);
    pages.insert(layout::pointerPage(part));
  }
  for (uint32_t page : pages) {
    Pager::Page hold = pager_.page(page);
    if (!isLongValuePage(hold->data())) continue;
    if (!DataPage::view(hold->data(), format_, page, pager_.path()).allSlotsEmpty()) {
      lvalFreed_[column].insert(page);
      noteLvalRoom(column, page);
      continue;
    }
    // No part left on it: the page goes back to the file, out of every map of this table's
    // long values (a page may hold parts of several columns).
    for (const auto& [number, maps] : longMaps_)
      for (uint32_t map : {maps.first, maps.second})
        if (map && usageMapHas(pager_, map, page)) setUsageMapBit(pager_, map, page, false);
    for (auto it = lvalCurrent_.begin(); it != lvalCurrent_.end();)
      it = it->second == page ? lvalCurrent_.erase(it) : std::next(it);
    for (auto& [number, freed] : lvalFreed_) freed.erase(page);
    space_.release(page);
  }
}

void TableWriter::freeLongValuesOf(uint32_t page, unsigned slot, const std::vector<bool>* keep) {
  bool any = false;
  for (size_t i = 0; i < cols_.size(); ++i)
    if (isLongValueType(cols_[i].type) && !(keep && (*keep)[i])) any = true;
  if (!any) return;
  Pager::Page hold = pager_.page(page);
  uint32_t start, end;
  DataPage::view(hold->data(), format_, page, pager_.path()).rowBounds(slot, start, end);
  Bytes row(hold->data() + start, hold->data() + end);
  RowLayout l = parseRowLayout(format_, row.data(), static_cast<uint32_t>(row.size()), def_, page, pager_.path());
  for (size_t i = 0; i < cols_.size(); ++i) {
    const Column& c = cols_[i];
    if (!isLongValueType(c.type) || (keep && (*keep)[i]) || !l.present(c.number)) continue;
    if (c.variableIndex + 1u >= l.variableOffsets.size()) continue;
    uint32_t a = l.variableOffsets[c.variableIndex], b = l.variableOffsets[c.variableIndex + 1];
    if (b >= a + layout::kLongValueFieldSize) freeLongValue(c.number, row.data() + a, page);
  }
}

void TableWriter::knowRoom(uint32_t page, uint32_t room) {
  unseenListed_.erase(page);
  if (auto it = roomOf_.find(page); it != roomOf_.end()) {
    if (it->second == room) return;
    auto [from, to] = byRoom_.equal_range(it->second);
    for (auto k = from; k != to; ++k)
      if (k->second == page) {
        byRoom_.erase(k);
        break;
      }
  }
  roomOf_[page] = room;
  if (room) byRoom_.emplace(room, page);
}

void TableWriter::noteFree(uint32_t page) {
  loadMaps();
  const uint32_t free = DataPage::view(pager_.page(page)->data(), format_, page, pager_.path()).freeForNewRow();
  // The page being filled changes with every row: its room is kept when rows go elsewhere.
  if (page != filling_) knowRoom(page, free);
  bool room = free >= kListedFree;
  bool listed = freeListed_.count(page) > 0;
  if (room == listed) return;
  setUsageMapBit(pager_, freeMap_, page, room);
  if (room)
    freeListed_.insert(page);
  else
    freeListed_.erase(page);
}

uint32_t TableWriter::pageWithRoom(uint32_t len, uint32_t avoid) {
  loadMaps();
  auto freeOn = [&](uint32_t page) {
    return DataPage::view(pager_.page(page)->data(), format_, page, pager_.path()).freeForNewRow();
  };
  // The owned-pages map may list pages that are not data pages of this table (never trust it
  // for that): check before use.
  while (!owned_.empty() && !isOwnDataPage(owned_.back())) owned_.pop_back();
  if (filling_) {
    const uint32_t room = isOwnDataPage(filling_) ? freeOn(filling_) : 0;
    if (filling_ != avoid && room >= len) return filling_;
    knowRoom(filling_, room);
  }
  auto fill = [&](uint32_t page) {
    filling_ = page;
    return page;
  };
  if (!owned_.empty() && owned_.back() != avoid && freeOn(owned_.back()) >= len) return fill(owned_.back());
  // The pages the transaction has looked at, by their room (a page the free-space map lists may
  // have less room than a row needs); then a few more it lists, newest first, each looked at
  // once: never a long search.
  for (auto it = byRoom_.lower_bound(len); it != byRoom_.end(); ++it)
    if (it->second != avoid && std::binary_search(owned_.begin(), owned_.end(), it->second) &&
        isOwnDataPage(it->second))
      return fill(it->second);
  for (int tries = 0; tries < 8 && !unseenListed_.empty(); ++tries) {
    const uint32_t page = *unseenListed_.rbegin();
    const bool usable = std::binary_search(owned_.begin(), owned_.end(), page) && isOwnDataPage(page);
    const uint32_t room = usable ? freeOn(page) : 0;
    knowRoom(page, room);
    if (page != avoid && room >= len) return fill(page);
  }
  Bytes pg(pager_.pageSize(), 0);
  DataPage(pg.data(), format_, 0, pager_.path()).init(def_.page);
  uint32_t n = space_.allocate(pg, def_.page);
  setUsageMapBit(pager_, ownedMap_, n, true);
  owned_.insert(std::lower_bound(owned_.begin(), owned_.end(), n), n);
  noteFree(n);
  return fill(n);
}

void TableWriter::releaseIfSpent(uint32_t page) {
  if (!isOwnDataPage(page)) return;
  {
    Pager::Page hold = pager_.page(page);
    const DataPage pg = DataPage::view(hold->data(), format_, page, pager_.path());
    // A page that can still take rows keeps them coming: its slot numbers are never used twice.
    if (pg.rowCount() < layout::kMaxRowsPerPage || !pg.allRowsRemoved()) return;
  }
  loadMaps();
  setUsageMapBit(pager_, ownedMap_, page, false);
  if (freeListed_.erase(page) || usageMapHas(pager_, freeMap_, page)) setUsageMapBit(pager_, freeMap_, page, false);
  if (auto it = std::lower_bound(owned_.begin(), owned_.end(), page); it != owned_.end() && *it == page)
    owned_.erase(it);
  if (filling_ == page) filling_ = 0;
  knowRoom(page, 0);
  space_.release(page, def_.page);
}

RowId TableWriter::insert(const std::vector<Value>& values) {
  std::vector<Value> v = prepare(values);
  uint32_t autonumber = autonumber_;
  for (size_t i = 0; i < cols_.size(); ++i) {
    if (!cols_[i].autonumber) continue;
    if (v[i].isNull()) {
      if (autonumber == static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw Error(Error::Kind::Value, "table \"" + def_.name + "\": autonumbers exhausted");
      v[i] = Value::longInt(static_cast<int32_t>(++autonumber));
    } else if (v[i].asInt() > 0 && static_cast<uint32_t>(v[i].asInt()) > autonumber) {
      autonumber = static_cast<uint32_t>(v[i].asInt());
    }
  }
  indexes_->check(v, std::nullopt);
  // A row that cannot be stored is refused before anything is written: a dry run first when
  // long values would be written on pages of their own.
  bool longData = false;
  for (size_t i = 0; i < cols_.size(); ++i)
    if (isLongValueType(cols_[i].type) && !v[i].isNull() && v[i].kind() != Value::Kind::LongRef) longData = true;
  if (longData) encode(v, true);
  Bytes row = encode(v, false);
  uint32_t page = pageWithRoom(static_cast<uint32_t>(row.size()), 0);
  unsigned slot =
      DataPage(pager_.modify(page), format_, page, pager_.path()).addRow(row.data(), static_cast<uint32_t>(row.size()));
  noteFree(page);
  RowId id{page, static_cast<uint8_t>(slot)};
  indexes_->add(id, v);
  ++rowCount_;
  autonumber_ = autonumber;
  writeCounts();
  return id;
}

void TableWriter::update(RowId id, const std::vector<Value>& values) {
  auto loc = locateRow(pager_, def_, id);
  if (!loc)
    throw Error(Error::Kind::Value, "table \"" + def_.name + "\": no row at page " + std::to_string(id.page) +
                                        ", slot " + std::to_string(id.slot) + " (deleted?)");
  std::vector<Value> v = prepare(values);
  std::optional<Row> old = readRow(id);
  std::vector<bool> keep(cols_.size(), false);
  for (size_t i = 0; i < cols_.size(); ++i) {
    if (cols_[i].autonumber && v[i].isNull() && old) v[i] = old->values[i];
    if (isLongValueType(cols_[i].type) && old && v[i].kind() == Value::Kind::LongRef) keep[i] = old->values[i] == v[i];
    if (v[i].kind() == Value::Kind::LongRef && !keep[i])
      throw Error(Error::Kind::Value, "table \"" + def_.name + "\", column \"" + cols_[i].name +
                                          "\": a reference to another row's long value cannot be stored");
  }
  if (!indexes_->empty()) {
    if (!old) pager_.fail(id.page, "table \"" + def_.name + "\": the row to update cannot be read");
    indexes_->check(v, id);
  }
  encode(v, true);
  freeLongValuesOf(loc->pageNo, loc->slot, &keep);
  Bytes row = encode(v, false);
  const auto len = static_cast<uint32_t>(row.size());
  DataPage p(pager_.modify(loc->pageNo), format_, loc->pageNo, pager_.path());
  uint32_t start, end;
  p.rowBounds(loc->slot, start, end);
  uint32_t oldLen = end - start;
  if (len <= oldLen || len - oldLen <= p.roomToGrow()) {
    // A moved row's copy keeps the flag that hides it from scans.
    p.replaceRow(loc->slot, row.data(), len, loc->moved ? kSlotDeleted : 0);
    noteFree(loc->pageNo);
  } else {
    // Too long for its page: the row moves to another page of the table and its slot keeps a
    // pointer, so that its id stays the same.
    uint32_t target = pageWithRoom(len, id.page);
    DataPage tp(pager_.modify(target), format_, target, pager_.path());
    unsigned ns = tp.addRow(row.data(), len);
    tp.setSlot(ns, static_cast<uint16_t>(tp.slot(ns) | kSlotDeleted));
    noteFree(target);
    if (loc->moved) {
      deleteSlot(loc->pageNo, loc->slot);
      noteFree(loc->pageNo);
    }
    uint8_t ptr[4];
    wr32(ptr, layout::rowPointer(target, static_cast<uint8_t>(ns)));
    DataPage(pager_.modify(id.page), format_, id.page, pager_.path()).replaceRow(id.slot, ptr, 4, kSlotPointer);
    noteFree(id.page);
    // The old copy's page, once the pointer no longer leads there.
    if (loc->moved) releaseIfSpent(loc->pageNo);
  }
  if (old) indexes_->change(id, old->values, v);
  writeCounts();
}

void TableWriter::remove(RowId id) {
  auto loc = locateRow(pager_, def_, id);
  if (!loc)
    throw Error(Error::Kind::Value, "table \"" + def_.name + "\": no row at page " + std::to_string(id.page) +
                                        ", slot " + std::to_string(id.slot) + " (deleted already?)");
  // The entries to remove are found by the row's keys: its values read before it goes.
  std::optional<Row> old;
  if (!indexes_->empty()) {
    try {
      old = readRow(id);
    } catch (const Error&) {
      old.reset();  // a row that cannot be read has its entries looked for by row
    }
  }
  freeLongValuesOf(loc->pageNo, loc->slot, nullptr);
  if (loc->moved) {
    deleteSlot(loc->pageNo, loc->slot);
    noteFree(loc->pageNo);
  }
  deleteSlot(id.page, id.slot);
  noteFree(id.page);
  indexes_->remove(id, old ? &old->values : nullptr);
  if (rowCount_ > 0) --rowCount_;
  writeCounts();
  // Last, when no index entry names the row any more.
  if (loc->moved) releaseIfSpent(loc->pageNo);
  releaseIfSpent(id.page);
}

}  // namespace jet
