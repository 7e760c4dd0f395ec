#include "write/add_column.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "format/format.h"
#include "format/layout.h"
#include "format/text_codec.h"
#include "jet/error.h"
#include "table/encode.h"

namespace jet {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool isAddableColumnType(ColumnType t) {
  switch (t) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime: return true;
    default: return false;
  }
}

std::string addColumnRefusal(const Format& f, const TableDef& def) {
  if (f.version == Version::Jet3)
    return "table \"" + def.name + "\": columns cannot be added to Access 97 files";
  if (f.version != Version::Jet4) return "table \"" + def.name + "\": columns are added in Access 2000 files only";
  if (def.pages.size() != 1)
    return "table \"" + def.name + "\": its definition spans several pages; a column is not added to it";
  return "";
}

Column columnToAdd(const TableDef& def, const ColumnSpec& spec) {
  const std::string where = "table \"" + def.name + "\", new column \"" + spec.name + "\": ";
  if (spec.name.empty()) throw Error(Error::Kind::Value, "table \"" + def.name + "\": a new column needs a name");
  if (encodeUcs2(spec.name).size() > 128) throw Error(Error::Kind::Value, where + "the name is longer than 64 characters");
  for (const Column& c : def.columns)
    if (lower(c.name) == lower(spec.name)) throw Error(Error::Kind::Value, where + "the table has a column of that name");
  if (!isAddableColumnType(spec.type))
    throw Error(Error::Kind::Unsupported, where + "columns of type " + columnTypeName(spec.type) + " are not added");
  if (spec.required || spec.autonumber)
    throw Error(Error::Kind::Value, where + "an added column can be neither required nor an autonumber");
  if (def.columns.size() >= 255) throw Error(Error::Kind::Value, where + "the table has 255 columns already");

  Column c;
  c.name = spec.name;
  c.type = c.storedType = spec.type;
  uint32_t number = def.maxColumns;
  uint32_t fixedEnd = 0;
  for (const Column& other : def.columns) {
    number = std::max<uint32_t>(number, other.number + 1u);
    if (other.fixed && other.type != ColumnType::Boolean)
      fixedEnd = std::max<uint32_t>(fixedEnd, other.fixedOffset + fixedSize(other.type));
  }
  if (number > 0xFFFE) throw Error(Error::Kind::Value, where + "the table has no column number left");
  c.number = static_cast<uint16_t>(number);
  c.index = static_cast<uint16_t>(def.columns.size());
  c.fixed = true;
  c.fixedOffset = static_cast<uint16_t>(fixedEnd);
  // A fixed column stores the count of the variable columns before it.
  c.variableIndex = def.variableColumns;
  c.length = fixedSize(spec.type);
  c.flags = layout::kColumnFixed | layout::kColumnNullable;
  c.nullable = true;
  return c;
}

void addColumn(Pager& pager, const TableDef& def, const ColumnSpec& spec) {
  const Format& f = pager.format();
  if (std::string why = addColumnRefusal(f, def); !why.empty()) throw Error(Error::Kind::Unsupported, why);
  const Column c = columnToAdd(def, spec);
  const std::vector<uint8_t> page = encodeAddedColumn(def, c, f);
  std::memcpy(pager.modify(def.page), page.data(), page.size());
}

}  // namespace jet
