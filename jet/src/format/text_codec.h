// Text as stored: Jet3 bytes in a Windows code page, Jet4 UCS-2LE with its compressed form.
// Everything the engine hands out is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// True for the code pages we can convert (1250..1258, 874, 437, 850, 852 and the like).
bool codePageSupported(uint16_t codePage);
// Bytes in `codePage` to UTF-8. Throws Error(Unsupported) naming the code page when unknown.
std::string decodeCodePage(const uint8_t* data, size_t len, uint16_t codePage);
void appendCodePage(const uint8_t* data, size_t len, uint16_t codePage, std::string& out);
// The same written at `out`, which has room for 3 bytes a byte; returns the end.
char* putCodePage(const uint8_t* data, size_t len, uint16_t codePage, char* out);
// UTF-8 to bytes in `codePage`; throws Error(Value) naming the first character the code page
// cannot hold.
std::vector<uint8_t> encodeCodePage(const std::string& utf8, uint16_t codePage);

// UCS-2LE (UTF-16LE; surrogate pairs joined, lone surrogates become U+FFFD) to UTF-8.
std::string decodeUcs2(const uint8_t* data, size_t len);
// Jet4 text field: the compressed form when it starts FF FE (a 0x00 byte toggles between runs
// of one-byte characters and runs of UCS-2), plain UCS-2LE otherwise.
std::string decodeJet4Text(const uint8_t* data, size_t len);
// The same written at `out`, which has room for jet4TextRoom(len) bytes; returns the end (for
// readers that fill one buffer).
constexpr size_t jet4TextRoom(size_t len) { return len / 2 * 3 + len * 2 + 4; }
char* putJet4Text(const uint8_t* data, size_t len, char* out);
// UTF-8 to UCS-2LE (characters above U+FFFF as surrogate pairs).
std::vector<uint8_t> encodeUcs2(const std::string& utf8);
// UTF-8 to the compressed form (FF FE, then runs); for text whose column allows it.
std::vector<uint8_t> encodeJet4Compressed(const std::string& utf8);

// The code point of UTF-8 text at `i`, moving `i` past it; a malformed sequence gives U+FFFD
// and skips one byte.
uint32_t nextCodePoint(const std::string& s, size_t& i);
// Appends code point `cp` as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace jet
