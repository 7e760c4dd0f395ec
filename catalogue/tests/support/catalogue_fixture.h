// Shared fixtures of the catalogue tests: catalogue files made with our own writer, the
// mdbtools oracle, scripted answers to the program's questions, and a working folder.
#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/questions.h"
#include "jet/database.h"

namespace murvela::testing {

// One record of a catalogue file; empty optionals are Null.
struct Material {
  std::optional<std::string> surovina;
  std::optional<bool> mereno;
  std::optional<double> vlhkost, organickeLatky, uhlik, dusik, cn, fosfor;
};

// Sample records: flag No, Yes, without a value (stored as No: a Yes/No field holds no Null).
std::vector<Material> sampleMaterials();

// The catalogue table's columns: the eight fields (Text 50, Yes/No, Single) and optional
// changes for the failure cases.
struct CatalogueShape {
  std::string tableName = "Tabulka1";
  std::string dropField;                        // leave this field out
  std::string retypeField;                      // give this field type `retypeTo`
  jet::ColumnType retypeTo = jet::ColumnType::Text;
  jet::ColumnType numberType = jet::ColumnType::Single;
  bool extraColumn = false;                     // a further column "poznámka" before the eight
  // The optional fields "objemová hmotnost" and "draslík, K2O" (Single) after the eight, with
  // each row's values in this order (missing rows or values: Null).
  bool optionalFields = false;
  std::vector<std::array<std::optional<double>, 2>> optionalValues = {};
};

// A column of a table to create.
jet::ColumnSpec columnSpec(const std::string& name, jet::ColumnType type, uint16_t length = 0);

// Creates `path` holding the catalogue table with `rows`. Skips the running test when the
// engine cannot write yet.
void makeCatalogue(const QString& path, const std::vector<Material>& rows, const CatalogueShape& shape = {});
// Whether the engine can create files (false while its writing side is not there).
bool writerAvailable();

#define REQUIRE_WRITER()                                                   \
  do {                                                                     \
    if (!::murvela::testing::writerAvailable()) GTEST_SKIP() << "the Jet writer cannot create files yet"; \
  } while (0)

// The table as mdbtools' mdb-json sees it, one object per row (Null fields absent).
std::vector<QJsonObject> mdbJson(const QString& path, const QString& table = QStringLiteral("Tabulka1"));
// The table as our reader sees it: all rows' eight fields' canonical texts in physical order.
std::vector<std::vector<std::string>> readBack(const QString& path);

// Answers the program's questions from a script and records what was asked and told.
class ScriptedQuestions : public QuestionService {
 public:
  std::deque<Answer> answers;
  struct Asked {
    QString text, title;
    Buttons buttons;
  };
  std::vector<Asked> asked;
  QStringList told;
  QStringList toldDetails;  // beside each notice

  Answer ask(QWidget*, const QString& text, const QString& title, Buttons buttons) override;
  void tell(QWidget*, const QString& text, const QString&, const QString& details = QString()) override;
};

// A fresh folder made the working directory for the test's lifetime.
class WorkingFolder {
 public:
  WorkingFolder();
  ~WorkingFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// Runs with the effective user "nobody" while it lives (when the tests run as root), so that
// file permissions apply as they do to a user.
class AsUnprivilegedUser {
 public:
  AsUnprivilegedUser();
  ~AsUnprivilegedUser();
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// Copies a corpus file into `folder` under `name`; empty when the corpus is absent.
QString copyFromCorpus(const QString& relative, const QString& folder, const QString& name);

}  // namespace murvela::testing
