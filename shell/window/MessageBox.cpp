/*
 * Shows one-button messages, either blocking in a nested event loop or posted for later. Both ways
 * first offer the text to the installed responder, and no box is created when there is one.
 * Blocking boxes are listed in OpenBoxes while they run, which is how CloseOpenMessages finds
 * them; posted boxes are not listed and stay open.
 */
#include "shell/window/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "resources/Product.h"

namespace wayfind::shell {
namespace {
MessageResponder& Responder() {
  static MessageResponder responder;
  return responder;
}

// The boxes of ShowMessage now open, innermost last.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}
}  // namespace

void ShowMessage(QWidget* parent, const std::string& text) {
  if (Responder()) {
    Responder()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProductName),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.setObjectName("messageBox");
  OpenBoxes().emplace_back(&box);
  box.exec();
  // Removed by address, while the box still exists and its pointer still compares equal.
  std::erase(OpenBoxes(), QPointer<QMessageBox>(&box));
}

void ShowMessageWithoutWaiting(QWidget* parent, const std::string& text) {
  if (Responder()) {
    Responder()(text);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kProductName), QString::fromStdString(text),
                              QMessageBox::Ok, parent);
  box->setObjectName("messageBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The box is also the timer's context, so if its parent deletes it first, the call is dropped.
  QTimer::singleShot(0, box, [box] { box->open(); });
}

void CloseOpenMessages(const QWidget* parent) {
  // Copied: closing a box ends its exec, which takes it off the list.
  const std::vector<QPointer<QMessageBox>> boxes = OpenBoxes();
  for (const QPointer<QMessageBox>& box : boxes) {
    // Only the direct parent counts: a box over a child dialog of `parent` stays open.
    if (box && (parent == nullptr || box->parentWidget() == parent)) box->done(QMessageBox::Ok);
  }
}

void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

}  // namespace wayfind::shell
