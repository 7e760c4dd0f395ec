// The main window as the layout tables give it: caption, frame, size, places, fonts, stacking,
// focus and texts at start.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "ui/about_window.h"
#include "ui/look.h"
#include "ui/resources.h"
#include "ui/twips.h"
#include "ui_test_support.h"

namespace murvela::ui {
namespace {

using testing::StartedProgram;

class MainWindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (LogicalDpi() != 96.0) GTEST_SKIP() << "the layout's pixels are checked at 96 dpi";
  }
  MainWindow& f() { return program.window(); }
  QWidget* Child(const char* name) {
    return f().findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  }
  // Whether `a` lies above `b` in the window's stacking order.
  bool Above(const char* a, const char* b) {
    const QObjectList& children = f().children();
    return children.indexOf(Child(a)) > children.indexOf(Child(b));
  }

  StartedProgram program;
};

TEST_F(MainWindowLayout, CaptionFrameAndSize) {
  EXPECT_EQ(f().windowTitle(), QStringLiteral("MURVELA 2.00 - Databáze organických materiálů"));
  EXPECT_FALSE(f().windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(f().windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(f().windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(f().size(), QSize(541, 453));
  EXPECT_EQ(f().palette().color(QPalette::Window), SystemColor(syscolor::kButtonFace));
  // Centred on the screen.
  const QRect screen = f().screen()->availableGeometry();
  EXPECT_LE(std::abs(f().frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(f().frameGeometry().center().y() - screen.center().y()), 1);
}

TEST_F(MainWindowLayout, FlowerIconOnBothWindows) {
  InitResources();
  if (!QFile::exists(kIconResource)) GTEST_SKIP() << "this build has no icon";
  const QImage icon(kIconResource);
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_FALSE(icon.hasAlphaChannel());
  EXPECT_FALSE(f().windowIcon().isNull());
  // The window shows exactly the embedded picture.
  EXPECT_EQ(f().windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32),
            icon.convertToFormat(QImage::Format_RGB32));
  QTest::mouseClick(f().infoButton, Qt::LeftButton);
  ASSERT_NE(program.aboutWindow(), nullptr);
  EXPECT_FALSE(program.aboutWindow()->windowIcon().isNull());
  program.aboutWindow()->close();
}

TEST_F(MainWindowLayout, PlacesAndFontsOfControls) {
  struct Case {
    const char* name;
    QRect pixels;
    const char* family;
    double points;
    bool bold;
  };
  const Case cases[] = {
      {"Command8", QRect(3, 2, 69, 24), "Liberation Sans", 8.25, false},
      {"Command3", QRect(80, 2, 69, 24), "Liberation Sans", 8.25, false},
      {"Command5", QRect(0, 296, 69, 24), "Liberation Sans", 8.25, false},
      {"Text9", QRect(88, 272, 129, 24), "Liberation Serif", 14.25, false},
      {"Text6", QRect(319, 276, 25, 19), "Liberation Serif", 9.75, true},
      {"Combo1", QRect(88, 304, 208, 21), "Liberation Sans", 8.25, false},
      {"Text7", QRect(133, 327, 65, 19), "Liberation Sans", 8.25, false},
      {"HScroll1", QRect(16, 352, 497, 17), nullptr, 0, false},
      {"Command6", QRect(496, 352, 33, 17), "Liberation Serif", 8.25, false},
      {"Label9(0)", QRect(12, 374, 81, 25), "Liberation Serif", 12, true},
      {"Label8", QRect(5, 392, 96, 57), "Liberation Sans", 36, true},
      {"Label13(0)", QRect(176, 400, 43, 48), "Liberation Sans", 27.75, true},
      {"Label9(3)", QRect(328, 384, 57, 17), "Liberation Serif", 8.25, true},
      {"Label18", QRect(272, 392, 97, 57), "Liberation Sans", 36, true},
      {"Shape1", QRect(0, 264, 540, 187), nullptr, 0, false},
      // The one control added to the layout, in the free top right corner.
      {"recipeButton", QRect(453, 2, 85, 24), "Liberation Sans", 8.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = Child(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), c.pixels);
    if (c.family == nullptr) continue;
    const QFontInfo info(w->font());
    EXPECT_EQ(info.family(), QString::fromLatin1(c.family));
    EXPECT_DOUBLE_EQ(w->font().pointSizeF(), c.points);
    EXPECT_EQ(w->font().weight(), c.bold ? QFont::Bold : QFont::Normal);
    EXPECT_FALSE(w->font().italic());
  }
}

TEST_F(MainWindowLayout, TheRecipeButtonCoversNothingAndShowsItsWholeCaption) {
  QPushButton* button = f().recipeButton;
  EXPECT_EQ(button->text(), QStringLiteral("Receptura…"));
  for (QWidget* w : f().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w != button && w->isVisible()) {
      EXPECT_FALSE(w->geometry().intersects(button->geometry())) << w->objectName().toStdString();
    }
  }
  EXPECT_TRUE(f().rect().contains(button->geometry()));
  EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->sizeHint().width());
  EXPECT_LE(button->sizeHint().width(), button->width());
}

TEST_F(MainWindowLayout, EndButtonsCoverTheScaleArrows) {
  QScrollBar* bar = f().quantityScale;
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Horizontal;
  option.state |= QStyle::State_Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  const auto arrow = [&](QStyle::SubControl control) {
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, control, bar)
        .translated(bar->pos());
  };
  const QRect left = arrow(QStyle::SC_ScrollBarSubLine);
  const QRect right = arrow(QStyle::SC_ScrollBarAddLine);
  EXPECT_TRUE(f().scaleStartButton->geometry().contains(left)) << left.x() << "," << left.width();
  EXPECT_TRUE(f().scaleEndButton->geometry().contains(right)) << right.x() << "," << right.width();
  EXPECT_EQ(f().childAt(left.center()), f().scaleStartButton);
  EXPECT_EQ(f().childAt(right.center()), f().scaleEndButton);
}

TEST_F(MainWindowLayout, StackingRules) {
  // Controls that are windows of their own lie above everything drawn on the surface.
  for (const char* windowed : {"Command2", "HScroll1", "Text6", "Text9", "Combo1"}) {
    for (const char* surface : {"Label7(0)", "Label5", "Label6", "Label8", "Shape1"}) {
      EXPECT_TRUE(Above(windowed, surface)) << windowed << " over " << surface;
    }
  }
  EXPECT_TRUE(Above("Command2", "HScroll1"));
  EXPECT_TRUE(Above("Command6", "HScroll1"));
  EXPECT_TRUE(Above("Text7", "Label5"));  // the box overlaps its caption's right edge
  // Headings across their frames' top edges, values and units above the frames.
  EXPECT_TRUE(Above("Label9(0)", "Label10"));
  EXPECT_TRUE(Above("Label8", "Label10"));
  EXPECT_TRUE(Above("Label9(1)", "Label12"));
  EXPECT_TRUE(Above("Label11", "Label12"));
  EXPECT_TRUE(Above("Label13(0)", "Label12"));
  EXPECT_TRUE(Above("Label9(2)", "Label16"));
  EXPECT_TRUE(Above("Label18", "Label16"));
  // Subscripts over the main letters.
  EXPECT_TRUE(Above("Label9(3)", "Label9(2)"));
  // Opaque headings, transparent values.
  EXPECT_TRUE(f().cnRatioHeading->isOpaque());
  EXPECT_FALSE(f().cnRatioResult->isOpaque());
  EXPECT_FALSE(f().phosphateSubscripts->isOpaque());
  EXPECT_TRUE(f().cnRatioFrame->hasBorder());
}

TEST_F(MainWindowLayout, ColoursAtStart) {
  EXPECT_EQ(f().cnRatioResult->foreColor(), 0x00008000u);
  EXPECT_EQ(f().moistureResult->foreColor(), 0x00800000u);
  EXPECT_EQ(f().phosphateResult->foreColor(), 0x00808080u);
  EXPECT_EQ(ColorFromValue(f().dryMatterUnit->foreColor()), QColor(128, 128, 128));
  EXPECT_EQ(f().entryHeader->palette().color(QPalette::Base), SystemColor(syscolor::kScrollBar));
  EXPECT_EQ(f().entryCountBox->palette().color(QPalette::Base), SystemColor(syscolor::kMenu));
  EXPECT_EQ(ColorFromValue(0x000000FF), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromValue(0x80000011), SystemColor(syscolor::kGrayText));
}

TEST_F(MainWindowLayout, FocusOrderAndNoVisibleFocusAtStart) {
  EXPECT_EQ(QApplication::focusWidget(), &f());
  QStringList order;
  for (QWidget* w = f().deleteButton; order.size() < 20; w = w->nextInFocusChain()) {
    if (w == &f()) break;
    if (w->parentWidget() == &f() && (w->focusPolicy() & Qt::TabFocus)) order << w->objectName();
  }
  QStringList expected{"Command3", "Command4", "Text7", "Command5", "Text6", "Text9", "Combo1",
                       "Command8"};
  if (f().grid != nullptr) expected << "DBGrid1";
  expected << "HScroll1" << "Command2" << "Command6" << "recipeButton";
  EXPECT_EQ(order, expected);
  for (const char* name : {"Label8", "Label5", "Shape1", "Data1"}) {
    if (QWidget* w = Child(name)) {
      EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << name;
    }
  }
  // Tab from the window goes to the first control; locked boxes take the focus.
  QTest::keyClick(&f(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f().deleteButton);
  EXPECT_TRUE(f().entryHeader->isLocked());
  EXPECT_TRUE(f().entryCountBox->isLocked());
  EXPECT_FALSE(f().quantityBox->isLocked());
}

TEST_F(MainWindowLayout, TextsAtStartAndAccessibleNames) {
  EXPECT_EQ(f().entryCountCaption->caption(), QStringLiteral("z celkového počtu"));
  EXPECT_EQ(f().quantityCaption->caption(), QStringLiteral("množství:"));
  EXPECT_EQ(f().phosphateHeading->caption(), QStringLiteral("P O"));
  EXPECT_EQ(f().phosphateSubscripts->caption(), QStringLiteral("2   5 "));
  EXPECT_EQ(f().dryMatterUnit->caption(), QStringLiteral("suš."));
  EXPECT_EQ(f().removeAllButton->text(), QStringLiteral("Odebrat vše"));
  EXPECT_EQ(f().insertButton->text(), QStringLiteral("Vložit"));
  EXPECT_FALSE(f().insertButton->text().contains(QLatin1Char('&')));  // no access keys
  for (QWidget* w : f().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->isVisible() && w->objectName() != QLatin1String("Shape1")) {
      EXPECT_FALSE(w->accessibleName().isEmpty() && w->accessibleDescription().isEmpty())
          << w->objectName().toStdString();
    }
  }
  // A result is read by its name, which is the value shown.
  f().cnRatioResult->setCaption(QStringLiteral("31,2"));
  QAccessibleInterface* ratio = QAccessible::queryAccessibleInterface(f().cnRatioResult);
  ASSERT_NE(ratio, nullptr);
  EXPECT_EQ(ratio->text(QAccessible::Name), QStringLiteral("31,2"));
  EXPECT_EQ(ratio->text(QAccessible::Description), QStringLiteral("Poměr C:N"));
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(f().quantityBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("množství"));
  // The entry list keeps its name once it shows an entry; the entry is its value.
  f().entryList->setListItem(0, QStringLiteral(" 1. Sláma"));
  f().entryList->setText(QStringLiteral(" 1. Sláma"));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f().entryList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::ComboBox);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("suroviny směsi"));
  EXPECT_EQ(list->text(QAccessible::Value), QStringLiteral(" 1. Sláma"));
  ASSERT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(1)->object(), f().entryList->lineEdit());
  EXPECT_EQ(list->indexOfChild(list->child(0)), 0);
}

TEST_F(MainWindowLayout, ResizingMovesNothing) {
  std::vector<QRect> before;
  const auto children = f().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) before.push_back(w->geometry());
  f().resize(300, 200);
  QCoreApplication::processEvents();
  f().resize(900, 700);
  QCoreApplication::processEvents();
  for (qsizetype i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i]->geometry(), before[size_t(i)]) << children[i]->objectName().toStdString();
  }
}

}  // namespace
}  // namespace murvela::ui
