/*
 * Turns an Answer into text, plotmarks, a summary or JSON. Both Render overloads and WindowText go
 * through RenderWith, which drops a form the answer does not have and picks the writer. The
 * answer's pointers decide the content: a file check comes before a route search, and a plain
 * table is what remains. Routes are stored in reverse of display order, so route 1 is the last
 * element, and code that numbers or summarises them counts from the end.
 */
#include "output/Render.h"

#include <sstream>

#include "catalogue/CText.h"
#include "catalogue/DisplayText.h"
#include "output/Json.h"
#include "output/TextForms.h"

namespace wayfind {
namespace {

// Gives Table something to refer to when an answer has no table; it must outlive every caller, so
// it cannot be a local.
const CResultTable kNoRows;

const CResultTable& Table(const Answer& answer) { return answer.m_pTable ? *answer.m_pTable : kNoRows; }

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string CheckSummary(const CheckAnswer& answer) {
  const CFileCheck& check = answer.m_check;
  std::string line = Counted(check.m_nRecords, "location", "locations") + ", " +
                     Counted(check.m_aFindings.size(), "finding", "findings");
  // Notes are counted only when m_bNotes is set, and then even when there are none: "12 locations,
  // 1 finding, 0 notes".
  if (answer.m_bNotes) line += ", " + Counted(check.m_aNotes.size(), "note", "notes");
  return line + "\n";
}

std::string CheckText(const CheckAnswer& answer) {
  std::string text;
  for (const CFileFinding& f : answer.m_check.m_aFindings) text += std::to_string(f.m_nLine) + ": " + f.m_szReason + '\n';
  for (const CFileFinding& n : answer.m_check.m_aNotes) {
    text += std::to_string(n.m_nLine) + ": note: " + n.m_szReason + '\n';
  }
  return text + CheckSummary(answer);
}

std::string JsonFindings(const std::vector<CFileFinding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i != 0) out += ", ";
    out += "{\"line\": " + std::to_string(findings[i].m_nLine) + ", \"reason\": " + JsonString(findings[i].m_szReason) +
           "}";
  }
  return out + "]";
}

// A route's cost when costs were asked for, else its distance.
double RouteCost(const RouteAnswer& route, std::size_t element) {
  const CRouteOrder& routes = route.m_result.m_aRoutes;
  if (!route.m_pCosts) return routes.Distance(element);
  // Jumps are worked out from the stops on each call, not stored with the route, and their penalty
  // is added to the distance.
  const RouteJumps jumps = JumpsOf(*route.m_pCosts->m_pLocations, routes.Stops(element));
  return routes.Distance(element) + Penalty(*route.m_pCosts->m_pRules, jumps);
}

std::string SummaryText(const Answer& answer) {
  if (answer.m_pCheck != nullptr) return CheckSummary(*answer.m_pCheck);
  if (answer.m_pRoute == nullptr) return std::to_string(Table(answer).m_aRows.size()) + " rows\n";
  const CRouteOrder& routes = answer.m_pRoute->m_result.m_aRoutes;
  if (routes.empty()) return "0 routes\n";
  const RouteAnswer& route = *answer.m_pRoute;
  // Route 1 is the last element. The empty case has returned above, so the subtraction cannot
  // wrap.
  const std::size_t first = routes.size() - 1;
  // The nearest route is reported by its cost, penalties included when m_pCosts is set; the
  // shortest by its bare distance.
  if (route.m_bNearest) {
    return std::to_string(routes.size()) + " routes, nearest " + CFormat("%.1f", RouteCost(route, first)) + "\n";
  }
  return std::to_string(routes.size()) + " routes, shortest " + CFormat("%.1f", routes.Distance(first)) + "\n";
}

// "routes", "direct" and "shown" of a route search, each followed by ", ".
// Written route by route: an all-routes search can hold millions.
void WriteJsonRouteFields(std::ostream& out, const RouteAnswer& route) {
  const CRouteOrder& routes = route.m_result.m_aRoutes;
  out << "\"routes\": [";
  // Display order: route 1 (the last element) first.
  for (std::size_t n = 1; n <= routes.size(); ++n) {
    // With 3 routes, n = 1, 2, 3 gives elements 2, 1, 0.
    const std::size_t element = routes.size() - n;
    std::string text = n == 1 ? "{" : ", {";
    text += "\"distance\": " + JsonNumber(routes.Distance(element)) + ", \"stops\": [";
    const auto stops = routes.Stops(element);
    for (std::size_t i = 0; i < stops.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(stops[i]);
    text += "]";
    if (route.m_pCosts) {
      // Counted once for both the jump fields and the cost; the sum is the one RouteCost makes, so
      // the two must change together.
      const RouteJumps jumps = JumpsOf(*route.m_pCosts->m_pLocations, stops);
      const double cost = routes.Distance(element) + Penalty(*route.m_pCosts->m_pRules, jumps);
      text += ", \"jumps\": " + std::to_string(jumps.Total()) + ", \"recall_jumps\": " +
              std::to_string(jumps.m_nRecall) + ", \"cost\": " + JsonNumber(cost);
    }
    out << text << "}";
  }
  const RouteDisplay& display = route.m_display;
  out << "], \"direct\": " << JsonNumber(route.m_result.m_dfOrigDistance);
  // Present only with travel rules on, so a reader of the JSON must treat the field as optional.
  if (route.m_bTravelRulesOn) out << ", \"left_out\": " << std::to_string(route.m_result.m_nLeftOut);
  out << ", \"shown\": {\"number\": " << std::to_string(route.m_nShown)
      << ", \"orig\": " << JsonString(display.m_szOrigDistance)
      << ", \"route\": " << JsonString(display.m_szRouteDistance)
      << ", \"savings\": " << JsonString(display.m_szSavings) << "}, ";
}

// Total and messages open every answer. A file check then closes the object after its findings and
// has no "rows"; a route search puts its own fields before the rows.
void WriteJson(std::ostream& out, const Answer& answer) {
  out << "{\"total\": " << std::to_string(answer.m_nTotal) << ", \"messages\": " << JsonMessages(answer.m_aMessages)
      << ", ";
  if (const CheckAnswer* check = answer.m_pCheck) {
    out << "\"findings\": " << JsonFindings(check->m_check.m_aFindings);
    if (check->m_bNotes) out << ", \"notes\": " << JsonFindings(check->m_check.m_aNotes);
    out << "}\n";
    return;
  }
  if (answer.m_pRoute != nullptr) WriteJsonRouteFields(out, *answer.m_pRoute);
  out << "\"rows\": " << JsonRows(Table(answer).m_aRows) << "}\n";
}

// `lineEnd` reaches only the jump line and PlainText; CheckText and the summary write "\n"
// themselves.
void RenderWith(std::ostream& out, OutputForm form, const Answer& answer, std::string_view lineEnd) {
  if (!HasForm(answer, form)) return;
  switch (form) {
    case OutputForm::Text:
      // The jump line reads its locations through m_pCosts, so it needs the costs as well as
      // m_bJumpChoices.
      if (const RouteAnswer* route = answer.m_pRoute; route != nullptr && route->m_bJumpChoices && route->m_pCosts) {
        out << JumpFrontLine(*route->m_pCosts->m_pLocations, route->m_result.m_aRoutes) << lineEnd;
      }
      out << (answer.m_pCheck != nullptr ? CheckText(*answer.m_pCheck) : PlainText(Table(answer), lineEnd));
      break;
    case OutputForm::Plotmark: out << PlotmarkText(Table(answer).m_aRows); break;
    case OutputForm::Summary: out << SummaryText(answer); break;
    case OutputForm::Json: WriteJson(out, answer); break;
  }
}

}  // namespace

std::string JumpsText(std::size_t jumps) { return std::to_string(jumps) + (jumps == 1 ? " jump" : " jumps"); }

// The first text is distance plus penalty to one decimal, the second the jump count: distance
// 12.34 with a penalty of 3 and one jump gives "15.3" and "1 jump".
RouteJumpTexts JumpTextsOf(const CLocationView& locations, const TravelRules& rules, std::span<const LocIdx> stops,
                           double distance) {
  const RouteJumps jumps = JumpsOf(locations, stops);
  return {CFormat("%2.1f", distance + Penalty(rules, jumps)), JumpsText(jumps.Total())};
}

// Makes one entry per route, ordered by rank and then by distance without penalty. Each entry
// keeps the route's index in `routes`, so a caller can get back from the text to the route.
std::vector<JumpFrontEntry> JumpFrontEntries(const CLocationView& locations, const CRouteOrder& routes) {
  struct Ranked {
    std::size_t m_nRank;  // 0 for the direct route, else jumps + 1
    std::size_t m_nElement;
  };
  std::vector<Ranked> ranked;
  for (std::size_t e = 0; e < routes.size(); ++e) {
    const std::vector<LocIdx> stops = routes.Stops(e);
    // Two stops are just source and destination, the direct route. The + 1 keeps a longer route
    // without jumps at rank 1, apart from the direct route at 0.
    ranked.push_back({stops.size() == 2 ? 0 : JumpsOf(locations, stops).Total() + 1, e});
  }
  // Stable, so routes equal in rank and distance keep their element order and the list comes out
  // the same each time.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&routes](const Ranked& a, const Ranked& b) {
                     if (a.m_nRank != b.m_nRank) return a.m_nRank < b.m_nRank;
                     return routes.Distance(a.m_nElement) < routes.Distance(b.m_nElement);
                   });
  std::vector<JumpFrontEntry> entries;
  for (const Ranked& r : ranked) {
    // Takes off the 1 added in the rank: rank 3 reads "2 jumps".
    const std::string name = r.m_nRank == 0 ? "Direct" : JumpsText(r.m_nRank - 1);
    entries.push_back({name + " " + CFormat("%.1f", routes.Distance(r.m_nElement)), r.m_nElement});
  }
  return entries;
}

std::string JumpFrontLine(const CLocationView& locations, const CRouteOrder& routes) {
  std::string line;
  for (const JumpFrontEntry& entry : JumpFrontEntries(locations, routes)) {
    // The separator goes only between entries; without routes the line stays empty.
    if (!line.empty()) line += kJumpFrontSeparator;
    line += entry.m_szText;
  }
  return line;
}

// A file check as plotmarks is the one pair refused; RenderWith then writes nothing at all.
bool HasForm(const Answer& answer, OutputForm form) {
  return !(answer.m_pCheck != nullptr && form == OutputForm::Plotmark);
}

// The match is exact, including case; an unknown name gives nullopt, which the caller must handle.
std::optional<OutputForm> OutputFormNamed(std::string_view name) {
  for (const OutputFormName& entry : kOutputFormNames) {
    if (entry.m_szName == name) return entry.m_form;
  }
  return std::nullopt;
}

void Render(std::ostream& out, OutputForm form, const Answer& answer) { RenderWith(out, form, answer, "\n"); }

// The reverse of OutputFormNamed over the same table; a form without an entry there gives an empty
// string.
std::string FormName(OutputForm form) {
  for (const OutputFormName& entry : kOutputFormNames) {
    if (entry.m_form == form) return std::string(entry.m_szName);
  }
  return {};
}

std::string Render(OutputForm form, const Answer& answer) {
  std::ostringstream out;
  Render(out, form, answer);
  return std::move(out).str();
}

std::string WindowText(const CResultTable& table, OutputForm form) {
  // Works on a copy, because every cell is decoded in place and the caller's table must keep its
  // record bytes.
  CResultTable decoded = table;
  for (CResultRow& row : decoded.m_aRows) {
    for (std::string& text : row.m_aText) text = DecodeForDisplay(text);
  }
  std::ostringstream out;
  // The answer only points at `decoded`, which lives until the text has been written. Windows line
  // ends are asked for here, where Render uses "\n".
  RenderWith(out, form, Answer{.m_pTable = &decoded}, "\r\n");
  return std::move(out).str();
}

}  // namespace wayfind
