// The main window's Find Routes job, its closing rules, and the output
// commands: Copy to Clipboard, Link to Plotmark and Print.
#include <QAction>
#include <QTimer>

#include "search/RouteOrder.h"

#include "shell/output/Clipboard.h"
#include "shell/window/Commands.h"
#include "shell/window/MessageBox.h"
#include "shell/output/Printing.h"
#include "shell/window/ResultModel.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {

void CWayfindDlg::ConnectSearchJob() {
  connect(&m_dlgSearching, &CSearchingDlg::stopRequested, this, [this] {
    if (m_searchJob.IsRunning()) m_bCancelSearch = true;
  });
  connect(&m_searchJob, &CSearchJob::progressChanged, &m_dlgSearching, &CSearchingDlg::SetProgress);
  connect(&m_searchJob, &CSearchJob::countTextChanged, &m_dlgSearching, &CSearchingDlg::SetCountText);
  connect(&m_searchJob, &CSearchJob::timeLeftChanged, &m_dlgSearching, &CSearchingDlg::SetTimeLeftText);
  connect(&m_searchJob, &CSearchJob::finished, this, &CWayfindDlg::OnSearchJobEnded);
  m_pSpareTimer = new QTimer(this);
  m_pSpareTimer->setObjectName("spareMemoryTimer");
  m_pSpareTimer->setSingleShot(true);
  m_pSpareTimer->setInterval(kSpareIdleMs);
  connect(m_pSpareTimer, &QTimer::timeout, this, [this] {
    if (!m_searchJob.IsRunning()) CRouteOrder::ReleaseSpares();
  });
}

void CWayfindDlg::RestartSpareTimer() {
  if (m_pSpareTimer != nullptr && !m_searchJob.IsRunning()) m_pSpareTimer->start();
}

void CWayfindDlg::OnFindRoutes() {
  if (m_searchJob.IsRunning()) return;
  // The search runs with the members as they stand even when a field did
  // not parse (the field exchange has said so).
  UpdateData(true);
  // A cost that is no cost has been refused by its field: no search.
  if (!CostFieldsValid() || !CheckTypedFields()) return;
  NoteSearch();
  m_bCancelSearch = false;
  ResetResults();
  // The search takes what is kept for it; nothing is freed while it runs.
  m_pSpareTimer->stop();
  // The focus comes back where it was once the window is enabled again.
  m_pFocusBeforeSearch = focusWidget();
  m_dlgSearching.Open(this);
  setEnabled(false);
  if (!m_searchJob.Start(m_catalogue, MakeSearchRequest(), m_bCancelSearch, &m_dlgSearching,
                         m_searchFunction)) {
    OnSearchJobEnded();
  }
}

void CWayfindDlg::OnSearchJobEnded() {
  SearchResult result = m_searchJob.TakeResult();
  setEnabled(true);
  m_dlgSearching.Finish();
  activateWindow();
  if (m_pFocusBeforeSearch) m_pFocusBeforeSearch->setFocus(Qt::OtherFocusReason);
  OnSearchEnded(std::move(result));
  RestartSpareTimer();

  const PendingClose pending = std::exchange(m_pendingClose, PendingClose::None);
  // A file that changed during the search is read now, unless the window closes.
  if (pending == PendingClose::None && m_bReloadPending) RequestReload();
  if (pending == PendingClose::Close) CloseWindow();
  if (pending == PendingClose::Release) OnAutomationReleased();
  if (pending == PendingClose::Terminate) OnTerminate();
}

bool CWayfindDlg::DeferCloseWhileSearching(PendingClose kind) {
  if (!m_searchJob.IsRunning()) return false;
  m_bCancelSearch = true;
  // The ending search may still have a message to tell (the memory budget):
  // nobody is there to answer it, and the close must not wait for OK.
  m_searchJob.Silence();
  if (kind > m_pendingClose) m_pendingClose = kind;
  return true;
}

void CWayfindDlg::OnTerminate() {
  // Nobody answers a message at logout or on SIGTERM: an open one is closed,
  // and a field that does not parse keeps its value without a message.
  m_bEnding = true;
  CloseOpenMessages();
  // The run ends at once, without waiting for a search to stop, so that the
  // settings are saved before a session that runs out of patience kills
  // the process; the search is cancelled here and joined when the window goes.
  if (m_searchJob.IsRunning()) {
    m_bCancelSearch = true;
    m_searchJob.Silence();
    m_dlgSearching.Finish();
  }
  UpdateData(true);
  NoteForNextRun();
  done(QDialog::Accepted);
}

void CWayfindDlg::OnAutomationReleased() {
  m_bEnding = true;
  CloseOpenMessages();
  if (DeferCloseWhileSearching(PendingClose::Release)) return;
  done(QDialog::Accepted);
}

void CWayfindDlg::OnCopy() { ExportRows(m_resultModel->Table(), ExportForm::Plain); }

void CWayfindDlg::OnPrint() { PrintText(this, ExportText(m_resultModel->Table(), ExportForm::Plain)); }

void CWayfindDlg::OnToggleLink() {
  // The action has already flipped its own check; the member decides.
  m_settings.m_bMapLinked = m_settings.m_bMapLinked ? 0 : 1;
  Action(kCmdToggleLink)->setChecked(m_settings.m_bMapLinked != 0);
  if (m_settings.m_bMapLinked) OnRouteNumberChanged();
}

void CWayfindDlg::ExportRowsIfLinked() {
  if (m_settings.m_bMapLinked) ExportRows(m_resultModel->Table(), ExportForm::Plotmark);
}

}  // namespace wayfind::shell
