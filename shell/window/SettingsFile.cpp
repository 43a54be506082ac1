#include "shell/window/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "resources/Product.h"

namespace wayfind::shell {
namespace {

constexpr const char* kSavingMark = ".saving-";

//! The regular file a save replaces.
struct SaveTarget {
  QString m_path;
  bool m_bExists = false;
  mode_t m_mode = 0;
  off_t m_size = 0;
  timespec m_mtime{};
};

//! The store keeps what it read of a file in memory until the file's size
//! or modification time (to the millisecond) changes. A new file of the old
//! one's size written within the same millisecond gets a later time, so
//! that the next read in this process sees the new values.
void KeepStoreCacheHonest(const QByteArray& path, off_t oldSize, timespec oldTime) {
  struct stat now {};
  if (::stat(path.constData(), &now) != 0 || now.st_size != oldSize) return;
  const auto millis = [](timespec t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
  if (millis(now.st_mtim) != millis(oldTime)) return;
  const long long later = millis(oldTime) + 1;
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(later / 1000), static_cast<long>(later % 1000) * 1000000}};
  ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

//! The file the store's name stands for, or why it may not be written.
std::variant<SaveTarget, std::string> ResolveTarget(const QString& name) {
  const QByteArray local = QFile::encodeName(name);
  struct stat info {};
  if (::lstat(local.constData(), &info) != 0) {
    if (errno == ENOENT) return SaveTarget{name};
    return std::string(std::strerror(errno));
  }
  if (S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(local.constData(), resolved) == nullptr)
      return "it is a link to nothing that can be written (" + std::string(std::strerror(errno)) + ")";
    if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
      return std::string("it is a link to something that is not a regular file");
    return SaveTarget{QFile::decodeName(resolved), true, info.st_mode, info.st_size, info.st_mtim};
  }
  if (!S_ISREG(info.st_mode)) return std::string("it is not a regular file");
  return SaveTarget{name, true, info.st_mode, info.st_size, info.st_mtim};
}

const char* StatusText(QSettings::Status status) {
  return status == QSettings::AccessError ? "the file could not be written" : "the file could not be made";
}

//! Whether the process `pid` runs on this machine.
bool IsAlive(long long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

//! A lock file holds its owner's process id, program name and host, a line
//! each. A lock without an owner that runs here is stale; so is one that was
//! killed before its owner could be written.
bool IsStaleLock(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = file.read(4096).split('\n');
  bool parsed = false;
  const long long pid = lines.value(0).toLongLong(&parsed);
  if (!parsed) return true;
  const QByteArray host = lines.value(2);
  if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8()) return false;
  return !IsAlive(pid);
}

//! A half-written store of a save (or its lock or temporary file) names the
//! saving process after the mark.
bool IsStaleSave(const QString& name) {
  const qsizetype at = name.indexOf(kSavingMark);
  if (at < 0) return false;
  const QString rest = name.mid(at + qsizetype(std::strlen(kSavingMark)));
  bool parsed = false;
  const long long pid = rest.section('-', 0, 0).toLongLong(&parsed);
  return !parsed || !IsAlive(pid);
}

void RemoveStaleIn(const QString& folder, const QString& storeName) {
  const QDir dir(folder);
  const QStringList entries =
      dir.entryList({storeName + ".lock*", storeName + kSavingMark + "*"}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& entry : entries) {
    const QString path = dir.filePath(entry);
    const bool stale = entry.contains(kSavingMark) ? IsStaleSave(entry) : IsStaleLock(path);
    if (stale) QFile::remove(path);
  }
}

QString UsualStorePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
         QString::fromUtf8(kMakerName) + "/" + QString::fromUtf8(kApplicationName) + ".conf";
}

}  // namespace

QString StoreFilePath() {
  // The store names its file by opening it, and opening a FIFO put there
  // would wait for a writer: where the file usually is, it is looked at
  // first. (The store's own answer differs only where a test moved it.)
  const QString usual = UsualStorePath();
  if (!std::holds_alternative<SaveTarget>(ResolveTarget(usual))) return usual;
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(kMakerName),
                   QString::fromUtf8(kApplicationName))
      .fileName();
}

bool StoreIsReadable() {
  // Not through StoreFilePath: a store object made before the reader's own
  // would take the report of a damaged file from it.
  return std::holds_alternative<SaveTarget>(ResolveTarget(UsualStorePath()));
}

std::optional<std::string> WriteStoreFile(const std::function<void(QSettings&)>& fill, bool keepOthers) {
  const auto resolved = ResolveTarget(StoreFilePath());
  if (const auto* reason = std::get_if<std::string>(&resolved)) return *reason;
  const SaveTarget& target = std::get<SaveTarget>(resolved);
  const QString folder = QFileInfo(target.m_path).path();
  if (!QDir().mkpath(folder)) return std::string("its folder could not be made");

  // A name of its own for every save: the store keeps a cache per file name.
  static std::atomic<unsigned> s_nSaves{0};
  const QString temp = target.m_path + kSavingMark + QString::number(::getpid()) + "-" + QString::number(++s_nSaves);
  QSettings::Status status = QSettings::NoError;
  {
    QSettings store(temp, QSettings::IniFormat);
    if (keepOthers && target.m_bExists) {
      const QSettings current(target.m_path, QSettings::IniFormat);
      if (current.status() == QSettings::NoError) {
        for (const QString& key : current.allKeys()) store.setValue(key, current.value(key));
      }
    }
    fill(store);
    store.sync();
    status = store.status();
  }
  if (status != QSettings::NoError) {
    QFile::remove(temp);
    return std::string(StatusText(status));
  }
  const QByteArray tempName = QFile::encodeName(temp);
  if (target.m_bExists) ::chmod(tempName.constData(), target.m_mode & 07777);
  const QByteArray targetName = QFile::encodeName(target.m_path);
  if (::rename(tempName.constData(), targetName.constData()) != 0) {
    const std::string reason = std::strerror(errno);
    QFile::remove(temp);
    return reason;
  }
  if (target.m_bExists) KeepStoreCacheHonest(targetName, target.m_size, target.m_mtime);
  return std::nullopt;
}

void RemoveStaleStoreLocks() {
  const QString name = StoreFilePath();
  const QFileInfo store(name);
  RemoveStaleIn(store.path(), store.fileName());
  // A save through a link works beside the file the link points to.
  const auto resolved = ResolveTarget(name);
  if (const auto* target = std::get_if<SaveTarget>(&resolved)) {
    const QFileInfo resolved(target->m_path);
    if (resolved.path() != store.path() || resolved.fileName() != store.fileName())
      RemoveStaleIn(resolved.path(), resolved.fileName());
  }
}

}  // namespace wayfind::shell
