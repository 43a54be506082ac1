#pragma once
//! Process start-up of the desktop program: the application object, the
//! settings read before the window opens and written after it closes.

//! Runs the program; returns the process exit code.
int RunApplication(int argc, char** argv);

namespace wayfind::shell {
class CWayfindDlg;
struct MapSettings;

//! Writes the window's and the map's settings after the window has closed;
//! a failed save is shown in a message box unless the program is ending
//! without the player (logout, SIGTERM, the bus client gone).
void SaveSettingsAtEnd(const CWayfindDlg& dlg, const MapSettings& map);
}  // namespace wayfind::shell
