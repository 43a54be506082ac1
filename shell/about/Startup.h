#pragma once
//! What the program settles from its command line and environment before the
//! window toolkit starts (no Qt): the terminal requests --help and
//! --version, the request to start as an automation server, and whether a
//! window can be opened at all.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wayfind {

//! True when an argument asks the program to start as an automation server:
//! "-Automation" or "-Embedding", also with "/" for "-", in any letter case.
bool IsServerRequest(const std::vector<std::string>& args);

//! Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

//! Answers --help and --version on `out`, and a session without a display on
//! `err`, before anything needs a window; returns the exit code then, or
//! nothing when the program is to go on. `args` are the arguments after the
//! program name; the value after "--locations" is no request.
std::optional<int> AnswerBeforeToolkit(const std::vector<std::string>& args,
                                       const EnvironmentReader& env, std::ostream& out,
                                       std::ostream& err);

}  // namespace wayfind
