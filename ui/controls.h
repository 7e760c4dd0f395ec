// The child controls of the windows, as thin layers over Qt widgets that give the handlers
// exactly the notifications they rely on:
// - TextBox: every write sends the change inside the write; a key-press hook sees each typed
//   character before it is inserted and may replace it; a locked box takes no typing.
// - ComboBox: a pick from the list (mouse, arrow keys) sends a click; writes and typing don't.
// - ScrollBar: only a drag of the thumb sends scroll, again and again; setting the position
//   from the program, track clicks, keys and the release do not. It has no context menu.
// - Label: caption, text colour as a window-system value on the button face, opaque or
//   transparent, optional border, text wrapped at word boundaries within the label's width.
// - Shape: a rectangle outline in the window text colour.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace murvela::ui {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);

  // Writes the text; `change` is sent before this returns, whether or not the text differs.
  void write(const QString& text);

  // A locked box takes the focus and shows its text but takes no typing.
  void setLocked(bool locked) { setReadOnly(locked); }
  bool isLocked() const { return isReadOnly(); }

  // Called for each typed character with its code; the returned code is inserted instead.
  void setKeyPressHook(std::function<char32_t(char32_t)> hook) { keyPressHook_ = std::move(hook); }

 signals:
  // The text changed, by the user or by a write.
  void change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // An input method delivers typed characters as commits; one character is a typed one.
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  std::function<char32_t(char32_t)> keyPressHook_;
};

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);

  // Sets the list item at `position` (from 0); `position` equal to the item count appends.
  void setListItem(int position, const QString& text);
  // The edit field's text. Writing it sends no click.
  QString text() const;
  void setText(const QString& text);

 signals:
  // The user picked an item from the list; text() is that item.
  void click();
};

class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit ScrollBar(QWidget* parent = nullptr);

  // Sets the position; sends no scroll, also while the thumb is being dragged.
  void setPosition(int position);

 signals:
  // The thumb is being dragged; `position` is the position under it.
  void scroll(int position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void sliderChange(SliderChange change) override;

 private:
  void onSliderMoved(int position);
  QRect thumbRect() const;

  QRect paintedThumb_;

  bool thumbGrabbed_ = false;
  bool programWrite_ = false;
};

class Label : public QLabel {
  Q_OBJECT
 public:
  enum class Align { Left, Center, Right };

  explicit Label(QWidget* parent = nullptr);

  void setCaption(const QString& caption) { setText(caption); }
  QString caption() const { return text(); }

  void setForeColor(uint32_t value);
  uint32_t foreColor() const { return foreColor_; }
  void setOpaque(bool opaque);
  bool isOpaque() const { return opaque_; }
  void setAlign(Align align);
  Align align() const { return align_; }
  void setBorder(bool border);
  bool hasBorder() const { return border_; }

  // The caption as the label lays it out in its width, and the height of one line.
  QStringList lines() const;
  int lineHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  uint32_t foreColor_;
  const uint32_t backColor_;
  bool opaque_ = true;
  bool border_ = false;
  Align align_ = Align::Left;
};

// A rectangle outline one pixel wide, transparent inside; takes no mouse input.
class Shape : public QWidget {
  Q_OBJECT
 public:
  explicit Shape(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const uint32_t borderColor_;
};

}  // namespace murvela::ui
