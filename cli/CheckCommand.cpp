// The `check` command: the findings of the file check, one line each.

#include "catalogue/FileCheck.h"
#include "cli/CliCommon.h"

namespace wayfind::cli {

// The check reads the file's bytes itself and leaves the loaded records aside. No findings gives
// status 0; findings, or a file that cannot be read here, give 1.
int RunCheck(const CommandLine& line, const World& world, std::ostream& out, Messages& messages) {
  std::string bytes, error;
  if (!ReadFileBytes(line.m_szLocations, bytes, error)) {
    messages.Add("cannot read " + line.m_szLocations + ": " + error);
    return kExitMessage;
  }
  FileCheckOptions options;
  options.m_bNotes = line.Has("--notes");
  const CFileCheck check = CheckLocations(bytes, options);
  (void)world;
  const CheckAnswer checked{check, options.m_bNotes};
  const Answer answer{.m_nTotal = check.m_nRecords, .m_aMessages = messages.All(), .m_pCheck = &checked};
  // Tested before Render, so a form the check lacks ends in a usage error with nothing yet written
  // to `out`.
  if (!HasForm(answer, line.m_format)) throw UsageError{"check has no " + FormName(line.m_format) + " form"};
  Render(out, line.m_format, answer);
  return check.m_aFindings.empty() ? kExitOk : kExitMessage;
}

}  // namespace wayfind::cli
