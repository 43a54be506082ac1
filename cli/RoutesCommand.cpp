#include "CliCommon.h"

namespace wayfind::cli {

int RunRoutes(const CommandLine&, const World&, std::ostream&, Messages&) {
  throw UsageError{"routes is not available yet"};
}

}  // namespace wayfind::cli
