/*
 * Scans the arguments from left to right and stops at the first help or version request. The
 * display is tested only when neither is found, so both requests also work in a session without
 * one. Environment values come through the caller's reader and text goes to the caller's streams.
 * The server request is a separate scan that shares no state with this one.
 */
#include "shell/about/Startup.h"

#include "catalogue/CText.h"
#include "shell/about/VersionRecord.h"

namespace wayfind {
namespace {

constexpr const char* kUsage =
    "Usage: wayfind [--locations FILE]\n"
    "       wayfind --help | --version\n"
    "\n"
    "Plans routes over the world map described by Locations.csv.\n"
    "\n"
    "  --locations FILE  read the locations from FILE instead of looking for\n"
    "                    Locations.csv\n"
    "  --help            show this text and end\n"
    "  --version         show the version and end\n"
    "  -Automation       serve an automation client on the D-Bus session bus\n"
    "                    (also -Embedding); used by bus activation\n";

// A variable that is set but empty counts as not set.
bool IsSet(const EnvironmentReader& env, const char* name) {
  const char* value = env(name);
  return value != nullptr && *value != '\0';
}

// A window needs a display: the X or Wayland one of the desktop session, or
// a platform chosen explicitly (offscreen, vnc, ...), which brings its own.
bool CanOpenWindow(const EnvironmentReader& env) {
  const char* platform = env("QT_QPA_PLATFORM");
  if (platform == nullptr || *platform == '\0')
    return IsSet(env, "DISPLAY") || IsSet(env, "WAYLAND_DISPLAY");
  const std::string_view chosen = platform;
  // A prefix match, so a name with options after "xcb" needs DISPLAY too; WAYLAND_DISPLAY does not
  // stand in for it.
  if (chosen.starts_with("xcb")) return IsSet(env, "DISPLAY");
  return true;
}

void PrintVersion(std::ostream& out) {
  // FormatVersionText leaves its label alone on failure, so this word is what gets printed when
  // the version cannot be read.
  std::string version = "version";
  FormatVersionText(version,
                    VersionFromFile | VersionFirst | VersionSecond | VersionThird | VersionFourth,
                    &ProgramVersionRecord());
  out << QueryVersionString("ProductName").value_or("wayfind") << ' ' << version << '\n'
      << QueryVersionString("LegalCopyright").value_or("") << '\n';
}

}  // namespace

bool IsServerRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // The size test keeps arg[0] valid for an empty argument and drops a lone "-" or "/". Just one
    // lead character is removed below, so "--Automation" leaves "-Automation" and does not match.
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    const std::string_view flag = std::string_view(arg).substr(1);
    if (EqualNoCase(flag, "Automation") || EqualNoCase(flag, "Embedding")) return true;
  }
  return false;
}

std::optional<int> AnswerBeforeToolkit(const std::vector<std::string>& args,
                                       const EnvironmentReader& env, std::ostream& out,
                                       std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--locations") {
      // Steps over the value too: in "--locations --help" the second word is a file name and
      // prints no help. Without a value the index passes the end and the loop stops.
      ++i;
      continue;
    }
    if (args[i] == "--help" || args[i] == "-h") {
      out << kUsage;
      return 0;
    }
    if (args[i] == "--version") {
      PrintVersion(out);
      return 0;
    }
  }
  if (!CanOpenWindow(env)) {
    err << "wayfind: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are not "
           "set).\n"
           "Start it from a desktop session; a program started by the session bus gets the\n"
           "display once the session has run dbus-update-activation-environment.\n";
    return 1;
  }
  return std::nullopt;
}

}  // namespace wayfind
