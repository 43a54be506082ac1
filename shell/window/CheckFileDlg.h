#pragma once
//! The findings of the file check in a list that can be copied: each line
//! "LINE: reason", then the summary. Selecting a line jumps nowhere.

#include <QDialog>

#include "catalogue/FileCheck.h"

class QListWidget;

namespace wayfind::shell {

class CCheckFileDlg : public QDialog {
  Q_OBJECT
 public:
  CCheckFileDlg(const QString& fileName, const CFileCheck& check, QWidget* parent = nullptr);

  //! The selected lines, or every line when none is selected, one per line.
  QString CopyText() const;
  //! Puts CopyText on the clipboard.
  void OnCopy();

 private:
  QListWidget* m_pList = nullptr;
};

//! The list's lines: one per finding, then one per note, then the summary.
QStringList FindingLines(const CFileCheck& check);

}  // namespace wayfind::shell
