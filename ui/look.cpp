#include "ui/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace murvela::ui {

namespace {

struct SystemColorRole {
  int index;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The window system's colour indexes onto palette roles.
constexpr SystemColorRole kSystemColors[] = {
    {0, QPalette::Active, QPalette::Midlight},       // scroll-bar track
    {1, QPalette::Active, QPalette::Dark},           // desktop
    {2, QPalette::Active, QPalette::Highlight},      // active caption
    {3, QPalette::Inactive, QPalette::Highlight},    // inactive caption
    {4, QPalette::Active, QPalette::Window},         // menu
    {5, QPalette::Active, QPalette::Base},           // window background
    {6, QPalette::Active, QPalette::Shadow},         // window frame
    {7, QPalette::Active, QPalette::WindowText},     // menu text
    {8, QPalette::Active, QPalette::Text},           // window text
    {9, QPalette::Active, QPalette::HighlightedText},  // caption text
    {10, QPalette::Active, QPalette::Button},        // active border
    {11, QPalette::Inactive, QPalette::Button},      // inactive border
    {12, QPalette::Active, QPalette::Mid},           // application workspace
    {13, QPalette::Active, QPalette::Highlight},     // highlight
    {14, QPalette::Active, QPalette::HighlightedText},  // highlighted text
    {15, QPalette::Active, QPalette::Button},        // button face
    {16, QPalette::Active, QPalette::Dark},          // button shadow
    {17, QPalette::Disabled, QPalette::Text},        // grey (disabled) text
    {18, QPalette::Active, QPalette::ButtonText},    // button text
    {19, QPalette::Inactive, QPalette::WindowText},  // inactive caption text
    {20, QPalette::Active, QPalette::Light},         // button highlight
    {21, QPalette::Active, QPalette::Shadow},        // 3-D dark shadow
    {22, QPalette::Active, QPalette::Midlight},      // 3-D light
    {23, QPalette::Active, QPalette::ToolTipText},   // tooltip text
    {24, QPalette::Active, QPalette::ToolTipBase},   // tooltip background
};

}  // namespace

QColor SystemColor(int index) {
  const QPalette palette = QApplication::palette();
  for (const auto& entry : kSystemColors) {
    if (entry.index == index) return palette.color(entry.group, entry.role);
  }
  return palette.color(QPalette::Active, QPalette::Text);
}

QColor ColorFromValue(uint32_t value) {
  if (value & 0x80000000u) return SystemColor(int(value & 0xFFu));
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace {

// The face's families as the layout names them, left out those this machine lacks. A missing
// first family sends every font of that face through the font configuration's substitutes
// before the next family is tried; the families that exist give the same font at once.
QStringList InstalledFamilies(const QStringList& wanted) {
  const QStringList installed = QFontDatabase::families();
  QStringList present;
  for (const QString& family : wanted) {
    if (installed.contains(family, Qt::CaseInsensitive)) present << family;
  }
  // With none of them here the substitutes must choose, from the first name.
  return present.isEmpty() ? wanted : present;
}

const QStringList& FaceFamilies(Face face) {
  switch (face) {
    case Face::MsSansSerif: {
      // Where the face itself is missing, a sans serif of Arial's widths keeps the captions
      // within the places the layout gives them; wider desktop faces clip them. The desktop's
      // sans comes last.
      static const QStringList families = InstalledFamilies(
          {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
           QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
           QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
      return families;
    }
    case Face::TimesNewRoman: {
      static const QStringList families = InstalledFamilies(
          {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
      return families;
    }
    case Face::Arial:
      break;
  }
  static const QStringList families =
      InstalledFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  return families;
}

}  // namespace

void PrepareFonts() {
  for (Face face : {Face::MsSansSerif, Face::TimesNewRoman, Face::Arial}) FaceFamilies(face);
}

QFont ControlFont(Face face, double points, bool bold) {
  QFont font;
  font.setFamilies(FaceFamilies(face));
  switch (face) {
    case Face::MsSansSerif:
    case Face::Arial:
      font.setStyleHint(QFont::SansSerif);
      break;
    case Face::TimesNewRoman:
      font.setStyleHint(QFont::Serif);
      break;
  }
  font.setPointSizeF(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

}  // namespace murvela::ui
