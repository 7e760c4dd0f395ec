// The dialogs in which the user names a file or chooses a printer, behind an interface so that
// tests can answer them. The window layer implements it with Qt's own dialogs.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace murvela::ui {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // A file to read; empty when the user cancels. `filter` as QFileDialog takes it.
  virtual QString fileToOpen(QWidget* parent, const QString& caption, const QString& filter) = 0;
  // A file to write, starting at `suggested`; empty when the user cancels. The dialog has
  // asked before an existing file is replaced.
  virtual QString fileToSave(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
  // Lets the user choose the printer and its settings for `printer`; false when cancelled.
  virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

class SystemFileDialogs : public FileDialogs {
 public:
  QString fileToOpen(QWidget* parent, const QString& caption, const QString& filter) override;
  QString fileToSave(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
  bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};

}  // namespace murvela::ui
