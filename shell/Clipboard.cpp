/*
 * Turns a result table into text in the chosen form and puts it on the system clipboard.
 * ExportRows joins the two steps and returns false when there is no clipboard.
 */
#include "shell/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "output/TextForms.h"

namespace wayfind::shell {

std::string ExportText(const CResultTable& table, ExportForm form) {
  // Decoding works on a copy of the rows, so the table keeps its stored bytes.
  std::vector<CResultRow> rows = table.m_aRows;
  for (CResultRow& row : rows) {
    for (std::string& text : row.m_aText) text = DecodeForDisplay(text);
  }
  return form == ExportForm::Plain ? PlainText(rows, table.DistShown(), table.HeadingShown())
                                   : PlotmarkText(rows);
}

bool PutTextOnClipboard(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  clipboard->setText(whole, QClipboard::Clipboard);
  return true;
}

bool ExportRows(const CResultTable& table, ExportForm form) {
  return PutTextOnClipboard(ExportText(table, form));
}

}  // namespace wayfind::shell
