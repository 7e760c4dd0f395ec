#include "ui/message_boxes.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTranslator>

#include "ui/messages.h"

namespace murvela::ui {

namespace {

// A box that closes without a click only through `cancel`, the button that Esc and the close
// button mean.
class CzechMessageBox : public QMessageBox {
 public:
  CzechMessageBox(QWidget* parent, const QString& text, const QString& title)
      : QMessageBox(parent) {
    setWindowTitle(title);
    setText(text);
    setTextFormat(Qt::PlainText);
    setIcon(QMessageBox::NoIcon);
    setWindowModality(Qt::ApplicationModal);
  }

  QPushButton* cancel = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (cancel == nullptr) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Cancel) && cancel == nullptr) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

// The toolkit's message box names the button of its details itself, "Show Details..." and
// "Hide Details..." unless they are translated: these two are, to Czech.
class DetailsButtonNames : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr,
                    int = -1) const override {
    if (qstrcmp(context, "QMessageBox") != 0) return QString();
    if (qstrcmp(source, "Show Details...") == 0) return messages::showDetailsButton();
    if (qstrcmp(source, "Hide Details...") == 0) return messages::hideDetailsButton();
    return QString();
  }
};

// The details under a button "Podrobnosti…", hidden until it is pressed.
void ShowDetailsOnRequest(QMessageBox& box, const QString& details) {
  static const bool named = [] {
    return QCoreApplication::installTranslator(new DetailsButtonNames(QCoreApplication::instance()));
  }();
  Q_UNUSED(named);
  box.setDetailedText(details);
}

}  // namespace

Answer MessageBoxQuestions::ask(QWidget* parent, const QString& text, const QString& title,
                                Buttons buttons) {
  CzechMessageBox box(parent, text, title);
  QPushButton* yes = box.addButton(messages::yesButton(), QMessageBox::YesRole);
  QPushButton* no = box.addButton(messages::noButton(), QMessageBox::NoRole);
  if (buttons == Buttons::YesNoCancel) {
    box.cancel = box.addButton(messages::cancelButton(), QMessageBox::RejectRole);
  } else {
    // Esc and the close button answer "Ne", the answer that changes nothing.
    box.cancel = no;
  }
  box.setEscapeButton(box.cancel);
  box.setDefaultButton(yes);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes) return Answer::Yes;
  if (clicked == no) return Answer::No;
  return Answer::Cancel;
}

int MessageBoxQuestions::choose(QWidget* parent, const QString& text, const QString& title,
                                const QStringList& buttons, const QString& details) {
  if (buttons.isEmpty()) return -1;
  CzechMessageBox box(parent, text, title);
  if (!details.isEmpty()) ShowDetailsOnRequest(box, details);
  QList<QPushButton*> made;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // One role for all keeps them in the order given.
    made << box.addButton(buttons[i], QMessageBox::ActionRole);
  }
  box.cancel = made.back();
  box.setEscapeButton(box.cancel);
  box.setDefaultButton(made.front());
  box.exec();
  const int chosen = static_cast<int>(made.indexOf(box.clickedButton()));
  return chosen >= 0 ? chosen : static_cast<int>(made.size()) - 1;
}

QString MessageBoxQuestions::chooseFileToOpen(QWidget* parent, const QString& title,
                                              const QString& folder, const QStringList& filters) {
  QFileDialog dialog(parent, title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

void MessageBoxQuestions::tell(QWidget* parent, const QString& text, const QString& title,
                               const QString& details) {
  CzechMessageBox box(parent, text, title);
  if (!details.isEmpty()) ShowDetailsOnRequest(box, details);
  QPushButton* ok = box.addButton(messages::okButton(), QMessageBox::AcceptRole);
  box.cancel = ok;  // closing a notice is as good as reading it
  box.setEscapeButton(ok);
  box.setDefaultButton(ok);
  box.exec();
}

}  // namespace murvela::ui
