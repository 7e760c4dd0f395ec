#include "ui/controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

#include "ui/look.h"
#include "ui/text_wrap.h"

namespace murvela::ui {

// ---- TextBox ----

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  // User edits (typing, pasting, undo) arrive as textEdited; the program's writes send the
  // change themselves in write().
  connect(this, &QLineEdit::textEdited, this, &TextBox::change);
}

void TextBox::write(const QString& text) {
  setText(text);
  emit change();
}

namespace {

// A key press that types one character into the box (not a shortcut, not a control key).
bool TypesCharacter(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QList<uint> codes = event->text().toUcs4();
  return codes.size() == 1 && codes[0] >= 0x20 && codes[0] != 0x7F;
}

}  // namespace

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (keyPressHook_ && TypesCharacter(event)) {
    const char32_t code = event->text().toUcs4().at(0);
    const char32_t replaced = keyPressHook_(code);
    if (replaced != code) {
      QKeyEvent mapped(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(),
                       QString::fromUcs4(&replaced, 1), event->isAutoRepeat(),
                       quint16(event->count()));
      QLineEdit::keyPressEvent(&mapped);
      event->setAccepted(mapped.isAccepted());
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  const QList<uint> codes = event->commitString().toUcs4();
  if (keyPressHook_ && codes.size() == 1 && event->preeditString().isEmpty()) {
    const char32_t replaced = keyPressHook_(codes[0]);
    if (replaced != codes[0]) {
      QInputMethodEvent mapped(event->preeditString(), event->attributes());
      mapped.setCommitString(QString::fromUcs4(&replaced, 1), event->replacementStart(),
                             event->replacementLength());
      QLineEdit::inputMethodEvent(&mapped);
      event->setAccepted(mapped.isAccepted());
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

// ---- ComboBox ----

namespace {

// The toolkit's own accessible combo box on this platform names the box by its current text,
// so a user of a screen reader would hear the entry instead of what the box is for. This one
// is named by the accessible name the window gives it and otherwise behaves like the stock
// one: the value is the text, the children are the list and the edit field, and showing the
// list is its action.
class ComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->currentText();
    if (t == QAccessible::Name && !box()->accessibleName().isEmpty()) return box()->accessibleName();
    if (t == QAccessible::Name) return box()->currentText();
    return QAccessibleWidget::text(t);
  }

  int childCount() const override { return box()->lineEdit() != nullptr ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->lineEdit() != nullptr)
      return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->lineEdit() != nullptr && child->object() == box()->lineEdit()) return 1;
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* edit = box()->lineEdit();
    if (edit != nullptr && edit->isVisible() &&
        QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
      return child(1);
    return nullptr;
  }

  QStringList actionNames() const override {
    return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
  }

  void doAction(const QString& name) override {
    if (name != QAccessibleActionInterface::showMenuAction() &&
        name != QAccessibleActionInterface::pressAction())
      return;
    if (box()->view()->isVisible()) box()->hidePopup();
    else box()->showPopup();
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* ComboBoxAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(ComboBox::staticMetaObject.className()) && object->isWidgetType())
    return new ComboBoxAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  static const bool accessible = [] {
    QAccessible::installFactory(ComboBoxAccessibleFactory);
    return true;
  }();
  Q_UNUSED(accessible);
  setEditable(true);
  // Typing into the edit field must not pick or add an item: no insertion on Return, no
  // completer, and no match of the typed text against the list when editing ends.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  // What is left to send `activated` is a pick: the popup list, arrow keys, the wheel.
  connect(this, &QComboBox::activated, this, [this] { emit click(); });
}

void ComboBox::setListItem(int position, const QString& text) {
  if (position == count()) {
    addItem(text);
  } else if (position >= 0 && position < count()) {
    setItemText(position, text);
  }
}

QString ComboBox::text() const { return currentText(); }

void ComboBox::setText(const QString& text) { setEditText(text); }

// ---- ScrollBar ----

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setRange(0, 10000);
  setSingleStep(1);
  setPageStep(1);
  // The toolkit's menu ("Scroll here", "Left edge", ...) would move the thumb without a
  // drag, away from the quantity it shows; the scale's moves are the thumb, the track and keys.
  setContextMenuPolicy(Qt::PreventContextMenu);
  connect(this, &QAbstractSlider::sliderMoved, this, &ScrollBar::onSliderMoved);
}

void ScrollBar::setPosition(int position) {
  // Setting the value while the thumb is held would report a slider move; it is no drag.
  const bool outer = programWrite_;
  programWrite_ = true;
  setValue(position);
  programWrite_ = outer;
}

void ScrollBar::mousePressEvent(QMouseEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QStyle::SubControl hit = style()->hitTestComplexControl(
      QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
  // Only the thumb taken with the left button is a drag; a track click that the style turns
  // into a jump of the thumb is not.
  thumbGrabbed_ = event->button() == Qt::LeftButton && hit == QStyle::SC_ScrollBarSlider;
  QScrollBar::mousePressEvent(event);
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  if (!isSliderDown()) thumbGrabbed_ = false;
}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
  // Right moves towards the high end, Left towards the low end, one small step each (the
  // toolkit's scroll bar turns them round when its controls are inverted).
  if (orientation() == Qt::Horizontal && event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    triggerAction(event->key() == Qt::Key_Right ? SliderSingleStepAdd : SliderSingleStepSub);
    event->accept();
    return;
  }
  QScrollBar::keyPressEvent(event);
}

QRect ScrollBar::thumbRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ScrollBar::sliderChange(SliderChange change) {
  if (change != SliderValueChange || paintedThumb_.isNull()) {
    QScrollBar::sliderChange(change);
    paintedThumb_ = thumbRect().adjusted(-2, 0, 2, 0);
    return;
  }
  // A drag moves the thumb on every step: repaint where it was and where it is, not the
  // whole bar (the track is the same everywhere).
  // The style may draw a pixel or two beyond the thumb's rectangle (its outline).
  const QRect now = thumbRect().adjusted(-2, 0, 2, 0);
  update(QRegion(paintedThumb_) + QRegion(now));
  paintedThumb_ = now;
}

void ScrollBar::onSliderMoved(int position) {
  if (!programWrite_ && thumbGrabbed_ && isSliderDown()) emit scroll(position);
}

// ---- Label ----

Label::Label(QWidget* parent)
    : QLabel(parent),
      foreColor_(SystemColorValue(syscolor::kButtonText)),
      backColor_(SystemColorValue(syscolor::kButtonFace)) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void Label::setForeColor(uint32_t value) {
  // The evaluation writes the colours on every change; only a new one needs a repaint.
  if (value == foreColor_) return;
  foreColor_ = value;
  update();
}

void Label::setOpaque(bool opaque) {
  opaque_ = opaque;
  update();
}

void Label::setAlign(Align align) {
  align_ = align;
  update();
}

void Label::setBorder(bool border) {
  border_ = border;
  update();
}

QStringList Label::lines() const {
  const int inset = border_ ? 1 : 0;
  return WrapAtWords(text(), fontMetrics(), width() - 2 * inset);
}

int Label::lineHeight() const {
  // Ascent, descent and the font's external leading, each rounded up to whole pixels as the
  // window system the layout was drawn for measures them: with the metric twins the credits
  // column then puts its empty lines under the two address labels.
  const QFontMetricsF metrics(font());
  return int(std::ceil(metrics.ascent())) + int(std::ceil(metrics.descent())) +
         int(std::ceil(std::max<qreal>(0, metrics.leading())));
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (opaque_) painter.fillRect(rect(), ColorFromValue(backColor_));
  const int inset = border_ ? 1 : 0;
  if (border_) {
    painter.setPen(SystemColor(16));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  painter.setFont(font());
  painter.setPen(ColorFromValue(foreColor_));
  const QFontMetrics metrics = fontMetrics();
  const int inner = width() - 2 * inset;
  const int pitch = lineHeight();
  const int ascent = int(std::ceil(QFontMetricsF(font()).ascent()));
  int y = inset;
  for (const QString& line : lines()) {
    const int advance = metrics.horizontalAdvance(line);
    int x = inset;
    if (align_ == Align::Center) x += (inner - advance) / 2;
    if (align_ == Align::Right) x += inner - advance;
    painter.drawText(QPoint(x, y + ascent), line);
    y += pitch;
    if (y >= height()) break;
  }
}

void Label::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) update();
}

// ---- Shape ----

Shape::Shape(QWidget* parent)
    : QWidget(parent), borderColor_(SystemColorValue(syscolor::kWindowText)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(ColorFromValue(borderColor_));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace murvela::ui
