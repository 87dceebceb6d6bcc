/*
 * Shows questions, notices and a text prompt as modal Qt boxes, turning UTF-8 into QString on the
 * way in and back on the way out. Confirm and ConfirmDefaultNo share Ask and differ only in the
 * preset button.
 */
#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

// Evaluated for each box, so without a parent the owner follows whichever window is active then,
// and is null when none is.
QWidget* QtDialogs::Owner() const { return parent_ ? parent_ : QApplication::activeWindow(); }

namespace {
Answer Ask(QWidget* owner, const std::string& text, QMessageBox::StandardButton preset) {
  const auto button = QMessageBox::question(owner, "Confirm", Q(text),
                                            QMessageBox::Yes | QMessageBox::No, preset);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  return Answer::Other;  // the box was closed by Esc or its close box
}
}  // namespace

Answer QtDialogs::Confirm(const std::string& text) { return Ask(Owner(), text, QMessageBox::Yes); }

Answer QtDialogs::ConfirmDefaultNo(const std::string& text) {
  return Ask(Owner(), text, QMessageBox::No);
}

void QtDialogs::Message(const std::string& text) {
  QMessageBox::information(Owner(), Title, Q(text), QMessageBox::Ok);
}

void QtDialogs::Error(const std::string& text) {
  QMessageBox::critical(Owner(), Title, Q(text), QMessageBox::Ok);
}

std::string QtDialogs::Input(const std::string& caption, const std::string& prompt,
                             const std::string& defaultText) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(Owner(), Q(caption), Q(prompt), QLineEdit::Normal, Q(defaultText), &ok);
  // Cancel returns defaultText, just as accepting the unchanged prompt does; an accepted empty
  // field returns an empty string.
  return ok ? answer.toStdString() : defaultText;
}
