// The two optional fields of the catalogue table, after the eight the program binds: bulk
// density and potash. Read when the table has them, never required; the recipe sheet shows and
// edits them, and adds them to a catalogue without them on request. Their Czech sentences
// are in messages.h.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "jet/schema.h"

namespace murvela {

enum OptionalField : int {
  kObjemovaHmotnost = 0,  // "objemová hmotnost": t/m³ of the mass as it is
  kDraslik = 1,           // "draslík, K2O": %, on the record's own basis
  kOptionalFieldCount = 2,
};

const char* optionalFieldName(int field);  // UTF-8, compared byte for byte like the bound ones
QString optionalFieldLabel(int field);
// The type a column added for an optional field gets.
inline constexpr jet::ColumnType kOptionalFieldType = jet::ColumnType::Single;

// Where the optional fields are: the column index in the table's columns, -1 when the table
// has no such column; a column of that name that holds no number is not bound, and its type
// is kept to say so.
struct OptionalBinding {
  std::array<int, kOptionalFieldCount> column{-1, -1};
  std::array<std::optional<jet::ColumnType>, kOptionalFieldCount> wrongType;

  bool bound(int field) const { return column[static_cast<size_t>(field)] >= 0; }
  bool absent(int field) const { return !bound(field) && !wrongType[static_cast<size_t>(field)]; }
};
OptionalBinding bindOptionalFields(const std::vector<jet::Column>& columns);

}  // namespace murvela
