// The automation object on the D-Bus session bus. Run under dbus-run-session
// with private HOME and XDG folders: the bus then reads the activation file
// from the test's own XDG_DATA_HOME.

#include <sys/types.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "shell/about/Automation.h"
#include "shell/window/Commands.h"
#include "shell/window/MessageBox.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind::shell;

namespace {

constexpr int kCallTimeoutMs = 20000;

QDBusMessage LifetimeCall(const QString& service, const char* method) {
  return QDBusMessage::createMethodCall(service, QLatin1String(kObjectPath),
                                        QLatin1String(kInterfaceName), QLatin1String(method));
}

// A call answered by an object of this very process: the answer needs the
// event loop, so the call is sent without blocking and waited for.
QDBusMessage CallAndWait(QDBusConnection& client, const QString& service, const char* method) {
  QDBusPendingCall pending = client.asyncCall(LifetimeCall(service, method), kCallTimeoutMs);
  if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, kCallTimeoutMs)) return {};
  return pending.reply();
}

QString ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  return QString::fromUtf8(file.readAll());
}

bool IsRegistered(const QString& name) {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

const char kWorld[] = R"(Name,Type,Lat,Lon
Hollow,Town,1.0N,1.0E
)";

}  // namespace

class AutomationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void activationFileText_data();
  void activationFileText();
  void activationFileIsRepaired();
  void automationStartSaysWhatFailed();

  void holdHidesWindowAndReleaseEndsRun();
  void clientLeavingBusReleases();
  void releaseDuringASearchWaitsForTheJob();

  void activatedInstancesAreSingleUse();

 private:
  QString m_szSettingsFile;
};

void AutomationTest::initTestCase() {
  // A message box would wait for a user who is not there.
  SetMessageResponder([](const std::string& text) { qWarning("message: %s", text.c_str()); });
  QVERIFY2(QDBusConnection::sessionBus().isConnected(),
           "needs a session bus: run under dbus-run-session");
  QVERIFY2(QDir::isAbsolutePath(qEnvironmentVariable("XDG_DATA_HOME")),
           "needs a private XDG_DATA_HOME");
  m_szSettingsFile =
      qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillfen/Wayfind.conf");
}

void AutomationTest::activationFileText_data() {
  QTest::addColumn<QString>("program");
  QTest::addColumn<QString>("exec");  // empty: no file can be written

  QTest::newRow("plain") << "/usr/bin/wayfind"
                         << "'/usr/bin/wayfind' -Automation";
  QTest::newRow("blanks and dollar") << "/opt/my apps/$HOME/wayfind"
                                     << "'/opt/my apps/$HOME/wayfind' -Automation";
  // A backslash is doubled in the file, which the bus reads as one.
  QTest::newRow("single quote") << "/home/o'neil/wayfind"
                                << "'/home/o'\\\\''neil/wayfind' -Automation";
  QTest::newRow("double quote, backslash") << "/a\"b\\c/wayfind"
                                           << "'/a\"b\\\\c/wayfind' -Automation";
  QTest::newRow("relative") << "bin/wayfind"
                            << "";
  QTest::newRow("line break") << "/tmp/x\nExec=/bin/evil"
                              << "";
  QTest::newRow("empty") << ""
                         << "";
}

void AutomationTest::activationFileText() {
  QFETCH(QString, program);
  QFETCH(QString, exec);
  const QString text = ActivationFileText(program);
  if (exec.isEmpty()) {
    QCOMPARE(text, QString());
    QVERIFY(!WriteActivationFile(program));
    return;
  }
  QCOMPARE(text, QStringLiteral("[D-BUS Service]\nName=Wayfind.Application\nExec=") + exec +
                     QLatin1Char('\n'));
}

void AutomationTest::activationFileIsRepaired() {
  const QString path = ActivationFilePath();
  QCOMPARE(path, qEnvironmentVariable("XDG_DATA_HOME") +
                     QStringLiteral("/dbus-1/services/Wayfind.Application.service"));
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(
        "[D-BUS Service]\nName=Wayfind.Application\nExec=/gone/wayfind -Automation\nJunk\n");
  }
  QVERIFY(WriteActivationFile(QStringLiteral("/usr/bin/wayfind")));
  QCOMPARE(ReadAll(path), ActivationFileText(QStringLiteral("/usr/bin/wayfind")));
  // Nothing of the atomic write is left behind.
  QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
           QStringList{QFileInfo(path).fileName()});
  QFile::remove(path);
}

void AutomationTest::automationStartSaysWhatFailed() {
  std::vector<std::string> shown;
  SetMessageResponder([&shown](const std::string& text) { shown.push_back(text); });
  const QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("noBus"));
  QVERIFY(!noBus.isConnected());
  for (const char* flag : {"-Automation", "/embedding", "-EMBEDDING", "/AutoMation"}) {
    shown.clear();
    CAutomationServer server(noBus);
    QVERIFY2(!server.Start({"--locations", "x.csv", flag}), flag);
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown.front(), std::string("Automation could not start: the session bus cannot be reached."));
  }
  // A bus that another instance has claimed the name on.
  {
    CAutomationServer holder(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("claimer")));
    QVERIFY(holder.Start({"-Automation"}));
    shown.clear();
    CAutomationServer late(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("late")));
    QVERIFY(!late.Start({"-Automation"}));
    QCOMPARE(shown, std::vector<std::string>{"Automation could not start: the session bus did not give this "
                                             "program the name Wayfind.Application."});
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("claimer"));
  QDBusConnection::disconnectFromBus(QStringLiteral("late"));
  SetMessageResponder([](const std::string& text) { qWarning("message: %s", text.c_str()); });
  // An ordinary start needs no bus: it writes the activation file and goes on.
  shown.clear();
  CAutomationServer ordinary(noBus);
  QVERIFY(ordinary.Start({}));
  QVERIFY(!ordinary.IsAutomationInstance());
  QVERIFY(shown.empty());
  QVERIFY(QFile::exists(ActivationFilePath()));
  QFile::remove(ActivationFilePath());
  QDBusConnection::disconnectFromBus(QStringLiteral("noBus"));
}

void AutomationTest::holdHidesWindowAndReleaseEndsRun() {
  CWayfindDlg dlg;
  CAutomationServer server;
  QVERIFY(server.Start({"-Automation"}));
  QVERIFY(server.IsAutomationInstance());
  server.SetMainWindow(&dlg);
  QVERIFY(IsRegistered(QLatin1String(kServiceName)));
  dlg.show();
  QSignalSpy finished(&dlg, &QDialog::finished);

  QDBusConnection client =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("holder"));
  QDBusConnection other =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
  const QDBusMessage acquired = CallAndWait(client, QLatin1String(kServiceName), "Acquire");
  QCOMPARE(acquired.type(), QDBusMessage::ReplyMessage);
  const QString instance = acquired.arguments().value(0).toString();
  QCOMPARE(instance, QDBusConnection::sessionBus().baseService());
  QVERIFY(dlg.m_pAutoProxy != nullptr);
  QCOMPARE(server.Proxy()->m_szClient, client.baseService());
  QCOMPARE(server.Proxy()->m_pDialog.data(), &dlg);
  // Single use: the well-known name is given up once the object is held.
  QVERIFY(!IsRegistered(QLatin1String(kServiceName)));

  // Another client is refused and cannot release the holder's object.
  const QDBusMessage refused = CallAndWait(other, instance, "Acquire");
  QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
  QCOMPARE(refused.errorName(), QStringLiteral("Wayfind.Application.Error.InUse"));
  const QDBusMessage notHolder = CallAndWait(other, instance, "Release");
  QCOMPARE(notHolder.type(), QDBusMessage::ErrorMessage);
  QVERIFY(dlg.m_pAutoProxy != nullptr);

  // While held, closing only hides the window; the run goes on.
  auto* cutOff = dlg.findChild<QLineEdit*>(QStringLiteral("cutoffEdit"));
  QVERIFY(cutOff);
  const double pulledCutOff = dlg.m_settings.m_dfCutOff;
  cutOff->setText(QStringLiteral("77"));
  dlg.close();
  QVERIFY(!server.IsRunEnded());
  QVERIFY(dlg.isHidden());
  QCOMPARE(finished.size(), 0);
  QVERIFY(dlg.m_pAutoProxy != nullptr);

  // The holder's release ends the run, hidden window or not.
  QCOMPARE(CallAndWait(client, instance, "Release").type(), QDBusMessage::ReplyMessage);
  QVERIFY(dlg.m_pAutoProxy == nullptr);
  QVERIFY(server.Proxy() == nullptr);
  QVERIFY(server.IsRunEnded());
  QCOMPARE(finished.size(), 1);
  QCOMPARE(finished.front().value(0).toInt(), int(QDialog::Accepted));
  // Ending by release pulls nothing: the settings are those last pulled.
  QCOMPARE(dlg.m_settings.m_dfCutOff, pulledCutOff);
  QCOMPARE(dlg.SettingsValues().m_dfCutOff, pulledCutOff);

  QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void AutomationTest::clientLeavingBusReleases() {
  auto dlg = std::make_unique<CWayfindDlg>();
  {
    CAutomationServer server;
    QVERIFY(server.Start({"/Automation"}));
    server.SetMainWindow(dlg.get());
    QSignalSpy finished(dlg.get(), &QDialog::finished);

    {
      QDBusConnection client =
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("leaver"));
      QCOMPARE(CallAndWait(client, QLatin1String(kServiceName), "Acquire").type(),
               QDBusMessage::ReplyMessage);
      QVERIFY(dlg->m_pAutoProxy != nullptr);
    }
    // The connection closes with its last handle.
    QDBusConnection::disconnectFromBus(QStringLiteral("leaver"));
    QTRY_VERIFY(server.Proxy() == nullptr);
    QVERIFY(dlg->m_pAutoProxy == nullptr);
    QCOMPARE(finished.size(), 1);
  }

  // A window that goes first leaves the proxy without a window to touch.
  QDBusConnection again =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("again"));
  CAutomationServer second;
  QVERIFY(second.Start({"-Embedding"}));
  second.SetMainWindow(dlg.get());
  QCOMPARE(CallAndWait(again, QLatin1String(kServiceName), "Acquire").type(),
           QDBusMessage::ReplyMessage);
  dlg.reset();
  QVERIFY(second.Proxy() != nullptr);
  QVERIFY(second.Proxy()->m_pDialog.isNull());
  QCOMPARE(CallAndWait(again, QDBusConnection::sessionBus().baseService(), "Release").type(),
           QDBusMessage::ReplyMessage);
  QVERIFY(second.Proxy() == nullptr);
  QDBusConnection::disconnectFromBus(QStringLiteral("again"));
}

void AutomationTest::releaseDuringASearchWaitsForTheJob() {
  CWayfindDlg dlg;
  // A search that runs until it is cancelled.
  dlg.SetSearchFunction([](const wayfind::CCatalogue&, const wayfind::SearchRequest&,
                           wayfind::ISearchHost&, const std::atomic<bool>& cancel) {
    while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wayfind::SearchResult result;
    result.m_bCancelled = true;
    return result;
  });
  CAutomationServer server;
  QVERIFY(server.Start({"-Automation"}));
  server.SetMainWindow(&dlg);
  dlg.show();
  QSignalSpy finished(&dlg, &QDialog::finished);
  {
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("searcher"));
    QCOMPARE(CallAndWait(client, QLatin1String(kServiceName), "Acquire").type(),
             QDBusMessage::ReplyMessage);
    dlg.Action(kCmdFindRoutes)->trigger();
    QVERIFY(dlg.IsSearching());
    QCOMPARE(CallAndWait(client, QDBusConnection::sessionBus().baseService(), "Release").type(),
             QDBusMessage::ReplyMessage);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("searcher"));
  QVERIFY(server.Proxy() == nullptr);
  // The window ends only once the job has seen the cancel flag and stopped.
  QTRY_COMPARE(finished.size(), 1);
  QVERIFY(!dlg.IsSearching());
}

void AutomationTest::activatedInstancesAreSingleUse() {
  // The program is copied to a folder whose name needs quoting on the Exec line.
  QTemporaryDir root;
  QVERIFY(root.isValid());
  const QString folder = root.path() + QStringLiteral("/it's a \"dir\" $x \\");
  QVERIFY(QDir().mkpath(folder));
  const QString program = folder + QStringLiteral("/wayfind");
  QVERIFY(QFile::copy(QStringLiteral(WAYFIND_PROGRAM), program));
  QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));

  // Its world, where a program started by the bus looks for it.
  const QString dataFolder =
      qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillfen/Wayfind");
  QVERIFY(QDir().mkpath(dataFolder));
  QFile world(dataFolder + QStringLiteral("/Locations.csv"));
  QVERIFY(world.open(QIODevice::WriteOnly));
  world.write(kWorld);
  world.close();
  QFile::remove(m_szSettingsFile);

  // An ordinary start writes the activation file.
  QFile::remove(ActivationFilePath());
  QProcess ordinary;
  ordinary.setProgram(program);
  ordinary.start();
  QVERIFY(ordinary.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ActivationFilePath()), kCallTimeoutMs);
  ordinary.kill();
  ordinary.waitForFinished();
  QTRY_COMPARE(ReadAll(ActivationFilePath()), ActivationFileText(program));

  // Two clients: each call to the well-known name starts its own instance.
  QDBusConnection first =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first"));
  QDBusConnection second =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
  const QDBusMessage a = first.call(LifetimeCall(QLatin1String(kServiceName), "Acquire"),
                                    QDBus::Block, kCallTimeoutMs);
  QVERIFY2(a.type() == QDBusMessage::ReplyMessage,
           qPrintable(a.errorName() + QLatin1Char(' ') + a.errorMessage()));
  const QDBusMessage b = second.call(LifetimeCall(QLatin1String(kServiceName), "Acquire"),
                                     QDBus::Block, kCallTimeoutMs);
  QVERIFY2(b.type() == QDBusMessage::ReplyMessage,
           qPrintable(b.errorName() + QLatin1Char(' ') + b.errorMessage()));
  const QString instanceA = a.arguments().value(0).toString();
  const QString instanceB = b.arguments().value(0).toString();
  QVERIFY(!instanceA.isEmpty());
  QVERIFY(instanceA != instanceB);
  const uint pidA = QDBusConnection::sessionBus().interface()->servicePid(instanceA).value();
  const uint pidB = QDBusConnection::sessionBus().interface()->servicePid(instanceB).value();
  QVERIFY(pidA != 0 && pidB != 0 && pidA != pidB);
  QVERIFY(!QFile::exists(m_szSettingsFile));

  // Release ends the first instance, which saves the settings on its way out.
  const QDBusMessage released =
      first.call(LifetimeCall(instanceA, "Release"), QDBus::Block, kCallTimeoutMs);
  QCOMPARE(released.type(), QDBusMessage::ReplyMessage);
  QTRY_VERIFY_WITH_TIMEOUT(!IsRegistered(instanceA), kCallTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_szSettingsFile), kCallTimeoutMs);
  QVERIFY(IsRegistered(instanceB));

  // The second ends when its client leaves the bus.
  second = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(QStringLiteral("second"));
  QTRY_VERIFY_WITH_TIMEOUT(!IsRegistered(instanceB), kCallTimeoutMs);
  QDBusConnection::disconnectFromBus(QStringLiteral("first"));
}

QTEST_MAIN(AutomationTest)
#include "AutomationTest.moc"
