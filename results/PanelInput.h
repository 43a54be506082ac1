#pragma once
//! What the player types into a panel's coordinate fields.
//!
//! A number field holds a decimal number text; its direction is chosen
//! beside it. The player may also type the direction letter with the number
//! ("12.3S"), or paste a whole pair ("40.1S, 20.2W", "40.1S 20.2W", or a chat
//! line holding one) into either field. These functions find what such a
//! text says; the number texts they give are the player's own characters,
//! never reformatted, so the search reads them as it reads any typed number.
//! Direction choices are 0 for "N"/"E" and 1 for "S"/"W".

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/Geometry.h"

namespace wayfind {

//! One axis as typed: the number text and, when a letter came with it, the
//! direction choice.
struct TypedAxis {
  std::string m_szNumber;
  std::optional<int> m_nDir;

  bool operator==(const TypedAxis&) const = default;
};

struct TypedPair {
  TypedAxis m_lat;
  TypedAxis m_lon;

  bool operator==(const TypedPair&) const = default;
};

//! The first coordinate pair in `text`: two numbers, each with a direction
//! letter of its own axis (north/south and east/west, in either order),
//! separated only by blanks, a comma or a semicolon. Letters in either case;
//! a letter must not run on into a word ("12N" is one, "12North" is not).
//! A field that holds nothing but "number[letter], number letter" is a pair
//! too, the first letter left out: the player is typing the pair and has
//! chosen the first direction already.
std::optional<TypedPair> FindCoordinatePair(std::string_view text);

//! A number typed with the letter of `axis` after it ("12.3S", "12.3 s"):
//! the number text and the direction. Nothing for any other text.
std::optional<TypedAxis> SplitDirectionLetter(std::string_view text, Axis axis);

//! Why a typed number cannot be used, if it cannot: not a number at all
//! (empty, letters, a number with more after it, not finite), or beyond
//! 90 (latitude) or 180 (longitude) either side.
enum class NumberProblem { None, NotANumber, OutOfRange };
NumberProblem CheckTypedNumber(std::string_view text, Axis axis);

//! The message naming the field: `field` is "Source latitude" and the like.
std::string TypedNumberMessage(std::string_view field, std::string_view text, Axis axis, NumberProblem problem);

}  // namespace wayfind
