/*
 * Turns a result table into UTF-8 text in one of two forms and puts it on the system clipboard,
 * with ExportRows running both steps.
 */
#include "shell/output/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "output/Render.h"

namespace wayfind::shell {

std::string ExportText(const CResultTable& table, ExportForm form) {
  return WindowText(table, form == ExportForm::Plain ? OutputForm::Text : OutputForm::Plotmark);
}

bool PutTextOnClipboard(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // The length is passed along, so a zero byte inside the text does not cut it short.
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  clipboard->setText(whole, QClipboard::Clipboard);
  return true;
}

bool ExportRows(const CResultTable& table, ExportForm form) {
  return PutTextOnClipboard(ExportText(table, form));
}

}  // namespace wayfind::shell
