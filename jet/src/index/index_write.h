// Keeping a table's indexes up to date as its rows change (numeric, date, yes/no, GUID and the
// text keys we know the codes of). Each change goes into its index's tree in place (see
// index_tree.h); the changed pages are written back once per transaction. Every check is made
// before anything is written: a row is never written while one of its indexes is skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/index_tree.h"
#include "table/table_def.h"
#include "file/pager.h"
#include "format/bytes.h"

namespace jet {

// Why the writer cannot keep every index of this table, naming the index; "" when it can.
// `index`, when given, receives the name of the index to blame.
std::string indexMaintenanceRefusal(Pager& src, const TableDef& def, std::string* index = nullptr);

class IndexWriter {
 public:
  // Index pages are taken from `space` and given back to it.
  IndexWriter(Pager& pager, PageSpace& space, const Format& f, const TableDef& def);
  ~IndexWriter();
  bool empty() const { return indexes_.empty(); }

  // Error(Value) when the row (new, or replacing the row `self`) would break a unique or
  // required index.
  void check(const std::vector<Value>& values, std::optional<RowId> self);
  // Entries of the row added, changed (only where the key changes) or removed. `values` of a
  // removed row may be missing (it could not be read): its entries are then looked for by row.
  void add(RowId id, const std::vector<Value>& values);
  void change(RowId id, const std::vector<Value>& before, const std::vector<Value>& after);
  void remove(RowId id, const std::vector<Value>* values);
  // The changed index pages written (once per transaction).
  void flush();
  // The distinct-key count of each changed index into the table definition's first page.
  void writeCounts(uint8_t* tdef) const;

 private:
  struct Kept {
    const RealIndexInfo* info = nullptr;
    std::string name;
    std::unique_ptr<IndexTree> tree;  // opened on first use
    uint32_t distinct = 0;            // distinct keys, kept as entries come and go
    bool changed = false;             // written in this transaction
  };
  void checkAll(const std::vector<Value>& values, std::optional<RowId> self);
  std::optional<Bytes> keyOf(const Kept& k, const std::vector<Value>& values) const;
  // The key the index holds for these values; `known` false when it cannot be computed.
  std::optional<Bytes> storedKeyOf(const Kept& k, const std::vector<Value>& values, bool& known) const;
  IndexTree& tree(Kept& k);
  // Runs a change of the trees; one that fails half-way leaves them unusable, so that the
  // transaction cannot commit a half-changed index (the checks' refusals change nothing).
  template <class F>
  void guarded(F&& change, bool onlyReads = false);
  void insertEntry(Kept& k, const Bytes& key, RowId id);
  void removeEntry(Kept& k, std::optional<Bytes> key, bool known, RowId id);

  Pager& pager_;
  PageSpace& space_;
  const Format& f_;
  const TableDef& def_;
  std::vector<Kept> indexes_;
  bool broken_ = false;
};

}  // namespace jet
