#pragma once
//! The command-line front end as a function: `main` forwards to it and
//! tests call it in process. Returns the exit status: 0 success, 1 a
//! message of the system stopped the command, 2 usage error, unknown place
//! or unreadable locations file.

#include <ostream>
#include <string>
#include <vector>

namespace wayfind::cli {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace wayfind::cli
