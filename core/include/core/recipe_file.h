#pragma once

#include <string>
#include <string_view>

#include "core/recipe.h"

namespace murvela {

// The recipe file: UTF-8 text in the CSV form that spreadsheets open directly on a Czech
// system. A byte-order mark first (so spreadsheets know the encoding), ";" between fields,
// CRLF after each record, a decimal comma, fields quoted with '"' (inner quotes doubled)
// where they hold ";", '"', a line break or blanks at either end:
//
//   Receptura MURVELA;verze 2
//   Zakládka;<pile name>
//   Datum;<YYYY-MM-DD or empty>
//   Poznámka;<note>
//   <empty line>
//   Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v sušině;
//     Organické látky (%);Objemová hmotnost (t/m³);Draslík K2O (%)
//   <one line per entry: name; quantity; the four contents; "ano" or "ne"; the three extras,
//    each empty without a value>
//
// A line break inside a field reads, and is written, as LF, whether it was CRLF, CR or LF.
// Numbers are written in the shortest fixed form that reads back as exactly the stored single
// ("12,5", "0,3"). A text (name, pile, note) that starts with "=", "+", "-", "@", a tab, a CR
// or an apostrophe is written after an apostrophe, so that spreadsheets show it as text and
// never take it for a formula; reading drops that apostrophe again. Columns of the entries are
// found by their headings, so a later version may add columns; the version line says which
// version wrote the file. Version 1 files (without the three extras' columns, and without the
// apostrophes) read as they always did.
inline constexpr int kRecipeFileVersion = 2;

// The file's text for `recipe` (at most kMaxEntries entries are the caller's concern: the
// reader refuses more).
std::string WriteRecipeFile(const Recipe& recipe);

// What ReadRecipeFile found. On any refusal `recipe` is empty.
struct RecipeReadResult {
  enum class Status {
    Read,
    NotUtf8,          // bytes that are not UTF-8 at `line`
    NotARecipe,       // the first line is not a recipe's version line
    NewerVersion,     // written by a later version (`version`) than this one reads
    BadQuotes,        // a quoted field from `line` never closes, or text follows its close
    MissingField,     // the line `line` lacks the field `field` (a heading or a key such as
                      // "Zakládka" where one is due, or the end of the file came first)
    UnexpectedField,  // a field at `line` that no file of its version has (`field` holds it)
    BadNumber,        // the `field` column at `line` holds no number a single can hold
    BadFlag,          // the "Údaje v sušině" column at `line` is neither "ano" nor "ne"
    BadDate,          // the date at `line` is no calendar date
    TooManyEntries,   // more than kMaxEntries entries; `line` is the first one too many
  };
  Status status = Status::Read;
  int line = 0;       // 1-based line of the file the refusal concerns
  std::string field;  // the column heading or key concerned, as the file names it
  int version = 0;    // the file's version, for NewerVersion
  Recipe recipe;

  bool read() const { return status == Status::Read; }
};

// Reads a recipe file's text. Accepts what WriteRecipeFile writes and what a spreadsheet
// makes of it when saving it again as CSV (UTF-8): with or without the byte-order mark, LF or
// CRLF, trailing empty fields and empty lines, a decimal point as well as a comma, an exponent
// ("1,5E-06"), and a date "D.M.YYYY". Everything else is refused with the line concerned.
RecipeReadResult ReadRecipeFile(std::string_view text);

}  // namespace murvela
