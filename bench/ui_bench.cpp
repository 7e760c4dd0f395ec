// The mixture panel's two hot paths with 100 entries in the mixture, on the offscreen
// platform, under a decimal-comma locale (a fractional quantity then takes two writes of the
// quantity box, so two evaluations per step) and a decimal-point one:
// - one thumb-drag step: a mouse move of the held thumb, the handlers, and the repaint of
//   what changed (labels, quantity box, scale);
// - one keystroke in the quantity box, typed and painted the same way.
// Each also with the recipe sheet open beside the main window, following every step.
// Prints the median, mean and 99th percentile per step, and the median against the target
// (0.5 ms, 3% of a 60 Hz frame), and the sheet's cost as a ratio to the main window alone.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/questions.h"
#include "core/mixture.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/recipe_window.h"

namespace {

using Clock = std::chrono::steady_clock;

class SilentQuestions : public murvela::QuestionService {
 public:
  murvela::Answer ask(QWidget*, const QString&, const QString&, murvela::Buttons) override {
    return murvela::Answer::Cancel;
  }
  void tell(QWidget*, const QString&, const QString&, const QString& = QString()) override {}
};

struct Figures {
  double median, mean, p99;  // microseconds
};

Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  return {us[us.size() / 2], sum / double(us.size()), us[us.size() * 99 / 100]};
}

QRect Thumb(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Horizontal;
  option.state |= QStyle::State_Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                      bar);
}

void Report(const char* what, const char* locale, const Figures& f, int steps, int evaluations) {
  std::printf("%-36s %-8s median %7.1f us  mean %7.1f us  p99 %7.1f us  (%d steps, %d evaluations)"
              "  median/target %.2f  median/frame %.2f%%\n",
              what, locale, f.median, f.mean, f.p99, steps, evaluations, f.median / 500.0,
              f.median / 16667.0 * 100.0);
}

struct Medians {
  double drag = 0, key = 0;
};

Medians Run(const char* name, const murvela::NumberLocale& locale, bool withSheet) {
  SilentQuestions questions;
  murvela::Mixture mixture;
  murvela::ui::Program program(questions, locale, mixture);
  // Two materials in turn, so that every change of one quantity changes all three results.
  const bool comma = locale.decimalMark == ",";
  murvela::MaterialRecord straw, manure;
  straw.surovina = QStringLiteral("Sláma");
  straw.vlhkost = QStringLiteral("14");
  straw.uhlik = QStringLiteral("41");
  straw.dusik = comma ? QStringLiteral("0,5") : QStringLiteral("0.5");
  straw.fosfor = comma ? QStringLiteral("0,2") : QStringLiteral("0.2");
  straw.mereno = QStringLiteral("0");
  manure.surovina = QStringLiteral("Hnůj");
  manure.vlhkost = QStringLiteral("77");
  manure.uhlik = comma ? QStringLiteral("9,5") : QStringLiteral("9.5");
  manure.dusik = comma ? QStringLiteral("0,5") : QStringLiteral("0.5");
  manure.fosfor = comma ? QStringLiteral("0,31") : QStringLiteral("0.31");
  manure.mereno = QStringLiteral("0");
  int inserted = 0;
  program.setRecordReader([&] { return std::optional(inserted % 2 ? manure : straw); });
  program.start();
  murvela::ui::MainWindow* window = program.mainWindow();
  if (!QTest::qWaitForWindowExposed(window)) {
    std::printf("the main window was not shown\n");
    return {};
  }
  // 100 entries of 3 t each, then the last one current.
  for (; inserted < 100; ++inserted) {
    QTest::mouseClick(window->insertButton, Qt::LeftButton);
    QTest::keyClick(window->quantityBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->quantityBox, QStringLiteral("3"));
  }
  QApplication::processEvents();
  if (withSheet) {
    program.showRecipeWindow();
    if (!QTest::qWaitForWindowExposed(program.recipeWindow())) {
      std::printf("the recipe sheet was not shown\n");
      return {};
    }
    // The main window in front, as when the user drags its scale beside the sheet.
    window->raise();
    window->activateWindow();
    QApplication::processEvents();
  }
  const char* sheet = withSheet ? ", sheet open" : "";
  Medians medians;

  int evaluations = 0;
  QObject::connect(window->quantityBox, &murvela::ui::TextBox::change, [&] { ++evaluations; });

  // Thumb drag: hold the thumb, then move between two neighbouring pixels again and again.
  QScrollBar* bar = window->quantityScale;
  const QPoint grab = Thumb(bar).center();
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
  const int steps = 4000;
  std::vector<double> us, handlersUs;
  us.reserve(steps);
  handlersUs.reserve(steps);
  for (int i = 0; i < steps + 200; ++i) {
    // Far enough apart that every result changes its caption.
    const QPoint at(grab.x() + (i % 2 ? 300 : 20), grab.y());
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    if (i == 200) evaluations = 0;
    const auto start = Clock::now();
    QApplication::sendEvent(bar, &move);
    const auto handled = Clock::now();
    QApplication::processEvents();  // paints the labels, the box and the scale
    const auto end = Clock::now();
    if (i >= 200) {
      us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      handlersUs.push_back(std::chrono::duration<double, std::micro>(handled - start).count());
    }
  }
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grab);
  const Figures drag = Summarise(us);
  medians.drag = drag.median;
  Report((std::string("thumb-drag step") + sheet).c_str(), name, drag, steps, evaluations);
  Report("  of which the handlers", name, Summarise(handlersUs), steps, evaluations);

  // Keystrokes: type a digit, then take it back, into the box holding a quantity.
  QTest::mouseClick(window->quantityBox, Qt::LeftButton);
  QTest::keyClick(window->quantityBox, Qt::Key_End);
  us.clear();
  evaluations = 0;
  for (int i = 0; i < steps; ++i) {
    const auto start = Clock::now();
    if (i % 2 == 0) {
      QTest::keyClick(window->quantityBox, Qt::Key_5);
    } else {
      QTest::keyClick(window->quantityBox, Qt::Key_Backspace);
    }
    QApplication::processEvents();
    const auto end = Clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  const Figures key = Summarise(us);
  medians.key = key.median;
  Report((std::string("keystroke in quantity box") + sheet).c_str(), name, key, steps, evaluations);
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("mixture panel with 100 entries, offscreen, target 500 us per drag step\n");
  for (const auto& [name, locale] :
       {std::pair{"Czech", murvela::CzechNumberLocale()}, std::pair{"English", murvela::EnglishNumberLocale()}}) {
    const Medians alone = Run(name, locale, false);
    const Medians beside = Run(name, locale, true);
    if (alone.drag > 0 && alone.key > 0) {
      std::printf("%-36s %-8s drag step %.2fx, keystroke %.2fx of the main window alone\n",
                  "  with the sheet open", name, beside.drag / alone.drag, beside.key / alone.key);
    }
  }
  return 0;
}
