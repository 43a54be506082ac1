// The main window's menu bar: File, Search, View and Help, with a mnemonic
// for every command, so that each has a keyboard path beside its button.

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include "shell/window/Commands.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

using Menu = CWayfindDlg::WindowMenu;

//! Where each toolbar command stands in the menus, and its menu text.
struct MenuEntry {
  int m_nId;
  Menu m_menu;
  const char* m_szText;
  bool m_bSeparatorBefore = false;
};

constexpr MenuEntry kMenuEntries[] = {
    {kCmdCopy, Menu::File, "&Copy to Clipboard"},
    {kCmdPrint, Menu::File, "&Print..."},
    {kCmdExit, Menu::File, "E&xit", true},
    {kCmdFindRoutes, Menu::Search, "&Find Routes"},
    {kCmdNearby, Menu::Search, "&Nearby"},
    {kCmdWithin, Menu::Search, "&Within"},
    {kCmdNearestByTravel, Menu::Search, "Nearest by Tr&avel"},
    {kCmdListTowns, Menu::Search, "List &Towns", true},
    {kCmdListOutposts, Menu::Search, "List &Outposts"},
    {kCmdListMeetingHalls, Menu::Search, "List &Meeting Halls"},
    {kCmdListLifestones, Menu::Search, "List &Lifestones"},
    {kCmdListPortals, Menu::Search, "List &Portals"},
    {kCmdToggleLink, Menu::View, "&Link to Plotmark"},
    {kCmdAbout, Menu::Help, "&About Veldmoor..."},
};

}  // namespace

void CWayfindDlg::CreateMenuBar() {
  m_pMenuBar = new QMenuBar(this);
  m_pMenuBar->setObjectName("menuBar");
  const std::pair<Menu, const char*> menus[] = {
      {Menu::File, "&File"}, {Menu::Search, "&Search"}, {Menu::View, "&View"}, {Menu::Help, "&Help"}};
  for (const auto& [which, title] : menus) {
    QMenu* menu = m_pMenuBar->addMenu(title);
    menu->setObjectName(QString(title).remove('&').toLower() + "Menu");
    m_menus[which] = menu;
  }
  for (const MenuEntry& entry : kMenuEntries) {
    QAction* action = Action(entry.m_nId);
    if (action == nullptr) continue;
    // The button keeps its short name as its tip; the menu shows the mnemonic.
    action->setText(entry.m_szText);
    if (entry.m_bSeparatorBefore) m_menus[entry.m_menu]->addSeparator();
    m_menus[entry.m_menu]->addAction(action);
  }
  QMenu* search = m_menus[Menu::Search];
  search->insertAction(Action(kCmdNearby), m_pSwapAction);
  search->insertMenu(Action(kCmdNearby), m_pRecentMenu);
  search->insertSeparator(Action(kCmdNearby));
  layout()->setMenuBar(m_pMenuBar);
}

void CWayfindDlg::AddMenuAction(QAction* action, int afterCommand, std::optional<WindowMenu> menu) {
  if (m_pMenuBar == nullptr) return;
  QAction* anchor = Action(afterCommand);
  QMenu* into = nullptr;
  if (menu) {
    into = m_menus[*menu];
  } else {
    for (const auto& [which, candidate] : m_menus)
      if (anchor != nullptr && candidate->actions().contains(anchor)) into = candidate;
    if (into == nullptr) into = m_menus[Menu::Search];
  }
  // After its command when the menu holds it, else at the head of the menu.
  const QList<QAction*> actions = into->actions();
  const qsizetype at = anchor != nullptr ? actions.indexOf(anchor) : -1;
  QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
  into->insertAction(before, action);
}

}  // namespace wayfind::shell
