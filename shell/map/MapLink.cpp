#include "shell/map/MapLink.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>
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
  m_pWindow = new CMapWindow(&dlg);
  m_pWindow->SetIcons(LocationIcons(16));
  m_pWindow->SetCatalogue(dlg.Catalogue());

  m_pAction = new QAction(MapIcon(), "Map", this);
  m_pAction->setObjectName("actionMap");
  m_pAction->setToolTip("Show Map");
  m_pAction->setCheckable(true);
  dlg.AddToolbarAction(m_pAction, kCmdToggleLink);
  connect(m_pAction, &QAction::toggled, this, &CMapLink::SetShown);
  connect(m_pWindow, &CMapWindow::shownChanged, this, [this](bool shown) {
    if (!shown) m_geometry = m_pWindow->saveGeometry();
    m_pAction->setChecked(shown);
  });
  connect(&dlg, &CWayfindDlg::locationsReloaded, this, [this] {
    m_pWindow->SetCatalogue(m_dlg.Catalogue());
    Refresh();
  });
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

  m_geometry = QByteArray::fromBase64(QByteArray::fromStdString(saved.m_szMapGeometry));
  Refresh();
  if (saved.m_bMapShown != 0) {
    // Once the main window is on screen, so that "beside" has a meaning.
    QTimer::singleShot(0, this, [this] { m_pAction->setChecked(true); });
  }
}

CMapLink::~CMapLink() = default;

MapSettings CMapLink::Values() const {
  MapSettings values;
  values.m_bMapShown = m_pAction->isChecked() ? 1 : 0;
  const QByteArray geometry = m_pWindow->isVisible() ? m_pWindow->saveGeometry() : m_geometry;
  values.m_szMapGeometry = geometry.toBase64().toStdString();
  return values;
}

void CMapLink::SetShown(bool shown) {
  if (shown == m_pWindow->isVisible()) return;
  if (!shown) {
    m_pWindow->hide();
    return;
  }
  if (!m_bPlaced) {
    m_bPlaced = true;
    if (m_geometry.isEmpty() || !m_pWindow->restoreGeometry(m_geometry)) PlaceBesideMainWindow();
  }
  m_pWindow->show();
  m_pWindow->raise();
}

void CMapLink::PlaceBesideMainWindow() {
  constexpr int kGap = 8;
  constexpr int kNarrowest = 360;  // a narrower map beside the window is of little use
  const QRect main = m_dlg.frameGeometry();
  const QScreen* screen = m_dlg.screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  QSize size = m_pWindow->size();
  if (main.height() > 200) size.setHeight(main.height());
  QPoint at(main.right() + 1 + kGap, main.top());
  if (room.isValid()) {
    // Right of the main window, else left of it, narrowed to the room there;
    // only when neither side has room does the map cover part of the window.
    const int right = room.right() - main.right() - kGap;
    const int left = main.left() - room.left() - kGap;
    if (right >= std::min(size.width(), kNarrowest)) {
      size.setWidth(std::min(size.width(), right));
    } else if (left >= std::min(size.width(), kNarrowest)) {
      size.setWidth(std::min(size.width(), left));
      at.setX(main.left() - kGap - size.width());
    } else {
      size.setWidth(std::min(size.width(), room.width()));
      at.setX(room.right() + 1 - size.width());
    }
    size.setHeight(std::min(size.height(), room.height()));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  }
  m_pWindow->resize(size);
  m_pWindow->move(at);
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
  if (m_dlg.IsSearching() || !m_dlg.isEnabled() || QApplication::activeModalWidget() != nullptr) return;
  if (index >= m_dlg.Catalogue().m_nTotal) return;
  if (source)
    m_dlg.PickSource(index);
  else
    m_dlg.PickDestination(index);
}

}  // namespace wayfind::shell
