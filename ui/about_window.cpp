/*
 * Builds a fixed layout of labels beside and over a photograph and keeps one of them, the
 * catalogue strip, in step with the program. The constructor sets everything up once, then calls
 * showCatalogue and connects it to catalogueChanged, so the first text and every later one take
 * the same path. The photograph is painted by the window itself, beneath its child labels. Closing
 * the window also tells the program to let go of it.
 */
#include "ui/about_window.h"

#include <QCloseEvent>
#include <QPainter>

#include "ui/credits.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/program.h"
#include "ui/resources.h"
#include "ui/twips.h"

namespace murvela::ui {

namespace {

// The parent owns the label, so nobody deletes it by hand. The object name is the form's old
// control name, while the accessible name is a readable one.
Label* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font,
                 const QString& accessibleName, const QRect& place) {
  auto* label = new Label(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  label->setCaption(caption);
  label->setAccessibleName(accessibleName);
  label->setGeometry(place);
  return label;
}

}  // namespace

AboutWindow::AboutWindow(Program& program)
    : QWidget(nullptr, kWindowFrame), program_(program) {
  SetUpWindow(this, "Form4", credits::AboutCaption());
  photo_.load(kPhotoResource);
  resize(designSize());

  const QFont regular = ControlFont(Face::TimesNewRoman, 8.25);
  const QFont bold = ControlFont(Face::TimesNewRoman, 8.25, true);

  creditsLabel = MakeLabel(this, "Label1", credits::CreditsText(), regular, QStringLiteral("O programu"),
                           TwipsRect(4095, 60, 1755, 4350));
  webAddressLabel = MakeLabel(this, "Label3", credits::WebAddress(), bold, QStringLiteral("webové stránky"),
                              TwipsRect(4080, 900, 1455, 375));
  // The label lies over the credits column, which has to show through around the text.
  webAddressLabel->setOpaque(false);
  emailLabel = MakeLabel(this, "Label2", credits::EmailAddress(), bold, QStringLiteral("e-mail"),
                         TwipsRect(4050, 1710, 1785, 285));
  emailLabel->setOpaque(false);
  emailLabel->setAlign(Label::Align::Center);

  // The web address above the e-mail address above the credits.
  creditsLabel->raise();
  emailLabel->raise();
  webAddressLabel->raise();

  // The catalogue in use, on the button face across the photograph's foot, as many lines high
  // as its path needs.
  catalogueLabel = new QLabel(this);
  catalogueLabel->setObjectName(QStringLiteral("AboutCatalogue"));
  catalogueLabel->setFont(regular);
  // Keeps a path with characters such as < or & from being read as rich text.
  catalogueLabel->setTextFormat(Qt::PlainText);
  catalogueLabel->setWordWrap(true);
  catalogueLabel->setFocusPolicy(Qt::NoFocus);
  catalogueLabel->setContentsMargins(3, 1, 3, 1);
  catalogueLabel->setAutoFillBackground(true);
  catalogueLabel->setForegroundRole(QPalette::ButtonText);
  {
    // The strip fills its background with the Window colour, so that role gets the button face.
    QPalette p = catalogueLabel->palette();
    p.setColor(QPalette::Window, SystemColor(syscolor::kButtonFace));
    p.setColor(QPalette::ButtonText, SystemColor(syscolor::kButtonText));
    catalogueLabel->setPalette(p);
  }
  // Comes after the font, margins and word wrap, since the strip's height is computed from them.
  showCatalogue();
  connect(&program_, &Program::catalogueChanged, this, &AboutWindow::showCatalogue);
}

void AboutWindow::showCatalogue() {
  const QString text = messages::catalogueInUse(program_.cataloguePath(), program_.catalogueReadOnly());
  // The accessible name gets the text without the invisible break marks added below.
  catalogueLabel->setAccessibleName(text);
  // A path may break after each of its separators.
  QString shown = text;
  // U+200B has no width but allows a line break, so a long path can wrap after a separator.
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  shown.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
  catalogueLabel->setText(shown);
  const int width = TwipsToPixels(3990);
  const int height = catalogueLabel->heightForWidth(width);
  // The foot stays at the design height and the strip grows upwards: a two-line path covers more
  // of the photograph, not more of the window.
  catalogueLabel->setGeometry(0, designSize().height() - height, width, height);
  catalogueLabel->raise();
}

QSize AboutWindow::designSize() { return QSize(TwipsToPixels(5865), TwipsToPixels(4395)); }

void AboutWindow::paintEvent(QPaintEvent*) {
  // The picture does not follow a resize; the background shows around it.
  if (!photo_.isNull()) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, photo_);
  }
}

void AboutWindow::closeEvent(QCloseEvent* event) {
  // The program is told only while it still holds this very window.
  event->accept();
  if (program_.aboutWindow() == this) program_.unloadAboutWindow();
}

}  // namespace murvela::ui
