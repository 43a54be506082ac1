#pragma once
//! Record bytes as the user sees them, and the UTF-8 steps around that.
//!
//! Record texts are bytes. Where they are shown (lists, pickers, the map,
//! the clipboard, JSON) they are decoded once by one rule: the text itself
//! when the whole text is valid UTF-8, otherwise read as Windows-1252 (its
//! five unassigned bytes stand for the control characters of the same
//! value). Whatever searches shown texts folds the same decoded text.

#include <cstddef>
#include <string>
#include <string_view>

namespace wayfind {

//! Strict UTF-8: no overlong forms, surrogates or code points beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

//! The bytes as UTF-8 for display (see above); always valid UTF-8.
std::string DecodeForDisplay(std::string_view bytes);

//! Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t code);

//! The code point starting at `at` of valid UTF-8 text, and `at` moved past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at);

}  // namespace wayfind
