#pragma once
//! Breaking a text into printed pages by measured height.
//!
//! Each page takes the longest prefix of the remaining text whose
//! word-wrapped height is at most the page height, found by bisection on
//! the length; a page that cannot hold even its first character takes that
//! one character, so every page advances. Texts are UTF-8 and lengths are
//! in bytes, but a page never ends inside a character's byte sequence nor
//! between the "\r" and "\n" of a line end. A line end that closes a page
//! takes no room on it: the measure sees the prefix without it.
//!
//! Only a bounded window of the remaining text is measured (it grows until
//! it overfills the page), so a long listing costs about a page's worth of
//! measuring per probe while giving the same prefix as measuring it all.
//! Heights are in the measure's units (printer pixels when printing); a
//! page height of 0 or less is an empty page area, which holds nothing.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace wayfind {

//! Height of `text` word-wrapped at the page width.
using MeasureHeight = std::function<long long(std::string_view text)>;

//! Bytes of the first window tried on a page when nothing better is known.
inline constexpr std::size_t kFirstPageWindow = 4096;

//! Bytes of `rest` that go on the next page: 0 only when `rest` is empty or
//! the page area is empty. `window` is the first prefix length tried.
std::size_t FillPage(std::string_view rest, long long pageHeight, const MeasureHeight& measure,
                     std::size_t window = kFirstPageWindow);

//! The whole text cut into pages, in order; together they are the text.
//! No pages for an empty text or an empty page area.
std::vector<std::string_view> SplitPages(std::string_view text, long long pageHeight,
                                         const MeasureHeight& measure);

//! First window for the page after one of `previous` bytes: a little more
//! than that page, so that it usually overfills at the first probe.
std::size_t NextPageWindow(std::size_t previous);

}  // namespace wayfind
