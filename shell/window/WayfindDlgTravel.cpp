// The travel rules in the main window: the Travel group, the avoid list
// kept in the settings, the portal actions of context menus and the
// Avoided Portals dialog.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>

#include "shell/window/AvoidedPortalsDlg.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/ResultModel.h"
#include "shell/window/TravelGroup.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {

// Besides the Travel group itself, everything that feeds LeftOutCount is wired to
// OnTravelRulesChanged, so the count shown follows each change. Neither connect runs the slot at
// once: the first count appears when a signal fires or the slot is called directly.
void CWayfindDlg::ConnectTravel() {
  connect(m_pTravel, &CTravelGroup::RulesChanged, this, &CWayfindDlg::OnTravelRulesChanged);
  connect(m_pTravel, &CTravelGroup::AvoidedPortalsClicked, this, &CWayfindDlg::OnAvoidedPortals);
  // A tied portal's recall is judged by that portal, so these change the count too.
  connect(m_pUseTiedPortal, &QCheckBox::toggled, this, &CWayfindDlg::OnTravelRulesChanged);
  connect(m_pTiedPortal, &QComboBox::currentIndexChanged, this, &CWayfindDlg::OnTravelRulesChanged);
  // Jump Choices takes the place of Shortest Route Only (and of every route).
  connect(m_pTravel->JumpChoicesBox(), &QCheckBox::toggled, m_pQuickSearch, &QWidget::setDisabled);

  // Qt emits customContextMenuRequested only under this policy, so without it neither the list nor
  // the pickers below would reach their menus.
  m_pResults->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pResults, &QWidget::customContextMenuRequested, this, &CWayfindDlg::OnResultContextMenu);
  for (CLocationCombo* picker : {m_src.m_pPicker, m_dst.m_pPicker}) {
    picker->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picker is captured by value because the loop variable is gone when the signal comes. Its
    // position is relative to the picker, hence mapToGlobal on that same picker.
    connect(picker, &QWidget::customContextMenuRequested, this, [this, picker](const QPoint& pos) {
      ShowPortalMenu(picker->SelectedIndex(), picker->mapToGlobal(pos));
    });
  }
}

// Builds a request from the current controls with only the fields that bear on leaving portals
// out; source, destination and the remaining options keep their defaults.
std::size_t CWayfindDlg::LeftOutCount() const {
  SearchRequest request;
  request.m_options.m_bUseTiedPortal = m_pUseTiedPortal->isChecked();
  request.m_nTiedPortal = m_pTiedPortal->SelectedIndex();
  request.m_travel.m_nMyLevel = m_pTravel->MyLevel();
  request.m_travel.m_bSkipOtherRestrictions = m_pTravel->SkipOtherRestrictions();
  request.m_travel.m_avoidPortals = m_settings.m_avoidPortals;
  return CountLeftOut(m_catalogue, request);
}

void CWayfindDlg::OnTravelRulesChanged() {
  // A level of 0 means no level rule. With level 0, the box off and one avoided portal, the third
  // test alone turns the count on. With all three off nothing is counted, so a tied portal change
  // then costs no pass over the catalogue.
  const bool on = m_pTravel->MyLevel() >= 1 || m_pTravel->SkipOtherRestrictions() || !m_settings.m_avoidPortals.empty();
  m_pTravel->ShowLeftOut(on ? LeftOutCount() : 0, on);
}

// Entries from m_nTotal upwards are places typed for a search, not catalogue records, so they are
// refused before the array is indexed. The pointer refers into m_aLocations and is good only while
// that array stays unchanged.
const CLocation* CWayfindDlg::LoadedPortal(LocIdx entry) const {
  if (entry >= m_catalogue.m_nTotal || !IsPortal(m_catalogue.m_aLocations[entry])) return nullptr;
  return &m_catalogue.m_aLocations[entry];
}

void CWayfindDlg::SetPortalAvoided(LocIdx entry, bool avoided) {
  const CLocation* portal = LoadedPortal(entry);
  if (portal == nullptr) return;
  const CPortalKey key = PortalKeyOf(*portal);
  if (avoided) {
    m_settings.m_avoidPortals.insert(key);
  } else {
    m_settings.m_avoidPortals.erase(key);
  }
  OnTravelRulesChanged();
}

void CWayfindDlg::AddPortalActions(QMenu& menu, LocIdx entry) {
  const CLocation* portal = LoadedPortal(entry);
  if (portal == nullptr) return;
  const bool avoided = m_settings.m_avoidPortals.count(PortalKeyOf(*portal)) != 0;
  QAction* action = menu.addAction(avoided ? "Use This Portal Again" : "Avoid This Portal");
  action->setObjectName(avoided ? "useThisPortalAgainAction" : "avoidThisPortalAction");
  // The menu's state is captured, so the action does what its text said. The entry is kept as an
  // index, and SetPortalAvoided looks the portal up again when triggered.
  connect(action, &QAction::triggered, this, [this, entry, avoided] { SetPortalAvoided(entry, !avoided); });
}

void CWayfindDlg::ShowPortalMenu(LocIdx entry, const QPoint& global) {
  QMenu menu(this);
  menu.setObjectName("rowContextMenu");
  AddPortalActions(menu, entry);
  // AddPortalActions adds nothing for a place that is no portal, and then no empty menu pops up.
  if (!menu.isEmpty()) menu.exec(global);
}

void CWayfindDlg::OnAvoidedPortals() {
  CAvoidedPortalsDlg dialog(m_catalogue, m_settings.m_avoidPortals, this);
  dialog.exec();
  // The result of exec is not looked at: however the dialog ends, its keys replace the whole list.
  m_settings.m_avoidPortals = dialog.Keys();
  OnTravelRulesChanged();
}

}  // namespace wayfind::shell
