// The floors for start-up: the least a Qt Widgets program does to show one empty window of the
// main window's size; with the argument "text", that window with one line of text where the
// main window shows the catalogue's first record (the cost of the first font and glyphs); with
// "fonts", the texts of the main window's first screen in the same fonts at the same sizes,
// drawn as plainly as Qt allows (the cost of every font, glyph and line the window shows,
// without its controls).
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <cstring>

namespace {

// The first family of `wanted` that is installed, as the program names its faces.
QFont Face(std::initializer_list<const char*> wanted, double points, bool bold) {
  const QStringList installed = QFontDatabase::families();
  QString family = QString::fromUtf8(*wanted.begin());
  for (const char* name : wanted) {
    if (installed.contains(QString::fromUtf8(name), Qt::CaseInsensitive)) {
      family = QString::fromUtf8(name);
      break;
    }
  }
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The grid's visible rows: captions, record marks and cells, each text drawn once.
class Cells : public QWidget {
 public:
  explicit Cells(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    static const char* const kNames[] = {
        "Hnůj skotu",     "Hnůj prasat", "Koňský hnůj", "Ovčí hnůj",
        "Chlévský hnůj, průměrný", "Pšeničná sláma", "Žitná sláma", "Ječná sláma",
        "Ovesná sláma",   "Kukuřičná sláma (stonky)", "Řepková sláma", "Sláma luskovin"};
    static const char* const kNumbers[] = {"77,00", "19,00", "9,50", "0,50", "19", "0,31"};
    static const char* const kCaptions[] = {"surovina", "údaje v sušině", "vlhkost  (%)",
                                            "org. látky  (%)", "uhlík  (%)", "dusík  (%)",
                                            "C:N", "fosfor  (%)"};
    static const int kWidths[] = {167, 79, 48, 58, 40, 38, 31, 40};
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFont cells = Face({"Times New Roman", "Liberation Serif"}, 8.25, false);
    p.setFont(Face({"Times New Roman", "Liberation Serif"}, 8.25, true));
    for (int c = 0, x = 16; c < 8; x += kWidths[c++])
      p.drawText(QRect(x, 0, kWidths[c], 30), Qt::AlignCenter | Qt::TextWordWrap,
                 QString::fromUtf8(kCaptions[c]));
    p.setFont(cells);
    p.drawText(QRect(0, 32, 16, 15), Qt::AlignCenter, QStringLiteral("▶"));
    for (int r = 0; r < 12; ++r) {
      const int y = 32 + r * 15;
      int x = 16;
      p.drawText(QRect(x + 3, y, kWidths[0] - 6, 15), Qt::AlignVCenter | Qt::AlignLeft,
                 QString::fromUtf8(kNames[r]));
      x += kWidths[0];
      p.drawText(QRect(x + 3, y, kWidths[1] - 6, 15), Qt::AlignVCenter | Qt::AlignLeft,
                 QStringLiteral("False"));
      x += kWidths[1];
      for (int c = 0; c < 6; x += kWidths[2 + c++])
        p.drawText(QRect(x + 3, y, kWidths[2 + c] - 6, 15), Qt::AlignVCenter | Qt::AlignRight,
                   QString::fromUtf8(kNumbers[c]));
    }
  }
};

void AddLabel(QWidget* window, const QString& text, const QFont& font, QRect place) {
  auto* label = new QLabel(text, window);
  label->setFont(font);
  label->setGeometry(place);
}

// The main window's first screen as texts only.
void AddFonts(QWidget* window) {
  const QFont sans = Face({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"},
                          8.25, false);
  const auto serif = [](double points, bool bold) {
    return Face({"Times New Roman", "Liberation Serif"}, points, bold);
  };
  const auto arial = [](double points, bool bold) {
    return Face({"Arial", "Liberation Sans"}, points, bold);
  };
  auto* cells = new Cells(window);
  cells->setGeometry(0, 32, 537, 225);
  int y = 0;
  for (const char* caption : {"Info", "Smazat", "Vložit", "Odebrat vše", "z celkového počtu",
                              "množství:", "t"})
    AddLabel(window, QString::fromUtf8(caption), sans, QRect(0, 260 + 16 * y++, 80, 16));
  // The navigator: a face this machine may lack, so the configuration's stand-in.
  QFont navigator(QStringLiteral("MS Sans Serif"));
  navigator.setPointSizeF(8.25);
  AddLabel(window, QString::fromUtf8("|◀ ◀ ▶ ▶| údaje v původní hmotě"), navigator,
           QRect(200, 0, 300, 20));
  auto* entry = new QLineEdit(QStringLiteral("0. SUROVINA"), window);
  entry->setFont(serif(14.25, false));
  entry->setGeometry(90, 270, 130, 24);
  AddLabel(window, QStringLiteral("0"), serif(9.75, true), QRect(320, 275, 20, 16));
  AddLabel(window, QStringLiteral("0 t"), serif(8.25, false), QRect(10, 352, 30, 16));
  AddLabel(window, QStringLiteral("100 t"), serif(8.25, false), QRect(495, 352, 40, 16));
  AddLabel(window, QStringLiteral("2   5 "), serif(8.25, true), QRect(330, 390, 40, 16));
  y = 0;
  for (const char* heading : {"Poměr C:N", "Vlhkost", "P O"})
    AddLabel(window, QString::fromUtf8(heading), serif(12, true), QRect(100 * y++, 374, 100, 20));
  AddLabel(window, QStringLiteral("0,00"), arial(36, true), QRect(270, 390, 110, 60));
  AddLabel(window, QStringLiteral("%"), arial(27.75, true), QRect(180, 395, 40, 50));
  AddLabel(window, QString::fromUtf8("suš."), arial(12, true), QRect(395, 420, 40, 20));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("MURVELA"));
  window.resize(541, 453);
  if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
    auto* line = new QLabel(QStringLiteral("Hnůj skotu"), &window);
    line->setGeometry(20, 62, 150, 16);
  }
  if (argc > 1 && std::strcmp(argv[1], "fonts") == 0) AddFonts(&window);
  window.show();
  return app.exec();
}
