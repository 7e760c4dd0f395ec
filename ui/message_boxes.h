// Modal message boxes with Czech buttons, as the window layer asks its questions.
#pragma once

#include "catalogue/questions.h"

namespace murvela::ui {

// "Ano", "Ne" and "Storno" buttons, no icon, the first button the default. Esc and closing a
// box count as Cancel where it has "Storno" and as No where it has not. tell() shows one "OK"
// button, and the details, if any, under a button "Podrobnosti…". choose() shows the buttons
// given in their order; chooseFileToOpen() the toolkit's file dialog for an existing file.
class MessageBoxQuestions : public QuestionService {
 public:
  Answer ask(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override;
  void tell(QWidget* parent, const QString& text, const QString& title,
            const QString& details = QString()) override;
  int choose(QWidget* parent, const QString& text, const QString& title,
             const QStringList& buttons, const QString& details = QString()) override;
  QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                           const QStringList& filters) override;
};

}  // namespace murvela::ui
