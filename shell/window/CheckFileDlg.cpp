/*
 * Renders the outcome of a file check as text, splits it into lines and shows them in a list whose
 * rows can be copied. FindingLines does the rendering once, in the constructor; from then on the
 * list's items are the data, and CopyText reads them back for both the Copy button and the copy
 * key.
 */
#include "shell/window/CheckFileDlg.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "output/Render.h"
#include "output/TextForms.h"
#include "shell/output/Clipboard.h"

namespace wayfind::shell {
QStringList FindingLines(const CFileCheck& check) {
  const CheckAnswer checked{check, !check.m_aNotes.empty()};
  const std::string text = Render(OutputForm::Text, Answer{.m_nTotal = check.m_nRecords, .m_aMessages = {}, .m_pCheck = &checked});
  // Reasons quote the file's bytes: shown as the list shows record texts.
  QStringList lines = QString::fromStdString(DecodeForDisplay(text)).split('\n');
  // Text that ends in a line feed splits into one empty string too many: "a\nb\n" gives "a", "b"
  // and "". Empty text gives a single empty string, so the list ends up with no lines.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

CCheckFileDlg::CCheckFileDlg(const QString& fileName, const CFileCheck& check, QWidget* parent) : QDialog(parent) {
  setObjectName("checkFileWindow");
  setWindowTitle("Check File - " + fileName);
  auto* layout = new QVBoxLayout(this);
  // The caption depends on the findings alone; a file with notes but no findings still gets the
  // first wording.
  auto* caption = new QLabel(check.m_aFindings.empty() ? fileName + " reads as it looks."
                                                       : "What " + fileName + " holds that is dropped or read otherwise:",
                             this);
  layout->addWidget(caption);
  m_pList = new QListWidget(this);
  m_pList->setObjectName("findingsList");
  m_pList->setAccessibleName("Findings");
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->addItems(FindingLines(check));
  m_pList->setMinimumSize(560, 260);
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("copyFindings");
  connect(copy, &QPushButton::clicked, this, &CCheckFileDlg::OnCopy);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // An item view's own copy key takes just the current row. This shortcut gets the key first while
  // the list has the focus, so that every selected row is copied.
  auto* shortcut = new QShortcut(QKeySequence::Copy, m_pList, nullptr, nullptr, Qt::WidgetShortcut);
  connect(shortcut, &QShortcut::activated, this, &CCheckFileDlg::OnCopy);
}

QString CCheckFileDlg::CopyText() const {
  QStringList lines;
  // Walking the rows keeps the list's order whatever order they were selected in: row 5 clicked
  // before row 2 is still copied after it.
  for (int row = 0; row < m_pList->count(); ++row) {
    if (m_pList->item(row)->isSelected()) lines << m_pList->item(row)->text();
  }
  if (lines.isEmpty()) {
    for (int row = 0; row < m_pList->count(); ++row) lines << m_pList->item(row)->text();
  }
  // The last line gets a line feed too, so "a" and "b" become "a\nb\n"; a list without rows gives
  // a lone line feed.
  return lines.join('\n') + '\n';
}

void CCheckFileDlg::OnCopy() { PutTextOnClipboard(CopyText().toStdString()); }

}  // namespace wayfind::shell
