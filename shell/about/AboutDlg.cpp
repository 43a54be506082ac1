/*
 * Builds the modal About box and fills it from a version record and the licence resource. The
 * constructor first creates each widget with its template text, then OnInitDialog overwrites the
 * labels for which the record has a string and turns the mail and web labels into links. Widgets
 * belong to the dialog through their parent, so the stored pointers stay valid for its lifetime.
 */
#include "shell/about/AboutDlg.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/about/HyperlinkStatic.h"
#include "resources/Product.h"

namespace wayfind::shell {
namespace {

// The result matters only for labels that are changed later; the constructor drops it for the
// fixed texts.
CHyperlinkStatic* AddLabel(QVBoxLayout& column, QWidget* parent, const char* text,
                           const char* objectName) {
  auto* label = new CHyperlinkStatic(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(objectName));
  column.addWidget(label);
  return label;
}

void SetFromRecord(CHyperlinkStatic& label, const wayfind::CVersionRecord* record,
                   std::string_view name) {
  if (const auto text = wayfind::QueryVersionString(record, name))
    label.setText(QString::fromStdString(*text));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, const wayfind::CVersionRecord* record) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutBox"));
  setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(kProductName));
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  // Without an application icon the embedded picture is used, so the box does not show an empty
  // corner.
  const QIcon appIcon = QApplication::windowIcon().isNull()
                            ? QIcon(QStringLiteral(":/wayfind/wayfind.png"))
                            : QApplication::windowIcon();
  icon->setPixmap(appIcon.pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* column = new QVBoxLayout;
  m_ctlProductName = AddLabel(*column, this, "productname", "labelProductName");
  m_ctlVersion = AddLabel(*column, this, "version", "labelVersion");
  m_ctlCopyright = AddLabel(*column, this, "copyright", "labelCopyright");
  AddLabel(*column, this, "all rights reserved", "labelRights");
  m_ctlMail = AddLabel(*column, this, kMailLink, "labelMail");
  m_ctlWeb = AddLabel(*column, this, kWebLink, "labelWeb");
  AddLabel(*column, this, "Licensing:", "labelLicensing");
  m_ctlNotice = new QPlainTextEdit(this);
  m_ctlNotice->setObjectName(QStringLiteral("noticeText"));
  m_ctlNotice->setReadOnly(true);
  m_ctlNotice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_ctlNotice->setMinimumSize(460, 160);
  column->addWidget(m_ctlNotice, 1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addStretch(1);

  // Passing the dialog installs this as its top-level layout; the column and button layouts were
  // made without a parent and get their owner when added here.
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addLayout(column, 1);
  layout->addLayout(buttons);

  // Must stay last: OnInitDialog dereferences the label and notice pointers set above.
  OnInitDialog(record);
}

void CAboutDlg::OnInitDialog(const wayfind::CVersionRecord* record) {
  // In link mode a click opens the label's own text as a URL, so these two texts must remain
  // complete addresses.
  m_ctlMail->SetLinkMode(true);
  m_ctlWeb->SetLinkMode(true);
  m_szNotice = LicensingNotice();
  SetFromRecord(*m_ctlCopyright, record, "LegalCopyright");
  SetFromRecord(*m_ctlProductName, record, "ProductName");
  FormatVersionText(*m_ctlVersion, wayfind::VersionFromFile | wayfind::VersionFirst | wayfind::VersionSecond, record);
  m_ctlNotice->setPlainText(m_szNotice);
}

void FormatVersionText(CHyperlinkStatic& label, unsigned flags,
                       const wayfind::CVersionRecord* record) {
  std::string text;
  // The qualified call is the string-building overload, not this function; its false result leaves
  // the label untouched.
  if (wayfind::FormatVersionText(text, flags, record)) label.setText(QString::fromStdString(text));
}

// Gives an empty string if the resource cannot be opened. Otherwise "a\nb\n\nc" becomes "a
// b\n\nc": single breaks turn into spaces, blank lines survive.
QString LicensingNotice() {
  QFile licence(QStringLiteral(":/wayfind/LICENSE"));
  if (!licence.open(QIODevice::ReadOnly)) return {};
  // The file is wrapped for a terminal; the box wraps by itself, so each
  // paragraph becomes one line.
  QStringList paragraphs =
      QString::fromUtf8(licence.readAll()).trimmed().split(QStringLiteral("\n\n"));
  for (QString& paragraph : paragraphs) paragraph.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return paragraphs.join(QStringLiteral("\n\n"));
}

void ShowAboutBox(QWidget* parent) {
  // Uses the constructor's default record; exec blocks until the box closes, so a stack object
  // suffices.
  CAboutDlg dlg(parent);
  dlg.exec();
}

}  // namespace wayfind::shell
