// What the player does with a row of the result list: a double click sets
// its place as the destination; the context menu sets it as the source or
// the destination, copies its coordinates or shows it on the map, and holds
// the travel rules' portal actions. An empty answer of a query says so.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include "catalogue/Geometry.h"
#include "output/TextForms.h"
#include "results/PanelInput.h"
#include "shell/output/Clipboard.h"
#include "shell/window/ResultModel.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {

void CWayfindDlg::ConnectRows() {
  connect(m_pResults, &QAbstractItemView::doubleClicked, this, &CWayfindDlg::OnResultDoubleClicked);
  m_pEmptyNote = new QLabel("No locations found.", m_pResults->viewport());
  m_pEmptyNote->setObjectName("emptyNote");
  m_pEmptyNote->setAlignment(Qt::AlignCenter);
  m_pEmptyNote->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pEmptyNote->hide();
}

LocIdx CWayfindDlg::RowEntry(int row) const {
  const auto& rows = m_resultModel->Table().m_aRows;
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return kNoLocation;
  return rows[static_cast<std::size_t>(row)].m_nEntry;
}

RememberedPlace CWayfindDlg::PlaceOfEntry(LocIdx entry) const {
  RememberedPlace place;
  const CLocationView locations(m_catalogue, m_search.m_aTemp);
  if (entry >= locations.size()) return place;
  if (entry < m_catalogue.m_nTotal) {
    place = RememberPlace(PlaceChoice::Picked(entry), m_pickers.m_destination);
    if (!place.IsTyped()) return place;
  }
  // A typed place of the search ("Source Coordinates"): its coordinates.
  const CLocation& loc = locations[entry];
  const auto lat = SplitDirectionLetter(loc.m_szLat, Axis::NorthSouth);
  const auto lon = SplitDirectionLetter(loc.m_szLon, Axis::EastWest);
  if (lat && lon) place = {"", lat->m_szNumber, lon->m_szNumber, lat->m_nDir, lon->m_nDir};
  return place;
}

void CWayfindDlg::OnResultDoubleClicked(const QModelIndex& index) {
  if (!index.isValid() || IsSearching()) return;
  const RememberedPlace place = PlaceOfEntry(RowEntry(index.row()));
  if (!place.IsTyped() || !place.m_szLat.empty()) ApplyDestPlace(place);
}

void CWayfindDlg::FillRowMenu(QMenu& menu, LocIdx entry) {
  const RememberedPlace place = PlaceOfEntry(entry);
  const bool usable = !place.IsTyped() || !place.m_szLat.empty();
  const auto add = [&](const char* text, const char* name, bool enabled, auto handler) {
    QAction* action = menu.addAction(text);
    action->setObjectName(name);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, handler);
  };
  add("Set as &Source", "setAsSourceAction", usable && !IsSearching(), [this, place] { ApplySourcePlace(place); });
  add("Set as &Destination", "setAsDestinationAction", usable && !IsSearching(),
      [this, place] { ApplyDestPlace(place); });
  const CLocationView locations(m_catalogue, m_search.m_aTemp);
  const std::string coordinates =
      entry < locations.size() ? locations[entry].m_szLat + ", " + locations[entry].m_szLon : std::string();
  add("&Copy Coordinates", "copyCoordinatesAction", !coordinates.empty(),
      [coordinates] { PutTextOnClipboard(DecodeForDisplay(coordinates)); });
  add("Show on &Map", "showOnMapAction", m_showOnMap && entry < locations.size(),
      [this, entry] { m_showOnMap(entry); });
  // The travel rules' actions on a portal.
  if (LoadedPortal(entry) != nullptr) {
    menu.addSeparator();
    AddPortalActions(menu, entry);
  }
}

void CWayfindDlg::OnResultContextMenu(const QPoint& pos) {
  const QModelIndex index = m_pResults->indexAt(pos);
  const LocIdx entry = RowEntry(index.isValid() ? index.row() : -1);
  if (entry == kNoLocation) return;
  QMenu menu(this);
  menu.setObjectName("rowContextMenu");
  FillRowMenu(menu, entry);
  menu.exec(m_pResults->viewport()->mapToGlobal(pos));
}

void CWayfindDlg::ShowEmptyNote(bool shown) {
  if (m_pEmptyNote == nullptr) return;
  m_pEmptyNote->setGeometry(m_pResults->viewport()->rect());
  m_pEmptyNote->setVisible(shown);
}

}  // namespace wayfind::shell
