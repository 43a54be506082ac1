// Via places: the route is each segment's shortest route joined, with the
// recall spells cast at each segment's own start.

#include <cmath>

#include "catalogue/PreparedWorld.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

// Alder (#0) to Birch (#1) is 2 through the Alder Gate (#3); Birch to
// Cedar (#2) is 1 by a lifestone recall cast at Birch (tied to #4, 1 south
// of Cedar), but a recall cast at Alder helps neither segment.
constexpr const char* kTrees = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Alder,TownA,0.0N,0.0E,,,,
Birch,TownG,0.0N,10.0E,,,,
Cedar,TownS,10.0N,10.0E,,,,
Alder Gate,Birch,0.0N,1.0E,0.0N,9.0E,,
Lifestone,,9.0N,10.0E,,,,
)";

PlaceChoice Typed(const char* lat, const char* lon) {
  PlaceChoice c;
  c.m_szLat = lat;
  c.m_szLon = lon;
  c.m_nLatDir = 0;
  c.m_nLonDir = 0;
  return c;
}

TEST(ViaRoute, JoinsTheShortestRouteOfEachSegment) {
  const PreparedWorld world = PreparedWorld::FromBytes(kTrees);
  const LocIdx t = static_cast<LocIdx>(world.m_catalogue.m_nTotal);
  struct Case {
    const char* what;
    std::vector<PlaceChoice> via;
    bool allRoutes;
    std::vector<LocIdx> stops;
    std::vector<std::string> temps;  // names, in order
    bool jumpChoices = false;
    double distance = 3.0;
  };
  const PlaceChoice birch = PlaceChoice::Picked(1), alder = PlaceChoice::Picked(0);
  const Case cases[] = {
      {"picked", {birch}, false, {0, 3, 1, t + 1, 2}, {"Lifestone Recall", "Lifestone Recall"}},
      // Each segment searches shortest only, whatever the options.
      {"all routes asked", {birch}, true, {0, 3, 1, t + 1, 2}, {"Lifestone Recall", "Lifestone Recall"}},
      // A jump costing 10 makes the free recall to Birch (9) the least
      // cost; Jump Choices alone would take the gate.
      {"jump choices asked", {birch}, false, {0, t, 1, t + 1, 2}, {"Lifestone Recall", "Lifestone Recall"}, true, 10.0},
      {"same place twice", {birch, birch}, false, {0, 3, 1, t + 1, 2}, {"Lifestone Recall", "Lifestone Recall"}},
      {"the source again", {alder, birch}, false, {0, 3, 1, t + 1, 2}, {"Lifestone Recall", "Lifestone Recall"}},
      // The typed stop is the first segment's entry; the second segment's
      // own source entry stays behind, unused.
      {"typed",
       {Typed("0.0", "10.0")},
       false,
       {0, 3, t, t + 3, 2},
       {"Destination Coordinates", "Lifestone Recall", "Source Coordinates", "Lifestone Recall"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchRequest request;
    request.m_source = alder;
    request.m_destination = PlaceChoice::Picked(2);
    request.m_options.m_bQuickSearch = !c.allRoutes;
    request.m_options.m_bJumpChoices = c.jumpChoices;
    request.m_travel.m_dfJumpCost = c.jumpChoices ? 10.0 : 0.0;
    request.m_options.m_bUseTiedLifestone = true;
    request.m_nTiedLifestone = 4;
    request.m_aVia = c.via;
    const auto [result, host] = RunSearch(FindRoutes, world.m_catalogue, request);
    ASSERT_EQ(result.m_aRoutes.size(), 1u);
    EXPECT_EQ(result.m_aRoutes.Stops(0), c.stops);
    EXPECT_EQ(result.m_aRoutes.Distance(0), c.distance);
    EXPECT_EQ(Bits(result.m_dfOrigDistance), Bits(std::sqrt(200.0)));
    std::vector<std::string> temps;
    for (const CLocation& temp : result.m_aTemp) temps.push_back(temp.m_szName);
    EXPECT_EQ(temps, c.temps);
    // The recall of the second segment is cast at its start.
    const CLocation& recall = result.m_aTemp[c.stops[3] - t];
    EXPECT_EQ(recall.m_szLon, "10.0E");
    EXPECT_EQ(host.m_szCount, "1 Route Found");
    EXPECT_TRUE(host.m_aMessages.empty());
  }
}

TEST(ViaRoute, MessagesOfItsSegments) {
  const PreparedWorld world = PreparedWorld::FromBytes(kTrees);
  SearchRequest request;
  request.m_source = PlaceChoice::Picked(0);
  request.m_destination = PlaceChoice::Picked(0);
  // Every segment from a place to itself: the plain search's answer.
  request.m_aVia = {PlaceChoice::Picked(0)};
  auto [same, sameHost] = RunSearch(FindRoutes, world.m_catalogue, request);
  EXPECT_EQ(sameHost.m_aMessages, std::vector<std::string>{kSameLocationMessage});
  ASSERT_EQ(same.m_aRoutes.size(), 1u);
  // There and back: Savings may be negative, the direct distance is 0.
  request.m_aVia = {PlaceChoice::Picked(1)};
  auto [back, backHost] = RunSearch(FindRoutes, world.m_catalogue, request);
  EXPECT_EQ(back.m_aRoutes.Stops(0), (std::vector<LocIdx>{0, 3, 1, 0}));
  EXPECT_EQ(back.m_dfOrigDistance, 0.0);
  // A typed via without directions stops the first segment that ends there.
  PlaceChoice typed = Typed("1.0", "1.0");
  typed.m_nLonDir.reset();
  request.m_aVia = {typed};
  auto [stopped, stoppedHost] = RunSearch(FindRoutes, world.m_catalogue, request);
  EXPECT_EQ(stoppedHost.m_aMessages, std::vector<std::string>{kDestDirectionsMessage});
  EXPECT_TRUE(stopped.m_bStoppedByMessage);
  EXPECT_TRUE(stopped.m_aRoutes.empty());
}

}  // namespace
}  // namespace wayfind::testing
