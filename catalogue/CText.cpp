#include "catalogue/CText.h"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace wayfind {
namespace {

// One "C" locale object for the whole process; never freed.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Makes the calling thread use the "C" locale for its lifetime.
class ScopedCLocale {
 public:
  ScopedCLocale() : m_old(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(m_old); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t m_old;
};

// The value of a plain decimal ("12.3", "-0.25", "7"): at most 15 digits,
// so the digits as a whole number are exact in a double, as is the power
// of ten they are divided by; the one rounded division then gives the
// nearest double to the decimal, as strtod does. None for anything else.
bool PlainDecimal(std::string_view text, double& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  int count = 0, fraction = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point && count > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || (point && fraction == 0)) return false;
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double magnitude = static_cast<double>(digits) / kTens[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double CAtof(std::string_view text) {
  // atof stops at the first NUL; strtod_l needs a terminated buffer.
  text = text.substr(0, text.find('\0'));
  double value = 0.0;
  if (PlainDecimal(text, value)) return value;
  const std::string buffer(text);
  return strtod_l(buffer.c_str(), nullptr, CLocale());
}

bool CStrtodWhole(std::string_view text, double& value) {
  const std::string buffer(text);
  if (buffer.find('\0') != std::string::npos) return false;
  char* end = nullptr;
  const double parsed = strtod_l(buffer.c_str(), &end, CLocale());
  if (end == buffer.c_str() || *end != '\0') return false;
  value = parsed;
  return true;
}

std::optional<long long> ParseWholeInteger(std::string_view text) {
  // from_chars takes a '-' but no '+'; drop one '+' and refuse a second
  // sign after it ("+-5" and "++5" are no integers).
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::string CFormat(const char* format, ...) {
  const ScopedCLocale scope;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string result;
  if (needed < 0) {
    va_end(copy);
    return result;
  }
  if (static_cast<size_t>(needed) < sizeof small) {
    result.assign(small, static_cast<size_t>(needed));
  } else {
    result.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(result.data(), result.size(), format, copy);
    result.resize(static_cast<size_t>(needed));
  }
  va_end(copy);
  return result;
}

std::string FormatDist(double value) { return CFormat("%2.1f", value); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string GroupDigits(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && !(text[begin] >= '0' && text[begin] <= '9')) ++begin;
  if (begin == text.size() || (begin > 0 && text[begin - 1] == '.')) return std::string(text);
  std::size_t end = begin;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  std::string grouped(text.substr(0, begin));
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin && (end - i) % 3 == 0) grouped += ',';
    grouped += text[i];
  }
  grouped += text.substr(end);
  return grouped;
}

}  // namespace wayfind
