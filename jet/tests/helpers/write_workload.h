// The workload of the crash and shared-access tests, shared by the child process that runs it
// and the test that checks its results: every transaction's changes follow from its number, so
// the table's expected contents after any transaction can be computed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jet/jet.h"
#include "specs.h"

namespace workload {

inline const char* kTable = "Stress";

inline std::vector<jet::TableSpec> spec() {
  using jettest::column;
  jet::TableSpec t;
  t.name = kTable;
  t.columns = {column("owner", jet::ColumnType::Long),  column("txn", jet::ColumnType::Long),
               column("seq", jet::ColumnType::Long),    column("name", jet::ColumnType::Text, 120),
               column("val", jet::ColumnType::Double),  column("memo", jet::ColumnType::Memo),
               column("flag", jet::ColumnType::Boolean)};
  return {t};
}

// Memo text of a given form: none, inline, one page, a chain of pages.
inline std::string memo(int64_t n) {
  switch (n % 8) {
    case 0:
    case 4: return "";
    case 1:
    case 5: return "poznámka " + std::to_string(n);
    case 2:
    case 6: return std::string(700 + n % 300, 'm') + "ž";
    case 3: return std::string(2500, 'o') + std::to_string(n);
    default: return std::string(9000 + n % 100, 'c') + "ů";
  }
}

struct RowState {
  std::string name;
  double val = 0;
  std::string memo;
  bool flag = false;
  bool operator==(const RowState&) const = default;
};
using Key = std::pair<int64_t, int64_t>;  // (txn, seq)
using State = std::map<Key, RowState>;

inline int64_t rowsOf(int64_t n) { return 1 + n % 4; }

// Transaction n of one owner: insert rows (n, 0..k-1); update the rows of n-3 (a longer name,
// which moves some rows, and another memo); delete the even rows of n-5.
inline void apply(State& s, int64_t n) {
  for (int64_t j = 0; j < rowsOf(n); ++j)
    s[{n, j}] = RowState{"řádek " + std::to_string(n) + "/" + std::to_string(j), static_cast<double>(n) + j / 8.0,
                         memo(n + j), (n + j) % 2 == 0};
  for (auto& [k, r] : s)
    if (k.first == n - 3) {
      r.name = "změněný řádek " + std::to_string(k.first) + "/" + std::to_string(k.second) + " " +
               std::string(static_cast<size_t>(40 + n % 50), 'x');
      r.val = -static_cast<double>(n);
      r.memo = memo(n + 1);
      r.flag = !r.flag;
    }
  for (auto it = s.begin(); it != s.end();) {
    if (it->first.first == n - 5 && it->first.second % 2 == 0) it = s.erase(it);
    else ++it;
  }
}

inline State stateAfter(int64_t last) {
  State s;
  for (int64_t n = 1; n <= last; ++n) apply(s, n);
  return s;
}

inline std::vector<jet::Value> values(int64_t owner, const Key& k, const RowState& r) {
  return {jet::Value::longInt(static_cast<int32_t>(owner)), jet::Value::longInt(static_cast<int32_t>(k.first)),
          jet::Value::longInt(static_cast<int32_t>(k.second)), jet::Value::text(r.name), jet::Value::dbl(r.val),
          r.memo.empty() ? jet::Value() : jet::Value::text(r.memo), jet::Value::boolean(r.flag)};
}

// The table's rows of one owner as a State (and the highest transaction seen).
inline State readState(jet::Table& t, int64_t owner, int64_t* lastTxn = nullptr) {
  State s;
  int64_t last = 0;
  auto cur = t.scan();
  jet::Row row;
  while (cur.next(row)) {
    if (row.values[0].asInt() != owner) continue;
    Key k{row.values[1].asInt(), row.values[2].asInt()};
    RowState r{row.values[3].asText(), row.values[4].asDouble(),
               row.values[5].isNull() ? std::string() : row.values[5].asText(), row.values[6].asBool()};
    last = std::max(last, k.first);
    s[k] = r;
  }
  if (lastTxn) *lastTxn = last;
  return s;
}

// Runs transaction n of `owner` against the table, as apply() describes it.
inline void run(jet::Database& db, jet::Table& t, int64_t owner, int64_t n) {
  db.transaction([&] {
    std::vector<std::pair<jet::RowId, Key>> older;
    auto cur = t.scan();
    jet::Row row;
    while (cur.next(row)) {
      if (row.values[0].asInt() != owner) continue;
      int64_t txn = row.values[1].asInt();
      if (txn == n - 3 || txn == n - 5) older.push_back({row.id, {txn, row.values[2].asInt()}});
    }
    for (int64_t j = 0; j < rowsOf(n); ++j) {
      RowState r{"řádek " + std::to_string(n) + "/" + std::to_string(j), static_cast<double>(n) + j / 8.0,
                 memo(n + j), (n + j) % 2 == 0};
      t.insert(values(owner, {n, j}, r));
    }
    for (const auto& [id, k] : older) {
      if (k.first == n - 3) {
        auto current = t.fetch(id);
        bool flag = current->values[6].asBool();
        RowState r{"změněný řádek " + std::to_string(k.first) + "/" + std::to_string(k.second) + " " +
                       std::string(static_cast<size_t>(40 + n % 50), 'x'),
                   -static_cast<double>(n), memo(n + 1), !flag};
        t.update(id, values(owner, k, r));
      } else if (k.second % 2 == 0) {
        t.remove(id);
      }
    }
  });
}


// Transactions of many rows each, so that one transaction's rows lie on several pages, as an
// import's do: transaction n inserts kBatchRows rows of its own, sets the value of the rows of
// n-1 to n and deletes the rows of n-3 (so later rows reuse their space, between older ones).
inline const char* kBatchTable = "Batches";
inline constexpr int kBatchRows = 50;

inline std::vector<jet::TableSpec> batchSpec() {
  using jettest::column;
  return {jettest::table(kBatchTable, {column("txn", jet::ColumnType::Long), column("seq", jet::ColumnType::Long),
                                       column("val", jet::ColumnType::Long),
                                       column("name", jet::ColumnType::Text, 255)})};
}

inline void runBatch(jet::Database& db, jet::Table& t, int64_t n) {
  db.transaction([&] {
    std::vector<std::pair<jet::RowId, std::vector<jet::Value>>> older;
    auto cur = t.scan();
    jet::Row row;
    while (cur.next(row)) {
      const int64_t txn = row.values[0].asInt();
      if (txn == n - 1 || txn == n - 3) older.emplace_back(row.id, row.values);
    }
    for (auto& [id, v] : older) {
      if (v[0].asInt() == n - 3) {
        t.remove(id);
      } else {
        v[2] = jet::Value::longInt(static_cast<int32_t>(n));
        t.update(id, v);
      }
    }
    for (int j = 0; j < kBatchRows; ++j)
      t.insert({jet::Value::longInt(static_cast<int32_t>(n)), jet::Value::longInt(j), jet::Value::longInt(0),
                jet::Value::text("dávka " + std::to_string(n) + "/" + std::to_string(j) + " " +
                                 std::string(180 + static_cast<size_t>(j % 7) * 10, 'k'))});
  });
}

// The batch table's values by transaction, read in one scan.
inline std::map<int64_t, std::vector<int64_t>> readBatches(jet::Table& t) {
  std::map<int64_t, std::vector<int64_t>> byTxn;
  auto cur = t.scan();
  jet::Row row;
  while (cur.next(row)) byTxn[row.values[0].asInt()].push_back(row.values[2].asInt());
  return byTxn;
}

// What is wrong with rows read together (by transaction: the rows seen, and their values),
// "" when they are the state after one whole transaction: the last three transactions, all
// of their rows, the newest with value 0 and each older one with the number of the next.
inline std::string batchesWhole(const std::map<int64_t, std::vector<int64_t>>& byTxn) {
  if (byTxn.empty()) return "";
  const int64_t last = byTxn.rbegin()->first;
  std::string wrong;
  for (int64_t n = std::max<int64_t>(1, last - 2); n <= last; ++n)
    if (!byTxn.count(n)) wrong += " transaction " + std::to_string(n) + " missing;";
  for (const auto& [n, vals] : byTxn) {
    if (n < last - 2) wrong += " transaction " + std::to_string(n) + " still there;";
    if (vals.size() != kBatchRows)
      wrong += " " + std::to_string(vals.size()) + " rows of transaction " + std::to_string(n) + ";";
    const int64_t want = n == last ? 0 : n + 1;
    for (int64_t v : vals)
      if (v != want) {
        wrong += " transaction " + std::to_string(n) + " has value " + std::to_string(v) + ";";
        break;
      }
  }
  return wrong;
}

}  // namespace workload
