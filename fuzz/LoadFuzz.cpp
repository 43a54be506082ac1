// Feeds arbitrary bytes through everything a front end does with a
// locations file before the first command: load, derive, label, list and
// copy every kind, and ask Nearby and Within of the first and last rows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "results/Queries.h"
#include "output/TextForms.h"

namespace {

// The accelerated nearest-town pass must agree with a plain scan of the
// towns in list order, ties and distances to the last bit.
void CheckNearestTowns(const wayfind::CCatalogue& catalogue) {
  using namespace wayfind;
  for (const CLocation& loc : catalogue.m_aLocations) {
    double best = kNoTownDistance;
    const CLocation* town = nullptr;
    for (const LocIdx t : catalogue.m_aTownIdx) {
      const double d = Distance(loc, catalogue.m_aLocations[t], false);
      if (d < best) {
        best = d;
        town = &catalogue.m_aLocations[t];
      }
    }
    const std::string expected = town != nullptr ? town->m_szName : std::string();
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
