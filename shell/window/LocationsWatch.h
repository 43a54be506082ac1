#pragma once
//! The locations file under watch: a change that has settled (half a second
//! without another) reloads it in the main window, and "Check File..."
//! lists what the file check finds in it.
//!
//! The file and its folder are both watched, so an editor's save that
//! writes a new file and renames it over the old one is seen, and so is a
//! file deleted and later restored. A change that leaves the file as it
//! was (same inode, size and times) reloads nothing.

#include <QObject>
#include <QString>
#include <QTimer>
#include <sys/stat.h>

class QAction;
class QFileSystemWatcher;

namespace wayfind::shell {

class CWayfindDlg;

class CLocationsWatch : public QObject {
  Q_OBJECT
 public:
  //! Watches `dlg`'s locations file and adds "Check File..." to its toolbar.
  explicit CLocationsWatch(CWayfindDlg& dlg);
  ~CLocationsWatch() override;

  //! How long a change must settle before the file is read again.
  static constexpr int kSettleMs = 500;

  QAction* CheckFileAction() const { return m_pCheckFile; }
  //! Shows the findings of the file as it is now.
  void OnCheckFile();

 private:
  //! What tells one state of the file from another.
  struct Stamp {
    bool m_bExists = false;
    ino_t m_nInode = 0;
    off_t m_nSize = 0;
    timespec m_mtime{};
    timespec m_ctime{};
    bool operator==(const Stamp& other) const;
  };
  Stamp Current() const;
  void OnChange();
  void OnSettled();
  void Arm();

  CWayfindDlg& m_dlg;
  QString m_szPath;
  QFileSystemWatcher* m_pWatcher = nullptr;
  QTimer m_settle;
  Stamp m_stamp;
  QAction* m_pCheckFile = nullptr;
};

}  // namespace wayfind::shell
