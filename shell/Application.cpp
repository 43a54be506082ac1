#include "Application.h"

#include <QApplication>
#include <clocale>

#include "Settings.h"
#include "WayfindDlg.h"

using namespace wayfind::shell;

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  // Numbers are read and written in the C form whatever the desktop's locale.
  std::setlocale(LC_NUMERIC, "C");
  CWayfindDlg dlg;
  dlg.ApplySettingsValues(ReadSettings());
  dlg.OnInitDialog();
  dlg.exec();
  WriteSettings(dlg.SettingsValues());
  return 0;
}
