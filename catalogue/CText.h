#pragma once
//! Locale-independent number conversions and C formatting.
//!
//! Every number the program reads or writes goes through these helpers, so
//! the results are those of the C library under the "C" locale whatever
//! LC_NUMERIC the process runs with (a German desktop still reads and
//! writes 12.3).
//!
//! Prefix glossary used across the core (the type carries the meaning):
//!   m_sz  std::string of bytes      m_df  double
//!   m_b   flag (bool or 0/1 int)    m_n   integer
//!   m_a   std::vector               m_loc CLocation by value

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace wayfind {

//! C `atof` of the bytes of `text` up to its first NUL: leading white space
//! skipped, optional sign, decimal or hexadecimal digits with an optional
//! point and exponent, "inf" and "nan"; no number gives 0.
double CAtof(std::string_view text);

//! C `strtod` of the whole text: true and the value when the text, apart
//! from leading white space, is one complete number and nothing else.
bool CStrtodWhole(std::string_view text, double& value);

//! A whole decimal integer: an optional '+' or '-', then digits and nothing
//! else (no blanks); nullopt when the text is not one or does not fit.
std::optional<long long> ParseWholeInteger(std::string_view text);

//! `printf`-style formatting under the "C" locale.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

//! "%2.1f" of a distance: the one form in which distances are shown.
std::string FormatDist(double value);

//! `text` with its first run of digits grouped by commas in threes
//! ("12345678 Routes Found" gives "12,345,678 Routes Found"); a run that
//! follows a point (a fraction) is left alone, as is every other byte.
std::string GroupDigits(std::string_view text);

//! ASCII-only letter-case folding and comparison of byte strings.
char AsciiLower(char c);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace wayfind
