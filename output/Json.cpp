/*
 * Builds JSON by appending to strings, with keys and separators written out literally. JsonRows
 * and JsonMessages pass every text through JsonString, which decodes first and escapes second, so
 * characters that decoding produces are escaped too.
 */
#include "output/Json.h"

#include <cmath>

#include "catalogue/CText.h"
#include "catalogue/DisplayText.h"

namespace wayfind {

std::string JsonString(const std::string& bytes) {
  const std::string text = DecodeForDisplay(bytes);
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += CFormat("\\u%04x", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  // 17 significant digits identify a double exactly, at the price of longer texts: 0.1 is written
  // as 0.10000000000000001.
  return CFormat("%.17g", value);
}

std::string JsonRows(const std::vector<CResultRow>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CResultRow& row = rows[i];
    if (i != 0) out += ", ";
    out += "{\"icon\": " + std::to_string(row.m_nIcon);
    out += ", \"dist\": " + JsonString(row.m_aText[kColDist]);
    out += ", \"heading\": " + JsonString(row.m_aText[kColHeading]);
    out += ", \"location\": " + JsonString(row.m_aText[kColLocation]);
    out += ", \"restrictions\": " + JsonString(row.m_aText[kColRestrictions]);
    out += ", \"description\": " + JsonString(row.m_aText[kColDescription]) + "}";
  }
  return out + "]";
}

std::string JsonMessages(std::span<const std::string> messages) {
  std::string out = "[";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i != 0) out += ", ";
    out += JsonString(messages[i]);
  }
  return out + "]";
}

}  // namespace wayfind
