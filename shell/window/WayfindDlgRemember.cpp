// What the main window remembers of the player's places and searches: the
// last source and destination between runs, "Recent" with the last ten
// searches, and the swap of the two panels.

#include <QAction>
#include <QMainWindow>
#include <QCheckBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "catalogue/CText.h"
#include "output/TextForms.h"
#include "shell/window/Commands.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

// Names and titles are held as bytes that need decoding before Qt, which reads a std::string as
// UTF-8, can show them.
QString Shown(const std::string& bytes) { return QString::fromStdString(DecodeForDisplay(bytes)); }

}  // namespace

// Must run before CreateMenuBar, which places the swap action and the recent menu in the Search
// menu. The toolbar has to exist by then too.
void CWayfindDlg::CreateRecentMenu() {
  m_pSwapAction = new QAction("S&wap Source and Destination", this);
  m_pSwapAction->setObjectName("actionSwap");
  m_pSwapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  m_pSwapAction->setToolTip("Swap Source and Destination (Ctrl+Shift+S)");
  m_pSwapAction->setShortcutContext(Qt::WindowShortcut);
  // Adding the action to the window itself keeps its shortcut working without relying on a menu or
  // toolbar that holds it.
  addAction(m_pSwapAction);
  connect(m_pSwapAction, &QAction::triggered, this, &CWayfindDlg::OnSwap);

  m_pRecentMenu = new QMenu("&Recent Searches", this);
  m_pRecentMenu->setObjectName("recentMenu");
  m_pRecentAction = new QAction(QIcon::fromTheme("document-open-recent"), "Recent", this);
  m_pRecentAction->setObjectName("actionRecent");
  m_pRecentAction->setToolTip("Recent searches: run one again");
  m_pRecentAction->setMenu(m_pRecentMenu);
  AddToolbarAction(m_pRecentAction, kCmdFindRoutes);
  if (auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(m_pRecentAction))) {
    button->setObjectName("recentButton");
    // The button has no command of its own, so a press opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  }
  RebuildRecentMenu();
}

// Each item remembers a position in m_aRecent, not the search itself, so the menu has to be
// rebuilt after every change to the list. clear() deletes the old items the menu owns, and their
// connections go with them.
void CWayfindDlg::RebuildRecentMenu() {
  m_pRecentMenu->clear();
  for (std::size_t i = 0; i < m_aRecent.size(); ++i) {
    // The first nine items get their digit as mnemonic, "&1 " to "&9 ". The tenth, at i = 9, reads
    // 10 and answers to 0.
    const QString number = i < 9 ? QString("&%1 ").arg(i + 1) : QString("1&0 ");
    // Ampersands are doubled in the title alone, so one in a place name shows as itself while the
    // number keeps its mnemonic.
    QAction* item = m_pRecentMenu->addAction(number + Shown(RecentTitle(m_aRecent[i])).replace('&', "&&"));
    item->setObjectName(QString("recent%1").arg(i));
    connect(item, &QAction::triggered, this, [this, i] { RunRecent(i); });
  }
  if (m_aRecent.empty()) m_pRecentMenu->addAction("No recent searches")->setEnabled(false);
  m_pRecentAction->setEnabled(!m_aRecent.empty());
}

// When only one of the two places decodes, just that side is applied and the other picker is left
// as it stands.
void CWayfindDlg::RestorePlaces() {
  const std::optional<RememberedPlace> source = DecodePlace(m_settings.m_szLastSource);
  const std::optional<RememberedPlace> destination = DecodePlace(m_settings.m_szLastDestination);
  if (!source && !destination) {
    // A first start: two different towns, so that the first Find Routes finds a way.
    if (m_pickers.m_source.Size() < 2) return;
    // The pair holds positions in the list, which m_nIndex turns into the indices the Pick calls
    // take. Only the source list is passed in, so using the second position on the destination
    // list relies on both pickers having matching entries.
    const auto [from, to] = FirstStartPair(m_pickers.m_source, m_catalogue);
    PickSource(m_pickers.m_source.Entries()[from].m_nIndex);
    PickDestination(m_pickers.m_destination.Entries()[to].m_nIndex);
    return;
  }
  if (source) ApplySourcePlace(*source);
  if (destination) ApplyDestPlace(*destination);
}

// Updates m_settings only; nothing is written out here. The geometry is binary, so it is kept as
// Base64 text, which PlaceAtStart decodes again.
void CWayfindDlg::NoteForNextRun() {
  m_settings.m_szWindowGeometry = saveGeometry().toBase64().toStdString();
  m_settings.m_szLastSource = EncodePlace(RememberPlace(SourceChoice(), m_pickers.m_source));
  m_settings.m_szLastDestination = EncodePlace(RememberPlace(DestChoice(), m_pickers.m_destination));
}

// Geometry that is absent or that restoreGeometry rejects leads to the same sizing as a first
// start.
void CWayfindDlg::PlaceAtStart() {
  if (!m_settings.m_szWindowGeometry.empty() &&
      restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(m_settings.m_szWindowGeometry))))
    return;
  // A first start: tall enough for a route of a dozen stops where the screen allows.
  constexpr int kRowsShown = 12;
  adjustSize();
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  const int rowHeight = m_pResults->verticalHeader()->defaultSectionSize();
  const int wanted = kRowsShown * rowHeight + m_pResults->horizontalHeader()->sizeHint().height() + 4;
  // Grows the window by what the table lacks and never shrinks it. With rows of 30 and a header of
  // 25, wanted is 12 * 30 + 25 + 4 = 389, so a table 200 high adds 189.
  size.rheight() += std::max(0, wanted - m_pResults->height());
  if (const QScreen* shown = screen()) {
    // Room for the frame the window manager adds.
    const QRect room = shown->availableGeometry().adjusted(0, 0, 0, -40);
    // The minimum is applied last and so wins over the screen: a height of 900 with room for 700
    // becomes 700, but 750 if that is the minimum.
    size.setHeight(std::max(minimumSizeHint().height(), std::min(size.height(), room.height())));
  }
  resize(size);
}

void CWayfindDlg::NoteSearch() {
  NoteForNextRun();
  RecentSearch search;
  search.m_source = RememberPlace(SourceChoice(), m_pickers.m_source);
  search.m_destination = RememberPlace(DestChoice(), m_pickers.m_destination);
  // Filled by position, so the order here must follow the members of the options type; swapping
  // two flags would still compile.
  search.m_options = {m_settings.m_bQuickSearch != 0, m_settings.m_bUseTowns != 0, m_settings.m_bUseTiedLifestone != 0,
                      m_settings.m_bUseTiedPortal != 0, m_settings.m_dfCutOff,   m_settings.m_bJumpChoices != 0,
                      m_settings.m_dfJumpCost,          m_settings.m_dfRecallCost};
  AddRecent(m_aRecent, std::move(search));
  // Encoded only after AddRecent, so that the stored text and the rebuilt menu both include this
  // search.
  m_settings.m_szRecentSearches = EncodeRecent(m_aRecent);
  RebuildRecentMenu();
}

// Puts back the places and options of an earlier search, then starts it like a fresh Find Routes.
// Settings not held in the entry keep their present values.
void CWayfindDlg::RunRecent(std::size_t i) {
  if (i >= m_aRecent.size() || IsSearching()) return;
  // A copy, so the values stay valid even if m_aRecent changes while the search is being started.
  const RecentSearch search = m_aRecent[i];
  ApplySourcePlace(search.m_source);
  ApplyDestPlace(search.m_destination);
  m_settings.m_bQuickSearch = search.m_options.m_bQuickSearch ? 1 : 0;
  m_settings.m_bUseTowns = search.m_options.m_bUseTowns ? 1 : 0;
  m_settings.m_bUseTiedLifestone = search.m_options.m_bUseTiedLifestone ? 1 : 0;
  m_settings.m_bUseTiedPortal = search.m_options.m_bUseTiedPortal ? 1 : 0;
  m_settings.m_dfCutOff = search.m_options.m_dfCutOff;
  m_settings.m_bJumpChoices = search.m_options.m_bJumpChoices ? 1 : 0;
  m_settings.m_dfJumpCost = search.m_options.m_dfJumpCost;
  m_settings.m_dfRecallCost = search.m_options.m_dfRecallCost;
  // Carries the restored settings to the controls before the search starts; otherwise a later
  // UpdateData(true) would read the old control values back over them.
  UpdateData(false);
  OnFindRoutes();
}

void CWayfindDlg::OnSwap() {
  if (IsSearching()) return;
  UpdateData(true);
  // Both sides are captured before either is applied. Applying the destination to the source first
  // and reading the source afterwards would leave the same place on both sides.
  const RememberedPlace source = RememberPlace(SourceChoice(), m_pickers.m_source);
  const RememberedPlace destination = RememberPlace(DestChoice(), m_pickers.m_destination);
  ApplySourcePlace(destination);
  ApplyDestPlace(source);
}

}  // namespace wayfind::shell
