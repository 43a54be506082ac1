#pragma once
//! Shared pieces of the command-line commands: options, the loaded world,
//! place resolution and the messages. The output forms are output/Render.h's.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "catalogue/Place.h"
#include "catalogue/PreparedWorld.h"
#include "output/Render.h"
#include "results/Queries.h"
#include "results/ResultRows.h"

namespace wayfind::cli {

//! Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitMessage = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  //!< a route search stopped by Ctrl-C

//! Raised for a usage error or an unknown place; RunCli prints it and
//! exits with status 2.
struct UsageError {
  std::string m_szText;
};

//! The parsed command line: the command, its positional words and its
//! options (an option given twice keeps the last value, except that a
//! repeatable one keeps every value in order; flags map to "").
struct CommandLine {
  std::string m_szCommand;
  std::vector<std::string> m_aWords;
  std::map<std::string, std::string> m_options;
  std::map<std::string, std::vector<std::string>> m_repeated;
  OutputForm m_format = OutputForm::Text;
  std::string m_szLocations = kLocationsFileName;

  bool Has(const std::string& name) const { return m_options.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  //! Every value of a repeatable option, in the order given.
  std::vector<std::string> GetAll(const std::string& name) const;
};

//! The loaded, derived and labelled catalogue every command works on.
using World = PreparedWorld;

//! Which picker a place text is looked up in.
enum class PlaceKind { Location, TiedLifestone, TiedPortal };

//! Resolves a PLACE: "#N", the coordinate shape "LAT,LON", or picker text.
//! Throws UsageError when nothing matches.
PlaceChoice ResolvePlace(const World& world, const std::string& text, PlaceKind kind);

//! Parses a cutoff: any complete C number; throws UsageError otherwise.
double ParseCutoff(const std::string& text);

//! Collects the system's messages: each goes to stderr at once and into
//! the JSON "messages" list.
class Messages {
 public:
  explicit Messages(std::ostream& err) : m_err(err) {}
  void Add(const std::string& text);
  const std::vector<std::string>& All() const { return m_aTexts; }
  std::ostream& Stream() const { return m_err; }

 private:
  std::ostream& m_err;
  std::vector<std::string> m_aTexts;
};

//! Writes a table answer (list, nearby, within) in the chosen form.
void WriteTable(std::ostream& out, OutputForm form, const World& world, const CResultTable& table,
                const Messages& messages);

//! A kind word (towns, outposts, halls, lifestones, portals); `what` names
//! the command or option in the usage error.
Listing ParseListing(const std::string& word, const std::string& what);

//! The route search command; its own file.
int RunRoutes(const CommandLine& line, const World& world, std::ostream& out, Messages& messages);
//! Nearest by travel; in the route search's file, whose options it shares.
int RunNearest(const CommandLine& line, const World& world, std::ostream& out, Messages& messages);

//! The file check command; its own file.
int RunCheck(const CommandLine& line, const World& world, std::ostream& out, Messages& messages);

}  // namespace wayfind::cli
