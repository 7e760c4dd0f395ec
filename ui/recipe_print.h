// The printed recipe sheet: one A4 page with the title, the pile, the date, the note, the
// catalogue in use and the loader's bucket, the table with its totals, the three results with
// their band judgements, the other contents of the dry matter, the check against the compost
// limits and the sources of the materials' values. The window gathers the texts as it shows them;
// this lays them out and paints them.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QPrinter;

namespace murvela::ui {

struct RecipePrintout {
  QString pileName;
  QString date;       // as the window shows it
  QString note;       // lines separated by "\n"
  QString catalogue;  // the catalogue file in use (full path), empty when none is open
  QString bucket;     // the loader's bucket the bucket column counts in ("1,5 m³")
  QStringList headings;
  std::vector<QStringList> rows;  // the entries, then the totals row (printed bold)
  QList<int> textColumns;         // columns that read from the left (the others are figures)
  struct Result {
    QString heading;  // "Poměr C:N"
    QString value;    // as the result label shows it
    QString unit;     // "%", or empty
    QColor color;
    QString judgement;  // "v pásmu 30–35", or empty
    QColor judgementColor;
  };
  std::vector<Result> results;
  std::vector<Result> contents;  // N, K2O, organic matter of the dry matter
  struct Check {
    QString outcome;  // "splněno", "nesplněno", "nelze posoudit"
    QString text;     // the figure, the rule and its source
    QColor color;
  };
  std::vector<Check> checks;
  QString checkNote;
  std::vector<std::pair<QString, QString>> sources;  // material, source text
};

// The page as rich text (Qt's HTML subset).
QString RecipeHtml(const RecipePrintout& printout);

// Paints the printout on one page of `printer` (A4 unless the user chose otherwise), scaled
// down to fit the page when it is longer. False when the printer cannot be painted on.
bool PrintRecipe(QPrinter& printer, const RecipePrintout& printout);

}  // namespace murvela::ui
