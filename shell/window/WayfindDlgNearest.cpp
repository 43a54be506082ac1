// Nearest by Travel and the via stops of the main window.

#include <QActionGroup>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "catalogue/Labels.h"
#include "search/Nearest.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/MessageBox.h"
#include "shell/window/ViaStops.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

// The kinds the picker beside Nearest by Travel offers, in its order.
struct NearestKind {
  const char* m_szText;
  Listing m_kind;
};
// A row's position here is also the data of its menu item and the number in its object name, so
// moving a row means adjusting kDefaultNearestKind as well.
constexpr NearestKind kNearestKinds[] = {{"Towns", Listing::Towns},
                                         {"Outposts", Listing::Outposts},
                                         {"Meeting Halls", Listing::MeetingHalls},
                                         {"Lifestones", Listing::Lifestones},
                                         {"Portals", Listing::Portals}};
// Zero-based, so 3 picks the fourth row of kNearestKinds.
constexpr int kDefaultNearestKind = 3;  // lifestones

// Messages of a search run on the window's own thread.
class WindowHost final : public ISearchHost {
 public:
  explicit WindowHost(QWidget* window) : m_pWindow(window) {}
  // The qualified name is required: inside the class, a plain ShowMessage would find this
  // one-argument member instead of the free function that takes a window.
  void ShowMessage(const std::string& text) override { wayfind::shell::ShowMessage(m_pWindow, text); }
  void SetProgress(int) override {}
  void SetCountText(const std::string&) override {}

 private:
  QWidget* m_pWindow;
};

}  // namespace

// Needs the toolbar, the Nearest by Travel action and the destination picker to exist already,
// since it dereferences all three. It must also run before OnAddVia or ViaStops(), which use the
// panel created at its end.
void CWayfindDlg::CreateTravelQueries() {
  // The kind Nearest by Travel looks for: the menu of its button's arrow.
  auto* menu = new QMenu("Nearest by Travel", this);
  menu->setObjectName("nearestKindMenu");
  m_pNearestKinds = new QActionGroup(this);
  m_pNearestKinds->setExclusive(true);
  for (std::size_t i = 0; i < std::size(kNearestKinds); ++i) {
    QAction* item = menu->addAction(kNearestKinds[i].m_szText);
    item->setObjectName(QString("nearestKind%1").arg(i));
    item->setCheckable(true);
    item->setChecked(static_cast<int>(i) == kDefaultNearestKind);
    item->setData(static_cast<int>(i));
    m_pNearestKinds->addAction(item);
  }
  QAction* nearest = Action(kCmdNearestByTravel);
  nearest->setMenu(menu);
  // Reads the checked item afresh on each call. The direct call below sets the first tip, because
  // checking an item in code does not emit triggered.
  const auto showKind = [this, nearest] {
    nearest->setToolTip(QString::fromUtf8(ToolTipText(kCmdNearestByTravel)) + ": " +
                        m_pNearestKinds->checkedAction()->text());
  };
  connect(m_pNearestKinds, &QActionGroup::triggered, this, showKind);
  showKind();
  if (auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(nearest))) {
    button->setObjectName("nearestByTravelButton");
    // A click on the button itself still runs the search, while only the arrow opens the menu of
    // kinds.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }

  // "Add Via" takes the last cell of the destination picker's row.
  m_pAddVia = new QPushButton("Add Via", m_dst.m_pPicker->parentWidget());
  m_pAddVia->setObjectName("addViaButton");
  m_pAddVia->setToolTip("Adds the destination as a via stop: routes pass the via stops in order");
  // The picker gives up its last column to the button. If it starts at column 1 and spans 3, it
  // now spans 2 and the button lands in column 3. A picker spanning one column keeps it, and the
  // button goes into the next one.
  if (auto* grid = qobject_cast<QGridLayout*>(m_dst.m_pPicker->parentWidget()->layout())) {
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(m_dst.m_pPicker), &row, &column, &rows, &columns);
    grid->removeWidget(m_dst.m_pPicker);
    grid->addWidget(m_dst.m_pPicker, row, column, rows, std::max(1, columns - 1));
    grid->addWidget(m_pAddVia, row, column + std::max(1, columns - 1));
  }
  connect(m_pAddVia, &QPushButton::clicked, this, &CWayfindDlg::OnAddVia);

  m_pViaStops = new CViaStops(this);
  DockSidePanel(m_pViaStops);
  m_pViaStops->hide();
  connect(m_pViaStops, &CViaStops::emptied, m_pViaStops, &QWidget::hide);
}

// Falls back to the default row when nothing is checked or the stored number lies outside the
// table: 1 gives outposts, while 5 would give lifestones.
Listing CWayfindDlg::NearestKindChosen() const {
  const QAction* checked = m_pNearestKinds->checkedAction();
  const int at = checked != nullptr ? checked->data().toInt() : kDefaultNearestKind;
  return kNearestKinds[at >= 0 && at < static_cast<int>(std::size(kNearestKinds)) ? at : kDefaultNearestKind].m_kind;
}

// Runs the search to its end before returning, without m_searchJob. The fields are checked before
// ResetResults, so a rejected entry leaves the previous answer on display.
void CWayfindDlg::OnNearestByTravel() {
  if (m_searchJob.IsRunning()) return;
  UpdateData(true);
  if (!CostFieldsValid() || !CheckTypedFields()) return;
  ResetResults();
  if (m_catalogue.m_nTotal == 0) return;
  WindowHost host(this);
  SearchResult result = FindNearest(m_catalogue, MakeSearchRequest(), ListedEntries(m_catalogue, NearestKindChosen()),
                                    kDefaultNearestCount, host);
  // Read before the result is moved away below. A search stopped by a message may have no routes
  // for that reason, so it must not be reported as "within reach" of nothing.
  const bool stopped = result.m_bStoppedByMessage;
  if (result.m_aRoutes.empty() && !stopped) {
    ShowStatus(QString("Nearest by Travel: no %1 within reach").arg(m_pNearestKinds->checkedAction()->text().toLower()));
  }
  // Set before OnSearchEnded so that the flag already holds while the answer is handled.
  m_bNearestAnswer = true;
  OnSearchEnded(std::move(result));
}

void CWayfindDlg::OnAddVia() {
  UpdateData(true);
  const PlaceChoice place = DestChoice();
  std::string text;
  if (!place.IsTyped()) {
    // An index at or past the catalogue's total names no location, so the click then adds nothing.
    if (place.m_nPicked >= m_catalogue.m_nTotal) return;
    text = DescribeLocation(m_catalogue.m_aLocations[place.m_nPicked], Form::Label);
  } else {
    if (!place.HasDirections()) {
      ShowMessage(this, kDestDirectionsMessage);
      return;
    }
    const CLocation typed = MakeTypedLocation(kDestCoordsName, place);
    // A typed place has no catalogue entry to describe, so its label is the latitude and longitude
    // text joined by a comma.
    text = typed.m_szLat + ", " + typed.m_szLon;
  }
  m_pViaStops->Add(place, text);
  if (m_pViaStops->isHidden()) {
    // A small window of its own beside the destination, so the main window
    // need not grow for it; it can be docked beside the controls.
    if (!m_pViaStops->isFloating()) {
      // Floating comes first because it makes the panel a window of its own, and only then does
      // move() take the screen coordinates that mapToGlobal returns. A panel that is already
      // floating skips this block and keeps its size and position.
      m_pViaStops->setFloating(true);
      m_pViaStops->resize(300, 220);
      m_pViaStops->move(m_pAddVia->mapToGlobal(QPoint(m_pAddVia->width() + 8, 0)));
    }
    m_pViaStops->show();
    m_pViaStops->raise();
  }
}

const CViaStops& CWayfindDlg::ViaStops() const { return *m_pViaStops; }

}  // namespace wayfind::shell
