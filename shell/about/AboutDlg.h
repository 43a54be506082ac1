#pragma once

//! CAboutDlg: the modal About box. It shows the application icon, the
//! product name, the version text and the legal line of the program's
//! version record (a label whose string is missing keeps its template text:
//! "productname", "version", "copyright"), "all rights reserved", the
//! makers' mail link and web address as link labels, and the licence.

#include <QDialog>
#include <QString>

#include "shell/about/VersionRecord.h"

class CHyperlinkStatic;
class QPlainTextEdit;

namespace wayfind::shell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  //! `record` is the version record shown; null stands for a program without one.
  explicit CAboutDlg(QWidget* parent = nullptr,
                     const wayfind::CVersionRecord* record = &wayfind::ProgramVersionRecord());

  static constexpr const char* kMailLink = "mailto:wayfind@quillfen.example";
  static constexpr const char* kWebLink = "https://quillfen.example/wayfind";

 private:
  void OnInitDialog(const wayfind::CVersionRecord* record);

  // Owned by the dialog through Qt's parent chain.
  CHyperlinkStatic* m_ctlVersion = nullptr;
  CHyperlinkStatic* m_ctlProductName = nullptr;
  CHyperlinkStatic* m_ctlCopyright = nullptr;
  CHyperlinkStatic* m_ctlMail = nullptr;
  CHyperlinkStatic* m_ctlWeb = nullptr;
  QPlainTextEdit* m_ctlNotice = nullptr;
  QString m_szNotice;
};

//! Builds the version text for `flags` into the label; leaves the label as
//! it is when the record has no such version string.
void FormatVersionText(CHyperlinkStatic& label, unsigned flags,
                       const wayfind::CVersionRecord* record);

//! The licence of the program, as shown in the About box.
QString LicensingNotice();

//! The About command: a fresh modal About box over `parent`, discarded after.
//! The toolbar's About button is the one way in: the window has no system
//! menu to add an item to on this platform.
void ShowAboutBox(QWidget* parent);

}  // namespace wayfind::shell
