#pragma once
//! The level limit a portal's restriction text states, read by hand-written
//! patterns: "Level 35+ only" is level 35 and up, "Levels 20-40" is 20 to
//! 40, "under level 15" is up to 14, "maxlevel 30" is up to 30.
//!
//! The text is bytes; letters are compared ignoring ASCII case; blanks are
//! spaces and tabs; a run of decimal digits above 2,147,483,647 counts as
//! 2,147,483,647. A text that is empty, only blanks, or one of "none",
//! "no", "free", "open", "any", "-" (blanks around it ignored) restricts
//! nothing. Any other text either states a level range or is some other
//! restriction ("Guild members").

#include <climits>
#include <string_view>

namespace wayfind {

struct CLevelLimit {
  enum class Kind { None, Levels, Other };
  Kind m_kind = Kind::None;
  //! The levels allowed, both included; only meaningful for Kind::Levels.
  //! An empty range (min above max) allows no level.
  int m_nMin = INT_MIN;
  int m_nMax = INT_MAX;

  bool Allows(int level) const { return m_kind != Kind::Levels || (m_nMin <= level && level <= m_nMax); }
  friend bool operator==(const CLevelLimit&, const CLevelLimit&) = default;
};

//! Reads the limit of a restriction text. The first of these shapes found
//! anywhere in the text decides, tried in this order (N, M digit runs):
//!   1. "level N - M", "levels N to M"      N..M
//!   2. "level N+", "level N and above", "... or above", "... or higher",
//!      "... and up"                        N and up
//!   3. "below level N", "under levels N"   up to N-1
//!   4. "max level N", "maximum level N", "level N max", "level N
//!      maximum", "... and below", "... or below", "... or lower"   up to N
//!   5. "N+" where N is not preceded by a digit or a point   N and up
//!   6. "level N"                           N and up
//! "levels" may stand for "level"; blanks between the parts are optional
//! ("underlevel 15"), the spaces inside "and above" and the like are one
//! space each.
CLevelLimit ReadLevelLimit(std::string_view restrictions);

}  // namespace wayfind
