// Start-up, activation, "Info", "Odebrat vše" and the end of the program, with real windows
// on the offscreen platform.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "ui/about_window.h"
#include "ui/message_boxes.h"
#include "ui_test_support.h"

namespace murvela::ui {
namespace {

using testing::StartedProgram;
using testing::Record;
using testing::Settle;
using testing::WaitActive;

class WindowLife : public ::testing::Test {
 protected:
  WindowLife() : program(EnglishNumberLocale(), MainWindow::RecordReader{}) {
    QObject::connect(&program.program, &Program::activation, [this](QWidget* w) {
      if (w == program.mainWindow()) ++mainActivations;
    });
  }
  ~WindowLife() override {
    if (AboutWindow* about = program.aboutWindow()) about->close();
    Settle();
  }

  MainWindow& f() { return program.window(); }
  const MixtureLedger& ledger() { return program.mixture.ledger; }

  // Two entries, the second with 5 t.
  void BuildMixture() {
    program.record = Record(QStringLiteral("A"), QStringLiteral("60"), QStringLiteral("40"),
                            QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0.5"));
    QTest::mouseClick(f().insertButton, Qt::LeftButton);
    QTest::mouseClick(f().insertButton, Qt::LeftButton);
    QTest::mouseClick(f().quantityBox, Qt::LeftButton);
    QTest::keyClick(f().quantityBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f().quantityBox, QStringLiteral("5"));
    ASSERT_EQ(ledger().slot(2).quantity, 5.0f);
  }

  AboutWindow* OpenAbout() {
    QTest::mouseClick(f().infoButton, Qt::LeftButton);
    AboutWindow* about = program.aboutWindow();
    EXPECT_NE(about, nullptr);
    EXPECT_TRUE(WaitActive(about));
    return about;
  }

  StartedProgram program;
  int mainActivations = 0;
};

TEST_F(WindowLife, TheLoadsActivationResetsTheEvaluation) {
  // Start-up: the activation after the load wrote the phosphate result over its design-time
  // "0,15".
  EXPECT_EQ(f().phosphateResult->text(), QStringLiteral("0.00"));
  BuildMixture();
  ASSERT_NE(f().phosphateResult->text(), QStringLiteral("0.00"));

  QTest::mouseClick(f().removeAllButton, Qt::LeftButton);  // "Odebrat vše"
  Settle();
  ASSERT_TRUE(WaitActive(program.mainWindow()));
  EXPECT_EQ(mainActivations, 1);
  EXPECT_EQ(ledger().slot(2).quantity, 0.0f);
  EXPECT_EQ(program.mixture.totals.allZero, 1);
  EXPECT_EQ(f().phosphateResult->text(), QStringLiteral("0.00"));
}

TEST_F(WindowLife, ComingBackFromTheAboutWindowKeepsTheMixture) {
  BuildMixture();
  const QString ratio = f().cnRatioResult->text();
  const QString phosphate = f().phosphateResult->text();

  OpenAbout();
  f().activateWindow();  // a click back into the main window
  ASSERT_TRUE(WaitActive(&f()));
  EXPECT_EQ(mainActivations, 1);

  AboutWindow* about = OpenAbout();
  about->close();  // hands the activation back to the main window
  Settle();
  ASSERT_TRUE(WaitActive(&f()));
  EXPECT_EQ(mainActivations, 2);

  EXPECT_EQ(ledger().count(), 2);
  EXPECT_EQ(ledger().slot(2).quantity, 5.0f);
  EXPECT_EQ(f().quantityBox->text(), QStringLiteral("5"));
  EXPECT_EQ(f().quantityScale->value(), 500);
  EXPECT_EQ(f().cnRatioResult->text(), ratio);
  EXPECT_EQ(f().phosphateResult->text(), phosphate);
}

TEST_F(WindowLife, MessageBoxesAndOtherProgramsAreNoActivation) {
  const int before = mainActivations;
  // A real message box of the program, answered by a click on its button.
  MessageBoxQuestions boxes;
  QTimer::singleShot(100, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      box->buttons().first()->click();
    }
  });
  boxes.tell(&f(), QStringLiteral("Zpráva"), QStringLiteral("Titulek"));
  WaitActive(&f());
  // Another program's window, then back.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(WaitActive(&other));
  f().activateWindow();
  ASSERT_TRUE(WaitActive(&f()));
  EXPECT_EQ(mainActivations, before);
}

TEST_F(WindowLife, MessageBoxButtonsAndCancel) {
  MessageBoxQuestions boxes;
  struct Case {
    Buttons buttons;
    const char* press;  // a button's text, "" to close the box, "Esc" for the key
    Answer expected;
  };
  // Without "Storno", Esc and closing answer "Ne", the answer that changes nothing.
  const Case cases[] = {{Buttons::YesNo, "Ano", Answer::Yes},
                        {Buttons::YesNo, "Ne", Answer::No},
                        {Buttons::YesNo, "", Answer::No},
                        {Buttons::YesNo, "Esc", Answer::No},
                        {Buttons::YesNoCancel, "Storno", Answer::Cancel},
                        {Buttons::YesNoCancel, "", Answer::Cancel},
                        {Buttons::YesNoCancel, "Esc", Answer::Cancel}};
  for (const Case& c : cases) {
    QStringList seen;
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) seen << b->text();
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Ano"));
      if (*c.press == 0) {
        box->close();
        return;
      }
      if (qstrcmp(c.press, "Esc") == 0) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QString::fromUtf8(c.press)) b->click();
      }
    });
    EXPECT_EQ(boxes.ask(&f(), QStringLiteral("Otázka?"), QStringLiteral("Dotaz!!!"), c.buttons),
              c.expected)
        << c.press;
    seen.sort();
    const QStringList expected = c.buttons == Buttons::YesNo
                                     ? QStringList{"Ano", "Ne"}
                                     : QStringList{"Ano", "Ne", "Storno"};
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(WindowLife, AChoiceShowsItsButtonsInOrderAndEscMeansTheLast) {
  MessageBoxQuestions boxes;
  const QStringList buttons{QStringLiteral("První"), QStringLiteral("Druhá"), QStringLiteral("Poslední")};
  for (const char* press : {"Druhá", "Esc", ""}) {
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QList<QAbstractButton*> shown = box->buttons();
      std::sort(shown.begin(), shown.end(),
                [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
      QStringList texts;
      for (QAbstractButton* b : shown) texts << b->text();
      EXPECT_EQ(texts, buttons);
      EXPECT_EQ(box->defaultButton()->text(), buttons.front());
      if (*press == 0) box->close();
      else if (qstrcmp(press, "Esc") == 0) QTest::keyClick(box, Qt::Key_Escape);
      else shown[1]->click();
    });
    EXPECT_EQ(boxes.choose(&f(), QStringLiteral("Co dál?"), QStringLiteral("MURVELA"), buttons),
              qstrcmp(press, "Druhá") == 0 ? 1 : 2)
        << press;
  }
}

TEST_F(WindowLife, ANoticesDetailsShowOnlyUnderPodrobnosti) {
  MessageBoxQuestions boxes;
  const QString details = QStringLiteral("/tmp/org_mat.mdb: too short for an Access database (0 bytes)");
  bool checked = false;
  QTimer::singleShot(100, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* edit = box->findChild<QTextEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), details);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(box->text().contains(details));
    QAbstractButton* toggle = nullptr;
    QStringList names;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
      names << b->text();
      if (b->text() == QString::fromUtf8("Podrobnosti…")) toggle = b;
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("OK"), QString::fromUtf8("Podrobnosti…")}));
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Skrýt podrobnosti"));
    EXPECT_GE(toggle->width(), toggle->fontMetrics().horizontalAdvance(toggle->text()));
    toggle->click();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(toggle->text(), QString::fromUtf8("Podrobnosti…"));
    checked = true;
    box->defaultButton()->click();
  });
  boxes.tell(&f(), QStringLiteral("Soubor je prázdný."), QStringLiteral("MURVELA"), details);
  EXPECT_TRUE(checked);
  // Without details there is no such button.
  QTimer::singleShot(100, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QTextEdit*>(), nullptr);
    EXPECT_EQ(box->findChildren<QAbstractButton*>().size(), 1);
    box->defaultButton()->click();
  });
  boxes.tell(&f(), QStringLiteral("Zpráva"), QStringLiteral("MURVELA"));
}

TEST_F(WindowLife, TwoInfoClicksGiveOneAboutWindow) {
  AboutWindow* first = OpenAbout();
  f().activateWindow();
  ASSERT_TRUE(WaitActive(&f()));
  AboutWindow* second = OpenAbout();
  EXPECT_EQ(first, second);
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<AboutWindow*>(w) != nullptr && w->isVisible()) ++shown;
  }
  EXPECT_EQ(shown, 1);
}

TEST_F(WindowLife, RemoveAllGivesAFreshCentredWindowAndKeepsTheAboutWindow) {
  BuildMixture();
  AboutWindow* about = OpenAbout();
  MainWindow* old = &f();
  old->activateWindow();
  ASSERT_TRUE(WaitActive(old));
  old->move(5, 5);
  old->resize(300, 200);
  QTest::mouseClick(old->removeAllButton, Qt::LeftButton);
  Settle();
  MainWindow* fresh = program.mainWindow();
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(WaitActive(fresh));
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->size(), MainWindow::designSize());
  const QRect screen = fresh->screen()->availableGeometry();
  EXPECT_LE(std::abs(fresh->frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(fresh->frameGeometry().center().y() - screen.center().y()), 1);
  EXPECT_EQ(fresh->entryList->count(), 0);
  EXPECT_EQ(fresh->quantityBox->text(), QString());
  EXPECT_EQ(fresh->entryCountBox->text(), QStringLiteral("0"));
  EXPECT_EQ(fresh->entryHeader->text(), QStringLiteral(" 0. SUROVINA"));
  EXPECT_EQ(ledger().count(), 0);
  EXPECT_EQ(program.aboutWindow(), about);
  EXPECT_TRUE(about->isVisible());
}

// Runs the event loop until the program ends by itself (0) or `limitMs` passes (-1).
int RunEventLoop(int limitMs) {
  QTimer::singleShot(limitMs, [] { QCoreApplication::exit(-1); });
  return QApplication::exec();
}

TEST_F(WindowLife, TheProgramEndsWithItsLastWindow) {
  AboutWindow* about = OpenAbout();
  bool runningWithTheAboutWindowAlone = false;
  QTimer::singleShot(0, [&] { f().close(); });
  QTimer::singleShot(300, [&] {
    runningWithTheAboutWindowAlone = program.mainWindow() == nullptr && about->isVisible();
    about->close();
  });
  EXPECT_EQ(RunEventLoop(5000), 0);
  EXPECT_TRUE(runningWithTheAboutWindowAlone);
  EXPECT_EQ(program.aboutWindow(), nullptr);
}

TEST_F(WindowLife, RemoveAllIsNoEndOfTheProgram) {
  // The main window alone: its reload leaves no window of ours shown for a moment.
  MainWindow* old = &f();
  bool running = false;
  QTimer::singleShot(0, [&] { QTest::mouseClick(old->removeAllButton, Qt::LeftButton); });
  QTimer::singleShot(300, [&] {
    running = program.mainWindow() != nullptr && program.mainWindow() != old &&
              program.mainWindow()->isVisible();
    QCoreApplication::exit(7);
  });
  EXPECT_EQ(RunEventLoop(5000), 7);
  EXPECT_TRUE(running);
}

}  // namespace
}  // namespace murvela::ui
