#include "statement/OFXRecordBytes.h"

namespace moravex::ofx_text {

TByteMap::TByteMap(const TUnitsAsBytes& Page) {
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned u = IsControlUnit(static_cast<char16_t>(c)) ? unsigned{u' '} : c;
    Map[c] = static_cast<uint16_t>(u | (Page.Holds(u) ? 0 : kOutside) |
                                   (c == u'&' || IsAngle(static_cast<char16_t>(c)) ? kSpecial : 0));
  }
}

const TByteMap& TByteMap::Of(const TUnitsAsBytes& Page) {
  static const TByteMap latin1({0x100, 0x80, 0x20});
  static const TByteMap ascii({0x80, 0, 0});
  static const TByteMap none(TUnitsAsBytes{});
  if (Page.Limit == 0x100 && Page.GapFrom == 0x80 && Page.GapSize == 0x20) return latin1;
  if (Page.Limit == 0x80 && Page.GapSize == 0) return ascii;
  if (Page.Limit == 0) return none;
  // Another kind would need its own map; none is known, so none writes bytes straight.
  return none;
}

}  // namespace moravex::ofx_text
