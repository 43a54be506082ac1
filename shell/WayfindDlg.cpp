/*
 * Builds the main dialog and leads its closing through one place. The constructor makes the result
 * model, then the toolbar, then the controls; the toolbar has to come before the controls because
 * CreateControls puts it into the layout. Toolbar actions are kept by command id in m_actions and
 * connected to the dialog's handlers. The Exit command, the close event, accept and reject all end
 * in CloseWindow, which may refuse.
 */
#include "WayfindDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "AboutDlg.h"
#include "Commands.h"
#include "Icons.h"
#include "LocationCombo.h"
#include "ResultModel.h"
#include "SpinButton.h"

namespace wayfind::shell {

CWayfindDlg::CWayfindDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog102");
  setWindowTitle("Veldmoor");
  // Made before the controls so that it is there when a view needs it; as a child of the dialog it
  // is deleted with it.
  m_resultModel = new CResultModel(this);
  CreateToolBar();
  CreateControls();
}

CWayfindDlg::~CWayfindDlg() = default;

void CWayfindDlg::CreateToolBar() {
  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName("toolbar59392");
  m_wndToolBar->setIconSize(QSize(32, 32));
  for (const int id : kToolbarSlots) {
    if (id == kSeparator) {
      m_wndToolBar->addSeparator();
      continue;
    }
    const QString shortName = QString::fromUtf8(ToolTipText(id));
    QAction* action = m_wndToolBar->addAction(CommandIcon(id), shortName);
    action->setObjectName(QString("action%1").arg(id));
    action->setToolTip(shortName);
    m_actions[id] = action;
  }
  // Only a checkable action changes state on a click and passes that state to OnToggleLink.
  Action(kCmdToggleLink)->setCheckable(true);

  connect(Action(kCmdFindRoutes), &QAction::triggered, this, &CWayfindDlg::OnFindRoutes);
  connect(Action(kCmdNearby), &QAction::triggered, this, &CWayfindDlg::OnNearby);
  connect(Action(kCmdWithin), &QAction::triggered, this, &CWayfindDlg::OnWithin);
  connect(Action(kCmdListTowns), &QAction::triggered, this, &CWayfindDlg::OnListTowns);
  connect(Action(kCmdListOutposts), &QAction::triggered, this, &CWayfindDlg::OnListOutposts);
  connect(Action(kCmdListMeetingHalls), &QAction::triggered, this, &CWayfindDlg::OnListMeetingHalls);
  connect(Action(kCmdListLifestones), &QAction::triggered, this, &CWayfindDlg::OnListLifestones);
  connect(Action(kCmdListPortals), &QAction::triggered, this, &CWayfindDlg::OnListPortals);
  connect(Action(kCmdToggleLink), &QAction::triggered, this, &CWayfindDlg::OnToggleLink);
  connect(Action(kCmdCopy), &QAction::triggered, this, &CWayfindDlg::OnCopy);
  connect(Action(kCmdPrint), &QAction::triggered, this, &CWayfindDlg::OnPrint);
  connect(Action(kCmdExit), &QAction::triggered, this, &CWayfindDlg::OnExit);
  connect(Action(kCmdAbout), &QAction::triggered, this, &CWayfindDlg::OnAbout);
}

void CWayfindDlg::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_wndToolBar);
  layout->addStretch();
}

// Null for an id that has no toolbar slot. CreateToolBar uses the result unchecked, so an id named
// there must be in kToolbarSlots.
QAction* CWayfindDlg::Action(int commandId) const {
  const auto it = m_actions.find(commandId);
  return it == m_actions.end() ? nullptr : it->second;
}

void CWayfindDlg::OnInitDialog() { m_bInitialized = true; }

bool CWayfindDlg::UpdateData(bool) { return true; }

// While m_pAutoProxy is set the window is only hidden, and the false keeps CloseWindow from ending
// the dialog.
bool CWayfindDlg::CanExit() {
  if (m_pAutoProxy != nullptr) {
    hide();
    return false;
  }
  return true;
}

StoredSettings CWayfindDlg::SettingsValues() const { return {}; }
void CWayfindDlg::ApplySettingsValues(const StoredSettings&) {}

void CWayfindDlg::ResetResults() {}
void CWayfindDlg::AutoSizeColumns() {}
void CWayfindDlg::SortResults(bool) {}
void CWayfindDlg::ShowRoute(long long) {}
void CWayfindDlg::OnSearchEnded(SearchResult) {}
SearchRequest CWayfindDlg::MakeSearchRequest() const { return {}; }

void CWayfindDlg::OnFindRoutes() {}
void CWayfindDlg::OnNearby() {}
void CWayfindDlg::OnWithin() {}
void CWayfindDlg::OnListTowns() {}
void CWayfindDlg::OnListOutposts() {}
void CWayfindDlg::OnListMeetingHalls() {}
void CWayfindDlg::OnListLifestones() {}
void CWayfindDlg::OnListPortals() {}
void CWayfindDlg::OnCopy() {}
void CWayfindDlg::OnPrint() {}
void CWayfindDlg::OnToggleLink(bool checked) { m_bMapLinked = checked ? 1 : 0; }
void CWayfindDlg::OnExit() { CloseWindow(); }
void CWayfindDlg::OnAbout() { ShowAboutBox(this); }

void CWayfindDlg::OnSourceMode() {}
void CWayfindDlg::OnDestMode() {}
void CWayfindDlg::OnSourcePicked() {}
void CWayfindDlg::OnDestPicked() {}
void CWayfindDlg::OnCoordinateEdited() {}
void CWayfindDlg::OnDirectionChanged() {}
void CWayfindDlg::OnTiedLifestonePicked() {}
void CWayfindDlg::OnTiedPortalPicked() {}
void CWayfindDlg::OnRouteNumberChanged() {}

// Either check can stop the closing. Past both, done() makes exec() return, and RunApplication
// then writes the settings.
void CWayfindDlg::CloseWindow() {
  if (!CanExit()) return;
  if (!UpdateData(true)) return;
  done(QDialog::Accepted);
}

void CWayfindDlg::closeEvent(QCloseEvent* event) {
  // Refused at once, since done() is what ends the dialog; when CanExit says no, Qt must not close
  // the window after all.
  event->ignore();
  CloseWindow();
}

// QDialog calls these for Enter on a default button and for Escape; the overrides keep those keys
// from passing by CanExit.
void CWayfindDlg::accept() { CloseWindow(); }
void CWayfindDlg::reject() { CloseWindow(); }

}  // namespace wayfind::shell
