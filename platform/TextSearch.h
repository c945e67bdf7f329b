// Searching texts kept a byte a character (ASCII, or a byte form made for searching), as
// the UTF-16 helpers of TextUtils.h search UTF-16 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace moravex {

// First occurrence of sub in s at or after from; npos when absent or sub is empty: Pos of
// TextUtils.h over bytes.
size_t Pos(std::string_view sub, std::string_view s, size_t from = 0);

// Whether every unit of Text is below Limit, a power of two (0x80: ASCII; 0x100: a byte a
// unit), read eight units at a time: the statement road asks it of every memo it keeps.
bool AllUnitsBelow(std::u16string_view Text, char16_t Limit);

}  // namespace moravex
