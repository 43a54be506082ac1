/*
 * Decides what kind of place a location is by comparing its name and type texts byte for byte. Two
 * helpers test how a type begins and which letter ends it, and the town, outpost and hall tests
 * are built on them. IsPortal works by exclusion, and KindOf runs the tests in a fixed order where
 * the first match wins.
 */
#include "catalogue/CLocation.h"

namespace wayfind {
namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The NUL for an empty text matches none of the heritage letters.
char LastChar(std::string_view text) { return text.empty() ? '\0' : text.back(); }

bool TypeBegins(const CLocation& loc, std::string_view prefix) {
  // A run-time recall entry is a portal, never a town, outpost or hall.
  return !loc.m_bRecallEntry && StartsWith(loc.m_szType, prefix);
}

// Whatever stands between prefix and letter is ignored: "TownA" and "Town of A" both pass for 'A',
// while plain "Town" ends in 'n' and has no heritage.
bool TypeBeginsWithLetter(const CLocation& loc, std::string_view prefix, char letter) {
  return TypeBegins(loc, prefix) && LastChar(loc.m_szType) == letter;
}

}  // namespace

bool IsTown(const CLocation& loc) { return TypeBegins(loc, "Town"); }
bool IsTownA(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Town", 'A'); }
bool IsTownG(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Town", 'G'); }
bool IsTownS(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Town", 'S'); }
bool IsOutpost(const CLocation& loc) { return TypeBegins(loc, "Outpost"); }
bool IsOutpostA(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Outpost", 'A'); }
bool IsOutpostG(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Outpost", 'G'); }
bool IsOutpostS(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Outpost", 'S'); }
bool IsHallA(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Hall", 'A'); }
bool IsHallG(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Hall", 'G'); }
bool IsHallS(const CLocation& loc) { return TypeBeginsWithLetter(loc, "Hall", 'S'); }

bool IsPortal(const CLocation& loc) {
  // Comes before the recall test, so a recall entry without a type is no portal.
  if (loc.m_szType.empty()) return false;
  if (loc.m_bRecallEntry) return true;
  if (IsTown(loc) || IsOutpost(loc)) return false;
  if (IsLifestone(loc)) return false;
  if (loc.m_szType == kDungeonType) return false;
  if (loc.m_szName == kMeetingHallName) return false;
  if (loc.m_szType == kCastleType) return false;
  if (loc.m_szType == kHouseType) return false;
  return true;
}

// Goes by name alone; m_bRecallEntry is not consulted.
bool IsRecall(const CLocation& loc) {
  return loc.m_szName == kLifestoneRecallName || loc.m_szName == kPortalRecallName;
}

bool IsLifestone(const CLocation& loc) { return loc.m_szName == kLifestoneName; }

std::string_view HeritageWord(const CLocation& loc) {
  if (IsTown(loc)) {
    if (IsTownA(loc)) return "Aluvian ";
    if (IsTownG(loc)) return "Gharu'ndim ";
    if (IsTownS(loc)) return "Sho ";
    return "";
  }
  if (IsOutpostA(loc)) return "Aluvian ";
  if (IsOutpostG(loc)) return "Gharu'ndim ";
  if (IsOutpostS(loc)) return "Sho ";
  return "";
}

LocationKind KindOf(const CLocation* loc) {
  using enum LocationKind;
  if (loc == nullptr) return None;
  if (IsTownA(*loc)) return TownA;
  if (IsTownG(*loc)) return TownG;
  if (IsTownS(*loc)) return TownS;
  if (IsOutpostA(*loc)) return OutpostA;
  if (IsOutpostG(*loc)) return OutpostG;
  if (IsOutpostS(*loc)) return OutpostS;
  if (IsLifestone(*loc)) return Lifestone;
  if (IsPortal(*loc)) return Portal;
  if (loc->m_szType == kDungeonType) return Dungeon;
  if (loc->m_szType == kHouseType) return House;
  if (loc->m_szType == kCastleType) return Castle;
  // IsPortal has already claimed other names with a "HallA" type, so only a "Meeting Hall" gets
  // this far.
  if (IsHallA(*loc)) return HallA;
  if (IsHallG(*loc)) return HallG;
  if (IsHallS(*loc)) return HallS;
  // Reached with an empty type, or a town or outpost type lacking a heritage letter.
  if (loc->m_szName.find(kDunmarrowName) != std::string::npos) return Dunmarrow;
  return None;
}

}  // namespace wayfind
