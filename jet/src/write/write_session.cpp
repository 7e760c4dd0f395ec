#include "write/write_session.h"

namespace jet {

TableWriter& WriteSession::writer(const TableDef& def) {
  auto& w = tables_[def.page];
  if (!w) w = std::make_unique<TableWriter>(pager_, space_, def);
  return *w;
}

TableWriter* WriteSession::existing(uint32_t definitionPage) {
  auto it = tables_.find(definitionPage);
  return it == tables_.end() ? nullptr : it->second.get();
}

void WriteSession::finish() {
  for (auto& [page, writer] : tables_) writer->finish();
}

void WriteSession::end() {
  tables_.clear();
  space_.reset();
}

}  // namespace jet
