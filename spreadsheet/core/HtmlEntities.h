// Character references of HTML text: reading them (the named entities of HTML 4.01 and
// numeric references) and writing text as HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/TextUtils.h"

namespace moravex {

namespace html_detail {
struct TEntity {
  u16v Name;
  char32_t CodePoint;
};
constexpr size_t kEntityCount = 252;
constexpr size_t kLongestEntityName = 8;
extern const TEntity kEntities[kEntityCount];
}  // namespace html_detail

namespace THtmlEntities {

// The code point of a named entity (exact case), or nothing.
std::optional<char32_t> FindEntity(u16v name);

// The character reference that starts with the "&" at html[amp]: "&name;", "&#digits;" or
// "&#xhex;", its ";" within the length of the longest entity name. On success gives the
// code point and sets `end` to the position after the ";". A number above U+10FFFF or in
// the surrogate range is no reference.
std::optional<char32_t> DecodeReference(u16v html, size_t amp, size_t& end);

// text with "&", "<", ">" and '"' escaped; a space that starts the text or a line, or
// follows another space, as "&nbsp;" (so reading the HTML back keeps it); line feeds as
// "<br>" when lineBreaksAsBr (a carriage return before one is dropped); with asciiOnly
// every character above U+007F as a numeric reference (a surrogate pair as one).
u16 EncodeAsHtml(u16v text, bool asciiOnly, bool lineBreaksAsBr);

}  // namespace THtmlEntities
}  // namespace moravex
