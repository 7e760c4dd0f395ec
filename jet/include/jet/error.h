// Errors of the Jet engine. Every failure the engine meets (a file it cannot open, a page number
// out of range, a length past a page, a value a column cannot take) is thrown as jet::Error,
// whose message names the file, the page where it applies and what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace jet {

class Error : public std::runtime_error {
 public:
  enum class Kind {
    Io,           // the operating system refused or failed a call
    Format,       // the bytes are not what the format allows (damaged or not a database)
    Unsupported,  // a valid file or feature we do not handle (version, code page, encryption)
    Password,     // protected by a password or encrypted
    ReadOnly,     // a write on a file or table that is open read-only; the message says why
    Value,        // a value a column cannot take; nothing was written
    Locked,       // another process holds a lock we need
  };

  // What a Value error of an index was about, for callers that word their own message.
  struct IndexRefusal {
    enum class Why {
      None,
      Duplicate,         // a unique index already holds the key
      Required,          // the index requires a value in `column`
      UnknownCharacter,  // `character` (UTF-8) of `column` has no known place in the sort order
      TooLong,           // the key would not fit an index page
    };
    Why why = Why::None;
    std::string index, column, character;
  };

  // Who holds a lock that a Locked error could not get, as far as the system tells.
  struct LockHolder {
    int64_t pid = 0;          // the holding process (0: not told)
    std::string program;      // its name ("" when not told)
    bool sameEngine = false;  // another program on this engine (another MURVELA) has the file open
  };

  // The facts behind the message, for callers that word it in the user's language; the English
  // message stays for support. Empty or unset where a fact does not apply or is not known.
  struct Facts {
    std::string file;              // the file the error concerns (database, journal, lock file)
    std::optional<uint32_t> page;  // the page where it applies
    std::string operation;         // the system call or step that failed ("open", "read", ...)
    int systemError = 0;           // errno (POSIX) or GetLastError (Windows) of that call
  };

  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Error(Kind kind, const std::string& message, IndexRefusal refusal)
      : std::runtime_error(message), kind_(kind), refusal_(std::move(refusal)) {}
  Error(Kind kind, const std::string& message, Facts facts)
      : std::runtime_error(message), kind_(kind), facts_(std::move(facts)) {}

  Error(Kind kind, const std::string& message, Facts facts, LockHolder holder)
      : std::runtime_error(message), kind_(kind), facts_(std::move(facts)), holder_(std::move(holder)) {}

  Kind kind() const { return kind_; }
  const IndexRefusal& indexRefusal() const { return refusal_; }
  const Facts& facts() const { return facts_; }
  const LockHolder& lockHolder() const { return holder_; }

 private:
  Kind kind_;
  IndexRefusal refusal_;
  Facts facts_;
  LockHolder holder_;
};

}  // namespace jet
