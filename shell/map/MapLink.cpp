#include "shell/map/MapLink.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <cstdio>

#include "shell/window/Commands.h"
#include "shell/window/Icons.h"
#include "shell/map/MapWindow.h"
#include "shell/window/ResultModel.h"
#include "shell/window/SettingsFile.h"
#include "shell/window/WayfindDlg.h"
#include "resources/Product.h"

namespace wayfind::shell {
namespace {

const QString kOrganisation = QString::fromUtf8(kMakerName);
const QString kApplication = QString::fromUtf8(kApplicationName);

//! The button's picture: a folded map with a route across it.
QIcon MapIcon() {
  QIcon icon;
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QPolygonF sheet({QPointF(3, 7), QPointF(11, 4), QPointF(21, 7), QPointF(29, 4),
                           QPointF(29, 25), QPointF(21, 28), QPointF(11, 25), QPointF(3, 28)});
    p.setPen(QPen(QColor(0x6b, 0x5f, 0x45), 1.5));
    p.setBrush(QColor(0xf3, 0xee, 0xdf));
    p.drawPolygon(sheet);
    p.drawLine(QPointF(11, 4), QPointF(11, 25));
    p.drawLine(QPointF(21, 7), QPointF(21, 28));
    p.setPen(QPen(QColor(0xb0, 0x1e, 0x1e), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 22), QPointF(15, 13));
    p.setPen(QPen(QColor(0x7a, 0x2c, 0xc0), 2.5, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 13), QPointF(25, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawEllipse(QPointF(7, 22), 3, 3);
    p.setBrush(QColor(0xb0, 0x1e, 0x1e));
    p.drawEllipse(QPointF(25, 11), 3, 3);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

MapSettings ReadMapSettings() {
  MapSettings settings;
  if (!StoreIsReadable()) return settings;
  const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  if (store.status() != QSettings::NoError) return settings;
  bool ok = false;
  const int shown = store.value(kMapShownName).toInt(&ok);
  if (ok) settings.m_bMapShown = shown != 0 ? 1 : 0;
  const QVariant geometry = store.value(kMapGeometryName);
  if (geometry.typeId() == QMetaType::QString) settings.m_szMapGeometry = geometry.toString().toStdString();
  return settings;
}

bool WriteMapSettings(const MapSettings& settings) {
  const std::optional<std::string> reason = WriteStoreFile(
      [&settings](QSettings& store) {
        store.setValue(kMapShownName, settings.m_bMapShown != 0 ? 1 : 0);
        store.setValue(kMapGeometryName, QString::fromStdString(settings.m_szMapGeometry));
      },
      true);
  if (!reason) return true;
  std::fprintf(stderr, "wayfind: the map settings were not saved to %s: %s\n",
               StoreFilePath().toLocal8Bit().constData(), reason->c_str());
  return false;
}

CMapLink::CMapLink(CWayfindDlg& dlg, const MapSettings& saved) : QObject(&dlg), m_dlg(dlg) {
  m_pWindow = new CMapWindow(nullptr);
  m_pWindow->setWindowFlags(Qt::Widget);
  m_pWindow->SetIcons(LocationIcons(16));
  m_pWindow->SetCatalogue(dlg.Catalogue());
  // A side panel of the main window, which it can leave to float on its own.
  m_pDock = new QDockWidget("Map", &dlg);
  m_pDock->setObjectName("mapDock");
  m_pDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  m_pDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                       QDockWidget::DockWidgetFloatable);
  m_pDock->setWidget(m_pWindow);
  m_pDock->hide();
  dlg.DockSidePanel(m_pDock);

  m_pAction = new QAction(MapIcon(), "&Map", this);
  m_pAction->setObjectName("actionMap");
  m_pAction->setToolTip("Show Map");
  m_pAction->setCheckable(true);
  m_pAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  dlg.AddToolbarAction(m_pAction, kCmdToggleLink, CWayfindDlg::WindowMenu::View);
  connect(m_pAction, &QAction::toggled, this, &CMapLink::SetShown);
  connect(m_pWindow, &CMapWindow::shownChanged, this, [this](bool shown) {
    m_pAction->setChecked(shown);
    if (!shown) GiveBackRoom();
  });
  connect(&dlg, &CWayfindDlg::locationsReloaded, this, [this] {
    m_pWindow->SetCatalogue(m_dlg.Catalogue());
    Refresh();
  });
  dlg.SetShowOnMap([this](LocIdx entry) { ShowOnMap(entry); });
  connect(m_pWindow, &CMapWindow::sourcePicked, this, [this](LocIdx i) { Pick(true, i); });
  connect(m_pWindow, &CMapWindow::destinationPicked, this, [this](LocIdx i) { Pick(false, i); });

  // The result list is refilled by a model reset; the main window finishes
  // its step (route selector, search result) before the map looks at it.
  if (CResultModel* model = dlg.ResultModel()) {
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
      if (m_bRefreshQueued) return;
      m_bRefreshQueued = true;
      QTimer::singleShot(0, this, [this] {
        m_bRefreshQueued = false;
        Refresh();
      });
    });
  }

  RestorePlace(QByteArray::fromBase64(QByteArray::fromStdString(saved.m_szMapGeometry)));
  Refresh();
  if (saved.m_bMapShown != 0) {
    // Once the main window is on screen, so that it can make room.
    QTimer::singleShot(0, this, [this] { m_pAction->setChecked(true); });
  }
}

CMapLink::~CMapLink() = default;

namespace {

// The saved place: "D" for docked (with the side), "F" and the window
// geometry for floating. Anything else (such as a plain window geometry of
// an older run) gives the docked default.
constexpr char kDockedLeft = 'L';
constexpr char kDockedRight = 'D';
constexpr char kFloating = 'F';

}  // namespace

QByteArray CMapLink::Place() const {
  if (m_pDock->isFloating()) return QByteArray(1, kFloating) + m_pDock->saveGeometry();
  return QByteArray(1, m_dlg.SidePanelArea(m_pDock) == Qt::LeftDockWidgetArea ? kDockedLeft : kDockedRight);
}

void CMapLink::RestorePlace(const QByteArray& place) {
  if (place.startsWith(kFloating) && m_pDock->restoreGeometry(place.mid(1))) {
    m_pDock->setFloating(true);
    m_bFloatRestored = true;
  } else if (place.startsWith(kDockedLeft)) {
    m_dlg.DockSidePanel(m_pDock, Qt::LeftDockWidgetArea);
  }
}

MapSettings CMapLink::Values() const {
  MapSettings values;
  values.m_bMapShown = m_pAction->isChecked() ? 1 : 0;
  values.m_szMapGeometry = Place().toBase64().toStdString();
  return values;
}

void CMapLink::SetShown(bool shown) {
  if (shown == m_pDock->isVisible()) return;
  if (!shown) {
    m_pDock->hide();
    return;
  }
  const bool docked = !m_pDock->isFloating();
  if (docked) MakeRoom();
  m_pDock->show();
  m_pDock->raise();
  // The room the window made is the map's, not the controls'.
  if (docked) {
    m_dlg.SetSidePanelWidth(m_pDock, std::max(m_nGrownBy, m_pWindow->minimumWidth()));
    // The whole world in the size the panel ends up with.
    QTimer::singleShot(0, m_pWindow, &CMapWindow::FitToWorld);
  }
}

void CMapLink::MakeRoom() {
  // The window grows by the map's width where the screen has room, so that
  // the map sits beside the controls; what the screen lacks the map gives up.
  constexpr int kWanted = 380;
  const int narrowest = m_pWindow->minimumWidth();
  const QRect frame = m_dlg.frameGeometry();
  const QScreen* screen = m_dlg.screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  int grow = kWanted;
  if (room.isValid()) grow = std::max(narrowest, std::min(kWanted, room.width() - frame.width()));
  m_nGrownBy = grow;
  m_nWidthBefore = m_dlg.width();
  m_dlg.resize(m_dlg.width() + grow, m_dlg.height());
  if (room.isValid() && m_dlg.frameGeometry().right() > room.right())
    m_dlg.move(std::max(room.left(), room.right() + 1 - m_dlg.frameGeometry().width()), m_dlg.y());
}

void CMapLink::GiveBackRoom() {
  if (m_nGrownBy == 0) return;
  m_nGrownBy = 0;
  // Once the panel is gone from the layout, which until then holds the window wide.
  QTimer::singleShot(0, this, [this, width = m_nWidthBefore] {
    if (m_pDock->isVisible()) return;
    if (QLayout* layout = m_dlg.layout()) {
      layout->invalidate();
      layout->activate();
    }
    m_dlg.resize(std::max(m_dlg.minimumWidth(), width), m_dlg.height());
  });
}

void CMapLink::ShowOnMap(LocIdx entry) {
  const CLocationView locations(m_dlg.Catalogue(), m_dlg.Search().m_aTemp);
  if (entry >= locations.size()) return;
  const MapPoint at = OwnPoint(locations[entry]);
  m_pAction->setChecked(true);
  // Once the opened map has its size.
  QTimer::singleShot(0, this, [this, at] { m_pWindow->CentreOn(at); });
}

void CMapLink::Refresh() {
  const CResultModel* model = m_dlg.ResultModel();
  const SearchResult& search = m_dlg.Search();
  const CLocationView locations(m_dlg.Catalogue(), search.m_aTemp);
  if (model == nullptr || model->Table().m_aRows.empty()) {
    m_pWindow->ClearOverlay();
    return;
  }
  const std::vector<CResultRow>& rows = model->Table().m_aRows;
  if (search.m_aRoutes.empty()) {
    m_pWindow->ShowRows(locations, rows);
    return;
  }
  // A route's rows are its stops in travel order.
  std::vector<LocIdx> stops;
  stops.reserve(rows.size());
  for (const CResultRow& row : rows) stops.push_back(row.m_nEntry);
  m_pWindow->ShowRoute(locations, stops);
}

void CMapLink::Pick(bool source, LocIdx index) {
  // Nothing is picked while the main window is busy (a search runs) or a
  // message waits for an answer.
  // The main window itself runs modally; only a window over it blocks.
  const QWidget* modal = QApplication::activeModalWidget();
  if (m_dlg.IsSearching() || !m_dlg.isEnabled() || (modal != nullptr && modal != &m_dlg)) return;
  if (index >= m_dlg.Catalogue().m_nTotal) return;
  if (source)
    m_dlg.PickSource(index);
  else
    m_dlg.PickDestination(index);
}

}  // namespace wayfind::shell
