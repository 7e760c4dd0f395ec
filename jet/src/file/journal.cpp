#include "file/journal.h"

#include <cstring>

namespace jet {

namespace {

constexpr char kMagic[8] = {'M', 'V', 'J', 'N', 'L', '0', '0', '2'};
constexpr size_t kHeaderSize = 48;

uint64_t checksum(uint64_t seed, const uint8_t* p, size_t n) {
  // FNV-1a over 64 bits, seeded: cheap and enough to tell a finished record from debris.
  uint64_t h = 0xcbf29ce484222325ull ^ (seed * 0x9E3779B97F4A7C15ull);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put64(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }

}  // namespace

std::vector<uint8_t> serializeJournal(const JournalContents& c, uint32_t salt) {
  std::vector<uint8_t> v;
  v.reserve(kHeaderSize + c.pages.size() * (c.pageSize + 12));
  for (char c : kMagic) v.push_back(static_cast<uint8_t>(c));
  put32(v, c.pageSize);
  put32(v, salt);
  put64(v, c.originalSize);
  put32(v, static_cast<uint32_t>(c.pages.size()));
  put32(v, 0);
  put64(v, c.fileTag);
  put64(v, checksum(salt, v.data(), v.size()));
  for (const auto& [n, data] : c.pages) {
    size_t start = v.size();
    put32(v, n);
    v.insert(v.end(), data.begin(), data.end());
    put64(v, checksum(salt, v.data() + start, v.size() - start));
  }
  return v;
}

JournalRead readJournal(const std::vector<uint8_t>& b) {
  JournalRead r;
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 8) != 0) return r;
  const uint32_t pageSize = get32(&b[8]);
  const uint32_t salt = get32(&b[12]);
  if (checksum(salt, b.data(), 40) != get64(&b[40])) return r;
  if (pageSize < 512 || pageSize > 65536) return r;
  r.headerIntact = true;
  r.contents.pageSize = pageSize;
  r.contents.originalSize = get64(&b[16]);
  r.contents.fileTag = get64(&b[32]);
  const uint64_t count = get32(&b[24]);
  const uint64_t recordSize = 4ull + pageSize + 8;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = kHeaderSize + i * recordSize;
    if (at + recordSize > b.size()) {
      r.damagedRecords += static_cast<uint32_t>(count - i);  // cut off here
      break;
    }
    const uint8_t* rec = b.data() + at;
    if (checksum(salt, rec, 4 + pageSize) != get64(rec + 4 + pageSize)) {
      ++r.damagedRecords;
      continue;
    }
    r.contents.pages.emplace_back(get32(rec), std::vector<uint8_t>(rec + 4, rec + 4 + pageSize));
  }
  return r;
}

uint64_t journalTag(const uint8_t* page0, size_t len) { return checksum(0x6A6F75726E616CULL, page0, len); }

}  // namespace jet
