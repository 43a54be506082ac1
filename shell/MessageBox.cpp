/*
 * Brings a text to the user in a message box, waiting for the answer or returning at once. A
 * responder, once set, gets the text instead and no box is made.
 */
#include "shell/MessageBox.h"

#include <QMessageBox>
#include <QTimer>

namespace wayfind::shell {
namespace {
MessageResponder& Responder() {
  static MessageResponder responder;
  return responder;
}
}  // namespace

void ShowMessage(QWidget* parent, const std::string& text) {
  if (Responder()) {
    Responder()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Veldmoor"),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.setObjectName("messageBox");
  box.exec();
}

void ShowMessageWithoutWaiting(QWidget* parent, const std::string& text) {
  if (Responder()) {
    Responder()(text);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Veldmoor"), QString::fromStdString(text),
                              QMessageBox::Ok, parent);
  box->setObjectName("messageBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Opening waits for the event loop; with the box as context, the call is dropped if its parent
  // deletes it first.
  QTimer::singleShot(0, box, [box] { box->open(); });
}

void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

}  // namespace wayfind::shell
