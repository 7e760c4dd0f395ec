// Command table of murvela-jet: each command registers itself with its name, its usage line and
// what it does. The list of commands, the usage errors and --help are all made from it.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace murvela_jet {

struct Command {
  std::string name;
  std::string usage;  // e.g. "json FILE TABLE"
  // Runs with the arguments after the command name; returns the exit status. Errors are
  // thrown (jet::Error or std::exception) and reported by main as one line.
  std::function<int(const std::vector<std::string>& args)> run;
  // What --help says of it: lines of at most 90 characters, printed indented below the usage.
  std::string help;
};

void addCommand(Command command);
// Says how `command` is used (its registered usage line) on standard error; the exit status 2.
int usageError(const std::string& command);

// Registered by main at start-up.
void registerReadCommands();   // tables, schema, json, csv (read_commands.cpp)
void registerWriteCommands();  // write_commands.cpp

// Buffered standard output shared by the commands: the writers of records fill it in place and
// call maybeFlush() after each record; out() appends a text.
class Output {
 public:
  // Room for n more bytes at the end: write there, then done() with the end of what was written.
  char* room(size_t n) {
    if (data_.size() - size_ < n) data_.resize(std::max(2 * data_.size(), size_ + n + kFlushAt));
    return data_.data() + size_;
  }
  void done(char* end) { size_ = static_cast<size_t>(end - data_.data()); }
  void append(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    size_ += s.size();
  }
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void maybeFlush() {
    if (size_ >= kFlushAt) flush();
  }
  // Writes what is buffered to standard output; std::runtime_error when it cannot.
  void flush();
  // What is buffered (for texts built with the writers).
  std::string text() const { return std::string(data_.data(), size_); }

 private:
  static constexpr size_t kFlushAt = 1u << 16;
  std::vector<char> data_;
  size_t size_ = 0;
};
Output& output();
void out(const std::string& s);
void flushOut();

}  // namespace murvela_jet
