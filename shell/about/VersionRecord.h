#pragma once
//! The program's version record and the texts built from it (no Qt).
//!
//! The record is built into the program at compile time from the project's
//! version. Its strings are addressed by paths of the form
//! "\StringFileInfo\<language key>\<name>", the language key being eight
//! upper-case hex digits: language in the upper 16 bits, code page in the
//! lower (0x0409, 0x04B0 give "040904B0"). A missing record (null) or one
//! without strings makes every query fail.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfind {

struct CVersionRecord {
  //! Language and code page pairs, in record order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> m_aTranslations;
  //! Full path ("\StringFileInfo\040904B0\ProductName") to text.
  std::map<std::string, std::string, std::less<>> m_aStrings;
};

//! Flags of FormatVersionText.
enum VersionFlags : unsigned {
  VersionFromFile = 0x80,     //!< FileVersion; without it ProductVersion
  VersionShortPrefix = 0x40,  //!< prefix "v"; without it "Version"
  VersionFirst = 0x20,
  VersionSecond = 0x10,
  VersionThird = 0x08,
  VersionFourth = 0x04,
  VersionSpecialBuild = 0x02,  //!< append " (SpecialBuild)"
  VersionPrivateBuild = 0x01,  //!< append " (PrivateBuild)"
};

//! The record of this program, with ProductName, FileVersion, ProductVersion,
//! LegalCopyright and the empty PrivateBuild and SpecialBuild under
//! "040904B0", and that one translation.
const CVersionRecord& ProgramVersionRecord();

//! The base name of this program's executable: the file whose record
//! ProgramVersionRecord() is.
const std::string& ProgramFileName();

//! The record of a file: the program's own for no file or the program's own
//! file name; none (null) for any other file.
const CVersionRecord* VersionRecordOf(const std::optional<std::string>& file);

//! The named string of a record under the given language key, or under the
//! record's first translation when none is given ("040904B0" when the record
//! has no translation list); nothing when the record is missing or empty or
//! has no such string.
std::optional<std::string> QueryVersionString(
    const CVersionRecord* record, std::string_view name,
    const std::optional<std::string>& languageKey = std::nullopt);

//! The same for the record of a file (see VersionRecordOf).
std::optional<std::string> QueryVersionString(
    std::string_view name, const std::optional<std::string>& file = std::nullopt,
    const std::optional<std::string>& languageKey = std::nullopt);

//! Builds the version text selected by `flags` from `record` into `label`
//! ("Version 1.6" for VersionFromFile | VersionFirst | VersionSecond and
//! "1, 6, 0, 0"). Returns false and leaves `label` untouched when the
//! version string cannot be read.
bool FormatVersionText(std::string& label, unsigned flags, const CVersionRecord* record);

}  // namespace wayfind
