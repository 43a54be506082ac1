#pragma once
//! The twenty-four settings that survive from one run to the next, kept in the
//! per-user store of organisation "Quillfen", application "Wayfind" (on this
//! platform the file Quillfen/Wayfind.conf in the user's configuration
//! directory). The main window holds one `StoredSettings` and shows it
//! through its controls; the search options and the query filter are built
//! from it.
//!
//! Values are named after the window members that hold them. Flags are
//! stored as 0 or 1 and read back as 1 for any non-zero number; the cutoff is
//! stored as a 32-bit integer (truncated toward zero, saturated at the
//! integer limits) and read back as that 32-bit pattern taken unsigned; the
//! tied texts are stored as the text itself and read back only up to 1,023
//! bytes. The travel rules: the level is stored as a number and read back
//! only from 0 to kMaxMyLevel; the avoid list is stored as one text, a line
//! per portal key (see EncodeAvoidList), read back whatever its length, a
//! broken line skipped. The jump and recall costs are stored as decimal texts and read
//! back only when finite and 0 or more. The count of routes kept is stored as a number
//! and read back as 0 (no limit) unless it is a whole number from 0 to
//! kMaxKeptRoutes. A value that is missing or does not convert keeps
//! its initial value.
//!
//! Adding an option: a field here with its initial value; a row in the store
//! table (`kStoredValues` in Settings.cpp: its stored name and which of the
//! conversions above it takes); a row in the window's binding table
//! (`CWayfindDlg::CreateBindings`: the control that shows it); and, when it
//! changes a search or a query, a line in `SearchOptionsOf` or `Filter`.

#include <cstdint>
#include <set>
#include <string>

#include "results/Queries.h"
#include "search/Search.h"

namespace wayfind::shell {

//! The highest level "My Level:" takes; a stored level above it is not read.
inline constexpr int kMaxMyLevel = 9999;
//! The most routes "Keep at most" takes.
inline constexpr int kMaxKeptRoutes = 1'000'000'000;

struct StoredSettings {
  int m_bMapLinked = 0;
  int m_bShowLifestones = 1;
  int m_bShowPortals = 1;
  int m_bShowRest = 1;
  int m_bShowTowns = 1;
  int m_bShowPortalExits = 0;
  int m_bQuickSearch = 1;
  int m_bUseTowns = 0;
  int m_bUseTiedLifestone = 0;
  int m_bUseTiedPortal = 0;
  double m_dfCutOff = kDefaultCutOff;
  std::string m_szTiedLifestone;
  std::string m_szTiedPortal;
  int m_nMyLevel = 0;  //!< 0: no level rule
  int m_bSkipOtherRestrictions = 0;
  std::set<CPortalKey> m_avoidPortals;  //!< stored as "m_szAvoidPortals"
  //! The last source and destination (EncodePlace); empty before the first run.
  std::string m_szLastSource;
  std::string m_szLastDestination;
  std::string m_szRecentSearches;  //!< "Recent", EncodeRecent
  std::string m_szWindowGeometry;  //!< the main window's size and place, base64; empty: none
  double m_dfJumpCost = 0.0;    //!< added to a route's cost per portal jump
  double m_dfRecallCost = 0.0;  //!< added to a route's cost per recall jump
  int m_bJumpChoices = 0;       //!< "Jump Choices"
  int m_nMaxRoutes = 0;         //!< the shortest routes a search keeps at most; 0: no limit

  //! The search options these settings choose (the rest keep their defaults).
  SearchOptions SearchOptionsOf() const;
  //! The travel rules of a search.
  TravelRules TravelRulesOf() const;
  //! What Nearby and Within show.
  ShowFilter Filter() const;

  bool operator==(const StoredSettings&) const = default;
};

//! Reads the store over `initial`: every value that reads and converts
//! replaces the initial one. An unreadable or damaged store gives `initial`.
StoredSettings ReadSettings(const StoredSettings& initial = {});

//! Writes all twenty-four values as the whole store, replacing the store file
//! atomically (see SettingsFile.h). Returns false when the store could not
//! be written, after reporting on stderr; `message` then gets the text for
//! the player.
bool WriteSettings(const StoredSettings& settings, std::string* message = nullptr);

//! The stored 32-bit integer of a cutoff: truncated toward zero, saturated
//! at the limits of a 32-bit signed integer; NaN is stored as 0.
std::int32_t CutOffToStored(double cutoff);

}  // namespace wayfind::shell
