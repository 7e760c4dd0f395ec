#include "catalogue_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include "catalogue/material_fields.h"

namespace murvela::testing {

std::vector<Material> sampleMaterials() {
  return {
      {"hnůj skotu", false, 77.0, 16.0, 8.6, 0.5, 17.2, 0.3},
      {"sláma pšeničná", true, 14.0, 90.0, 46.0, 0.5, 92.0, 0.2},
      {"listí", std::nullopt, 40.0, 50.0, 25.5, 0.55, 46.0, std::nullopt},
  };
}

jet::ColumnSpec columnSpec(const std::string& name, jet::ColumnType type, uint16_t length) {
  jet::ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  return c;
}

namespace {

jet::Value number(const std::optional<double>& v, jet::ColumnType type) {
  if (!v) return jet::Value::null();
  switch (type) {
    case jet::ColumnType::Double: return jet::Value::dbl(*v);
    case jet::ColumnType::Long: return jet::Value::longInt(static_cast<int32_t>(*v));
    default: return jet::Value::single(static_cast<float>(*v));
  }
}
}  // namespace

bool writerAvailable() {
  static const bool available = [] {
    QTemporaryDir dir;
    try {
      jet::TableSpec t;
      t.name = "probe";
      t.columns.push_back(columnSpec("a", jet::ColumnType::Long));
      auto db = jet::Database::create(QFile::encodeName(dir.filePath("probe.mdb")).toStdString(), {t});
      db->transaction([&] { db->table("probe").insert({jet::Value::longInt(1)}); });
      return true;
    } catch (const jet::Error&) {
      return false;
    }
  }();
  return available;
}

void makeCatalogue(const QString& path, const std::vector<Material>& rows, const CatalogueShape& shape) {
  jet::TableSpec table;
  table.name = shape.tableName;
  if (shape.extraColumn) table.columns.push_back(columnSpec("poznámka", jet::ColumnType::Memo));
  for (int f = 0; f < kFieldCount; ++f) {
    const BoundField& field = boundField(f);
    if (shape.dropField == field.name) continue;
    jet::ColumnType type = field.kind == FieldKind::Text    ? jet::ColumnType::Text
                           : field.kind == FieldKind::YesNo ? jet::ColumnType::Boolean
                                                            : shape.numberType;
    if (shape.retypeField == field.name) type = shape.retypeTo;
    table.columns.push_back(columnSpec(field.name, type, type == jet::ColumnType::Text ? 50 : 0));
  }
  if (shape.optionalFields) {
    table.columns.push_back(columnSpec("objemová hmotnost", jet::ColumnType::Single));
    table.columns.push_back(columnSpec("draslík, K2O", jet::ColumnType::Single));
  }
  auto db = jet::Database::create(QFile::encodeName(path).toStdString(), {table});
  jet::Table& t = db->table(shape.tableName);
  db->transaction([&] {
    for (size_t i = 0; i < rows.size(); ++i) {
      const Material& m = rows[i];
      std::vector<jet::Value> values(t.columns().size());
      auto put = [&](const char* name, jet::Value v) {
        const int c = t.columnIndex(name);
        if (c >= 0 && t.columns()[static_cast<size_t>(c)].name == name) values[static_cast<size_t>(c)] = std::move(v);
      };
      auto num = [&](const char* name, const std::optional<double>& v) {
        const int c = t.columnIndex(name);
        if (c < 0) return;
        const jet::ColumnType type = t.columns()[static_cast<size_t>(c)].type;
        if (type == jet::ColumnType::Text)
          put(name, v ? jet::Value::text(std::to_string(*v)) : jet::Value::null());
        else if (type == jet::ColumnType::Boolean)
          put(name, v ? jet::Value::boolean(*v != 0) : jet::Value::null());
        else
          put(name, number(v, type));
      };
      put("surovina", m.surovina ? jet::Value::text(*m.surovina) : jet::Value::null());
      const int flag = t.columnIndex("měřeno v sušině?");
      if (flag >= 0 && t.columns()[static_cast<size_t>(flag)].type != jet::ColumnType::Boolean)
        put("měřeno v sušině?", m.mereno ? number(*m.mereno ? -1.0 : 0.0, t.columns()[static_cast<size_t>(flag)].type)
                                         : jet::Value::null());
      else
        put("měřeno v sušině?", m.mereno ? jet::Value::boolean(*m.mereno) : jet::Value::null());
      num("vlhkost", m.vlhkost);
      num("organické látky", m.organickeLatky);
      num("uhlík, C", m.uhlik);
      num("dusík, N", m.dusik);
      num("C:N", m.cn);
      num("fosfor, P2O5", m.fosfor);
      if (i < shape.optionalValues.size()) {
        num("objemová hmotnost", shape.optionalValues[i][0]);
        num("draslík, K2O", shape.optionalValues[i][1]);
      }
      t.insert(values);
    }
  });
}

std::vector<QJsonObject> mdbJson(const QString& path, const QString& table) {
  QProcess p;
  p.start(QStringLiteral("mdb-json"), {path, table});
  EXPECT_TRUE(p.waitForFinished(30000)) << "mdb-json did not finish";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::vector<QJsonObject> rows;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    rows.push_back(doc.object());
  }
  return rows;
}

std::vector<std::vector<std::string>> readBack(const QString& path) {
  auto db = jet::Database::open(QFile::encodeName(path).toStdString(), jet::OpenMode::ReadOnly);
  jet::Table& t = db->table(kCatalogueTableName);
  std::vector<int> cols;
  for (int f = 0; f < kFieldCount; ++f) cols.push_back(t.columnIndex(boundField(f).name));
  std::vector<std::vector<std::string>> rows;
  jet::Cursor cursor = t.scan();
  jet::Row row;
  while (cursor.next(row)) {
    std::vector<std::string> texts;
    for (int c : cols) texts.push_back(c < 0 ? "?" : row.values[static_cast<size_t>(c)].toString());
    rows.push_back(std::move(texts));
  }
  return rows;
}

Answer ScriptedQuestions::ask(QWidget*, const QString& text, const QString& title, Buttons buttons) {
  asked.push_back({text, title, buttons});
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text.toStdString();
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
  }
  const Answer a = answers.front();
  answers.pop_front();
  return a;
}

void ScriptedQuestions::tell(QWidget*, const QString& text, const QString&, const QString& details) {
  told.push_back(text);
  toldDetails.push_back(details);
}

WorkingFolder::WorkingFolder() : previous_(QDir::currentPath()) {
  EXPECT_TRUE(dir_.isValid());
  QDir::setCurrent(dir_.path());
}

WorkingFolder::~WorkingFolder() { QDir::setCurrent(previous_); }

AsUnprivilegedUser::AsUnprivilegedUser() {
  if (::geteuid() != 0) return;
  active_ = ::seteuid(65534) == 0;
}

AsUnprivilegedUser::~AsUnprivilegedUser() {
  if (active_) {
    EXPECT_EQ(::seteuid(0), 0);
  }
}

QString copyFromCorpus(const QString& relative, const QString& folder, const QString& name) {
  const QString from = QStringLiteral(MURVELA_CORPUS_DIR "/") + relative;
  if (!QFile::exists(from)) return {};
  const QString to = QDir(folder).filePath(name);
  QFile::remove(to);
  if (!QFile::copy(from, to)) return {};
  QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return to;
}

}  // namespace murvela::testing
