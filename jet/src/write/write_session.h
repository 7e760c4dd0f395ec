// The writing side of one transaction: a TableWriter per table written, made on first use, and
// how deep the transaction's calls are nested.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "file/pager.h"
#include "table/page_space.h"
#include "write/table_writer.h"

namespace jet {

class WriteSession {
 public:
  explicit WriteSession(Pager& pager) : pager_(pager), space_(pager) {}
  // The writer of the table defined by `def`; made on first use in the transaction, from the
  // definition as it stands then.
  TableWriter& writer(const TableDef& def);
  // The writer of the table whose definition is on `definitionPage`, when one is open in this
  // transaction (the table was found writable).
  TableWriter* existing(uint32_t definitionPage);
  // Every writer's index trees and counts written: the last step before the commit.
  void finish();
  // The transaction ended: the writers go, and what was learnt of the file's free pages.
  void end();

  int depth = 0;  // nesting of transaction calls; 0 outside a transaction

 private:
  Pager& pager_;
  PageSpace space_;  // the pages every writer of the transaction takes and frees
  std::map<uint32_t, std::unique_ptr<TableWriter>> tables_;  // by definition page
};

}  // namespace jet
