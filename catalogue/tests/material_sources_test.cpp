// The catalogue's optional table of sources ("Prameny"): read by material name where it is,
// nothing where it is not, never a failure of the catalogue.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "catalogue/material_fields.h"
#include "catalogue/material_table.h"
#include "catalogue_fixture.h"

namespace murvela {
namespace {

using namespace murvela::testing;

using Sources = std::map<QString, QString>;

jet::TableSpec CatalogueSpec() {
  jet::TableSpec t;
  t.name = "Tabulka1";
  for (int f = 0; f < kFieldCount; ++f) {
    const BoundField& field = boundField(f);
    const jet::ColumnType type = field.kind == FieldKind::Text    ? jet::ColumnType::Text
                                 : field.kind == FieldKind::YesNo ? jet::ColumnType::Boolean
                                                                  : jet::ColumnType::Single;
    t.columns.push_back(columnSpec(field.name, type, type == jet::ColumnType::Text ? 100 : 0));
  }
  return t;
}

using Row = std::pair<std::optional<std::string>, std::optional<std::string>>;

// A catalogue of one record with a sources table of `columns` (text) and `rows`.
void MakeWithSources(const QString& path, const std::vector<std::string>& columns,
                     const std::vector<Row>& rows) {
  jet::TableSpec sources;
  sources.name = "Prameny";
  for (const std::string& c : columns)
    sources.columns.push_back(columnSpec(c, jet::ColumnType::Text, 255));
  auto db =
      jet::Database::create(QFile::encodeName(path).toStdString(), {CatalogueSpec(), sources});
  db->transaction([&] {
    jet::Table& catalogue = db->table("Tabulka1");
    std::vector<jet::Value> record(catalogue.columns().size());
    record[static_cast<size_t>(catalogue.columnIndex("surovina"))] = jet::Value::text("Sláma");
    catalogue.insert(record);
    jet::Table& t = db->table("Prameny");
    for (const Row& r : rows) {
      std::vector<jet::Value> values(t.columns().size());
      values[0] = r.first ? jet::Value::text(*r.first) : jet::Value::null();
      if (values.size() > 1)
        values[1] = r.second ? jet::Value::text(*r.second) : jet::Value::null();
      t.insert(values);
    }
  });
}

TEST(MaterialSources, TheShippedCatalogueGivesEachMaterialItsSources) {
  const QString shipped = QStringLiteral(MURVELA_BINARY_DIR "/shipped/org_mat.mdb");
  ASSERT_TRUE(QFileInfo::exists(shipped)) << "the build makes the shipped catalogue";
  MaterialTable table(CzechNumberLocale());
  table.open(shipped);
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  const Sources found = table.sources({QStringLiteral("Hnůj skotu"), QStringLiteral(" hnůj SKOTU "),
                                       QStringLiteral("Neznámá surovina")});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.at(QStringLiteral("Hnůj skotu"))
                  .startsWith(QStringLiteral("Sušina, N, P2O5 a K2O: vyhláška")));
  EXPECT_EQ(found.at(QStringLiteral(" hnůj SKOTU ")), found.at(QStringLiteral("Hnůj skotu")));
}

TEST(MaterialSources, ByNameTrimmedTheExactSpellingFirstThenTheFirstRow) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString path = wf.file(QStringLiteral("org_mat.mdb"));
  MakeWithSources(path, {"surovina", "prameny"},
                  {{"tráva", "malými"},
                   {"Tráva", "velkými"},
                   {"Sláma", "první"},
                   {"Sláma", "druhý"},
                   {"  Listí ", " listový "},
                   {"Piliny", std::nullopt},
                   {std::nullopt, "nikoho"}});
  MaterialTable table(CzechNumberLocale());
  table.open(path);
  ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
  const Sources found = table.sources({QStringLiteral("Tráva"), QStringLiteral("Sláma"),
                                       QStringLiteral("Listí"), QStringLiteral("Piliny")});
  EXPECT_EQ(found, (Sources{{QStringLiteral("Tráva"), QStringLiteral("velkými")},
                            {QStringLiteral("Sláma"), QStringLiteral("první")},
                            {QStringLiteral("Listí"), QStringLiteral("listový")}}));
  EXPECT_TRUE(table.sources({}).empty());
}

TEST(MaterialSources, ACatalogueWithoutThemHasNone) {
  REQUIRE_WRITER();
  WorkingFolder wf;
  const QString plain = wf.file(QStringLiteral("org_mat.mdb"));
  makeCatalogue(plain, sampleMaterials());  // a user's own: Tabulka1 alone
  const QString oneColumn = wf.file(QStringLiteral("jen_nazvy.mdb"));
  MakeWithSources(oneColumn, {"surovina"}, {{"Sláma", std::nullopt}});
  for (const QString& path : {plain, oneColumn}) {
    MaterialTable table(CzechNumberLocale());
    table.open(path);
    ASSERT_TRUE(table.isOpen()) << table.problem().toStdString();
    EXPECT_TRUE(table.problem().isEmpty());
    EXPECT_TRUE(table.sources({QStringLiteral("hnůj skotu"), QStringLiteral("Sláma")}).empty());
  }
  MaterialTable closed(CzechNumberLocale());
  EXPECT_TRUE(closed.sources({QStringLiteral("Sláma")}).empty());
}

}  // namespace
}  // namespace murvela
