// Colour texts of HTML attributes: "#RRGGBB", "#RGB" and the sixteen HTML colour names.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/TextUtils.h"

namespace moravex::THtmlColors {

// 0x00RRGGBB of the colour text, or nothing: an empty text, a "#" text of another length
// or with a character that is no hexadecimal digit, or a name (any letter case) that is
// not one of the sixteen.
std::optional<uint32_t> GetColor(u16v text);

}  // namespace moravex::THtmlColors
