/*
 * Turns file system notices about one path into reload requests to the main window. The watcher's
 * signals reach OnChange, which restarts m_settle; when that timer runs out, OnSettled compares a
 * fresh Stamp with m_stamp and calls RequestReload if they differ. With an empty path there is no
 * watcher, so none of this runs. OnCheckFile stands apart: it reads the file itself and touches
 * neither the stamp nor the timer.
 */
#include "shell/window/LocationsWatch.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "catalogue/FileCheck.h"
#include "shell/window/CheckFileDlg.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

// A sheet of paper with a tick: the file, looked over.
QIcon CheckFileIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1.5));
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(7, 29)}));
  painter.setPen(QPen(QColor(150, 150, 150), 1.5));
  for (int y = 11; y <= 19; y += 4) painter.drawLine(QPointF(10, y), QPointF(22, y));
  painter.setPen(QPen(QColor(20, 140, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(11, 22), QPointF(15, 26), QPointF(24, 15)}));
  return QIcon(picture);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// Both times count down to the nanosecond, so two writes within one second can still differ. Two
// stamps of a missing file are equal, as their other fields stay zero.
bool CLocationsWatch::Stamp::operator==(const Stamp& other) const {
  return m_bExists == other.m_bExists && m_nInode == other.m_nInode && m_nSize == other.m_nSize &&
         SameTime(m_mtime, other.m_mtime) && SameTime(m_ctime, other.m_ctime);
}

CLocationsWatch::CLocationsWatch(CWayfindDlg& dlg)
    : QObject(&dlg), m_dlg(dlg), m_szPath(QString::fromStdString(dlg.LocationsPath())) {
  m_pCheckFile = new QAction(CheckFileIcon(), "Check File\u2026", this);
  m_pCheckFile->setObjectName("actionCheckFile");
  m_pCheckFile->setToolTip("Check File");
  m_pCheckFile->setEnabled(!m_szPath.isEmpty());
  dlg.AddToolbarAction(m_pCheckFile, kCmdListPortals, CWayfindDlg::WindowMenu::File);
  connect(m_pCheckFile, &QAction::triggered, this, &CLocationsWatch::OnCheckFile);

  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, &CLocationsWatch::OnSettled);
  // m_pWatcher stays null on this path. Arm dereferences it unchecked, so it may run only when a
  // path is set.
  if (m_szPath.isEmpty()) return;
  m_pWatcher = new QFileSystemWatcher(this);
  connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &CLocationsWatch::OnChange);
  connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, this, &CLocationsWatch::OnChange);
  // Taken before any notice can arrive: against a default Stamp, an existing file would look
  // changed at the first one.
  m_stamp = Current();
  Arm();
}

CLocationsWatch::~CLocationsWatch() = default;

CLocationsWatch::Stamp CLocationsWatch::Current() const {
  Stamp stamp;
  struct stat info {};
  if (::stat(m_szPath.toLocal8Bit().constData(), &info) != 0) return stamp;
  stamp.m_bExists = true;
  stamp.m_nInode = info.st_ino;
  stamp.m_nSize = info.st_size;
  stamp.m_mtime = info.st_mtim;
  stamp.m_ctime = info.st_ctim;
  return stamp;
}

// A file replaced by a rename, or deleted, drops out of the watch: it is
// added again whenever it exists. The folder's watch sees it come back.
void CLocationsWatch::Arm() {
  const QString folder = QFileInfo(m_szPath).absolutePath();
  if (!m_pWatcher->directories().contains(folder)) m_pWatcher->addPath(folder);
  if (QFileInfo::exists(m_szPath) && !m_pWatcher->files().contains(m_szPath)) m_pWatcher->addPath(m_szPath);
}

void CLocationsWatch::OnChange() {
  Arm();
  // With notices at 0, 300 and 600 ms, OnSettled runs once, at about 1100 ms.
  m_settle.start();  // restarted by every further change
}

void CLocationsWatch::OnSettled() {
  Arm();
  const Stamp now = Current();
  if (now == m_stamp) return;
  // Stored before the request, so a later notice about this same state asks for nothing. A deleted
  // file differs from an existing one, so deletion requests a reload too.
  m_stamp = now;
  m_dlg.RequestReload();
}

void CLocationsWatch::OnCheckFile() {
  std::string bytes, error;
  const QString name = QFileInfo(m_szPath).fileName();
  if (!ReadFileBytes(m_szPath.toStdString(), bytes, error)) {
    m_dlg.ShowStatus(QString("%1 could not be read (%2).").arg(name, QString::fromStdString(error)));
    return;
  }
  // Owned by the main window, and freed earlier if the user closes it.
  auto* window = new CCheckFileDlg(name, CheckLocations(bytes, {.m_bNotes = true}), &m_dlg);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();  // not modal: the file may be read again meanwhile
}

}  // namespace wayfind::shell
