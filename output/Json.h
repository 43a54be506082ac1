#pragma once
//! The pieces of the JSON form: strings, numbers, result rows and message
//! lists, each written as one JSON value.
//!
//! Strings are record bytes decoded for display (see DecodeForDisplay) and
//! escaped: `"`, `\`, "\n", "\r", "\t" by name, other control bytes and
//! DEL as "\u00XX". Numbers are "%.17g" (they read back to the same double);
//! a non-finite number is `null`.

#include <span>
#include <string>
#include <vector>

#include "results/ResultRows.h"

namespace wayfind {

std::string JsonString(const std::string& bytes);
std::string JsonNumber(double value);

//! `[{"icon", "dist", "heading", "location", "restrictions", "description"}...]`
std::string JsonRows(const std::vector<CResultRow>& rows);

//! `["...", ...]`
std::string JsonMessages(std::span<const std::string> messages);

}  // namespace wayfind
