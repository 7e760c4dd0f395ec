#include "catalogue/optional_fields.h"

#include "catalogue/material_fields.h"

namespace murvela {

namespace {
constexpr const char* kNames[kOptionalFieldCount] = {"objemová hmotnost", "draslík, K2O"};
}  // namespace

const char* optionalFieldName(int field) { return kNames[static_cast<size_t>(field)]; }

QString optionalFieldLabel(int field) { return QString::fromUtf8(optionalFieldName(field)); }

OptionalBinding bindOptionalFields(const std::vector<jet::Column>& columns) {
  OptionalBinding b;
  for (int f = 0; f < kOptionalFieldCount; ++f) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name != kNames[f]) continue;
      if (columnFits(FieldKind::Number, columns[c].type)) {
        b.column[static_cast<size_t>(f)] = static_cast<int>(c);
      } else {
        b.wrongType[static_cast<size_t>(f)] = columns[c].type;
      }
      break;
    }
  }
  return b;
}

}  // namespace murvela
