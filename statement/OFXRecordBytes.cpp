/*
 * Fills, for each of the three pages it knows, the table that turns each unit below U+0100 into a
 * byte plus flags, and keeps a value line's bytes so that a record repeating a value copies them.
 * TByteMap's constructor runs once per page, and Of hands out that shared map. KeptItem rebuilds a
 * kept line only when its value, map or closing rule has changed.
 */
#include "statement/OFXRecordBytes.h"

namespace moravex::ofx_text {

TByteMap::TByteMap(const TUnitsAsBytes& Page) {
  for (unsigned c = 0; c < 256; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    // A control unit takes the blank's byte. kOutside is set when Page.Holds refuses the resulting
    // byte.
    const unsigned u = IsControlUnit(unit) ? unsigned{u' '} : c;
    const unsigned trim = IsBlankUnit(unit) || IsAngle(unit) ? kTrim : 0;
    Map[c] = static_cast<uint16_t>(u | (Page.Holds(u) ? 0 : kOutside) | (c == u'&' || IsAngle(unit) ? kSpecial : 0) |
                                   trim);
    // In Blanking, "&" takes the blank's entry plus kTrim, so it is trimmed at a value's ends like
    // a blank.
    Blanking[c] = c == u'&' ? static_cast<uint16_t>(Map[u' '] | kTrim) : Map[c];
  }
  // PlainAscii turns false as soon as any plain ASCII unit's entry, less kTrim, is not the unit
  // itself, for instance when it carries kOutside.
  PlainAscii = true;
  for (unsigned c = 0x20; c < 0x7F; ++c)
    if (IsPlainAscii(c) && (Map[c] & ~kTrim) != c) PlainAscii = false;
}

const TByteMap& TByteMap::Of(const TUnitsAsBytes& Page) {
  static const TByteMap latin1({0x100, 0x80, 0x20});
  static const TByteMap ascii({0x80, 0, 0});
  static const TByteMap none(TUnitsAsBytes{});
  // Only these exact Limit/gap shapes pick Latin-1 or ASCII. Any other page, Limit 0 included,
  // gets the map built from an empty TUnitsAsBytes.
  if (Page.Limit == 0x100 && Page.GapFrom == 0x80 && Page.GapSize == 0x20) return latin1;
  if (Page.Limit == 0x80 && Page.GapSize == 0) return ascii;
  if (Page.Limit == 0) return none;
  // Another kind would need its own map; none is known, so none writes bytes straight.
  return none;
}

void TByteLines::KeptItem(std::string_view Tag, u16v Value, TKeptItem& Kept, uint64_t Version) {
  // A nonzero Version equal to the kept one skips the unit comparison. Version 0 always compares
  // the units.
  const bool same = (Version != 0 && Kept.Version == Version) || SameUnits(Kept.Value, Value);
  if (Kept.Map != FMap || Kept.Close != FCloseAll || !same) {
    // The line is first sized to ItemBound's upper limit and written by a nested writer over the
    // same map. It is then shrunk to the bytes actually written.
    Kept.Line.resize(ItemBound(Tag.size(), Value.size()));
    TByteLines line(Kept.Line.data(), *FMap, FCloseAll);
    line.Item(Tag, Value);
    Kept.Line.resize(static_cast<size_t>(line.End() - Kept.Line.data()));
    Kept.Value = Value;
    Kept.Map = FMap;
    Kept.Close = FCloseAll;
    Kept.Fits = line.Fits();
  }
  // The version is stored even when nothing was rebuilt, so the next call with this version skips
  // the comparison.
  Kept.Version = Version;
  Put(Kept.Line);
  // A reused line that did not fit still marks this writer as not fitting, so Fits() stays false.
  if (!Kept.Fits) FOutside |= TByteMap::kOutside;
}

}  // namespace moravex::ofx_text
