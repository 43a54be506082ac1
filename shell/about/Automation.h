#pragma once
//! The automation object on the D-Bus session bus.
//!
//! An ordinary start writes (repairs) the activation file
//! "Wayfind.Application.service" in the user's D-Bus services folder
//! ($XDG_DATA_HOME/dbus-1/services), so that a client's call to the bus name
//! Wayfind.Application starts a fresh instance with "-Automation". Such an
//! instance owns the name and serves the object kObjectPath with interface
//! Wayfind.Application, whose only methods are the lifetime calls:
//!   Acquire() -> s   makes the one CWayfindDlgAutoProxy of this instance for
//!                    the calling client and returns the instance's unique
//!                    bus name, to which Release goes; the well-known name is
//!                    given up, so the next client's call starts another
//!                    instance (single use). Other clients are refused.
//!   Release()        destroys the proxy (as does the client leaving the bus),
//!                    which ends the program as if the window had closed,
//!                    with the settings as last pulled from the screen.
//! While a proxy exists, closing the window only hides it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusServiceWatcher;

namespace wayfind::shell {

class CWayfindDlg;

inline constexpr const char* kServiceName = "Wayfind.Application";
inline constexpr const char* kInterfaceName = "Wayfind.Application";
inline constexpr const char* kObjectPath = "/Wayfind/Application";
inline constexpr const char* kActivationFileName = "Wayfind.Application.service";

//! What an automation start that cannot serve on the session bus shows:
//! the bus is not there, or it does not give this program its name.
inline constexpr const char* kAutomationNoBus = "Automation could not start: the session bus cannot be reached.";
inline constexpr const char* kAutomationNoName =
    "Automation could not start: the session bus did not give this program the name Wayfind.Application.";

//! The hold of one automation client on the program.
class CWayfindDlgAutoProxy {
 public:
  //! Links itself to `dialog` (its m_pAutoProxy) for the client `client`.
  CWayfindDlgAutoProxy(CWayfindDlg* dialog, QString client);
  //! Clears the window's link back to it, if the window is still there.
  ~CWayfindDlgAutoProxy();
  CWayfindDlgAutoProxy(const CWayfindDlgAutoProxy&) = delete;
  CWayfindDlgAutoProxy& operator=(const CWayfindDlgAutoProxy&) = delete;

  //! The main window; null once that window object is gone.
  QPointer<CWayfindDlg> m_pDialog;
  //! Unique bus name of the client that holds it.
  const QString m_szClient;
};

//! The activation file's text for the program at `programPath` (absolute):
//! the path quoted for the D-Bus service file's Exec line. Empty when the
//! path cannot be written on one line.
QString ActivationFileText(const QString& programPath);

//! Where the activation file goes: $XDG_DATA_HOME (when absolute, else
//! ~/.local/share) + "/dbus-1/services/Wayfind.Application.service".
QString ActivationFilePath();

//! Writes the activation file for `programPath` atomically, creating the
//! folder; false when it could not be written.
bool WriteActivationFile(const QString& programPath);

//! The server side of the automation object for one instance.
class CAutomationServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Wayfind.Application")

 public:
  //! Serves on `bus`, by default the session bus, once Register() has
  //! succeeded. Nothing connects to a bus before Register().
  explicit CAutomationServer(std::optional<QDBusConnection> bus = std::nullopt,
                             QObject* parent = nullptr);
  ~CAutomationServer() override;

  //! Process start-up for `args` (without the program name): an automation
  //! start registers on the bus and says what failed when that fails
  //! (returns false: the program is to end); an ordinary start writes the
  //! activation file for this program and always goes on.
  bool Start(const std::vector<std::string>& args);

  //! Connects the object and owns the well-known name; on failure the
  //! message that says why (the bus cannot be reached, or the name is not
  //! to be had), else null.
  const char* Register();

  //! The window a proxy binds to. In an instance started for automation,
  //! destroying the proxy ends that window's modal run.
  void SetMainWindow(CWayfindDlg* dialog);
  [[nodiscard]] bool IsAutomationInstance() const { return m_bAutomation; }
  //! True once the last hold of an automation instance is gone: the
  //! window's modal run is over, or is not to start when the release came
  //! during the window's start-up.
  [[nodiscard]] bool IsRunEnded() const { return m_bRunEnded; }
  [[nodiscard]] const CWayfindDlgAutoProxy* Proxy() const { return m_pProxy.get(); }

 public slots:
  QString Acquire();
  void Release();

 private:
  void DestroyProxy();

  QDBusConnection& Bus();

  std::optional<QDBusConnection> m_bus;
  QPointer<CWayfindDlg> m_pMainWindow;
  std::unique_ptr<CWayfindDlgAutoProxy> m_pProxy;
  QDBusServiceWatcher* m_pClientWatcher = nullptr;
  bool m_bAutomation = false;
  bool m_bRegistered = false;
  bool m_bOwnsName = false;
  bool m_bRunEnded = false;
};

}  // namespace wayfind::shell
