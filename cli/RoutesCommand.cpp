// The `routes` command: one route search, the shown route and its texts.

#include <atomic>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "catalogue/CText.h"
#include "cli/CliCommon.h"
#include "cli/SearchProgress.h"
#include "results/RouteDisplay.h"
#include "search/Nearest.h"
#include "search/Search.h"

namespace wayfind::cli {
namespace {

// Messages of the search go to stderr and into the JSON "messages";
// progress goes to the terminal's progress line.
class CliHost final : public ISearchHost {
 public:
  CliHost(Messages& messages, CProgressLine& progress) : m_messages(messages), m_progress(progress) {}
  void ShowMessage(const std::string& text) override {
    m_progress.WithoutLine([&] { m_messages.Add(text); });
  }
  void SetProgress(int position) override { m_progress.SetProgress(position); }
  void SetCountText(const std::string& text) override { m_progress.SetCountText(text); }
  void SetTimeLeftText(const std::string& text) override { m_progress.SetTimeLeftText(text); }

 private:
  Messages& m_messages;
  CProgressLine& m_progress;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of a run of digits; a value beyond `limit` gives `limit`.
template <class T>
T DigitsUpTo(std::string_view digits, T limit) {
  T value = 0;
  for (const char c : digits) {
    const T digit = static_cast<T>(c - '0');
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  return value;
}

// A route number: optional sign and digits; huge values saturate.
long long ParseRouteNumber(const std::string& text) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  if (!AllDigits(digits)) throw UsageError{"--route needs a whole number, not \"" + text + "\""};
  const long long value = DigitsUpTo<long long>(digits, LLONG_MAX);
  return negative ? -value : value;
}

std::size_t ParseBytes(const std::string& text) {
  if (!AllDigits(text)) throw UsageError{"--max-routes-memory needs a number of bytes, not \"" + text + "\""};
  return DigitsUpTo<std::size_t>(text, SIZE_MAX);
}

std::uint64_t ParseRouteCount(const std::string& text) {
  if (!AllDigits(text)) throw UsageError{"--max-routes needs a number of routes, not \"" + text + "\""};
  return DigitsUpTo<std::uint64_t>(text, UINT64_MAX);
}

// A level: digits; huge values saturate.
int ParseLevel(const std::string& text) {
  if (!AllDigits(text)) throw UsageError{"--level needs a whole number 0 or more, not \"" + text + "\""};
  return DigitsUpTo<int>(text, INT_MAX);
}

// An --avoid PLACE: "#N" of a portal, or a portal's description as the
// portal listing shows it.
CPortalKey ResolveAvoided(const World& world, const std::string& text) {
  const CCatalogue& catalogue = world.m_catalogue;
  LocIdx index = kNoLocation;
  if (text.size() > 1 && text[0] == '#') {
    index = ResolvePlace(world, text, PlaceKind::Location).m_nPicked;
  } else if (const auto pos = world.m_pickers.m_tiedPortal.FindNoCase(text)) {
    index = world.m_pickers.m_tiedPortal.Entries()[*pos].m_nIndex;
  }
  if (index >= catalogue.m_nTotal || !IsPortal(catalogue.m_aLocations[index])) {
    throw UsageError{"--avoid \"" + text + "\" is not a portal (give #N or its description as list portals shows it)"};
  }
  return PortalKeyOf(catalogue.m_aLocations[index]);
}

// A jump or recall cost: a C number, 0 or more and finite.
double ParseCost(const CommandLine& line, const std::string& name) {
  const auto text = line.Get(name);
  if (!text) return 0.0;
  double value = 0;
  if (!CStrtodWhole(*text, value) || !IsValidCost(value)) {
    throw UsageError{name + " needs a number 0 or more, not \"" + *text + "\""};
  }
  return value;
}

TravelRules ParseTravelRules(const CommandLine& line, const World& world) {
  TravelRules rules;
  rules.m_dfJumpCost = ParseCost(line, "--jump-cost");
  rules.m_dfRecallCost = ParseCost(line, "--recall-cost");
  if (const auto level = line.Get("--level")) rules.m_nMyLevel = ParseLevel(*level);
  rules.m_bSkipOtherRestrictions = line.Has("--skip-restricted");
  for (const std::string& place : line.GetAll("--avoid")) rules.m_avoidPortals.insert(ResolveAvoided(world, place));
  return rules;
}

std::string Required(const CommandLine& line, const std::string& name) {
  const auto value = line.Get(name);
  if (!value) throw UsageError{line.m_szCommand + " needs " + name};
  return *value;
}

// A count of answers: digits, 1 or more; huge values saturate.
std::size_t ParseCount(const std::string& text) {
  const std::size_t value = AllDigits(text) ? DigitsUpTo<std::size_t>(text, SIZE_MAX) : 0;
  if (value == 0) throw UsageError{"--count needs a whole number 1 or more, not \"" + text + "\""};
  return value;
}

// A tied recall from --lifestone or --portal; ignored, whatever PLACE it
// names, when the matching picker is empty, as the window skips a recall
// it has nothing to tie to.
void TieRecall(const CommandLine& line, const World& world, const std::string& option, PlaceKind kind,
               const PickerList& picker, bool& use, LocIdx& tied) {
  const auto text = line.Get(option);
  if (!text || picker.Empty()) return;
  const PlaceChoice choice = ResolvePlace(world, *text, kind);
  use = true;
  tied = choice.m_nPicked;
}

// The options routes and nearest share: the source, the recalls, the
// towns and the travel rules.
SearchRequest ParseSharedOptions(const CommandLine& line, const World& world) {
  SearchRequest request;
  request.m_source = ResolvePlace(world, Required(line, "--from"), PlaceKind::Location);
  SearchOptions& options = request.m_options;
  TieRecall(line, world, "--lifestone", PlaceKind::TiedLifestone, world.m_pickers.m_tiedLifestone,
            options.m_bUseTiedLifestone, request.m_nTiedLifestone);
  TieRecall(line, world, "--portal", PlaceKind::TiedPortal, world.m_pickers.m_tiedPortal,
            options.m_bUseTiedPortal, request.m_nTiedPortal);
  options.m_bUseTowns = line.Has("--use-towns");
  request.m_travel = ParseTravelRules(line, world);
  return request;
}

long long RouteNumber(const CommandLine& line) {
  return line.Has("--route") ? ParseRouteNumber(*line.Get("--route")) : 1;
}

// The answer with route `number` shown (route 1 when out of range). For
// nearest the direct distance is that of the shown route.
void WriteRoutes(const CommandLine& line, const World& world, std::ostream& out, const Messages& messages,
                 SearchResult& result, long long number, const SearchRequest& request, bool nearest) {
  const CRouteOrder& routes = result.m_aRoutes;
  std::size_t element = routes.ElementOf(number);
  if (element == SIZE_MAX) element = routes.ElementOf(1);
  const CLocationView locations(world.m_catalogue, result.m_aTemp);
  RouteDisplay display;
  if (element != SIZE_MAX) {
    const std::vector<LocIdx> stops = routes.Stops(element);
    // Each answer of nearest has a target of its own to be measured to.
    if (nearest) result.m_dfOrigDistance = DirectDistance(locations, stops);
    display = ShowRoute(locations, stops, routes.Distance(element), result.m_dfOrigDistance);
  }
  RouteAnswer route{result, number, display, request.m_travel.IsOn()};
  // Jumps and cost are written once a cost or Jump Choices is asked for.
  const bool jumpChoices = request.m_options.m_bJumpChoices;
  if (line.Has("--jump-cost") || line.Has("--recall-cost") || jumpChoices) {
    route.m_pCosts = RouteCosts{&locations, &request.m_travel};
  }
  route.m_bJumpChoices = jumpChoices;
  route.m_bNearest = nearest;
  Render(out, line.m_format, Answer{world.m_catalogue.m_nTotal, messages.All(), &display.m_table, &route});
}

}  // namespace

int RunRoutes(const CommandLine& line, const World& world, std::ostream& out, Messages& messages) {
  // Every place is resolved before anything runs.
  SearchRequest request = ParseSharedOptions(line, world);
  request.m_destination = ResolvePlace(world, Required(line, "--to"), PlaceKind::Location);
  for (const std::string& via : line.GetAll("--via")) {
    request.m_aVia.push_back(ResolvePlace(world, via, PlaceKind::Location));
  }
  SearchOptions& options = request.m_options;
  if (const auto cutoff = line.Get("--cutoff")) options.m_dfCutOff = ParseCutoff(*cutoff);
  if (const auto bytes = line.Get("--max-routes-memory")) options.m_nMaxRouteBytes = ParseBytes(*bytes);
  const long long number = RouteNumber(line);
  options.m_bQuickSearch = !line.Has("--all-routes");
  options.m_bJumpChoices = line.Has("--jump-choices");
  if (const auto count = line.Get("--max-routes")) options.m_nMaxRoutes = ParseRouteCount(*count);
  // The CLI shows one route or lists them once: nothing is sorted before
  // it is asked for, so a summary prints as soon as route 1 is known.
  options.m_bWholeOrder = false;

  std::atomic<bool> cancel{false};
  bool interrupted = false;
  SearchResult result;
  {
    // Ctrl-C stops the search as Stop Search does; what it found is shown.
    const CInterruptScope interrupt(cancel);
    CProgressLine progress(messages.Stream(), CProgressLine::IsTerminal(messages.Stream()));
    CliHost host(messages, progress);
    result = FindRoutes(world.m_catalogue, request, host, cancel);
    interrupted = interrupt.Interrupted();
  }
  WriteRoutes(line, world, out, messages, result, number, request, false);
  if (interrupted) return kExitInterrupted;
  return result.m_bStoppedByMessage ? kExitMessage : kExitOk;
}

int RunNearest(const CommandLine& line, const World& world, std::ostream& out, Messages& messages) {
  const SearchRequest request = ParseSharedOptions(line, world);
  const Listing kind = ParseListing(Required(line, "--kind"), "--kind");
  const std::size_t count = line.Has("--count") ? ParseCount(*line.Get("--count")) : kDefaultNearestCount;
  const long long number = RouteNumber(line);
  // Fast enough to need neither a progress line nor Ctrl-C.
  CProgressLine progress(messages.Stream(), false);
  CliHost host(messages, progress);
  SearchResult result = FindNearest(world.m_catalogue, request, ListedEntries(world.m_catalogue, kind), count, host);
  WriteRoutes(line, world, out, messages, result, number, request, true);
  return result.m_bStoppedByMessage ? kExitMessage : kExitOk;
}

}  // namespace wayfind::cli
