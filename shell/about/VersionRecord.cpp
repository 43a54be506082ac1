/*
 * Keeps the program's version strings in a map built once from the product constants, and answers
 * lookups and version texts from it. A query joins a language key and a name into a full path and
 * searches the map for it. FormatVersionText fetches its strings through the same query, then cuts
 * the version into four components and joins the selected ones. The record is handed out by
 * reference or pointer to one static object, while found strings are returned as copies.
 */
#include "shell/about/VersionRecord.h"

#include "catalogue/CText.h"
#include "resources/Product.h"

namespace wayfind {
namespace {

constexpr std::string_view kDefaultLanguageKey = "040904B0";
constexpr std::string_view kSeparators = " \n\t,./-\\|;:";

// Storing and looking up both build their path here, and the map compares paths exactly: a key
// given as "040904b0" finds nothing.
std::string StringPath(std::string_view languageKey, std::string_view name) {
  std::string path = "\\StringFileInfo\\";
  path += languageKey;
  path += '\\';
  path += name;
  return path;
}

CVersionRecord BuildProgramRecord() {
  CVersionRecord record;
  // This pair must yield kDefaultLanguageKey, under which the strings are stored; otherwise a
  // query without a language key would search a path that holds nothing.
  record.m_aTranslations.emplace_back(0x0409, 0x04B0);
  const auto add = [&record](std::string_view name, std::string text) {
    record.m_aStrings.emplace(StringPath(kDefaultLanguageKey, name), std::move(text));
  };
  add("ProductName", std::string(kProductName));
  add("FileVersion", std::string(kFileVersion));
  add("ProductVersion", std::string(kFileVersion));
  add("LegalCopyright", std::string(kCopyright));
  add("PrivateBuild", "");
  add("SpecialBuild", "");
  return record;
}

void StripFront(std::string_view& text) {
  const auto first = text.find_first_not_of(kSeparators);
  // A text of separators alone becomes empty; npos must not reach remove_prefix, which needs a
  // count within the size.
  text.remove_prefix(first == std::string_view::npos ? text.size() : first);
}

void StripBack(std::string_view& text) {
  const auto last = text.find_last_not_of(kSeparators);
  // For "1.6, " the last kept index is 2 and the size 5, so 5 - 2 - 1 = 2 characters go.
  text.remove_suffix(last == std::string_view::npos ? text.size() : text.size() - last - 1);
}

// The text before the first separator of `rest`; `rest` then starts at that
// separator. Without a separator the component is empty and `rest` stays.
std::string_view SplitComponent(std::string_view& rest) {
  const auto sep = rest.find_first_of(kSeparators);
  if (sep == std::string_view::npos) return {};
  const std::string_view component = rest.substr(0, sep);
  rest.remove_prefix(sep);
  return component;
}

}  // namespace

const CVersionRecord& ProgramVersionRecord() {
  static const CVersionRecord record = BuildProgramRecord();
  return record;
}

const std::string& ProgramFileName() {
  static const std::string name(kProgramName);
  return name;
}

const CVersionRecord* VersionRecordOf(const std::optional<std::string>& file) {
  // The whole name is compared, case included, so a path that merely ends in the program's name
  // gives null, and queries on it give nothing.
  if (!file || *file == ProgramFileName()) return &ProgramVersionRecord();
  return nullptr;
}

std::optional<std::string> QueryVersionString(const CVersionRecord* record, std::string_view name,
                                              const std::optional<std::string>& languageKey) {
  // An absent or empty record is the size-0 case: nothing can be read.
  if (record == nullptr || record->m_aStrings.empty()) return std::nullopt;
  std::string key;
  if (languageKey)
    key = *languageKey;
  else if (!record->m_aTranslations.empty()) {
    const auto [language, codePage] = record->m_aTranslations.front();
    // The cast keeps the shift unsigned; a 16-bit value would otherwise be promoted to int, and a
    // language of 0x8000 or more would reach the sign bit.
    key = CFormat("%.8X", (static_cast<unsigned>(language) << 16) | codePage);
  } else
    key = kDefaultLanguageKey;
  const auto found = record->m_aStrings.find(StringPath(key, name));
  if (found == record->m_aStrings.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> QueryVersionString(std::string_view name,
                                              const std::optional<std::string>& file,
                                              const std::optional<std::string>& languageKey) {
  return QueryVersionString(VersionRecordOf(file), name, languageKey);
}

bool FormatVersionText(std::string& label, unsigned flags, const CVersionRecord* record) {
  const auto version =
      QueryVersionString(record, (flags & VersionFromFile) != 0 ? "FileVersion" : "ProductVersion");
  if (!version) return false;

  // The components are views into `version`, so it must live until the text is built. "1, 6, 0, 0"
  // gives "1", leaves ", 6, 0, 0", and the next strip makes that "6, 0, 0".
  std::string_view rest = *version;
  StripFront(rest);
  StripBack(rest);
  const std::string_view first = SplitComponent(rest);
  StripFront(rest);
  const std::string_view second = SplitComponent(rest);
  StripFront(rest);
  const std::string_view third = SplitComponent(rest);
  StripFront(rest);
  // The last component has no separator after it, so it is whatever remains: "1.2.3.4.5" gives
  // "4.5" here.
  const std::string_view fourth = rest;

  const bool b1 = (flags & VersionFirst) != 0;
  const bool b2 = (flags & VersionSecond) != 0;
  const bool b3 = (flags & VersionThird) != 0;
  const bool b4 = (flags & VersionFourth) != 0;

  std::string text = (flags & VersionShortPrefix) != 0 ? "v" : "Version";
  if ((flags & VersionShortPrefix) == 0 && (b1 || b2 || b3 || b4)) text += ' ';
  if (b1) text += first;
  // Each dot depends on the flags, not on the component texts: it is written when an earlier
  // component was selected, so first and third of "1, 6, 0, 0" give "1.0".
  if (b1 && b2) text += '.';
  if (b2) text += second;
  if (b3 && (b1 || b2)) text += '.';
  if (b3) text += third;
  if (b4 && (b1 || b2 || b3)) text += '.';
  if (b4) text += fourth;

  const auto appendBuild = [&](unsigned flag, std::string_view name) {
    if ((flags & flag) == 0) return;
    if (const auto build = QueryVersionString(record, name)) {
      text += " (";
      text += *build;
      text += ')';
    }
  };
  appendBuild(VersionSpecialBuild, "SpecialBuild");
  appendBuild(VersionPrivateBuild, "PrivateBuild");

  label = std::move(text);
  return true;
}

}  // namespace wayfind
