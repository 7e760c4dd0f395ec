#include "page_accounting.h"

#include <map>
#include <set>
#include <sstream>

#include "api/impl_access.h"
#include "format/format.h"
#include "format/layout.h"
#include "index/index_pages.h"
#include "jet/jet.h"
#include "table/data_page.h"
#include "table/long_value.h"
#include "table/usage_map.h"

namespace jettest {

PageAccount accountPages(const std::string& file, bool strict) {
  PageAccount a;
  std::ostringstream bad;
  auto db = jet::Database::open(file);
  jet::Pager& pager = *jet::ImplAccess::of(*db).pager;
  jet::Pager::ReadLock lock(pager);
  const jet::Format& f = pager.format();
  a.pages = pager.pageCount();

  std::map<uint32_t, std::string> use;
  auto claim = [&](uint32_t page, const std::string& what) {
    if (page >= a.pages) {
      bad << what << " names page " << page << ", past the end\n";
      return;
    }
    auto [it, fresh] = use.emplace(page, what);
    if (!fresh && it->second != what) bad << "page " << page << " is " << it->second << " and " << what << "\n";
  };
  // A map's pages, with the pages the map itself lives on.
  auto mapPages = [&](uint32_t pointer) {
    jet::UsageMap m = jet::readUsageMap(pager, pointer);
    claim(m.mapPage, "usage maps");
    for (uint32_t rp : m.referencePages)
      if (rp) claim(rp, "a usage bitmap");
    return std::set<uint32_t>(m.pages.begin(), m.pages.end());
  };

  claim(0, "the header");
  const std::set<uint32_t> free = mapPages(jet::layout::kGlobalMap);

  for (const std::string& name : db->tableNames(true)) {
    jet::Table& t = db->table(name);
    const jet::TableDef& def = jet::ImplAccess::of(t).definition();
    const std::string of = " of " + name;
    for (uint32_t p : def.pages) claim(p, "the definition" + of);

    const std::set<uint32_t> owned = mapPages(def.ownedPagesPointer);
    for (uint32_t p : owned) {
      if (!jet::isDataPageOf(f, pager.page(p)->data(), def.page))
        bad << "the owned-pages map" << of << " lists page " << p << ", not its data page\n";
      claim(p, "data" + of);
    }
    for (uint32_t p : mapPages(def.freePagesPointer))
      if (!owned.count(p)) bad << "the free-space map" << of << " lists page " << p << ", which it does not own\n";

    std::map<uint16_t, std::set<uint32_t>> lvOwned;  // column number -> pages
    for (const auto& m : def.longValueMaps) {
      if (!m.ownedPagesPointer) continue;
      std::set<uint32_t>& pages = lvOwned[m.columnNumber];
      pages = mapPages(m.ownedPagesPointer);
      for (uint32_t p : pages) {
        if (!jet::isLongValuePage(pager.page(p)->data()))
          bad << "the long-value map" << of << " lists page " << p << ", not a long-value page\n";
        claim(p, "long values");
      }
      if (m.freePagesPointer)
        for (uint32_t p : mapPages(m.freePagesPointer))
          if (!pages.count(p))
            bad << "a long-value free-space map" << of << " lists page " << p << ", which it does not own\n";
    }

    for (const auto& ri : def.realIndexes) {
      const std::string what = "index " + std::to_string(ri.number) + of;
      std::set<uint32_t> tree;
      std::vector<uint32_t> todo{ri.firstPage};
      while (!todo.empty()) {
        uint32_t p = todo.back();
        todo.pop_back();
        if (!tree.insert(p).second) {
          bad << what << " reaches page " << p << " twice\n";
          continue;
        }
        claim(p, what);
        jet::IndexPage ip = jet::readIndexPage(pager, p);
        if (ip.leaf) continue;
        for (const auto& e : ip.entries) todo.push_back(e.child);
        if (ip.childTail) todo.push_back(ip.childTail);
      }
      if (ri.usageMapRow && mapPages(ri.usageMapRow) != tree) bad << "the map of " << what << " is not its tree\n";
    }

    jet::ReadOptions lazy;
    lazy.lazyLongValues = true;
    auto cur = t.scan(lazy);
    jet::Row row;
    while (cur.next(row)) {
      for (size_t i = 0; i < row.values.size(); ++i) {
        if (row.values[i].kind() != jet::Value::Kind::LongRef) continue;
        const jet::LongRef& r = row.values[i].asLongRef();
        for (uint32_t part : jet::longValueParts(pager, r.field.data(), row.id.page)) {
          const uint32_t p = jet::layout::pointerPage(part);
          claim(p, "long values");
          auto m = lvOwned.find(def.columns[i].number);
          if (m != lvOwned.end() && !m->second.count(p))
            bad << "a value of " << name << "." << def.columns[i].name << " lies on page " << p
                << ", which its column's map does not list\n";
        }
      }
    }
  }

  for (uint32_t p = 0; p < a.pages; ++p) {
    auto u = use.find(p);
    const bool isFree = free.count(p) > 0;
    if (u != use.end()) {
      ++a.inUse;
      if (isFree) bad << "page " << p << " is " << u->second << " but marked free\n";
      continue;
    }
    if (isFree) {
      ++a.free;
      const uint8_t* b = pager.page(p)->data();
      if (strict && (b[0] != jet::layout::kPageData || jet::rd16(b + f.dataRowCount) != 0))
        bad << "page " << p << " is marked free but not vacant (type " << int(b[0]) << ")\n";
      continue;
    }
    ++a.leaked;
    if (strict) bad << "page " << p << " is neither in use nor free\n";
  }
  a.problems = bad.str();
  return a;
}

}  // namespace jettest
