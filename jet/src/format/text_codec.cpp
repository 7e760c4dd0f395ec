#include "format/text_codec.h"

#include <cstring>

#include "format/code_page_tables.h"
#include "format/layout.h"
#include "jet/error.h"

namespace jet {

namespace {

const CodePageTable* findTable(uint16_t codePage) {
  for (const auto& t : kCodePageTables)
    if (t.codePage == codePage) return &t;
  return nullptr;
}

const CodePageTable& tableOrThrow(uint16_t codePage) {
  const CodePageTable* t = findTable(codePage);
  if (!t) throw Error(Error::Kind::Unsupported, "text in code page " + std::to_string(codePage) + " is not supported");
  return *t;
}

}  // namespace

uint32_t nextCodePoint(const std::string& s, size_t& i) {
  auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int n = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    auto c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  i += n + 1;
  return cp;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool codePageSupported(uint16_t codePage) { return findTable(codePage) != nullptr; }

char* putCodePage(const uint8_t* data, size_t len, uint16_t codePage, char* out) {
  const CodePageTable& t = tableOrThrow(codePage);
  auto* o = reinterpret_cast<unsigned char*>(out);
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = data[i];
    if (b < 0x80) {
      *o++ = b;
      continue;
    }
    uint32_t cp = t.high[b - 0x80];
    // Bytes the code page leaves undefined pass through as the C1 control of the same value,
    // as Windows does, so that nothing stored is lost.
    if (cp == 0xFFFD) cp = b;
    if (cp < 0x80) {
      *o++ = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | cp >> 6);
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<unsigned char>(0xE0 | cp >> 12);
      *o++ = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  return reinterpret_cast<char*>(o);
}

void appendCodePage(const uint8_t* data, size_t len, uint16_t codePage, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 3 * len);
  out.resize(static_cast<size_t>(putCodePage(data, len, codePage, out.data() + start) - out.data()));
}

std::string decodeCodePage(const uint8_t* data, size_t len, uint16_t codePage) {
  std::string out;
  appendCodePage(data, len, codePage, out);
  return out;
}

std::vector<uint8_t> encodeCodePage(const std::string& utf8, uint16_t codePage) {
  const CodePageTable& t = tableOrThrow(codePage);
  std::vector<uint8_t> out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = nextCodePoint(utf8, i);
    if (cp < 0x80) {
      out.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    int found = -1;
    if (cp >= 0x80 && cp < 0xA0 && t.high[cp - 0x80] == 0xFFFD) found = static_cast<int>(cp - 0x80);
    if (found < 0 && cp != 0xFFFD)
      for (int k = 0; k < 128; ++k)
        if (t.high[k] == cp) {
          found = k;
          break;
        }
    if (found < 0) {
      std::string ch;
      appendUtf8(ch, cp);
      throw Error(Error::Kind::Value,
                  "the character \"" + ch + "\" cannot be stored in code page " + std::to_string(codePage));
    }
    out.push_back(static_cast<uint8_t>(0x80 + found));
  }
  return out;
}

namespace {

// UTF-8 of UCS-2LE units written at `out`, which has room for 3 bytes a unit; returns the end.
char* putUcs2(const uint8_t* data, size_t len, char* out) {
  auto* o = reinterpret_cast<unsigned char*>(out);
  for (size_t i = 0; i + 1 < len; i += 2) {
    uint32_t u = data[i] | data[i + 1] << 8;
    if (u < 0x80) {
      *o++ = static_cast<unsigned char>(u);
      continue;
    }
    if (u < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | u >> 6);
      *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
      continue;
    }
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < len) {
      uint32_t lo = data[i + 2] | data[i + 3] << 8;
      if (lo >= 0xDC00 && lo < 0xE000) {
        uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        *o++ = static_cast<unsigned char>(0xF0 | cp >> 18);
        *o++ = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    *o++ = static_cast<unsigned char>(0xE0 | u >> 12);
    *o++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
  }
  return reinterpret_cast<char*>(o);
}

}  // namespace

std::string decodeUcs2(const uint8_t* data, size_t len) {
  std::string out(len / 2 * 3, '\0');
  out.resize(static_cast<size_t>(putUcs2(data, len, out.data()) - out.data()));
  return out;
}

std::string decodeJet4Text(const uint8_t* data, size_t len) {
  std::string out(jet4TextRoom(len), '\0');
  out.resize(static_cast<size_t>(putJet4Text(data, len, out.data()) - out.data()));
  return out;
}

char* putJet4Text(const uint8_t* data, size_t len, char* o) {
  if (len < 2 || data[0] != layout::kCompressedText[0] || data[1] != layout::kCompressedText[1])
    return putUcs2(data, len, o);
  // Compressed: one-byte runs (code points 0..255) and UCS-2 runs, toggled by a 0x00 byte.
  bool compressed = true;
  size_t i = 2;
  while (i < len) {
    if (data[i] == layout::kCompressedToggle) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      // Eight plain ASCII bytes (none the toggle) at a time, then byte by byte.
      while (i + 8 <= len) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        if ((w & 0x8080808080808080ull) || ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull)) break;
        std::memcpy(o, &w, 8);
        o += 8, i += 8;
      }
      if (i >= len || data[i] == layout::kCompressedToggle) continue;
      uint8_t b = data[i++];
      if (b < 0x80) {
        *o++ = static_cast<char>(b);
      } else {
        *o++ = static_cast<char>(0xC0 | b >> 6);
        *o++ = static_cast<char>(0x80 | (b & 0x3F));
      }
    } else {
      // A UCS-2 run: up to the next pair whose first byte is the toggle.
      size_t j = i;
      while (j + 1 < len && data[j] != layout::kCompressedToggle) j += 2;
      o = putUcs2(data + i, j - i, o);
      if (j + 1 >= len && j < len && data[j] != layout::kCompressedToggle) j = len;  // odd trailing byte
      i = j;
    }
  }
  return o;
}

std::vector<uint8_t> encodeUcs2(const std::string& utf8) {
  std::vector<uint8_t> out;
  out.reserve(utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = nextCodePoint(utf8, i);
    auto put = [&](uint32_t u) {
      out.push_back(static_cast<uint8_t>(u));
      out.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::vector<uint8_t> encodeJet4Compressed(const std::string& utf8) {
  std::vector<uint8_t> wide = encodeUcs2(utf8);
  // A wide character whose low byte is 0 would read as a toggle: such text stays plain UCS-2.
  for (size_t i = 0; i + 1 < wide.size(); i += 2)
    if (wide[i] == 0) return wide;
  std::vector<uint8_t> out{layout::kCompressedText[0], layout::kCompressedText[1]};
  bool compressed = true;
  for (size_t i = 0; i + 1 < wide.size(); i += 2) {
    // A character fits a one-byte run when its high byte is 0 and it is not 0 itself (0x00 is
    // the toggle).
    bool narrow = wide[i + 1] == 0 && wide[i] != 0;
    if (narrow != compressed) {
      out.push_back(layout::kCompressedToggle);
      compressed = narrow;
    }
    out.push_back(wide[i]);
    if (!narrow) out.push_back(wide[i + 1]);
  }
  return out;
}

}  // namespace jet
