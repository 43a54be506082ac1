#include "shell/window/Application.h"

#include <QApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "shell/about/Automation.h"
#include "shell/window/Icons.h"
#include "shell/map/MapLink.h"
#include "shell/window/LocationsWatch.h"
#include "shell/window/MessageBox.h"
#include "shell/window/Settings.h"
#include "shell/window/SettingsFile.h"
#include "shell/about/Startup.h"
#include "shell/window/Termination.h"
#include "shell/window/WayfindDlg.h"
#include "resources/Product.h"

using namespace wayfind::shell;

namespace {

//! The file named by "--locations FILE" or "--locations=FILE", or empty.
std::string LocationsArgument(const QStringList& args) {
  std::string file;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--locations" && i + 1 < args.size())
      file = args[++i].toStdString();
    else if (args[i].startsWith("--locations="))
      file = args[i].mid(static_cast<qsizetype>(sizeof("--locations=") - 1)).toStdString();
  }
  return file;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // --help, --version and a session without a display are answered on the
  // terminal before the toolkit, which would need a display, starts.
  if (const auto answered = wayfind::AnswerBeforeToolkit(
          args, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr))
    return *answered;

  QApplication app(argc, argv);
  // QApplication takes the number format from the desktop's locale; every
  // number here is read and written in the C form.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName(QString::fromUtf8(wayfind::kMakerName));
  QApplication::setApplicationName(QString::fromUtf8(wayfind::kApplicationName));
  QApplication::setWindowIcon(AppIcon());

  // Automation layer: an ordinary start repairs the bus activation file, an
  // automation start serves on the session bus or ends saying why it cannot.
  CAutomationServer automation;
  if (!automation.Start(args)) return 1;

  CWayfindDlg dlg;
  automation.SetMainWindow(&dlg);
  dlg.SetLocationsFile(LocationsArgument(QApplication::arguments()));
  RemoveStaleStoreLocks();
  dlg.ApplySettingsValues(ReadSettings(dlg.SettingsValues()));
  dlg.OnInitDialog();
  // The map window and its toolbar button; owned by the main window.
  const CMapLink* map = new CMapLink(dlg, ReadMapSettings());
  // The locations file under watch, and its check; owned by the main window.
  new CLocationsWatch(dlg);
  RouteTerminationTo(&dlg, [&dlg] { dlg.OnTerminate(); });
  // A client may come and go while the window starts up (a message box runs
  // the event loop); its release has then ended the run already.
  if (!automation.IsRunEnded()) dlg.exec();
  SaveSettingsAtEnd(dlg, map->Values());
  if (dlg.IsSearching()) {
    // SIGTERM or the session ended the run during a search. Everything that
    // is kept is written; the search only reads, and stopping it may take
    // seconds while it trims its routes, which a session would not wait for.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

void wayfind::shell::SaveSettingsAtEnd(const CWayfindDlg& dlg, const MapSettings& map) {
  std::string message;
  const bool saved = WriteSettings(dlg.SettingsValues(), &message);
  // After the main window's values, which replace the whole store.
  WriteMapSettings(map);
  // The player who closed the window hears of it; at logout, on SIGTERM or
  // when the bus client left, nobody would answer the box (stderr has it).
  if (!saved && !dlg.IsEnding()) ShowMessage(nullptr, message);
}
