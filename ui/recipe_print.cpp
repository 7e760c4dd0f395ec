/*
 * Turns the gathered texts of a recipe into one page of rich text and paints that page on a
 * printer or into a PDF. RecipeHtml builds the markup from top to bottom, and user text reaches it
 * through Escaped, either directly or by way of Heading or Coloured, so a "<" in a note prints as
 * a character. PrintRecipe lays the markup out in a QTextDocument measured for the printer, then
 * trades width for scale until the height fits. Nothing is kept between calls.
 */
#include "ui/recipe_print.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "ui/look.h"

namespace murvela::ui {

namespace {

QString Escaped(const QString& text) {
  // Escaping comes first, so the line breaks put in after it stay tags; the other way round "<br>"
  // itself would be escaped and printed.
  return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// A heading with the digits of P2O5 and K2O set low.
QString Heading(const QString& text) {
  return Escaped(text)
      .replace(QStringLiteral("P2O5"), QStringLiteral("P<sub>2</sub>O<sub>5</sub>"))
      .replace(QStringLiteral("K2O"), QStringLiteral("K<sub>2</sub>O"));
}

// Each column's share of the table's width, from the longest word of its heading and its
// longest cell (a text column's whole cell, up to a point), so that no word is broken.
QList<int> ColumnPercents(const RecipePrintout& p) {
  // Widths are counted in characters, not pixels, since only their proportions matter in the end.
  QList<double> need;
  for (qsizetype c = 0; c < p.headings.size(); ++c) {
    double n = 0;
    // Headings are bold, and wider for it.
    for (const QString& word : p.headings[c].split(QLatin1Char(' '))) n = std::max(n, word.size() * 1.3);
    for (const QStringList& row : p.rows) {
      // A row may hold fewer cells than there are headings.
      if (c >= row.size()) continue;
      double cell = 0;
      if (p.textColumns.contains(int(c))) {
        // A name of 40 characters counts as 22, so it wraps at its spaces instead of squeezing the
        // figures' columns.
        cell = std::min<double>(row[c].size(), 22);
      } else {
        cell = row[c].size();
      }
      n = std::max(n, cell);
    }
    need << n + 2;  // the cell's padding
  }
  double sum = 0;
  for (double n : need) sum += n;
  QList<int> percents;
  // Needs of 8, 24 and 12 sum to 44 and give 18, 55 and 27 percent. Rounding goes column by
  // column, so the sum may miss 100 slightly: three equal columns get 33 each.
  for (double n : need) percents << std::max(1, int(std::lround(n / std::max(1.0, sum) * 100)));
  return percents;
}

QString Coloured(const QString& text, const QColor& color, bool bold = false) {
  // Both texts go in with a single arg call, so a "%1" typed by the user is not taken for a place
  // to fill.
  QString html =
      QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(), Escaped(text));
  return bold ? QStringLiteral("<b>%1</b>").arg(html) : html;
}

}  // namespace

QString RecipeHtml(const RecipePrintout& p) {
  QString html;
  html += QStringLiteral("<h2>Receptura zakládky</h2>");
  html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  const auto field = [&html](const QString& name, const QString& value) {
    html += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                .arg(name, Escaped(value));
  };
  field(QStringLiteral("Zakládka:"), p.pileName);
  field(QStringLiteral("Datum:"), p.date);
  if (!p.note.isEmpty()) field(QStringLiteral("Poznámka:"), p.note);
  field(QStringLiteral("Katalog:"),
        p.catalogue.isEmpty() ? QStringLiteral("žádný není otevřen") : p.catalogue);
  if (!p.bucket.isEmpty()) field(QStringLiteral("Lžíce nakladače:"), p.bucket);
  html += QStringLiteral("</table><p></p>");

  html += QStringLiteral(
      "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
      "style=\"border-collapse:collapse; font-size:8pt\"><tr>");
  const QList<int> percents = ColumnPercents(p);
  for (qsizetype c = 0; c < p.headings.size(); ++c) {
    // The number is filled in before the heading, so a percent sign in the heading's text is left
    // alone.
    html += QStringLiteral("<th width=\"%1%\">%2</th>").arg(percents[c]).arg(Heading(p.headings[c]));
  }
  html += QStringLiteral("</tr>");
  for (size_t r = 0; r < p.rows.size(); ++r) {
    // The last row counts as totals only when another row stands before it.
    const bool totals = r + 1 == p.rows.size() && p.rows.size() > 1;
    html += QStringLiteral("<tr>");
    for (qsizetype c = 0; c < p.rows[r].size(); ++c) {
      // The material and the basis read from the left, the figures from the right.
      const bool text = p.textColumns.contains(int(c));
      QString cell = Escaped(p.rows[r][c]);
      if (totals) cell = QStringLiteral("<b>%1</b>").arg(cell);
      html += QStringLiteral("<td align=\"%1\">%2</td>")
                  .arg(text ? QStringLiteral("left") : QStringLiteral("right"), cell);
    }
    html += QStringLiteral("</tr>");
  }
  if (p.rows.empty()) {
    html +=
        QStringLiteral("<tr><td colspan=\"%1\">Směs je prázdná.</td></tr>").arg(p.headings.size());
  }
  html += QStringLiteral("</table><p></p>");

  html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
  // A copy, because the printout is const and both lists go into one table, the main results
  // first.
  std::vector<RecipePrintout::Result> results = p.results;
  results.insert(results.end(), p.contents.begin(), p.contents.end());
  for (const RecipePrintout::Result& result : results) {
    QString value = result.value.isEmpty() ? QStringLiteral("–") : result.value;
    if (!result.unit.isEmpty()) value += QStringLiteral(" ") + result.unit;
    html += QStringLiteral(
                "<tr><td><b>%1</b>&nbsp;&nbsp;</td><td "
                "align=\"right\">%2</td><td>&nbsp;&nbsp;%3</td></tr>")
                .arg(Heading(result.heading), Coloured(value, result.color, true),
                     Coloured(result.judgement, result.judgementColor));
  }
  html += QStringLiteral("</table>");

  if (!p.checks.empty()) {
    html += QStringLiteral("<h3>Posouzení směsi (orientační)</h3><table cellspacing=\"0\" cellpadding=\"2\">");
    for (const RecipePrintout::Check& c : p.checks) {
      html += QStringLiteral("<tr><td>%1&nbsp;&nbsp;</td><td>%2</td></tr>")
                  .arg(Coloured(c.outcome, c.color, true), Heading(c.text));
    }
    html += QStringLiteral("</table>");
    if (!p.checkNote.isEmpty())
      html += QStringLiteral("<p style=\"color:#808080\">%1</p>").arg(Escaped(p.checkNote));
  }

  if (!p.sources.empty()) {
    html += QStringLiteral("<h3>Prameny údajů katalogu</h3>");
    for (const auto& [material, source] : p.sources) {
      html += QStringLiteral("<p><b>%1:</b> %2</p>").arg(Escaped(material), Escaped(source));
    }
  }
  html += QStringLiteral("<p style=\"color:#808080\">Sestaveno programem MURVELA 2.00.</p>");
  return html;
}

bool PrintRecipe(QPrinter& printer, const RecipePrintout& printout) {
  QTextDocument document;
  document.setDefaultFont(ControlFont(Face::Arial, 9));
  // Has to come before the layout: it makes point sizes convert with the printer's resolution.
  // Without it the text would be measured for the screen and come out tiny on a high-resolution
  // page.
  document.documentLayout()->setPaintDevice(&printer);
  document.setHtml(RecipeHtml(printout));
  document.setDocumentMargin(0);

  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  // Longer than the page: lay it out wider and paint it smaller, until it fits.
  double scale = 1;
  document.setTextWidth(page.width());
  // With a page 1000 wide and 1400 high and a text 2000 high, the scale becomes 0.7 and the layout
  // width about 1429. The wider lines wrap less; if the height drops to 1600, it paints 1120 high
  // and the loop ends. The scale stops at 0.2 and the rounds at eight.
  for (int round = 0; round < 8 && document.size().height() * scale > page.height(); ++round) {
    scale = std::max(0.2, scale * page.height() / (document.size().height() * scale));
    document.setTextWidth(page.width() / scale);
  }
  painter.scale(scale, scale);
  // The painter is scaled already, so the rectangle is the page in the document's units: at a
  // scale of 0.5, a page 1000 wide is 2000 units.
  document.drawContents(&painter, QRectF(0, 0, page.width() / scale, page.height() / scale));
  return painter.end();
}

}  // namespace murvela::ui
