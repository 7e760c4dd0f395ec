// The About window: caption, size, picture, labels and the credits column's layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QTest>

#include "ui/credits.h"
#include "ui/about_window.h"
#include "ui/twips.h"
#include "ui_test_support.h"

namespace murvela::ui {
namespace {

using testing::StartedProgram;
using testing::WaitActive;

class AboutWindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (LogicalDpi() != 96.0) GTEST_SKIP() << "the layout's pixels are checked at 96 dpi";
    QTest::mouseClick(program.window().infoButton, Qt::LeftButton);
    about = program.aboutWindow();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(WaitActive(about));
  }
  void TearDown() override {
    if (program.aboutWindow() != nullptr) program.aboutWindow()->close();
  }

  // The credits line under the middle of `label`'s first text line.
  int LineUnder(const Label* label) const {
    const int middle = label->y() + label->lineHeight() / 2;
    return (middle - about->creditsLabel->y()) / about->creditsLabel->lineHeight();
  }

  StartedProgram program;
  AboutWindow* about = nullptr;
};

TEST_F(AboutWindowLayout, CaptionSizeAndFrame) {
  EXPECT_EQ(about->windowTitle(), QStringLiteral("Autor - ") + credits::AuthorName());
  EXPECT_FALSE(credits::AuthorName().isEmpty());
  EXPECT_EQ(about->size(), QSize(391, 293));
  EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
  const QRect screen = about->screen()->availableGeometry();
  EXPECT_LE(std::abs(about->frameGeometry().center().x() - screen.center().x()), 1);
}

TEST_F(AboutWindowLayout, LabelsPlacesFontsAndStacking) {
  EXPECT_EQ(about->creditsLabel->geometry(), QRect(273, 4, 117, 290));
  EXPECT_EQ(about->webAddressLabel->geometry(), QRect(272, 60, 97, 25));
  EXPECT_EQ(about->emailLabel->geometry(), QRect(270, 114, 119, 19));
  for (const Label* label : {about->creditsLabel, about->webAddressLabel, about->emailLabel}) {
    EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Liberation Serif"));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
  }
  EXPECT_EQ(about->creditsLabel->font().weight(), QFont::Normal);
  EXPECT_EQ(about->webAddressLabel->font().weight(), QFont::Bold);
  EXPECT_EQ(about->emailLabel->font().weight(), QFont::Bold);
  EXPECT_TRUE(about->creditsLabel->isOpaque());
  EXPECT_FALSE(about->webAddressLabel->isOpaque());
  EXPECT_FALSE(about->emailLabel->isOpaque());
  EXPECT_EQ(about->webAddressLabel->align(), Label::Align::Left);
  EXPECT_EQ(about->emailLabel->align(), Label::Align::Center);
  EXPECT_EQ(about->webAddressLabel->caption(), credits::WebAddress());
  EXPECT_EQ(about->emailLabel->caption(), credits::EmailAddress());
  const QObjectList& stack = about->children();
  EXPECT_GT(stack.indexOf(about->webAddressLabel), stack.indexOf(about->emailLabel));
  EXPECT_GT(stack.indexOf(about->emailLabel), stack.indexOf(about->creditsLabel));
}

TEST_F(AboutWindowLayout, CreditsTextPieceByPiece) {
  const QString blanks44(44, QLatin1Char(' '));
  const QString blanks69(69, QLatin1Char(' '));
  const QString expected =
      QStringLiteral("Tento program je neprodejný a je volně") + QStringLiteral("     ") +
      QStringLiteral("k dispozici na") + QStringLiteral("    ") +
      QStringLiteral("webových stránkách") + blanks44 +
      QStringLiteral("Jakékoli připomínky zasílejte, prosím, na e-mail:") + blanks69 +
      QStringLiteral("V této databázi jsou použity organické materiály a jejich vlastnosti "
                     "převzaté a upravené z publikace:") +
      QStringLiteral("  ") + credits::Citation() + QStringLiteral(" ");
  EXPECT_EQ(credits::CreditsText(), expected);
  EXPECT_EQ(about->creditsLabel->caption(), expected);
  EXPECT_FALSE(credits::Citation().endsWith(QLatin1Char(' ')));

  QFile citation(QStringLiteral(MURVELA_SOURCE_DIR "/data/CITATION"));
  if (citation.open(QIODevice::ReadOnly)) {
    EXPECT_EQ(credits::Citation(), QString::fromUtf8(citation.readAll()).trimmed());
  }
}

TEST_F(AboutWindowLayout, TheAddressesLieOverTheColumnsEmptyLines) {
  const QStringList lines = about->creditsLabel->lines();
  const int web = LineUnder(about->webAddressLabel);
  const int mail = LineUnder(about->emailLabel);
  ASSERT_GT(web, 0);
  ASSERT_LT(mail, lines.size());
  EXPECT_TRUE(lines[web].trimmed().isEmpty()) << lines[web].toStdString();
  EXPECT_TRUE(lines[web - 1].trimmed().endsWith(QStringLiteral("stránkách")));
  EXPECT_TRUE(lines[mail].trimmed().isEmpty()) << lines[mail].toStdString();
  EXPECT_TRUE(lines[mail - 1].trimmed().endsWith(QStringLiteral("e-mail:")));
  // Every other line carries words.
  for (int i = 0; i < lines.size(); ++i) {
    if (i != web && i != mail) {
      EXPECT_FALSE(lines[i].trimmed().isEmpty()) << i;
    }
  }
  const QFontMetrics metrics(about->creditsLabel->font());
  for (const QString& line : lines) {
    EXPECT_LE(metrics.horizontalAdvance(line), about->creditsLabel->width()) << line.toStdString();
  }
}

TEST_F(AboutWindowLayout, TheCitationFitsTheColumn) {
  // The column holds 20 lines; the fixed pieces take 14 of them, which leaves six lines
  // (about 113 characters) for the citation in data/CITATION.
  const QStringList lines = about->creditsLabel->lines();
  EXPECT_LE(lines.size() * about->creditsLabel->lineHeight(), about->creditsLabel->height())
      << "the credits column is cut off at the bottom: the citation ("
      << credits::Citation().size() << " characters) takes " << lines.size() - 14
      << " lines, six fit";
}

TEST_F(AboutWindowLayout, NothingTakesTheFocusAndNoKeyClosesIt) {
  for (QWidget* w : about->findChildren<QWidget*>()) {
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
  }
  EXPECT_EQ(about->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == about);
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_Tab}) {
    QTest::keyClick(about, key);
  }
  EXPECT_TRUE(about->isVisible());
}

TEST_F(AboutWindowLayout, PictureDrawnUnscaledAndResizingMovesNothing) {
  const QImage photo = about->photo().toImage();
  about->resize(600, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(about->creditsLabel->geometry(), QRect(273, 4, 117, 290));
  EXPECT_EQ(about->emailLabel->geometry(), QRect(270, 114, 119, 19));
  const QImage shown = about->grab().toImage();
  if (photo.isNull()) GTEST_SKIP() << "this build has no photograph";
  EXPECT_EQ(photo.size(), QSize(266, 296));
  // The strip naming the catalogue covers the photograph's foot, and nothing more.
  const QRect strip = about->catalogueLabel->geometry();
  EXPECT_EQ(strip.left(), 0);
  EXPECT_EQ(strip.width(), 266);
  EXPECT_EQ(strip.bottom(), 292);
  EXPECT_GE(strip.top(), 250);
  for (QPoint p : {QPoint(0, 0), QPoint(100, 150), QPoint(265, strip.top() - 1)}) {
    EXPECT_EQ(shown.pixelColor(p), photo.pixelColor(p)) << p.x() << "," << p.y();
  }
  // Right of and below the picture: the button face.
  EXPECT_EQ(shown.pixelColor(500, 350), about->palette().color(QPalette::Window));
}

}  // namespace
}  // namespace murvela::ui
