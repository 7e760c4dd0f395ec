// murvela-jet COMMAND ARGS...: exit status 0 on success, 1 with a one-line message on any error,
// 2 on wrong usage.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"

namespace murvela_jet {

namespace {
std::vector<Command>& table() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

void addCommand(Command command) { table().push_back(std::move(command)); }

int usageError(const std::string& command) {
  for (const auto& c : table())
    if (c.name == command) std::fprintf(stderr, "usage: murvela-jet %s\n", c.usage.c_str());
  return 2;
}

namespace {

const char* kIntro = "murvela-jet: inspect, export and change Access (Jet) database files.\n";

const char* kFiles = R"(The json and csv commands write each value in its plain form: Yes/No true/false, dates
YYYY-MM-DDTHH:MM:SS[.fff], Date/Time Extended to 100 ns (.fffffff), complex columns as their id
(attachments in json as {"id":ID,"attachments":[{"name":..,"type":..}]}), values of a type we
do not know as {"unsupported":TYPE,"reason":..} in json and #unsupported(0xTT) in csv.

Access 97 and Access 2000-2003 files (.mdb) are read and written; Access 2007 and later
files (.accdb) are read only. A table with indexes is written when every one of its indexes
can be kept exact: numeric, date, Yes/No and GUID keys, and text keys in the sort orders whose
codes were derived from the corpus's index pages (Access 97 "General" in code page 1252,
Access 2000 "General legacy", ascending and descending, for the Latin letters of every European
language, Greek and Cyrillic); a new key holding a character without a known code is
refused before anything is written. Tables with columns Access calculates, other tables, and
tables in relationships, open read-only and the command says why; so does a database with
Access's lock file (.ldb) beside it.
Writes are transactions, crash-safe: a journal FILE-journal beside the database holds the
original pages until the change is complete, and a journal left by a writer that died is
rolled back when the file is next opened.
)";

// Every command with its usage and what it does, then what is read and written.
int cmdHelp(const std::vector<std::string>&) {
  std::string text = std::string(kIntro) + "\nCommands:\n";
  for (const auto& c : table()) {
    text += "  murvela-jet " + c.usage + "\n";
    size_t start = 0;
    while (start < c.help.size()) {
      size_t nl = c.help.find('\n', start);
      if (nl == std::string::npos) nl = c.help.size();
      text += (nl > start ? "      " + c.help.substr(start, nl - start) : std::string()) + "\n";
      start = nl + 1;
    }
  }
  out(text + "\n" + kFiles);
  return 0;
}

}  // namespace

Output& output() {
  static Output o;
  return o;
}

void Output::flush() {
  const size_t n = size_;
  size_ = 0;
  if (n != 0 && std::fwrite(data_.data(), 1, n, stdout) != n) throw std::runtime_error("cannot write the output");
}

void out(const std::string& s) {
  output().append(s);
  output().maybeFlush();
}

void flushOut() { output().flush(); }

}  // namespace murvela_jet

int main(int argc, char** argv) {
  using namespace murvela_jet;
  registerReadCommands();
  registerWriteCommands();
  addCommand({"--help", "--help", cmdHelp, "This text."});
  auto usage = [] {
    std::fprintf(stderr, "usage:\n");
    for (const auto& c : table()) std::fprintf(stderr, "  murvela-jet %s\n", c.usage.c_str());
    std::fprintf(stderr, "murvela-jet --help says what each command does.\n");
    return 2;
  };
  if (argc < 2) return usage();
  std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : table()) {
    if (c.name != name) continue;
    try {
      int rc = c.run(args);
      flushOut();
      std::fflush(stdout);
      return rc;
    } catch (const std::exception& e) {
      try {
        flushOut();
      } catch (...) {
      }
      std::string msg = e.what();
      for (char& ch : msg)
        if (ch == '\n' || ch == '\r') ch = ' ';
      std::fprintf(stderr, "murvela-jet: %s\n", msg.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "murvela-jet: unknown command \"%s\"\n", name.c_str());
  return usage();
}
