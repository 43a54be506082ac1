#include "shell/job/SearchingDlg.h"

#include "catalogue/CText.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/about/HyperlinkStatic.h"

namespace wayfind::shell {

CSearchingDlg::CSearchingDlg(QWidget* parent)
    // A caption without a close box or system menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("searchingWindow");
  setWindowTitle(QStringLiteral("Searching..."));

  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName("searchProgress");
  m_pProgress->setRange(0, 100);
  m_pProgress->setValue(0);
  m_pProgress->setTextVisible(false);

  m_pCount = new CHyperlinkStatic(QStringLiteral("0"), this);
  m_pCount->setObjectName("foundCount");
  m_pCount->setAlignment(Qt::AlignCenter);
  m_pCount->SetLabelBold(true);
  m_pCount->SetLabelColour(QColor(0, 255, 0));

  m_pTimeLeft = new QLabel(this);
  m_pTimeLeft->setObjectName("timeLeft");
  m_pTimeLeft->setAlignment(Qt::AlignCenter);
  // A line of its own from the start, so the window keeps its size when it fills.
  m_pTimeLeft->setMinimumHeight(m_pTimeLeft->fontMetrics().height());

  m_pStop = new QPushButton(QStringLiteral("Stop Search"), this);
  m_pStop->setObjectName("stopButton");
  m_pStop->setDefault(true);
  connect(m_pStop, &QPushButton::clicked, this, &CSearchingDlg::OnStopSearch);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pProgress);
  layout->addWidget(m_pCount);
  layout->addWidget(m_pTimeLeft);
  layout->addWidget(m_pStop, 0, Qt::AlignHCenter);
  setMinimumWidth(280);
}

void CSearchingDlg::Open(QWidget* owner) {
  m_bFinishing = false;
  m_pProgress->setValue(0);
  m_pCount->setText(QStringLiteral("0"));
  m_pTimeLeft->clear();
  adjustSize();
  if (owner != nullptr) {
    winId();  // the native window must exist to take a transient parent
    if (QWindow* ownerWindow = owner->window()->windowHandle()) {
      windowHandle()->setTransientParent(ownerWindow);
    }
    const QRect frame = owner->window()->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void CSearchingDlg::Finish() {
  m_bFinishing = true;
  hide();
}

void CSearchingDlg::SetProgress(int position) { m_pProgress->setValue(position); }

void CSearchingDlg::SetCountText(const QString& text) {
  // Shown with its digits grouped, so that billions can be read at a glance.
  const QString shown = QString::fromStdString(GroupDigits(text.toStdString()));
  if (m_pCount->text() != shown) m_pCount->setText(shown);
}

void CSearchingDlg::SetTimeLeftText(const QString& text) {
  if (m_pTimeLeft->text() != text) m_pTimeLeft->setText(text);
}

void CSearchingDlg::OnStopSearch() { emit stopRequested(); }

void CSearchingDlg::closeEvent(QCloseEvent* event) {
  if (m_bFinishing) {
    event->accept();
    return;
  }
  event->ignore();
  OnStopSearch();
}

// Escape (and Enter through the default button) must not take the window
// down while the job runs.
void CSearchingDlg::reject() { OnStopSearch(); }
void CSearchingDlg::accept() { OnStopSearch(); }

}  // namespace wayfind::shell
