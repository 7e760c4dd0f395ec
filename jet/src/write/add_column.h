// Adding a column to an existing table (Jet4): the new column numbered and laid out after the
// table's own, its definition page rewritten inside the pager's transaction. Rows written before
// keep their bytes and read the column as Null, as the row decoder reads any row older than a
// column.
#pragma once

#include <string>

#include "file/pager.h"
#include "jet/schema.h"
#include "table/table_def.h"

namespace jet {

// The column types a column may be added with: the fixed-size numbers and dates.
bool isAddableColumnType(ColumnType t);

// Why no column can be added to the table defined by `def`, or "" when one can (given a
// writable table): Access 97 files, and definitions of more than one page.
std::string addColumnRefusal(const Format& f, const TableDef& def);

// The column `spec` would be in `def`: the next free number (at least the row column count, so
// that every older row lacks it), a fixed offset after every fixed column's bytes, nullable.
// Error(Value) for a name that is empty, too long or already a column's (ignoring case), or for
// a required or autonumber column; Error(Unsupported) for another type than the addable ones.
Column columnToAdd(const TableDef& def, const ColumnSpec& spec);

// Rewrites the definition page of `def` with `spec` added (Error as columnToAdd and
// addColumnRefusal say); the caller holds the transaction and must not have a writer of the
// table open in it (that writer would keep the old definition).
void addColumn(Pager& pager, const TableDef& def, const ColumnSpec& spec);

}  // namespace jet
