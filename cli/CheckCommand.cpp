// The `check` command: the findings of the file check, one line each.

#include "catalogue/FileCheck.h"
#include "cli/CliCommon.h"

namespace wayfind::cli {
namespace {

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SummaryLine(const CFileCheck& check, bool notes) {
  std::string line = Counted(check.m_nRecords, "location", "locations") + ", " +
                     Counted(check.m_aFindings.size(), "finding", "findings");
  if (notes) line += ", " + Counted(check.m_aNotes.size(), "note", "notes");
  return line + "\n";
}

std::string JsonFindings(const std::vector<CFileFinding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i != 0) out += ", ";
    out += "{\"line\": " + std::to_string(findings[i].m_nLine) + ", \"reason\": " +
           JsonString(findings[i].m_szReason) + "}";
  }
  return out + "]";
}

}  // namespace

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
  switch (line.m_format) {
    case Format::Text:
      for (const CFileFinding& f : check.m_aFindings) out << std::to_string(f.m_nLine) << ": " << f.m_szReason << '\n';
      for (const CFileFinding& n : check.m_aNotes) out << std::to_string(n.m_nLine) << ": note: " << n.m_szReason << '\n';
      out << SummaryLine(check, options.m_bNotes);
      break;
    case Format::Summary: out << SummaryLine(check, options.m_bNotes); break;
    case Format::Json:
      out << "{\"total\": " << std::to_string(check.m_nRecords) << ", \"messages\": " << JsonMessages(messages.All())
          << ", \"findings\": " << JsonFindings(check.m_aFindings);
      if (options.m_bNotes) out << ", \"notes\": " << JsonFindings(check.m_aNotes);
      out << "}\n";
      break;
    case Format::Plotmark: throw UsageError{"check has no plotmark form"};
  }
  return check.m_aFindings.empty() ? kExitOk : kExitMessage;
}

}  // namespace wayfind::cli
