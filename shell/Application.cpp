#include "Application.h"

#include <QApplication>
#include <QStringList>
#include <clocale>
#include <string>

#include "Icons.h"
#include "Settings.h"
#include "Termination.h"
#include "WayfindDlg.h"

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
  QApplication app(argc, argv);
  // QApplication takes the number format from the desktop's locale; every
  // number here is read and written in the C form.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName("Quillfen");
  QApplication::setApplicationName("Wayfind");
  QApplication::setWindowIcon(AppIcon());

  CWayfindDlg dlg;
  dlg.SetLocationsFile(LocationsArgument(QApplication::arguments()));
  dlg.ApplySettingsValues(ReadSettings(dlg.SettingsValues()));
  dlg.OnInitDialog();
  RouteTerminationTo(&dlg, [&dlg] { dlg.OnTerminate(); });
  dlg.exec();
  WriteSettings(dlg.SettingsValues());
  return 0;
}
