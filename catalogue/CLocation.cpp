#include "catalogue/CLocation.h"

namespace wayfind {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

char LastChar(std::string_view text) { return text.empty() ? '\0' : text.back(); }

bool TypeBegins(const CLocation& loc, std::string_view prefix) {
  // A run-time recall entry is a portal, never a town, outpost or hall.
  return !loc.m_bRecallEntry && StartsWith(loc.m_szType, prefix);
}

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
  if (loc.m_szType.empty()) return false;
  if (loc.m_bRecallEntry) return true;
  if (IsTown(loc) || IsOutpost(loc)) return false;
  if (loc.m_szName == kLifestoneName) return false;
  if (loc.m_szType == "Dungeon") return false;
  if (loc.m_szName == kMeetingHallName) return false;
  if (loc.m_szType == "Castle") return false;
  if (loc.m_szType == "House") return false;
  return true;
}

bool IsRecall(const CLocation& loc) {
  return loc.m_szName == kLifestoneRecallName || loc.m_szName == kPortalRecallName;
}

bool IsLifestone(const CLocation& loc) { return loc.m_szName == kLifestoneName; }
bool IsMeetingHall(const CLocation& loc) { return loc.m_szName == kMeetingHallName; }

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

int IconIndex(const CLocation* loc) {
  if (loc == nullptr) return 0;
  if (IsTownA(*loc)) return 1;
  if (IsTownG(*loc)) return 2;
  if (IsTownS(*loc)) return 3;
  if (IsOutpostA(*loc)) return 4;
  if (IsOutpostG(*loc)) return 5;
  if (IsOutpostS(*loc)) return 6;
  if (IsLifestone(*loc)) return 7;
  if (IsPortal(*loc)) return 8;
  if (loc->m_szType == "Dungeon") return 9;
  if (loc->m_szType == "House") return 11;
  if (loc->m_szType == "Castle") return 12;
  if (IsHallA(*loc)) return 13;
  if (IsHallG(*loc)) return 14;
  if (IsHallS(*loc)) return 15;
  if (loc->m_szName.find("Dunmarrow") != std::string::npos) return 10;
  return 0;
}

}  // namespace wayfind
