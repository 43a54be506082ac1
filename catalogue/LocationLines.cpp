/*
 * Cuts one line into raw fields, strips their outer quotes and stores them in a location record.
 */
#include "catalogue/LocationLines.h"

namespace wayfind {

RawFields SplitFields(std::string_view line) {
  RawFields fields;
  std::size_t start = 0;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    const std::size_t comma = line.find(',', start);
    // Quotes do not protect a comma here. "a,,b" gives three fields with an empty middle one, and
    // an empty line still gives one empty field.
    const bool last = comma == std::string_view::npos || field == kFieldCount - 1;
    const std::size_t end = last ? line.size() : comma;
    fields.m_aField[field] = line.substr(start, end - start);
    fields.m_nCount = field + 1;
    if (last) break;
    start = comma + 1;
  }
  return fields;
}

std::string Unquote(std::string_view field) {
  if (!field.empty() && field.front() == '"') field.remove_prefix(1);
  // Emptiness is tested again because a field of one lone quote is already used up by the first
  // step.
  if (!field.empty() && field.back() == '"') field.remove_suffix(1);
  return std::string(field);
}

CLocation ParseRecord(std::string_view line) {
  CLocation loc;
  // The order here is the column order of the file. Columns a short line lacks keep their default.
  std::string* const target[kFieldCount] = {
      &loc.m_szName,      &loc.m_szType,      &loc.m_szLat,          &loc.m_szLon,
      &loc.m_szExitLat,   &loc.m_szExitLon,   &loc.m_szRestrictions, &loc.m_szDescription};
  const RawFields fields = SplitFields(line);
  for (std::size_t field = 0; field < fields.m_nCount; ++field) *target[field] = Unquote(fields.m_aField[field]);
  return loc;
}

}  // namespace wayfind
