// Errors of the Jet engine. Every failure the engine meets (a file it cannot open, a page number
// out of range, a length past a page, a value a column cannot take) is thrown as jet::Error,
// whose message names the file, the page where it applies and what was wrong.
#pragma once

#include <cstdint>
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

  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Error(Kind kind, const std::string& message, IndexRefusal refusal)
      : std::runtime_error(message), kind_(kind), refusal_(std::move(refusal)) {}

  Kind kind() const { return kind_; }
  const IndexRefusal& indexRefusal() const { return refusal_; }

 private:
  Kind kind_;
  IndexRefusal refusal_;
};

}  // namespace jet
