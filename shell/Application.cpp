#include "Application.h"

#include <QApplication>
#include <clocale>

#include "MapLink.h"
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
  // The map window and its toolbar button; owned by the main window.
  const CMapLink* map = new CMapLink(dlg, ReadMapSettings());
  dlg.exec();
  WriteSettings(dlg.SettingsValues());
  // After the main window's values, which replace the whole store.
  WriteMapSettings(map->Values());
  return 0;
}
