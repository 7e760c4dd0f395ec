// Rollback journal: the original bytes of the pages a transaction changes, and the file's size
// before it, written beside the database before the database itself is touched.
//
// Layout (little-endian): 8-byte magic, u32 page size, u32 salt, u64 original size, u32 page
// count, u32 zero, u64 tag of the database's first page, u64 header checksum; then per page
// u32 page number, the page, u64 checksum. The tag ties the journal to its database: writes
// never change page 0, so a journal whose tag differs belongs to another file of that name.
// Every checksum is seeded with the salt, so stale or zero-filled bytes never pass.
//
// A journal is written whole under another name and only then given its own, so a journal
// under its own name was complete when the database was first touched: whatever is wrong with
// it later is damage, and it says which pages can still be restored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace jet {

struct JournalContents {
  uint32_t pageSize = 0;
  uint64_t originalSize = 0;
  uint64_t fileTag = 0;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pages;
};

std::vector<uint8_t> serializeJournal(const JournalContents& c, uint32_t salt);

// A journal as found: when its header checks out, every page record that does (bytes past the
// last record the header counts are no part of it), and how many of the records it counts do
// not (damaged, or cut off).
struct JournalRead {
  bool headerIntact = false;
  JournalContents contents;  // the intact records
  uint32_t damagedRecords = 0;
  bool whole() const { return headerIntact && damagedRecords == 0; }
};
JournalRead readJournal(const std::vector<uint8_t>& bytes);

// The tag of the start of a database's first page.
uint64_t journalTag(const uint8_t* page0, size_t len);

}  // namespace jet
