#include <algorithm>
#include <filesystem>

#include "jet/database.h"
#include "jet/sharing.h"
#include "file/os_file.h"

namespace jet {

namespace {

bool isAceExtension(const std::string& ext) {
  // .accdb, .accde, .accdr and the like share Access's newer lock file name.
  if (ext.size() < 4) return false;
  std::string e;
  for (char ch : ext.substr(0, 4)) e += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return e == ".acc";
}

// Paths are UTF-8; on Windows std::filesystem reads a plain std::string in the system's code page.
std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string withExtension(const std::string& path, const std::string& ext) {
  std::filesystem::path p = fsPath(path);
  p.replace_extension(fsPath(ext));
  return utf8(p);
}

// The same lock file name with its extension in capitals, as a copy from Windows may carry it.
std::string capitalised(const std::string& lockPath) {
  std::string ext = utf8(fsPath(lockPath).extension());
  for (char& ch : ext)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return withExtension(lockPath, ext);
}

}  // namespace

std::string accessLockFilePath(const std::string& databasePath) {
  std::string ext = utf8(fsPath(databasePath).extension());
  return withExtension(databasePath, isAceExtension(ext) ? ".laccdb" : ".ldb");
}

std::string existingAccessLockFile(const std::string& databasePath) {
  std::string lower = accessLockFilePath(databasePath);
  if (os::exists(lower)) return lower;
  std::string capital = capitalised(lower);
  return os::exists(capital) ? capital : std::string();
}

std::string besideAccessReason(const std::string& databasePath, const std::string& lockFile) {
  return databasePath + ": another program (Access) may have this file open, since its lock file " + lockFile +
         " exists; the file opens read-only. If no one uses the file, the lock file is stale and can be deleted";
}

std::vector<std::string> accessLockFileComputers(const std::string& lockFile) {
  // 64-byte records: the computer's name, then the user's, each 32 bytes padded with NULs or
  // blanks; at most 255 users.
  std::vector<std::string> names;
  try {
    auto f = OsFile::open(lockFile, OsFile::Mode::ReadOnly);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(f->size(), 255 * 64)));
    bytes.resize(f->readAt(0, bytes.data(), bytes.size()));
    for (size_t at = 0; at + 32 <= bytes.size(); at += 64) {
      std::string name;
      for (size_t i = at; i < at + 32 && bytes[i] != 0; ++i)
        name += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  } catch (const Error&) {
  }
  return names;
}

bool openedBesideAccess(const Database& db) {
  if (db.writable()) return false;
  const std::string& why = db.readOnlyReason();
  const std::string lower = accessLockFilePath(db.path());
  // The reason names the lock file as found (either spelling of the extension).
  return why == besideAccessReason(db.path(), lower) || why == besideAccessReason(db.path(), capitalised(lower));
}

}  // namespace jet
