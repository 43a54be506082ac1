#include "shell/about/Automation.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <iostream>

#include "shell/window/MessageBox.h"
#include "shell/about/Startup.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

constexpr const char* kErrorInUse = "Wayfind.Application.Error.InUse";
constexpr const char* kErrorNotHolder = "Wayfind.Application.Error.NotHolder";
constexpr const char* kErrorNoWindow = "Wayfind.Application.Error.NoWindow";

// The bus reads the Exec value in two steps: first as a key-file value, in
// which a backslash is written as two; then it splits the value into words
// like a POSIX shell without expansions, where inside single quotes every
// character stands for itself and a single quote is written as '\''.
QString QuoteForExec(const QString& text) {
  QString quoted = QStringLiteral("'");
  for (const QChar c : text) {
    if (c == QLatin1Char('\''))
      quoted += QStringLiteral("'\\''");
    else
      quoted += c;
  }
  quoted += QLatin1Char('\'');
  return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

}  // namespace

CWayfindDlgAutoProxy::CWayfindDlgAutoProxy(CWayfindDlg* dialog, QString client)
    : m_pDialog(dialog), m_szClient(std::move(client)) {
  if (m_pDialog) m_pDialog->m_pAutoProxy = this;
}

CWayfindDlgAutoProxy::~CWayfindDlgAutoProxy() {
  if (m_pDialog && m_pDialog->m_pAutoProxy == this) m_pDialog->m_pAutoProxy = nullptr;
}

QString ActivationFileText(const QString& programPath) {
  // The file is read line by line; a line break in the path cannot be
  // written, and a relative path would depend on the bus's directory.
  if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) ||
      programPath.contains(QLatin1Char('\r')) || programPath.contains(QChar(0)) ||
      !QDir::isAbsolutePath(programPath))
    return {};
  return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -Automation\n")
      .arg(QLatin1String(kServiceName), QuoteForExec(programPath));
}

QString ActivationFilePath() {
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (!QDir::isAbsolutePath(dataHome))
    dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  return dataHome + QStringLiteral("/dbus-1/services/") + QLatin1String(kActivationFileName);
}

bool WriteActivationFile(const QString& programPath) {
  const QString text = ActivationFileText(programPath);
  if (text.isEmpty()) return false;
  const QString path = ActivationFilePath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  return file.commit();
}

CAutomationServer::CAutomationServer(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

CAutomationServer::~CAutomationServer() {
  m_pProxy.reset();
  if (m_bOwnsName) m_bus->unregisterService(QLatin1String(kServiceName));
  if (m_bRegistered) m_bus->unregisterObject(QLatin1String(kObjectPath));
}

QDBusConnection& CAutomationServer::Bus() {
  // An ordinary start never connects: on a desktop without a session bus
  // the connection attempt could even start one.
  if (!m_bus) m_bus = QDBusConnection::sessionBus();
  return *m_bus;
}

void CAutomationServer::SetMainWindow(CWayfindDlg* dialog) { m_pMainWindow = dialog; }

bool CAutomationServer::Start(const std::vector<std::string>& args) {
  if (!IsServerRequest(args)) {
    // Repairs a damaged or moved registration; a failure only means
    // that clients cannot start the program, so the start goes on.
    WriteActivationFile(QCoreApplication::applicationFilePath());
    return true;
  }
  m_bAutomation = true;
  const char* failure = Register();
  if (failure == nullptr) return true;
  // Also on stderr: a program started by the bus has its output logged.
  std::cerr << "wayfind: " << failure << '\n';
  ShowMessage(nullptr, failure);
  return false;
}

const char* CAutomationServer::Register() {
  QDBusConnection& bus = Bus();
  if (!bus.isConnected()) return kAutomationNoBus;
  if (!bus.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAllSlots))
    return kAutomationNoName;
  if (!bus.registerService(QLatin1String(kServiceName))) {
    bus.unregisterObject(QLatin1String(kObjectPath));
    return kAutomationNoName;
  }
  m_bRegistered = true;
  m_bOwnsName = true;
  return nullptr;
}

QString CAutomationServer::Acquire() {
  if (m_pProxy) {
    sendErrorReply(QLatin1String(kErrorInUse),
                   QStringLiteral("This instance already serves another client."));
    return {};
  }
  if (!m_pMainWindow) {
    sendErrorReply(QLatin1String(kErrorNoWindow), QStringLiteral("The program has no window."));
    return {};
  }
  const QString client = message().service();
  m_pProxy = std::make_unique<CWayfindDlgAutoProxy>(m_pMainWindow.data(), client);

  // The client's disconnection counts as its release.
  m_pClientWatcher =
      new QDBusServiceWatcher(client, Bus(), QDBusServiceWatcher::WatchForUnregistration, this);
  connect(m_pClientWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
          &CAutomationServer::DestroyProxy);

  // Single use: the next client's call to the well-known name starts a
  // fresh instance instead of reaching this one.
  if (m_bOwnsName) {
    Bus().unregisterService(QLatin1String(kServiceName));
    m_bOwnsName = false;
  }
  return Bus().baseService();
}

void CAutomationServer::Release() {
  if (!m_pProxy || message().service() != m_pProxy->m_szClient) {
    sendErrorReply(QLatin1String(kErrorNotHolder),
                   QStringLiteral("The caller holds no object here."));
    return;
  }
  DestroyProxy();
}

void CAutomationServer::DestroyProxy() {
  if (!m_pProxy) return;
  m_pClientWatcher->deleteLater();
  m_pClientWatcher = nullptr;
  const QPointer<CWayfindDlg> dialog = m_pProxy->m_pDialog;
  m_pProxy.reset();
  // With the last hold gone an automation instance ends: the window's
  // modal run ends without a new pull (once a running search has
  // stopped), so the settings saved are those of the last pull.
  if (!m_bAutomation) return;
  m_bRunEnded = true;
  if (dialog) dialog->OnAutomationReleased();
}

}  // namespace wayfind::shell
