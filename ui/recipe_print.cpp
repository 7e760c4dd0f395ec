#include "ui/recipe_print.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>

#include "ui/look.h"

namespace murvela::ui {

namespace {

QString Escaped(const QString& text) {
  return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// A heading with the digits of P2O5 set low.
QString Heading(const QString& text) {
  return Escaped(text).replace(QStringLiteral("P2O5"), QStringLiteral("P<sub>2</sub>O<sub>5</sub>"));
}

QString Coloured(const QString& text, const QColor& color, bool bold = false) {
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
  html += QStringLiteral("</table><p></p>");

  html += QStringLiteral(
      "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
      "style=\"border-collapse:collapse\"><tr>");
  for (const QString& h : p.headings) html += QStringLiteral("<th>%1</th>").arg(Heading(h));
  html += QStringLiteral("</tr>");
  for (size_t r = 0; r < p.rows.size(); ++r) {
    const bool totals = r + 1 == p.rows.size() && p.rows.size() > 1;
    html += QStringLiteral("<tr>");
    for (qsizetype c = 0; c < p.rows[r].size(); ++c) {
      // The material and the basis read from the left, the figures from the right.
      const bool text = c == 1 || c == p.rows[r].size() - 2;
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
  for (const RecipePrintout::Result& result : p.results) {
    QString value = result.value.isEmpty() ? QStringLiteral("–") : result.value;
    if (!result.unit.isEmpty()) value += QStringLiteral(" ") + result.unit;
    html += QStringLiteral(
                "<tr><td><b>%1</b>&nbsp;&nbsp;</td><td "
                "align=\"right\">%2</td><td>&nbsp;&nbsp;%3</td></tr>")
                .arg(Heading(result.heading), Coloured(value, result.color, true),
                     Coloured(result.judgement, result.judgementColor));
  }
  html += QStringLiteral("</table>");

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
  document.documentLayout()->setPaintDevice(&printer);
  document.setHtml(RecipeHtml(printout));
  document.setDocumentMargin(0);

  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  // Longer than the page: lay it out wider and paint it smaller, until it fits.
  double scale = 1;
  document.setTextWidth(page.width());
  for (int round = 0; round < 8 && document.size().height() * scale > page.height(); ++round) {
    scale = std::max(0.2, scale * page.height() / (document.size().height() * scale));
    document.setTextWidth(page.width() / scale);
  }
  painter.scale(scale, scale);
  document.drawContents(&painter, QRectF(0, 0, page.width() / scale, page.height() / scale));
  return painter.end();
}

}  // namespace murvela::ui
