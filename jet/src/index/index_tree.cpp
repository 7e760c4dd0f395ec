#include "index/index_tree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "format/format.h"
#include "format/layout.h"
#include "jet/error.h"
#include "table/usage_map.h"

namespace jet {

namespace {

using Key = std::vector<uint8_t>;

constexpr int kMaxDepth = 32;

bool before(const IndexEntry& e, const Key& key, RowId row) {
  if (e.key != key) return e.key < key;
  return e.row < row;
}

// The first entry not before (key, row).
size_t lowerBound(const std::vector<IndexEntry>& entries, const Key& key, RowId row) {
  auto it = std::lower_bound(entries.begin(), entries.end(), 0, [&](const IndexEntry& e, int) { return before(e, key, row); });
  return static_cast<size_t>(it - entries.begin());
}

size_t storedSize(const IndexEntry& e, bool leaf) { return e.key.size() + (leaf ? 4 : 8); }

size_t sharedBytes(const IndexEntry& a, const IndexEntry& b, bool leaf) {
  size_t n = std::min(storedSize(a, leaf), storedSize(b, leaf)), i = 0;
  while (i < n && indexEntryByte(a, i) == indexEntryByte(b, i)) ++i;
  return i;
}

}  // namespace

struct IndexTree::Node {
  uint32_t page = 0;
  bool leaf = true;
  uint32_t prev = 0, next = 0, tail = 0;
  std::vector<IndexEntry> entries;
  size_t bytes = 0;    // the entries' stored size before the shared prefix is taken out
  size_t prefix = 0;   // bytes every entry surely shares with the first (at most the true count)
  Node* parent = nullptr;  // as found on the way down; pages do not store it
  bool dirty = false;
  uint64_t touched = 0;    // when last used, for dropping the least recently used
  size_t children() const { return entries.size() + (tail ? 1 : 0); }
  uint32_t childPage(size_t i) const { return i < entries.size() ? entries[i].child : tail; }
};

IndexTree::IndexTree(Pager& pager, PageSpace& space, const Format& f, uint32_t owner, uint32_t root,
                     uint32_t usageMapRow, std::string name, size_t cacheLimit)
    : pager_(pager), space_(space), f_(f), owner_(owner), root_(root), usageMapRow_(usageMapRow),
      name_(std::move(name)), room_(indexPageRoom(f)), cacheLimit_(std::max<size_t>(cacheLimit, 64)) {}

IndexTree::~IndexTree() = default;

IndexTree::Node* IndexTree::load(uint32_t page) {
  auto it = cache_.find(page);
  if (it != cache_.end()) {
    it->second->touched = ++clock_;
    return it->second.get();
  }
  if (page == 0 || page >= pager_.pageCount())
    throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": a page names page " +
                                         std::to_string(page) + ", which does not exist",
                pager_.facts(page));
  IndexPage ip = parseIndexPage(pager_.page(page)->data(), f_, page, pager_.path());
  auto n = std::make_unique<Node>();
  n->page = page;
  n->leaf = ip.leaf;
  n->prev = ip.previous;
  n->next = ip.next;
  n->tail = ip.leaf ? 0 : ip.childTail;
  n->entries = std::move(ip.entries);
  n->bytes = 0;
  for (const auto& e : n->entries) n->bytes += storedSize(e, n->leaf);
  // Every entry was read with the prefix the page gives (the first has at least a byte more
  // when it is followed).
  if (!n->entries.empty())
    n->prefix = std::min<size_t>(ip.prefixLength, storedSize(n->entries.front(), n->leaf) - 1);
  n->touched = ++clock_;
  Node* raw = n.get();
  cache_.emplace(page, std::move(n));
  return raw;
}

IndexTree::Node* IndexTree::root() {
  Node* r = load(root_);
  r->parent = nullptr;
  if (!r->leaf && r->children() == 0) {
    // A node root with nothing below it is an empty index.
    r->leaf = true;
    r->entries.clear();
    r->prev = r->next = 0;
    recount(r);
    r->dirty = true;
  }
  return r;
}

IndexTree::Node* IndexTree::child(Node* n, size_t i) {
  uint32_t page = n->childPage(i);
  if (page == root_ || page == n->page)
    throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": page " + std::to_string(n->page) +
                                         " names page " + std::to_string(page) + " as its child",
                pager_.facts(n->page));
  Node* c = load(page);
  c->parent = n;
  return c;
}

size_t IndexTree::indexIn(const Node* parent, uint32_t page) const {
  for (size_t i = 0; i < parent->children(); ++i)
    if (parent->childPage(i) == page) return i;
  throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": page " + std::to_string(parent->page) +
                                       " does not name its child page " + std::to_string(page),
              pager_.facts(parent->page));
}

IndexTree::Node* IndexTree::descend(const Key& key, RowId row) {
  Node* n = root();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->children() == 0)
      throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": page " + std::to_string(n->page) +
                                           (depth > kMaxDepth ? " lies too deep in the tree" : " is a node without children"),
                  pager_.facts(n->page));
    // A child holds the entries up to the one its parent names it by; the tail the rest.
    size_t i = lowerBound(n->entries, key, row);
    if (i == n->entries.size() && !n->tail) i = n->entries.size() - 1;
    n = child(n, i);
  }
  return n;
}

IndexEntry IndexTree::maxOf(Node* n) {
  // Down the child tails; a node without one names its last child by its last entry.
  for (int depth = 0; !n->leaf && n->tail; ++depth) {
    if (depth > kMaxDepth)
      throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": the tree is too deep",
                  pager_.facts(n->page));
    n = child(n, n->children() - 1);
  }
  if (n->entries.empty())
    throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": page " + std::to_string(n->page) +
                                         " is empty inside the tree",
                pager_.facts(n->page));
  IndexEntry e = n->entries.back();
  e.child = 0;
  return e;
}

void IndexTree::recount(Node* n) {
  n->bytes = 0;
  for (const auto& e : n->entries) n->bytes += storedSize(e, n->leaf);
  n->prefix = 0;
  if (n->entries.empty()) return;
  size_t p = storedSize(n->entries.front(), n->leaf) - 1;
  for (size_t i = 1; i < n->entries.size() && p > 0; ++i)
    p = std::min({p, sharedBytes(n->entries[i], n->entries.front(), n->leaf), storedSize(n->entries[i], n->leaf) - 1});
  n->prefix = p;
  n->dirty = true;
}

size_t IndexTree::used(const Node* n) const {
  if (n->entries.empty()) return 0;
  return n->bytes - std::min<size_t>(n->prefix, indexPrefixLimit(f_)) * (n->entries.size() - 1);
}

void IndexTree::add(Node* n, size_t pos, IndexEntry e) {
  if (n->leaf) e.child = 0;
  size_t size = storedSize(e, n->leaf);
  // Every entry shared the prefix with the old first one; the new one shares this much of it.
  if (n->entries.empty()) n->prefix = size - 1;
  else n->prefix = std::min({n->prefix, sharedBytes(e, n->entries.front(), n->leaf), size - 1});
  n->entries.insert(n->entries.begin() + static_cast<long>(pos), std::move(e));
  n->bytes += size;
  n->dirty = true;
}

void IndexTree::takeOut(Node* n, size_t pos) {
  n->bytes -= storedSize(n->entries[pos], n->leaf);
  n->entries.erase(n->entries.begin() + static_cast<long>(pos));
  if (n->entries.empty()) n->prefix = 0;
  n->dirty = true;
}

bool IndexTree::sameKeyBeside(Node* leaf, size_t pos, const Key& key) {
  // Neighbours of the entry at `pos` (or of the place it would take), across leaf boundaries.
  if (pos > 0) {
    if (leaf->entries[pos - 1].key == key) return true;
  } else if (leaf->prev) {
    Node* p = load(leaf->prev);
    if (!p->entries.empty() && p->entries.back().key == key) return true;
  }
  if (pos + 1 < leaf->entries.size()) return leaf->entries[pos + 1].key == key;
  if (leaf->next) {
    Node* n = load(leaf->next);
    return !n->entries.empty() && n->entries.front().key == key;
  }
  return false;
}

std::optional<RowId> IndexTree::holderOf(const Key& key, std::optional<RowId> except) {
  trim();
  Node* leaf = descend(key, RowId{});
  size_t pos = lowerBound(leaf->entries, key, RowId{});
  for (uint32_t pages = 0; pages <= pager_.pageCount(); ++pages) {
    for (; pos < leaf->entries.size(); ++pos) {
      const IndexEntry& e = leaf->entries[pos];
      if (e.key != key) return std::nullopt;
      if (!except || e.row != *except) return e.row;
    }
    if (!leaf->next) return std::nullopt;
    leaf = load(leaf->next);
    pos = 0;
  }
  return std::nullopt;
}

void IndexTree::reach(const Key& key) {
  trim();
  descend(key, RowId{});
}

bool IndexTree::insert(const Key& key, RowId row) {
  trim();
  Node* leaf = descend(key, row);
  size_t pos = lowerBound(leaf->entries, key, row);
  if (pos < leaf->entries.size() && leaf->entries[pos].key == key && leaf->entries[pos].row == row) return false;
  add(leaf, pos, IndexEntry{key, row, 0});
  const bool shared = sameKeyBeside(leaf, pos, key);
  const bool last = pos + 1 == leaf->entries.size();
  if (last) boundaryMoved(leaf);
  settle(leaf, last && !leaf->next ? Hint::Append : pos == 0 && !leaf->prev ? Hint::Prepend : Hint::Middle);
  return !shared;
}

IndexTree::Removed IndexTree::erase(const Key& key, RowId row) {
  trim();
  Node* leaf = descend(key, row);
  size_t pos = lowerBound(leaf->entries, key, row);
  if (pos == leaf->entries.size() || leaf->entries[pos].key != key || leaf->entries[pos].row != row)
    return Removed::NotFound;
  bool kept = sameKeyBeside(leaf, pos, key);
  const bool last = pos + 1 == leaf->entries.size();
  takeOut(leaf, pos);
  if (leaf->entries.empty()) {
    if (leaf->page != root_) dropEmpty(leaf);
  } else {
    if (last) boundaryMoved(leaf);
    shrink(leaf);
  }
  return kept ? Removed::KeyKept : Removed::KeyGone;
}

std::optional<Key> IndexTree::keyOfRow(RowId row) {
  trim();
  Node* n = root();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->children() == 0) return std::nullopt;
    n = child(n, 0);
  }
  // Along the leaves without keeping them: the whole index may be large.
  IndexPage ip;
  ip.leaf = true;
  ip.next = n->page;
  for (uint32_t pages = 0; ip.next && pages <= pager_.pageCount(); ++pages) {
    uint32_t page = ip.next;
    if (auto c = cache_.find(page); c != cache_.end()) {
      ip.entries = c->second->entries;
      ip.next = c->second->next;
    } else {
      if (page >= pager_.pageCount()) return std::nullopt;
      ip = parseIndexPage(pager_.page(page)->data(), f_, page, pager_.path());
    }
    for (const auto& e : ip.entries)
      if (e.row == row) return e.key;
  }
  return std::nullopt;
}

std::optional<uint32_t> IndexTree::distinctKeysOfLeafRoot() {
  Node* r = root();
  if (!r->leaf) return std::nullopt;
  uint32_t n = 0;
  for (size_t i = 0; i < r->entries.size(); ++i)
    if (i == 0 || r->entries[i].key != r->entries[i - 1].key) ++n;
  return n;
}

void IndexTree::boundaryMoved(Node* n) {
  // The last entry below `n` changed: so does the entry naming `n`, and above it while `n` is
  // the last child of a parent that names its last child by an entry.
  while (n->page != root_) {
    Node* p = n->parent;
    size_t i = indexIn(p, n->page);
    if (i < p->entries.size()) {
      IndexEntry e = maxOf(n);
      e.child = n->page;
      takeOut(p, i);
      add(p, i, std::move(e));
      if (i + 1 < p->entries.size() || p->tail) return;
    }
    n = p;
  }
}

void IndexTree::normalize(Node* n) {
  if (n->leaf) return;
  if (!n->tail && n->entries.size() >= 2) {
    n->tail = n->entries.back().child;
    takeOut(n, n->entries.size() - 1);
  } else if (n->tail && n->entries.empty()) {
    Node* t = child(n, 0);
    IndexEntry e = maxOf(t);
    e.child = t->page;
    n->tail = 0;
    add(n, 0, std::move(e));
  }
  n->dirty = true;
}

void IndexTree::adopt(Node* n) {
  for (size_t i = 0; i < n->children(); ++i)
    if (auto it = cache_.find(n->childPage(i)); it != cache_.end()) it->second->parent = n;
}

IndexTree::Node* IndexTree::newPage(bool leaf) {
  Bytes blank(pager_.pageSize(), 0);
  blank[0] = leaf ? layout::kPageIndexLeaf : layout::kPageIndexNode;
  blank[1] = layout::kPageMark;
  uint32_t page = space_.allocate(blank);
  if (usageMapRow_) setUsageMapBit(pager_, usageMapRow_, page, true);
  auto n = std::make_unique<Node>();
  n->page = page;
  n->leaf = leaf;
  n->dirty = true;
  n->touched = ++clock_;
  Node* raw = n.get();
  cache_[page] = std::move(n);
  return raw;
}

void IndexTree::freePage(Node* n) {
  // Back to the file's free pages; nothing names it any more.
  const uint32_t page = n->page;
  if (usageMapRow_) setUsageMapBit(pager_, usageMapRow_, page, false);
  cache_.erase(page);
  space_.release(page);
}

void IndexTree::settle(Node* n, Hint hint) {
  while (used(n) > room_) split(n, hint);
}

IndexTree::Node* IndexTree::nestRoot() {
  // The root keeps its page: its entries move to a new page below it.
  Node* r = root();
  Node* c = newPage(r->leaf);
  c->entries = std::move(r->entries);
  c->tail = r->tail;
  c->bytes = r->bytes;
  c->prefix = r->prefix;
  c->parent = r;
  adopt(c);
  r->leaf = false;
  r->entries.clear();
  r->tail = 0;
  r->prev = r->next = 0;
  recount(r);
  IndexEntry up = maxOf(c);
  up.child = c->page;
  add(r, 0, std::move(up));
  return c;
}

void IndexTree::split(Node* x, Hint hint) {
  if (x->page == root_) x = nestRoot();
  normalize(x);
  Node* p = x->parent;
  const size_t m = x->entries.size();
  if (m < 2)
    throw Error(Error::Kind::Format, pager_.path() + ": index \"" + name_ + "\": an entry does not fit a page",
                pager_.facts(x->page));
  // The first k entries move to a new page before this one, so the entry naming this page stays
  // as it is. Appending at the end of the index leaves the full page full.
  size_t k;
  if (hint == Hint::Append) k = m - 1;
  else if (hint == Hint::Prepend) k = 1;
  else {
    size_t half = 0;
    k = 0;
    while (k < m - 1 && half < x->bytes / 2) half += storedSize(x->entries[k++], x->leaf);
    k = std::clamp<size_t>(k, 1, m - 1);
  }
  Node* h = newPage(x->leaf);
  h->entries.assign(std::make_move_iterator(x->entries.begin()),
                    std::make_move_iterator(x->entries.begin() + static_cast<long>(k)));
  x->entries.erase(x->entries.begin(), x->entries.begin() + static_cast<long>(k));
  recount(h);
  recount(x);
  h->parent = p;
  IndexEntry up = h->entries.back();
  up.child = h->page;
  if (!h->leaf) {
    adopt(h);
    normalize(h);
  }
  h->prev = x->prev;
  h->next = x->page;
  if (x->prev) {
    Node* pv = load(x->prev);
    pv->next = h->page;
    pv->dirty = true;
  }
  x->prev = h->page;
  x->dirty = true;
  if (!x->leaf) {
    // Children of node pages are linked only under one parent; leaves all the way along.
    Node* a = child(h, h->children() - 1);
    Node* b = child(x, 0);
    if (!a->leaf && !b->leaf) {
      if (a->next == b->page) a->next = 0, a->dirty = true;
      if (b->prev == a->page) b->prev = 0, b->dirty = true;
    }
  }
  size_t i = indexIn(p, x->page);
  add(p, i, std::move(up));
  normalize(p);
  settle(h, Hint::Middle);
  settle(x, hint);
  const bool atEnd = i + 1 >= p->entries.size();
  settle(p, hint == Hint::Append && atEnd && !p->next ? Hint::Append : Hint::Middle);
}

void IndexTree::unlinkPeers(Node* x) {
  if (x->prev) {
    Node* pv = load(x->prev);
    if (pv->next == x->page) pv->next = x->next, pv->dirty = true;
  }
  if (x->next) {
    Node* nx = load(x->next);
    if (nx->prev == x->page) nx->prev = x->prev, nx->dirty = true;
  }
}

void IndexTree::dropEmpty(Node* x) {
  Node* p = x->parent;
  size_t i = indexIn(p, x->page);
  const bool wasLast = i + 1 == p->children();
  unlinkPeers(x);
  if (i < p->entries.size()) takeOut(p, i);
  else p->tail = 0, p->dirty = true;
  freePage(x);
  if (p->children() == 0) {
    if (p->page == root_) {
      p->leaf = true;
      p->prev = p->next = 0;
      recount(p);
    } else {
      dropEmpty(p);
    }
    return;
  }
  normalize(p);
  if (wasLast) boundaryMoved(p);
  shrink(p);
}

void IndexTree::shrink(Node* n) {
  if (n->page == root_) {
    collapseRoot();
    return;
  }
  if (used(n) >= room_ / 4) return;
  Node* p = n->parent;
  size_t i = indexIn(p, n->page);
  Node *l, *r;
  if (i > 0) l = child(p, i - 1), r = n;
  else if (p->children() > 1) l = n, r = child(p, 1);
  else {
    if (p->page == root_) collapseRoot();
    return;
  }
  if (l->leaf != r->leaf) return;
  size_t extra = !l->leaf && l->tail ? storedSize(p->entries[indexIn(p, l->page)], false) : 0;
  // Merged only well below a full page, so that a page is not split and merged by turns.
  if (l->bytes + r->bytes + extra > room_ * 3 / 4) return;
  merge(l, r);
}

void IndexTree::merge(Node* l, Node* r) {
  // `l`'s entries go to the front of `r`, which keeps its place and the entry naming it.
  Node* p = r->parent;
  size_t j = indexIn(p, l->page);
  std::vector<IndexEntry> moved = std::move(l->entries);
  if (!l->leaf && l->tail) {
    IndexEntry t = p->entries[j];
    t.child = l->tail;
    moved.push_back(std::move(t));
    l->tail = 0;
  }
  if (!r->leaf && !moved.empty() && r->children() > 0) {
    Node* a = load(moved.back().child);
    Node* b = child(r, 0);
    if (!a->leaf && !b->leaf) {
      a->next = b->page, a->dirty = true;
      b->prev = a->page, b->dirty = true;
    }
  }
  r->entries.insert(r->entries.begin(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  recount(r);
  adopt(r);
  normalize(r);
  unlinkPeers(l);
  takeOut(p, j);
  freePage(l);
  normalize(p);
  shrink(p);
}

void IndexTree::collapseRoot() {
  Node* r = root();
  while (!r->leaf && r->children() == 1) {
    Node* c = child(r, 0);
    r->leaf = c->leaf;
    r->entries = std::move(c->entries);
    r->tail = c->tail;
    r->prev = r->next = 0;
    recount(r);
    adopt(r);
    freePage(c);
  }
}

void IndexTree::trim() {
  if (cache_.size() <= cacheLimit_) return;
  std::vector<Node*> byUse;
  for (auto& [page, n] : cache_) byUse.push_back(n.get());
  std::sort(byUse.begin(), byUse.end(), [](const Node* a, const Node* b) { return a->touched < b->touched; });
  std::unordered_set<const Node*> gone;
  for (size_t i = 0; i < byUse.size() / 2; ++i) {
    Node* n = byUse[i];
    if (n->page == root_) continue;
    write(n);
    gone.insert(n);
  }
  // Parents are found again on the way down; none may point at a dropped page meanwhile.
  for (auto& [page, n] : cache_)
    if (gone.count(n->parent)) n->parent = nullptr;
  for (const Node* n : gone) cache_.erase(n->page);
}

void IndexTree::write(Node* n) {
  if (!n->dirty) return;
  IndexPage ip;
  ip.page = n->page;
  ip.leaf = n->leaf;
  ip.previous = n->prev;
  ip.next = n->next;
  ip.childTail = n->tail;
  ip.entries = std::move(n->entries);
  Bytes img = encodeIndexPage(ip, f_, owner_, pager_.path());
  n->entries = std::move(ip.entries);
  if (std::memcmp(pager_.page(n->page)->data(), img.data(), img.size()) != 0)
    std::memcpy(pager_.modify(n->page), img.data(), img.size());
  n->dirty = false;
}

void IndexTree::flush() {
  for (auto& [page, n] : cache_) write(n.get());
}

}  // namespace jet
