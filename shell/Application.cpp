#include "Application.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "Automation.h"
#include "Settings.h"
#include "Startup.h"
#include "WayfindDlg.h"

using namespace wayfind::shell;

int RunApplication(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // --help, --version and a session without a display are answered on the
  // terminal before the toolkit, which would need a display, starts.
  if (const auto answered = wayfind::AnswerBeforeToolkit(
          args, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr))
    return *answered;

  QApplication app(argc, argv);
  // Numbers are read and written in the C form whatever the desktop's locale.
  std::setlocale(LC_NUMERIC, "C");
  CAutomationServer automation;
  if (!automation.Start(args)) return 1;
  CWayfindDlg dlg;
  automation.SetMainWindow(&dlg);
  dlg.ApplySettingsValues(ReadSettings());
  dlg.OnInitDialog();
  dlg.exec();
  WriteSettings(dlg.SettingsValues());
  return 0;
}
