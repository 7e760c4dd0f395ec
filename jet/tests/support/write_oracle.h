// Checks for files our writer made or changed: the rows of a table as our reader, mdbtools'
// mdb-json and mdb-reader see them, each row as one canonical line (so that the three can be
// compared as sorted lists: readers that skip pointers list a moved row at its new place).
#pragma once

#include <string>
#include <vector>

namespace jettest {

struct ReaderRows {
  bool ok = false;
  std::string error;
  std::vector<std::string> rows;  // sorted canonical lines
};

ReaderRows ourRows(const std::string& file, const std::string& table);
ReaderRows mdbJsonRows(const std::string& file, const std::string& table);
ReaderRows mdbReaderRows(const std::string& file, const std::string& table);

// "" when every index of the file passes the verifier; otherwise the inconsistencies.
std::string indexesConsistent(const std::string& file);

// "" when all three readers open the file (and its indexes are consistent) and list the same rows of `table`; otherwise what
// differs. `rows` gets the number of rows our reader found.
std::string threeReadersAgree(const std::string& file, const std::string& table, size_t* rows = nullptr);

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readBytes(const std::string& path);
// Replaces the file's contents with `bytes`.
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace jettest
