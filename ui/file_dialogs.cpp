#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace murvela::ui {

QString SystemFileDialogs::fileToOpen(QWidget* parent, const QString& caption,
                                      const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString SystemFileDialogs::fileToSave(QWidget* parent, const QString& caption,
                                      const QString& suggested, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

bool SystemFileDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Tisk receptury"));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace murvela::ui
