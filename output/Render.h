#pragma once
//! The one place that decides how an answer leaves the program.
//!
//! A command (the CLI's list, nearby, within and routes; the window's copy,
//! print and map-viewer link) fills an `Answer` and asks `Render` for one
//! `OutputForm`. Every form of every answer is written here and in the form
//! pieces it calls (TextForms.h for the plain and map-viewer lines, Json.h
//! for JSON values), so:
//! - a new field goes into `Answer` (or `RouteAnswer`, or the search result
//!   it points to), is filled by the command, and is written by the form
//!   that shows it in Render.cpp; a new column of a row goes into JsonRows;
//! - a new form is a value of `OutputForm`, its name in `kOutputFormNames`
//!   and one case in Render.cpp, for table and route answers alike.
//!
//! Forms, byte for byte:
//! - Text: the plain form (PlainText) with "\n" line ends, texts as recorded.
//! - Plotmark: the map-viewer form (PlotmarkText), "\r\n" line ends.
//! - Summary: "<n> rows\n"; for a route search "<m> routes, shortest
//!   <"%.1f" of route 1>\n", or "0 routes\n"; for nearest by travel
//!   "<m> routes, nearest <"%.1f" of route 1's cost (its distance when no
//!   cost is asked for)>\n".
//! - Json: one line, `{"total": N, "messages": [...], "rows": [...]}`; a
//!   route search adds `"routes"` (route 1 first: distance and stops),
//!   `"direct"`, `"left_out"` (the portals the travel rules left out, only
//!   when a rule is on) and `"shown"` (the route number asked for and the
//!   three distance texts) before `"rows"`; with costs or Jump Choices
//!   asked for, each route also has `"jumps"`, `"recall_jumps"` and
//!   `"cost"` after its stops. With Jump Choices the Text form begins with
//!   the front line (JumpFrontLine).
//! A file check: Text is a line "<line>: <reason>" per finding, then
//! "<line>: note: <reason>" per note, then the Summary line "<n> locations,
//! <f> findings" (", <k> notes" when notes were asked for); Json is
//! `{"total": records, "messages": [...], "findings": [{"line", "reason"}...]}`
//! with `"notes"` after the findings when asked for; no Plotmark form.
//! Counts are written through std::to_string, never a stream, whose locale
//! could group digits.

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/FileCheck.h"
#include "results/ResultRows.h"
#include "results/RouteDisplay.h"
#include "search/Search.h"

namespace wayfind {

enum class OutputForm { Text, Json, Plotmark, Summary };

struct OutputFormName {
  std::string_view m_szName;
  OutputForm m_form;
};

//! The forms by the names the command line takes.
inline constexpr OutputFormName kOutputFormNames[] = {{"text", OutputForm::Text},
                                                      {"json", OutputForm::Json},
                                                      {"plotmark", OutputForm::Plotmark},
                                                      {"summary", OutputForm::Summary}};

//! The form of that name; none for an unknown name.
std::optional<OutputForm> OutputFormNamed(std::string_view name);
//! The name of the form.
std::string FormName(OutputForm form);

//! What the jumps and costs of routes are counted over.
struct RouteCosts {
  const CLocationView* m_pLocations = nullptr;  //!< the catalogue with the search's temporary entries
  const TravelRules* m_pRules = nullptr;        //!< the jump and recall costs
};

//! What a route search adds to its answer.
struct RouteAnswer {
  const SearchResult& m_result;   //!< the routes in result order and the direct distance
  long long m_nShown = 1;         //!< the route number asked for (kept even when out of range)
  const RouteDisplay& m_display;  //!< the route shown and its three distance texts
  bool m_bTravelRulesOn = false;  //!< a travel rule was on: the count left out is written
  //! Set when costs or Jump Choices were asked for: JSON routes then carry
  //! "jumps", "recall_jumps" and "cost".
  std::optional<RouteCosts> m_pCosts;
  //! Jump Choices: the Text form begins with the front line.
  bool m_bJumpChoices = false;
  //! Nearest by travel: the summary names the nearest, and "direct" is the
  //! shown route's.
  bool m_bNearest = false;
};

//! "1 jump", "3 jumps" (and "0 jumps").
std::string JumpsText(std::size_t jumps);

//! What the window shows of a route's jumps: "%2.1f" of its cost
//! (distance plus the penalty of its jumps) and JumpsText of its jumps.
struct RouteJumpTexts {
  std::string m_szCost;
  std::string m_szJumps;
};
RouteJumpTexts JumpTextsOf(const CLocationView& locations, const TravelRules& rules, std::span<const LocIdx> stops,
                           double distance);

//! One entry of a Jump Choices front: its text ("Direct 100.8", "2 jumps
//! 18.7") and the route it stands for (an element of the result order).
struct JumpFrontEntry {
  std::string m_szText;
  std::size_t m_nElement = 0;
  bool operator==(const JumpFrontEntry&) const = default;
};

//! Between two entries of the front line: " · " (U+00B7 in UTF-8).
inline constexpr const char* kJumpFrontSeparator = " \u00b7 ";

//! The entries of a Jump Choices front by increasing jumps, the direct
//! route (the one of two stops) first; distances "%.1f".
std::vector<JumpFrontEntry> JumpFrontEntries(const CLocationView& locations, const CRouteOrder& routes);

//! The front on one line, its entries joined by kJumpFrontSeparator:
//! "Direct 100.8 · 1 jump 31.0 · 2 jumps 18.7".
std::string JumpFrontLine(const CLocationView& locations, const CRouteOrder& routes);

//! A file check's answer: its findings, and its notes when they were asked
//! for (the JSON form then has "notes", even an empty list).
struct CheckAnswer {
  const CFileCheck& m_check;
  bool m_bNotes = false;
};

//! One command's answer: rows (a listing, Nearby, Within), a route search
//! (rows of the route shown, plus `m_pRoute`) or a file check (`m_pCheck`,
//! no rows).
struct Answer {
  std::size_t m_nTotal = 0;                   //!< records loaded from the file
  std::span<const std::string> m_aMessages;   //!< the system's messages, in the order shown
  const CResultTable* m_pTable = nullptr;     //!< the rows shown
  const RouteAnswer* m_pRoute = nullptr;      //!< set for a route search
  const CheckAnswer* m_pCheck = nullptr;      //!< set for a file check
};

//! Whether the answer has that form (a file check has no map-viewer form).
bool HasForm(const Answer& answer, OutputForm form);

//! The answer in one form, written to `out` (a route list is written as it
//! is read, not built in memory first); nothing for a form it does not have.
void Render(std::ostream& out, OutputForm form, const Answer& answer);
std::string Render(OutputForm form, const Answer& answer);

//! The result list as the window hands it on (Copy to Clipboard, Print,
//! the map-viewer link) in the Text or Plotmark form: every cell decoded
//! for display, as the list shows it, and "\r\n" line ends.
std::string WindowText(const CResultTable& table, OutputForm form);

}  // namespace wayfind
