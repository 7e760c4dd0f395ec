#include "table/catalog.h"

#include "file/pager.h"
#include "format/format.h"
#include "table/row.h"
#include "table/table_def.h"
#include "table/usage_map.h"

namespace jet {

std::vector<CatalogEntry> readCatalog(Pager& src) {
  TableDef def = readTableDef(src, kCatalogPage, "MSysObjects");
  auto col = [&](const char* name) -> const Column* {
    for (const auto& c : def.columns)
      if (c.name == name) return &c;
    return nullptr;
  };
  const Column* cId = col("Id");
  const Column* cParent = col("ParentId");
  const Column* cName = col("Name");
  const Column* cType = col("Type");
  const Column* cFlags = col("Flags");
  const Column* cProps = col("LvProp");
  if (!cId || !cName || !cType)
    src.fail(kCatalogPage, "the catalog (MSysObjects) lacks its Id, Name or Type column");
  const Format& f = src.format();
  std::vector<CatalogEntry> out;
  ReadOptions opt;
  for (uint32_t pageNo : ownedPages(src, def.ownedPagesPointer)) {
    auto buf = src.page(pageNo);
    const uint8_t* p = buf->data();
    if (!isDataPageOf(f, p, kCatalogPage)) continue;
    std::vector<Slot> slots = readSlots(f, p, pageNo, src.path());
    for (const Slot& s : slots) {
      if (s.deleted()) continue;
      const uint8_t* row = p + s.start;
      uint32_t size = s.end - s.start;
      Pager::Page moved;  // keeps the page of a moved row alive
      uint32_t at = pageNo;
      if (s.raw & kSlotPointer) {
        // An updated row that no longer fit: read it where it now lives.
        if (size < 4) src.fail(pageNo, "moved catalog row pointer too short");
        uint32_t ptr = rd32(row);
        at = layout::pointerPage(ptr);
        const uint8_t movedRow = layout::pointerRow(ptr);
        moved = src.page(at);
        const uint8_t* mp = moved->data();
        if (!isDataPageOf(f, mp, kCatalogPage))
          src.fail(pageNo, "catalog row moved to page " + std::to_string(at) + ", which is not a catalog page");
        std::vector<Slot> ms = readSlots(f, mp, at, src.path());
        if (movedRow >= ms.size() || (ms[movedRow].raw & kSlotPointer))
          src.fail(at, "moved catalog row " + std::to_string(movedRow) + " missing");
        row = mp + ms[movedRow].start;
        size = ms[movedRow].end - ms[movedRow].start;
      }
      RowLayout l = parseRowLayout(f, row, size, def, at, src.path());
      auto get = [&](const Column* c) {
        if (!c) return Value();
        return decodeColumn(f, *c, c->index, row, l, src.codePage(), opt, nullptr, at, src.path());
      };
      Value type = get(cType), id = get(cId), name = get(cName);
      if (type.isNull() || id.isNull() || name.kind() != Value::Kind::Text) continue;
      if ((type.asInt() & layout::kObjectTypeMask) != layout::kObjectTable) continue;
      CatalogEntry e;
      e.name = name.asText();
      e.id = static_cast<int32_t>(id.asInt());
      e.type = static_cast<int16_t>(type.asInt());
      Value parent = get(cParent), flags = get(cFlags);
      if (!parent.isNull()) e.parentId = static_cast<int32_t>(parent.asInt());
      if (!flags.isNull()) e.flags = static_cast<int32_t>(flags.asInt());
      e.tdefPage = static_cast<uint32_t>(e.id) & layout::kObjectPageMask;
      e.properties = get(cProps);
      e.system = (static_cast<uint32_t>(e.flags) & layout::kObjectSystemFlags) != 0 || e.name.rfind("MSys", 0) == 0;
      out.push_back(std::move(e));
    }
  }
  return out;
}

}  // namespace jet
