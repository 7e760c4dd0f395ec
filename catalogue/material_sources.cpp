// The catalogue's own notes on where each material's values come from, for the recipe sheet.
#include <QStringList>
#include <algorithm>
#include <exception>
#include <unordered_map>

#include "catalogue/material_table.h"

namespace murvela {

namespace {

constexpr const char* kSourcesTable = "Prameny";
constexpr const char* kSourcesName = "surovina";
constexpr const char* kSourcesText = "prameny";

QString TextOf(const jet::Value& value) {
  if (value.kind() != jet::Value::Kind::Text) return QString();
  const std::string& text = value.asText();
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

}  // namespace

std::map<QString, QString> MaterialTable::sources(const QStringList& materials) const {
  std::map<QString, QString> found;
  if (!db_ || materials.isEmpty()) return found;
  // The wanted names under their trimmed spelling and under its case fold; the spelling wins.
  std::unordered_map<QString, QStringList> exact, folded;
  for (const QString& m : materials) {
    exact[m.trimmed()] << m;
    folded[m.trimmed().toCaseFolded()] << m;
  }
  std::map<QString, QString> byFolded;
  try {
    if (!db_->hasTable(kSourcesTable)) return found;
    const jet::Table& table = db_->table(kSourcesTable);
    const int name = table.columnIndex(kSourcesName);
    const int text = table.columnIndex(kSourcesText);
    if (name < 0 || text < 0) return found;
    jet::Cursor cursor = table.scan();
    jet::Row row;
    while (cursor.next(row)) {
      if (static_cast<size_t>(std::max(name, text)) >= row.values.size()) continue;
      const QString material = TextOf(row.values[static_cast<size_t>(name)]);
      const QString source = TextOf(row.values[static_cast<size_t>(text)]);
      if (material.isEmpty() || source.isEmpty()) continue;
      if (auto it = exact.find(material); it != exact.end()) {
        for (const QString& m : it->second) found.emplace(m, source);
      }
      if (auto it = folded.find(material.toCaseFolded()); it != folded.end()) {
        for (const QString& m : it->second) byFolded.emplace(m, source);
      }
    }
  } catch (const std::exception&) {
    return {};  // a damaged or unreadable table: no sources rather than some
  }
  for (const auto& [material, source] : byFolded) found.emplace(material, source);
  return found;
}

}  // namespace murvela
