// The colour a number format's section asks for ("[Red]", "[Color10]"), as the engine hands
// it back to a caller that paints cells. The text export passes the empty colour and never
// reads it.
#pragma once

#include <cstdint>

namespace moravex {

struct TUIColor {
  // 0xAARRGGBB; meaningful only when not Empty.
  uint32_t Argb = 0;
  bool Empty = true;

  static TUIColor EmptyColor() { return {}; }
  // An opaque colour from 0x00RRGGBB.
  static TUIColor FromRgb(uint32_t rgb) { return {0xFF000000u | (rgb & 0x00FFFFFFu), false}; }
  bool IsEmpty() const { return Empty; }
  friend bool operator==(const TUIColor&, const TUIColor&) = default;
};

}  // namespace moravex
