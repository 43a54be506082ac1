#pragma once
// Helpers the window tests share: controls found by their role name, the
// messages the window shows collected instead of opened, and a clean
// settings store.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <string>

#include "shell/window/MessageBox.h"

namespace wayfind::shell::testing {

template <typename T>
T* Find(const QWidget* window, const char* name) {
  T* child = window->findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

inline QString Text(const QWidget* window, const char* edit) { return Find<QLineEdit>(window, edit)->text(); }

//! Collects the messages the window shows instead of opening boxes.
class MessageLog {
 public:
  MessageLog() {
    SetMessageResponder([this](const std::string& text) { m_aTexts.push_back(QString::fromStdString(text)); });
  }
  ~MessageLog() { SetMessageResponder({}); }
  QStringList m_aTexts;
};

// Named without opening the file: some tests put a FIFO there.
inline QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quillfen/Wayfind.conf";
}

inline void RemoveSettings() {
  QFile::remove(SettingsFile());
  QDir().mkpath(QFileInfo(SettingsFile()).path());
}

}  // namespace wayfind::shell::testing
