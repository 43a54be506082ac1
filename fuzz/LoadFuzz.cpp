// Feeds arbitrary bytes through everything a front end does with a
// locations file before the first command: load, derive, label, list and
// copy every kind, and ask Nearby and Within of the first and last rows.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "results/Queries.h"
#include "output/TextForms.h"

namespace {

// The accelerated nearest-town pass must agree with a plain scan of the
// towns in list order, ties and distances to the last bit. Points are
// parsed once, and at most 32 rows spread over the file are checked, so
// the check costs little beside the load it checks.
void CheckNearestTowns(const wayfind::CCatalogue& catalogue) {
  using namespace wayfind;
  std::vector<MapPoint> towns;
  towns.reserve(catalogue.m_aTownIdx.size());
  for (const LocIdx t : catalogue.m_aTownIdx) towns.push_back(OwnPoint(catalogue.m_aLocations[t]));
  const std::size_t rows = catalogue.m_aLocations.size();
  const std::size_t step = rows / 32 + 1;
  for (std::size_t i = 0; i < rows; i += step) {
    const CLocation& loc = catalogue.m_aLocations[i];
    const MapPoint at = OwnPoint(loc);
    double best = kNoTownDistance;
    std::size_t town = towns.size();
    for (std::size_t k = 0; k < towns.size(); ++k) {
      const double d = PointDistance(at, towns[k]);
      if (d < best) {
        best = d;
        town = k;
      }
    }
    const std::string expected = town < towns.size() ? catalogue.m_aLocations[catalogue.m_aTownIdx[town]].m_szName : std::string();
    if (best != loc.m_dfNearestTownDist || expected != loc.m_szNearestTown) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wayfind;
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const PickerSet pickers = PrepareCatalogue(catalogue);
  CheckNearestTowns(catalogue);
  (void)pickers.m_source.FindNoCase("Lifestone");
  for (const Listing kind : {Listing::Towns, Listing::Outposts, Listing::MeetingHalls,
                             Listing::Lifestones, Listing::Portals}) {
    const CResultTable table = ListLocations(catalogue, kind);
    const std::string plain = PlainText(table);
    const std::string plotmark = PlotmarkText(table.m_aRows);
    for (const CResultRow& row : table.m_aRows) (void)DecodeForDisplay(row.m_aText[kColDescription]);
    (void)plain;
    (void)plotmark;
  }
  if (catalogue.m_nTotal != 0) {
    const ShowFilter everything{true, true, true, true, true};
    (void)PlainText(Nearby(catalogue, PlaceChoice::Picked(0), everything).m_table);
    const LocIdx last = static_cast<LocIdx>(catalogue.m_nTotal - 1);
    (void)PlainText(Within(catalogue, PlaceChoice::Picked(last), 30.0, everything).m_table);
  }
  return 0;
}
