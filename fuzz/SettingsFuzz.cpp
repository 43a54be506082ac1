// The conversions the settings reader makes from stored texts: the whole
// integers of the numeric values (checked against strtoll) and the avoid
// list (a decoded list encodes to a text that decodes to the same list).

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/CText.h"
#include "search/TravelRules.h"

namespace {

// What ParseWholeInteger must give: an optional sign, digits, nothing more.
std::optional<long long> PlainWholeInteger(const std::string& text) {
  std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  if (i == text.size()) return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  }
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wayfind;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (ParseWholeInteger(text) != PlainWholeInteger(text)) __builtin_trap();
  const std::set<CPortalKey> keys = DecodeAvoidList(text);
  if (DecodeAvoidList(EncodeAvoidList(keys)) != keys) __builtin_trap();
  return 0;
}
