#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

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

void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

}  // namespace wayfind::shell
