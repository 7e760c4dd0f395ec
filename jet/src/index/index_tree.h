// One real index's B-tree changed in place. An entry goes into or out of its leaf, found from
// the root by key; only that leaf, the nodes above it whose boundary moves, and the pages a
// split or merge links are rewritten, so one change costs the height of the tree.
//
// The layout is the one Access writes: a node names each child by the child's last entry (key
// and row), except its last child, which the page's child-tail pointer names; a node with one
// child names it by an entry. Leaves are linked from first to last, node pages only among the
// children of one parent. The root stays on its page: it takes a new level below itself when
// it splits and takes its only child's entries back when the tree shrinks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "file/pager.h"
#include "format/bytes.h"
#include "index/index_pages.h"
#include "table/page_space.h"

namespace jet {

class IndexTree {
 public:
  // At most `cacheLimit` pages are held decoded: past it, between two changes, the half least
  // recently used is dropped (written back first when changed), so that a long transaction's
  // memory stays bounded.
  // New pages come from `space`, and freed ones go back to it.
  IndexTree(Pager& pager, PageSpace& space, const Format& f, uint32_t owner, uint32_t root, uint32_t usageMapRow,
            std::string name, size_t cacheLimit);
  ~IndexTree();

  // The row of an entry holding `key`, other than `except`'s.
  std::optional<RowId> holderOf(const std::vector<uint8_t>& key, std::optional<RowId> except);
  // Reads the pages from the root to where `key` goes (a damaged page is an error before any
  // change is written).
  void reach(const std::vector<uint8_t>& key);
  // Adds the entry; true when no other entry held its key.
  bool insert(const std::vector<uint8_t>& key, RowId row);
  enum class Removed { NotFound, KeyGone, KeyKept };
  // Removes the entry; whether another entry still holds its key.
  Removed erase(const std::vector<uint8_t>& key, RowId row);
  // The key of the row's entry, searched along every leaf (for a key that cannot be computed).
  std::optional<std::vector<uint8_t>> keyOfRow(RowId row);
  // The number of distinct keys when the whole index is its root leaf.
  std::optional<uint32_t> distinctKeysOfLeafRoot();
  // Changed pages written through the transaction.
  void flush();

 private:
  struct Node;
  enum class Hint { Middle, Append, Prepend };

  Node* root();
  Node* load(uint32_t page);
  Node* child(Node* n, size_t i);
  size_t indexIn(const Node* parent, uint32_t page) const;
  Node* descend(const std::vector<uint8_t>& key, RowId row);
  IndexEntry maxOf(Node* n);
  void add(Node* n, size_t pos, IndexEntry e);
  void takeOut(Node* n, size_t pos);
  void recount(Node* n);
  size_t used(const Node* n) const;
  bool sameKeyBeside(Node* leaf, size_t pos, const std::vector<uint8_t>& key);
  void boundaryMoved(Node* n);
  void normalize(Node* n);
  void adopt(Node* n);
  void settle(Node* n, Hint hint);
  void split(Node* x, Hint hint);
  Node* nestRoot();
  void unlinkPeers(Node* x);
  void dropEmpty(Node* x);
  void shrink(Node* n);
  void merge(Node* l, Node* r);
  void collapseRoot();
  Node* newPage(bool leaf);
  void freePage(Node* n);
  void trim();
  void write(Node* n);

  Pager& pager_;
  PageSpace& space_;
  const Format& f_;
  uint32_t owner_, root_, usageMapRow_;
  std::string name_;
  uint32_t room_;
  size_t cacheLimit_;
  std::unordered_map<uint32_t, std::unique_ptr<Node>> cache_;
  uint64_t clock_ = 0;
};

}  // namespace jet
