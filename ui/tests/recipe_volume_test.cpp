// Volume and nutrients on the recipe sheet: quantities typed as m³ or loader buckets go through
// the main window's quantity box as tonnes; N, P2O5, K2O and organic matter; the check against
// the compost limits; the solver in whole buckets; the material's bulk density and potash used
// in the mixture or written into the user's catalogue, which gets the fields on request.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/recipe_file.h"
#include "ui/recipe_sheet_model.h"
#include "ui/recipe_window.h"
#include "ui_test_support.h"

#ifdef MURVELA_HAVE_CATALOGUE
#include "catalogue/material_table.h"
#endif

namespace murvela::ui {
namespace {

using testing::Record;
using testing::Settle;
using testing::StartedProgram;

MaterialRecord WithExtras(MaterialRecord r, const QString& organic, const QString& density,
                          const QString& potassium) {
  r.organickeLatky = organic;
  r.objemovaHmotnost = density;
  r.draslik = potassium;
  return r;
}

// Manure with every value (0.86 t/m³, K2O 0.6 %, organic matter 18 %), straw without a bulk
// density or potash.
MaterialRecord Manure() {
  return WithExtras(Record(QStringLiteral("Hnůj skotu"), QStringLiteral("77"), QStringLiteral("9"),
                           QStringLiteral("0,5"), QStringLiteral("0"), QStringLiteral("0,3")),
                    QStringLiteral("18"), QStringLiteral("0,86"), QStringLiteral("0,6"));
}
MaterialRecord Straw() {
  return WithExtras(Record(QStringLiteral("Pšeničná sláma"), QStringLiteral("15"), QStringLiteral("45"),
                           QStringLiteral("0,5"), QStringLiteral("0"), QStringLiteral("0,2")),
                    QStringLiteral("90"), QString(), QString());
}

class RecipeVolumeTest : public ::testing::Test {
 protected:
  RecipeVolumeTest() : program(CzechNumberLocale(), MainWindow::RecordReader{}) {
    Settle();
    program.questions.told.clear();  // the catalogue this folder lacks, told at start
  }

  MainWindow& f() { return program.window(); }
  RecipeWindow& sheet() {
    if (program.program.recipeWindow() == nullptr) {
      QTest::mouseClick(f().recipeButton, Qt::LeftButton);
      EXPECT_TRUE(testing::WaitActive(program.program.recipeWindow()));
    }
    return *program.program.recipeWindow();
  }
  void Insert(const MaterialRecord& record, const QString& quantity) {
    program.record = record;
    QTest::mouseClick(f().insertButton, Qt::LeftButton);
    QTest::keyClick(f().quantityBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f().quantityBox, Qt::Key_Backspace);
    QTest::keyClicks(f().quantityBox, quantity);
  }
  QString Text(int row, int column) { return sheet().model->text(row, column); }
  // Types into a cell of the sheet's table as a user does: a click, F2, the keys, Enter.
  void Edit(int entry, int column, const QString& text) {
    QTableView* table = sheet().table;
    Settle();
    const QModelIndex cell = sheet().model->index(entry - 1, column);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    ASSERT_EQ(table->currentIndex(), cell);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor) != nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
  }
  void Select(int entry) {
    sheet().table->setCurrentIndex(sheet().model->index(entry - 1, RecipeSheetModel::kMaterial));
  }
  void ExpectSameResults() {
    EXPECT_EQ(sheet().cnRatioValue->caption(), f().cnRatioResult->caption());
    EXPECT_EQ(sheet().moistureValue->caption(), f().moistureResult->caption());
    EXPECT_EQ(sheet().phosphateValue->caption(), f().phosphateResult->caption());
  }

  StartedProgram program;
};

TEST_F(RecipeVolumeTest, VolumeNutrientsAndTheirTotalsWithADashWhereAValueIsMissing) {
  Insert(Manure(), QStringLiteral("20"));
  Insert(Straw(), QStringLiteral("4"));
  using M = RecipeSheetModel;
  // 20 t of manure: 23,26 m³, 15,5 buckets of 1,5 m³; N 100 kg, P2O5 60 kg, K2O 120 kg.
  EXPECT_EQ(Text(0, M::kVolume), QStringLiteral("23,26"));
  EXPECT_EQ(sheet().bucketSizeBox->value(), 1.5);
  EXPECT_EQ(Text(0, M::kBuckets), QStringLiteral("15,5"));
  EXPECT_EQ(Text(0, M::kNitrogen), QStringLiteral("100,0"));
  EXPECT_EQ(Text(0, M::kPhosphate), QStringLiteral("60,0"));
  EXPECT_EQ(Text(0, M::kPotassium), QStringLiteral("120,0"));
  // Straw has no density and no potash: its cells and the totals show "–", the rest adds up.
  EXPECT_EQ(Text(1, M::kVolume), QStringLiteral("–"));
  EXPECT_EQ(Text(1, M::kBuckets), QStringLiteral("–"));
  EXPECT_EQ(Text(1, M::kPotassium), QStringLiteral("–"));
  EXPECT_EQ(Text(1, M::kNitrogen), QStringLiteral("20,0"));
  EXPECT_EQ(Text(2, M::kVolume), QStringLiteral("–"));
  EXPECT_EQ(Text(2, M::kPotassium), QStringLiteral("–"));
  EXPECT_EQ(Text(2, M::kNitrogen), QStringLiteral("120,0"));
  EXPECT_EQ(Text(2, M::kPhosphate), QStringLiteral("68,0"));
  // Of the dry matter (4,6 + 3,4 t): N 1,50 %, organic matter (3,6 + 3,6 t) 90,0 %; no K2O.
  // (These follow the mixture a few dozen times a second; read now.)
  sheet().flushContents();
  EXPECT_EQ(sheet().nitrogenValue->caption(), QStringLiteral("1,50"));
  EXPECT_EQ(sheet().organicMatterValue->caption(), QStringLiteral("90,0"));
  EXPECT_EQ(sheet().potassiumValue->caption(), QStringLiteral("–"));
  ExpectSameResults();

  // The check against the compost limits, each with its figure and the rule's source.
  EXPECT_EQ(sheet().checkText(0),
            QStringLiteral("splněno: spalitelné (organické) látky v sušině nejméně 25 % (vyhláška č. "
                           "474/2000 Sb., typ kompost): 90,0 %"));
  EXPECT_EQ(sheet().checkText(1),
            QStringLiteral("splněno: celkový dusík (N) v sušině nejméně 0,6 % (vyhláška č. 474/2000 Sb., "
                           "typ kompost): 1,50 %"));
  EXPECT_EQ(f().cnRatioResult->caption(), QStringLiteral("30,0"));
  EXPECT_EQ(sheet().checkText(2),
            QStringLiteral("splněno: poměr C:N v doporučeném pásmu 30 až 35 (CZ Biom: Optimalizace "
                           "surovinové skladby kompostu): 30,0"));
  EXPECT_EQ(sheet().checkText(3), QStringLiteral("nesplněno: vlhkost v pásmu 50 až 60 % nastaveném v "
                                                 "Receptuře: ") +
                                      f().moistureResult->caption() + QStringLiteral(" %"));
  // A straw without organic matter: the combustibles cannot be judged, and it says why.
  Insert(WithExtras(Straw(), QString(), QString(), QString()), QStringLiteral("1"));
  EXPECT_EQ(sheet().checkText(0),
            QStringLiteral("nelze posoudit: spalitelné (organické) látky v sušině nejméně 25 % (vyhláška "
                           "č. 474/2000 Sb., typ kompost): nelze spočítat, u „Pšeničná sláma“ chybí "
                           "obsah organických látek"));
}

TEST_F(RecipeVolumeTest, QuantitiesByVolumeAndBucketGoThroughTheQuantityBoxAsTonnes) {
  Insert(Manure(), QStringLiteral("20"));
  Insert(Straw(), QStringLiteral("4"));
  using M = RecipeSheetModel;
  // 10 m³ of manure at 0,86 t/m³: 8,6 t, as if typed into the main window's box.
  Edit(1, M::kVolume, QStringLiteral("10"));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 8.6f);
  EXPECT_EQ(f().quantityBox->text(), QStringLiteral("8.6"));
  EXPECT_EQ(f().entryHeader->text(), QStringLiteral(" 1. SUROVINA"));
  EXPECT_EQ(Text(0, M::kQuantity), QStringLiteral("8,6"));
  ExpectSameResults();
  // 3 buckets of 2 m³: 5,16 t. The bucket size is remembered.
  sheet().bucketSizeBox->setValue(2);
  Edit(1, M::kBuckets, QStringLiteral("3"));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 5.16f);
  EXPECT_EQ(Text(0, M::kBuckets), QStringLiteral("3,0"));
  ExpectSameResults();
  // An editor left as it was enters nothing (its rounded figure would move the quantity).
  Edit(1, M::kVolume, Text(0, M::kVolume));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 5.16f);
  EXPECT_TRUE(program.questions.told.isEmpty()) << program.questions.told.join(QLatin1Char('\n')).toStdString();

  // Straw has no bulk density: refused, naming it; nothing changes.
  Edit(2, M::kBuckets, QStringLiteral("4"));
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(program.questions.told[0].contains(QStringLiteral("Surovina „Pšeničná sláma“ nemá objemovou hmotnost")))
      << program.questions.told[0].toStdString();
  EXPECT_EQ(program.mixture.ledger.slot(2).quantity, 4.0f);
  // Not a number: refused too.
  Edit(1, M::kVolume, QStringLiteral("deset"));
  ASSERT_EQ(program.questions.told.size(), 2);
  EXPECT_TRUE(program.questions.told[1].contains(QStringLiteral("„deset“ není množství v m³")));
  EXPECT_EQ(program.mixture.ledger.slot(1).quantity, 5.16f);

  // A new sheet reads the bucket size back.
  f().close();
  Settle();
  program.program.start();
  ASSERT_TRUE(testing::WaitActive(program.mainWindow()));
  EXPECT_EQ(sheet().bucketSizeBox->value(), 2);
}

TEST_F(RecipeVolumeTest, SolverAnswersInWholeBuckets) {
  Insert(Manure(), QStringLiteral("20"));
  MaterialRecord straw = Straw();
  straw.objemovaHmotnost = QStringLiteral("0,12");
  Insert(straw, QStringLiteral("0"));
  RecipeWindow& s = sheet();
  s.bucketSizeBox->setValue(2);  // 0,24 t of straw a bucket
  s.model->setFree(2, true);
  s.bucketsTick->setChecked(true);
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  ASSERT_TRUE(s.applyButton->isEnabled()) << s.proposalText->text().toStdString();
  EXPECT_TRUE(s.proposalText->text().contains(QStringLiteral("lžic po 2 m³"))) << s.proposalText->text().toStdString();
  QTest::mouseClick(s.applyButton, Qt::LeftButton);
  // Whole buckets, through the quantity box.
  const double buckets = program.mixture.ledger.slot(2).quantity / (2 * double(0.12f));
  EXPECT_NEAR(buckets, std::round(buckets), 1e-5);
  EXPECT_GT(buckets, 0);
  ExpectSameResults();

  // Without a density of the free material: said, naming it.
  Insert(Straw(), QStringLiteral("0"));
  s.model->setFree(2, false);
  s.model->setFree(3, true);
  QTest::mouseClick(s.solveButton, Qt::LeftButton);
  EXPECT_FALSE(s.applyButton->isEnabled());
  EXPECT_TRUE(s.proposalText->text().contains(QStringLiteral("„Pšeničná sláma“ nemá objemovou hmotnost")))
      << s.proposalText->text().toStdString();
}

TEST_F(RecipeVolumeTest, TheMaterialsValuesUsedInTheMixtureAndKeptInTheRecipe) {
  Insert(Manure(), QStringLiteral("20"));
  Insert(Straw(), QStringLiteral("4"));
  RecipeWindow& s = sheet();
  Select(2);
  EXPECT_EQ(s.materialTitle->text(), QStringLiteral("2. Pšeničná sláma"));
  EXPECT_EQ(s.materialTitle->toolTip(), QStringLiteral("organické látky 90 %"));
  EXPECT_EQ(s.bulkDensityBox->text(), QString());
  // A slip of units is caught; nothing changes.
  s.bulkDensityBox->setText(QStringLiteral("120"));
  QTest::mouseClick(s.useInMixtureButton, Qt::LeftButton);
  ASSERT_EQ(program.questions.told.size(), 1);
  EXPECT_TRUE(program.questions.told[0].contains(QStringLiteral("mimo rozsah 0 až 5 t/m³")));
  EXPECT_FALSE(program.mixture.ledger.slot(2).extras.bulkDensity);

  s.bulkDensityBox->setText(QStringLiteral("0,12"));
  s.potassiumBox->setText(QStringLiteral("1.1"));
  QTest::mouseClick(s.useInMixtureButton, Qt::LeftButton);
  EXPECT_EQ(program.mixture.ledger.slot(2).extras.bulkDensity, 0.12f);
  EXPECT_EQ(program.mixture.ledger.slot(2).extras.potassiumPct, 1.1f);
  EXPECT_EQ(Text(1, RecipeSheetModel::kVolume), QStringLiteral("33,33"));
  EXPECT_EQ(Text(1, RecipeSheetModel::kPotassium), QStringLiteral("44,0"));
  ExpectSameResults();  // the evaluation knows nothing of them

  // Saved and opened again, the recipe has them.
  const std::optional<Recipe> recipe = s.recipe();
  ASSERT_TRUE(recipe);
  const RecipeReadResult read = ReadRecipeFile(WriteRecipeFile(*recipe));
  ASSERT_TRUE(read.read());
  EXPECT_EQ(read.recipe.entries[1].extras, program.mixture.ledger.slot(2).extras);
  EXPECT_EQ(read.recipe.entries[0].extras, (MaterialExtras{18.0f, 0.86f, 0.6f}));
}

#if defined(MURVELA_HAVE_CATALOGUE) && defined(MURVELA_JET_TOOL)

bool RunJet(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral(MURVELA_JET_TOOL), arguments);
  return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

QByteArray MdbJson(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("mdb-json"), {file, QStringLiteral("Tabulka1")});
  p.waitForFinished(30000);
  return p.readAllStandardOutput();
}

// A user's catalogue of the eight fields only, in a folder of its own, with the program on it.
class UsersCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    mdb = dir.filePath(QStringLiteral("org_mat.mdb"));
    WriteText(dir.filePath(QStringLiteral("s.schema")),
              "table\tTabulka1\ncolumn\tsurovina\ttext\t100\ncolumn\tměřeno v sušině?\tboolean\n"
              "column\tvlhkost\tsingle\ncolumn\torganické látky\tsingle\ncolumn\tuhlík, C\tsingle\n"
              "column\tdusík, N\tsingle\ncolumn\tC:N\tsingle\ncolumn\tfosfor, P2O5\tsingle\n");
    ASSERT_TRUE(RunJet({QStringLiteral("create"), mdb, dir.filePath(QStringLiteral("s.schema"))}));
    WriteText(dir.filePath(QStringLiteral("t.csv")),
              "surovina,\"měřeno v sušině?\",vlhkost,\"organické látky\",\"uhlík, C\",\"dusík, "
              "N\",C:N,\"fosfor, P2O5\"\n"
              "Hnůj skotu,0,77,18,9,0.5,18,0.3\n"
              "Pšeničná sláma,0,15,90,45,0.5,90,0.2\n");
    ASSERT_TRUE(RunJet({QStringLiteral("import"), mdb, QStringLiteral("Tabulka1"), dir.filePath(QStringLiteral("t.csv"))}));
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    program.emplace(CzechNumberLocale());
    Settle();
  }
  void TearDown() override {
    program.reset();
    Settle();
    QDir::setCurrent(previous);
  }
  MainWindow& f() { return program->window(); }
  RecipeWindow& OpenSheetOnStraw() {
    f().table()->moveNext();
    QTest::mouseClick(f().insertButton, Qt::LeftButton);
    QTest::keyClicks(f().quantityBox, QStringLiteral("4"));
    QTest::mouseClick(f().recipeButton, Qt::LeftButton);
    RecipeWindow& s = *program->program.recipeWindow();
    s.table->setCurrentIndex(s.model->index(0, RecipeSheetModel::kMaterial));
    return s;
  }

  QTemporaryDir dir;
  QString mdb, previous;
  std::optional<StartedProgram> program;
};

TEST_F(UsersCatalogue, FieldsAddedAfterTheQuestionAndTheValuesWritten) {
  RecipeWindow& s = OpenSheetOnStraw();
  EXPECT_EQ(s.materialTitle->text(), QStringLiteral("1. Pšeničná sláma"));
  s.bulkDensityBox->setText(QStringLiteral("0,12"));
  const QByteArray before = MdbJson(mdb);

  // "Ne": nothing is written, nothing changes.
  program->questions.answers.push_back(Answer::No);
  QTest::mouseClick(s.writeToCatalogueButton, Qt::LeftButton);
  ASSERT_EQ(program->questions.asked.size(), 1u);
  EXPECT_TRUE(program->questions.asked[0].contains(QStringLiteral("nemá pole „objemová hmotnost“")))
      << program->questions.asked[0].toStdString();
  EXPECT_EQ(MdbJson(mdb), before);
  EXPECT_FALSE(program->mixture.ledger.slot(1).extras.bulkDensity);

  // "Ano": the field is added (potash, left empty, is not), the value written and used.
  program->questions.answers.push_back(Answer::Yes);
  QTest::mouseClick(s.writeToCatalogueButton, Qt::LeftButton);
  EXPECT_TRUE(program->questions.told.isEmpty()) << program->questions.told.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(program->mixture.ledger.slot(1).extras.bulkDensity, 0.12f);
  EXPECT_EQ(s.model->text(0, RecipeSheetModel::kVolume), QStringLiteral("33,33"));
  const QByteArray after = MdbJson(mdb);
  EXPECT_TRUE(after.contains("\"objemová hmotnost\":0.12")) << after.toStdString();
  EXPECT_FALSE(after.contains("draslík")) << after.toStdString();

  // The next insert of the record brings its density; potash, now typed, is written without a
  // question into the field added for it.
  QTest::mouseClick(f().insertButton, Qt::LeftButton);
  EXPECT_EQ(program->mixture.ledger.slot(2).extras.bulkDensity, 0.12f);
  s.table->setCurrentIndex(s.model->index(0, RecipeSheetModel::kMaterial));
  s.potassiumBox->setText(QStringLiteral("1,1"));
  program->questions.answers.push_back(Answer::Yes);
  QTest::mouseClick(s.writeToCatalogueButton, Qt::LeftButton);
  EXPECT_EQ(program->questions.asked.size(), 3u);  // asked for the potash field
  EXPECT_EQ(program->mixture.ledger.slot(1).extras.potassiumPct, 1.1f);
  EXPECT_EQ(program->mixture.ledger.slot(2).extras.potassiumPct, 1.1f);  // the same record

  // Opened again: the catalogue works as before, with both values.
  program->program.reloadMainWindow();
  Settle();
  EXPECT_TRUE(f().catalogueProblem().isEmpty()) << f().catalogueProblem().text.toStdString();
  f().table()->moveNext();
  EXPECT_EQ(f().table()->current().objemovaHmotnost, QStringLiteral("0,12"));
  EXPECT_EQ(f().table()->current().draslik, QStringLiteral("1,1"));
  EXPECT_EQ(f().table()->current().vlhkost, QStringLiteral("15"));
  QProcess check;
  check.start(QStringLiteral(MURVELA_JET_TOOL), {QStringLiteral("check"), mdb});
  ASSERT_TRUE(check.waitForFinished(30000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

// Each site keeps its catalogue, and its loader: the bucket's size is remembered per catalogue.
TEST_F(UsersCatalogue, TheBucketSizeIsRememberedForEachCatalogue) {
  RecipeWindow& s = OpenSheetOnStraw();
  s.bucketSizeBox->setValue(2.5);
  const QString other = dir.filePath(QStringLiteral("jiny.mdb"));
  ASSERT_TRUE(QFile::copy(mdb, other));
  const auto use = [&](const QString& file) {
    program->program.setCatalogueFile(file);
    program->program.reloadMainWindow();
    Settle();
  };
  use(other);
  EXPECT_EQ(s.bucketSizeBox->value(), 2.5);  // none set for it yet: the last one set
  s.bucketSizeBox->setValue(3);
  use(mdb);
  EXPECT_EQ(s.bucketSizeBox->value(), 2.5);
  use(other);
  EXPECT_EQ(s.bucketSizeBox->value(), 3);
}

TEST_F(UsersCatalogue, ARefusedCatalogueSaysWhyAndTheValuesStayForTheMixture) {
  RecipeWindow& s = OpenSheetOnStraw();
  // Access opened the file meanwhile: its lock file lies beside it.
  { QFile lock(dir.filePath(QStringLiteral("org_mat.ldb"))); ASSERT_TRUE(lock.open(QIODevice::WriteOnly)); }
  const QByteArray before = MdbJson(mdb);
  s.bulkDensityBox->setText(QStringLiteral("0,12"));
  program->questions.answers.push_back(Answer::Yes);
  QTest::mouseClick(s.writeToCatalogueButton, Qt::LeftButton);
  ASSERT_FALSE(program->questions.told.isEmpty());
  EXPECT_TRUE(program->questions.told.back().startsWith(QStringLiteral("Katalog nelze upravovat.")))
      << program->questions.told.back().toStdString();
  EXPECT_EQ(MdbJson(mdb), before);
  EXPECT_FALSE(program->mixture.ledger.slot(1).extras.bulkDensity);
  // In the mixture alone, they can still be used.
  QTest::mouseClick(s.useInMixtureButton, Qt::LeftButton);
  EXPECT_EQ(program->mixture.ledger.slot(1).extras.bulkDensity, 0.12f);
  QFile::remove(dir.filePath(QStringLiteral("org_mat.ldb")));
}

#endif

}  // namespace
}  // namespace murvela::ui
