#pragma once
//! Command ids of the main window's toolbar and their texts: a description
//! and, after the line feed, the short name that is the button's tool tip.

#include <array>
#include <string_view>

namespace wayfind::shell {

enum CommandId : int {
  kCmdFindRoutes = 32771,
  kCmdNearby = 32772,
  kCmdWithin = 32773,
  kCmdCopy = 32774,
  kCmdPrint = 32775,
  kCmdExit = 32776,
  kCmdListLifestones = 32779,
  kCmdListPortals = 32780,
  kCmdListTowns = 32781,
  kCmdListOutposts = 32782,
  kCmdAbout = 32784,
  kCmdToggleLink = 32800,
  kCmdListMeetingHalls = 32804,
  kSeparator = 0,
};

struct CommandText {
  int m_nId;
  std::string_view m_szText;  //!< "description\nshort name"
};

inline constexpr std::array<CommandText, 13> kCommandTexts = {{
    {kCmdFindRoutes,
     "Finds all routes from the source to the destination less than or equal to the cutoff "
     "distance\nFind Routes"},
    {kCmdNearby, "Finds all locations for which the source town is closest\nNearby"},
    {kCmdWithin, "Finds all locations that are within the cutoff distance to the source\nWithin"},
    {kCmdCopy, "Copies the results window to the clipboard\nCopy to Clipboard"},
    {kCmdPrint, "Prints the results window to the printer\nPrint"},
    {kCmdExit, "Exits the application\nExit"},
    {kCmdListLifestones, "Lists all locations that are lifestones.\nList Lifestones"},
    {kCmdListPortals, "Lists all locations that are portals.\nList Portals"},
    {kCmdListTowns, "Lists all locations that are towns.\nList Towns"},
    {kCmdListOutposts, "Lists all locations that are outposts.\nList Outposts"},
    {kCmdAbout, "Displays the about box.\nAbout"},
    {kCmdToggleLink, "Turns on the link to Plotmark\nLink to Plotmark"},
    {kCmdListMeetingHalls, "Lists all locations that are meeting halls.\nList Meeting Halls"},
}};

//! The toolbar's slots in order; kSeparator marks a separator.
inline constexpr std::array<int, 17> kToolbarSlots = {
    kCmdFindRoutes, kCmdNearby,          kCmdWithin,       kSeparator,         kCmdListTowns,
    kCmdListOutposts, kCmdListMeetingHalls, kCmdListLifestones, kCmdListPortals, kSeparator,
    kCmdToggleLink, kSeparator,          kCmdCopy,         kCmdPrint,          kSeparator,
    kCmdExit,       kCmdAbout};

//! The whole text of a command id; empty for an id without one.
constexpr std::string_view CommandString(int id) {
  for (const CommandText& c : kCommandTexts)
    if (c.m_nId == id) return c.m_szText;
  return {};
}

//! The tool tip of a command: the part after the first line feed, at most
//! 79 characters; empty when the id has no text or the text no second part.
constexpr std::string_view ToolTipText(int id) {
  const std::string_view text = CommandString(id);
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return {};
  return text.substr(lf + 1, 79);
}

}  // namespace wayfind::shell
