// The About window: the photograph at the top-left, drawn pixel for pixel, and three labels
// (the credits column, the web address and the e-mail address over its two empty lines).
// A strip over the photograph's foot names the catalogue in use with its full path, so that
// a user can always tell which file is being changed. Nothing in it takes the keyboard focus;
// it has no handlers.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "ui/controls.h"

namespace murvela::ui {

class Program;

class AboutWindow : public QWidget {  // Form4
  Q_OBJECT
 public:
  explicit AboutWindow(Program& program);

  static QSize designSize();
  const QPixmap& photo() const { return photo_; }

  Label* creditsLabel;     // Label1
  Label* webAddressLabel;  // Label3
  Label* emailLabel;       // Label2
  QLabel* catalogueLabel;  // the catalogue in use

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void showCatalogue();

  Program& program_;
  QPixmap photo_;
};

}  // namespace murvela::ui
