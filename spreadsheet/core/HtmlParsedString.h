// The plain text and the tags of a small HTML text, as rich-text reading needs them.
//
// Character references are decoded, white space collapses outside pre elements, br, p,
// div and heading tags give line breaks; every other tag is listed with the text position
// it stood at, for the caller to turn into fonts. Malformed HTML never fails: whatever is
// not a reference or a tag is text.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

struct THtmlTag {
  u16 Text;          // what stood between "<" and ">"
  int32_t Position;  // 0-based position in the plain text
};

struct THtmlParsedString {
  u16 Text;
  std::vector<THtmlTag> Tags;  // document order

  explicit THtmlParsedString(u16v html);
};

}  // namespace moravex
