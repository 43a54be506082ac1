#pragma once
// Ties the map window to the main window: the "Map" toolbar button after
// "Link to Plotmark" (Ctrl+M), the map as a side panel docked beside the
// controls (the window grows to make room; it can float on its own), redrawing the
// overlay whenever the result list is refilled (a route shows as a route,
// any other answer as marks on its rows' locations), Ctrl+click picks into
// the source and destination panels, and the map's open state and geometry
// between runs.

#include <QByteArray>
#include <QObject>
#include <string>

#include "catalogue/CLocation.h"

class QAction;
class QDockWidget;

namespace wayfind::shell {

class CMapWindow;
class CWayfindDlg;

//! The map's saved values, in the settings store beside the main window's,
//! under names of their own.
struct MapSettings {
  int m_bMapShown = 0;
  std::string m_szMapGeometry;  //!< where the map is (docked on a side, or floating and where), base64 text; empty: docked right

  bool operator==(const MapSettings&) const = default;
};

inline constexpr const char* kMapShownName = "m_bMapShown";
inline constexpr const char* kMapGeometryName = "m_szMapGeometry";

//! Reads the two values (read access only); missing or bad values keep the defaults.
MapSettings ReadMapSettings();
//! Writes the two values into the store, keeping everything else in it.
//! Returns false (after reporting on stderr) when the store could not be written.
bool WriteMapSettings(const MapSettings& settings);

class CMapLink : public QObject {
  Q_OBJECT
 public:
  //! Adds the button to `dlg`'s toolbar and gives the map the loaded
  //! catalogue; call once the locations are loaded. Opens the map when
  //! `saved` says it was open.
  CMapLink(CWayfindDlg& dlg, const MapSettings& saved);
  ~CMapLink() override;

  QAction* Action() const { return m_pAction; }
  CMapWindow* Window() const { return m_pWindow; }
  //! The values to save: the button's state and the map's geometry.
  MapSettings Values() const;

  //! Opens (docked beside the controls, or floating where it was) or closes the map.
  void SetShown(bool shown);
  QDockWidget* Dock() const { return m_pDock; }
  //! Redraws the overlay from what the result list shows now.
  void Refresh();
  //! Sets the source or destination panel to the loaded location `index`,
  //! as picking it from the panel's list does.
  void Pick(bool source, LocIdx index);
  //! Opens the map on entry `entry` of the shown answer.
  void ShowOnMap(LocIdx entry);

 private:
  QByteArray Place() const;
  void RestorePlace(const QByteArray& place);
  void MakeRoom();
  void GiveBackRoom();

  CWayfindDlg& m_dlg;
  QAction* m_pAction = nullptr;
  QDockWidget* m_pDock = nullptr;   //!< the side panel that holds the map
  CMapWindow* m_pWindow = nullptr;  //!< the map, inside the side panel
  int m_nGrownBy = 0;               //!< how much the main window grew for the docked map
  int m_nWidthBefore = 0;           //!< the main window's width before it grew
  bool m_bFloatRestored = false;
  bool m_bRefreshQueued = false;
};

}  // namespace wayfind::shell
