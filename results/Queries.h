#pragma once
//! Nearby, Within and the five listings: answers about the catalogue that
//! need no route search. Each returns the filled result table; rows come in
//! their final order (Nearby and Within by distance, listings by
//! description).

#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Place.h"
#include "results/ResultRows.h"

namespace wayfind {

//! Which kinds of location Nearby and Within show.
struct ShowFilter {
  bool m_bShowTowns = true;
  bool m_bShowPortals = true;
  bool m_bShowLifestones = true;
  bool m_bShowRest = true;
  bool m_bShowPortalExits = false;

  bool Passes(const CLocation& loc) const;
};

struct QueryOutcome {
  CResultTable m_table;
  //! A message that stopped the command, shown with one OK button.
  std::optional<std::string> m_szMessage;
  //! Temporary entries the command appended behind the loaded records
  //! (Within from typed coordinates); they stay until the next command.
  std::vector<CLocation> m_aTemp;
};

//! Every location whose nearest town is the picked source town.
QueryOutcome Nearby(const CCatalogue& catalogue, const PlaceChoice& source, const ShowFilter& filter);

//! Every location no farther from the source than `cutoff`.
QueryOutcome Within(const CCatalogue& catalogue, const PlaceChoice& source, double cutoff,
                    const ShowFilter& filter);

enum class Listing { Towns, Outposts, MeetingHalls, Lifestones, Portals };

//! Every entry of one kind, sorted by description, with "Dist", "Heading"
//! and "Restrictions" hidden.
CResultTable ListLocations(const CCatalogue& catalogue, Listing kind);

//! The loaded entries of one kind, in catalogue order.
std::vector<LocIdx> ListedEntries(const CCatalogue& catalogue, Listing kind);

}  // namespace wayfind
