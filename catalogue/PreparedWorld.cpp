/*
 * Fills the catalogue from a path or from bytes, then rebuilds the pickers from it; a load without
 * that second step would leave pickers that do not match the records.
 */
#include "catalogue/PreparedWorld.h"

namespace wayfind {

LoadReport PreparedWorld::Load(const std::string& path, const LoadLimits& limits) {
  const LoadReport report = m_catalogue.LoadLocations(path, limits);
  m_pickers = PrepareCatalogue(m_catalogue);
  return report;
}

void PreparedWorld::LoadFromBytes(std::string_view bytes) {
  m_catalogue.LoadLocationsFromBytes(bytes);
  m_pickers = PrepareCatalogue(m_catalogue);
}

PreparedWorld PreparedWorld::FromBytes(std::string_view bytes) {
  PreparedWorld world;
  world.LoadFromBytes(bytes);
  return world;
}

}  // namespace wayfind
