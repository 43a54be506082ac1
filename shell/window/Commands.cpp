/*
 * Holds the toolbar as one constant table and answers lookups of command texts from it. The same
 * rows supply the slots with their handlers and, through CommandString and ToolTipText, the texts
 * for an id. The texts are string literals, so the views handed out stay valid for the whole run.
 */
#include "shell/window/Commands.h"

#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {
namespace {

using D = CWayfindDlg;

// The defaults make the separator: id kSeparator, no name, no text and no handler.
constexpr ToolbarCommand kSeparatorSlot{};

// The order of the rows is the order of the slots. In each text the line feed divides the
// description from the short name, and ToolTipText depends on it. Fields left out at the end of a
// row keep their defaults, which is why Print spells out `false, 0` to reach its standard key.
constexpr ToolbarCommand kToolbar[] = {
    {kCmdFindRoutes, "actionFindRoutes",
     "Finds all routes from the source to the destination less than or equal to the cutoff "
     "distance\nFind Routes",
     &D::OnFindRoutes, false, Qt::Key_F5},
    {kCmdNearby, "actionNearby", "Finds all locations for which the source town is closest\nNearby", &D::OnNearby},
    {kCmdWithin, "actionWithin", "Finds all locations that are within the cutoff distance to the source\nWithin",
     &D::OnWithin},
    {kCmdNearestByTravel, "actionNearestByTravel",
     "Finds the nearest locations of the chosen kind by travel from the source, through portals and "
     "recalls\nNearest by Travel",
     &D::OnNearestByTravel},
    kSeparatorSlot,
    {kCmdListTowns, "actionListTowns", "Lists all locations that are towns.\nList Towns", &D::OnListTowns},
    {kCmdListOutposts, "actionListOutposts", "Lists all locations that are outposts.\nList Outposts",
     &D::OnListOutposts},
    {kCmdListMeetingHalls, "actionListMeetingHalls",
     "Lists all locations that are meeting halls.\nList Meeting Halls", &D::OnListMeetingHalls},
    {kCmdListLifestones, "actionListLifestones", "Lists all locations that are lifestones.\nList Lifestones",
     &D::OnListLifestones},
    {kCmdListPortals, "actionListPortals", "Lists all locations that are portals.\nList Portals", &D::OnListPortals},
    kSeparatorSlot,
    {kCmdToggleLink, "actionLinkToPlotmark", "Turns on the link to Plotmark\nLink to Plotmark", &D::OnToggleLink,
     true},
    kSeparatorSlot,
    {kCmdCopy, "actionCopy", "Copies the results window to the clipboard\nCopy to Clipboard", &D::OnCopy},
    {kCmdPrint, "actionPrint", "Prints the results window to the printer\nPrint", &D::OnPrint, false, 0,
     QKeySequence::Print},
    kSeparatorSlot,
    {kCmdExit, "actionExit", "Exits the application\nExit", &D::OnExit},
    {kCmdAbout, "actionAbout", "Displays the about box.\nAbout", &D::OnAbout},
};

}  // namespace

std::span<const ToolbarCommand> ToolbarCommands() { return kToolbar; }

std::string_view CommandString(int id) {
  // Several slots share this id and none has a text, so it is answered without a search.
  if (id == kSeparator) return {};
  for (const ToolbarCommand& c : kToolbar)
    if (c.m_nId == id) return c.m_szText;
  return {};
}

std::string_view ToolTipText(int id) {
  const std::string_view text = CommandString(id);
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return {};
  // For "Exits the application\nExit" the line feed is at 21, so the tip starts at 22 and is
  // "Exit". A line feed at the very end gives an empty tip, since substr accepts a start equal to
  // the size.
  return text.substr(lf + 1, 79);
}

}  // namespace wayfind::shell
