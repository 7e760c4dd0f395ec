// Modal questions and notices, behind an interface so that tests can answer them.
// The window layer implements it with Czech message boxes ("Ano", "Ne", "Storno"; no icon; the
// first button the default; closing a box that has Cancel counts as Cancel).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace murvela {

enum class Answer { Yes, No, Cancel };
enum class Buttons { YesNo, YesNoCancel };

class QuestionService {
 public:
  virtual ~QuestionService() = default;

  // A modal question; returns the answer.
  virtual Answer ask(QWidget* parent, const QString& text, const QString& title, Buttons buttons) = 0;

  // A modal notice with one button ("OK"), for the program's own messages (a catalogue that
  // cannot be opened, an insert that is refused). `details`, when there are any, is for
  // support: shown only on request, under "Podrobnosti".
  virtual void tell(QWidget* parent, const QString& text, const QString& title,
                    const QString& details = QString()) = 0;

  // A modal choice among `buttons`, in their order, the first the default; the last one is
  // also what Esc and closing the box mean. Returns the index of the button chosen. Without
  // a box of its own, a service answers with the last button.
  virtual int choose(QWidget* parent, const QString& text, const QString& title,
                     const QStringList& buttons, const QString& details = QString()) {
    (void)parent, (void)text, (void)title, (void)details;
    return static_cast<int>(buttons.size()) - 1;
  }

  // A file to open, chosen in a modal file dialog that starts in `folder` and offers the
  // name filters of `filters` (the first is selected). Empty when the user cancels; a
  // service without a dialog gives empty.
  virtual QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                                   const QStringList& filters) {
    (void)parent, (void)title, (void)folder, (void)filters;
    return QString();
  }
};

}  // namespace murvela
