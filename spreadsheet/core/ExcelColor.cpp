/*
 * Turns BIFF8 colour indexes and extended colour properties into TExcelColor values, resolves
 * palette colours to RGB through a workbook's palette or the built-in default one, and re-creates
 * palette colours for another workbook. It also hashes colours and implements cloning, equality
 * and hashing for the two gradient kinds. The gradient hashes mix their geometry with an
 * order-sensitive hash of the stops, so they agree with the equality checks.
 */
#include "spreadsheet/core/ExcelColor.h"

#include <cmath>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {
namespace {

// BIFF8 colour indexes 8..63 of a workbook without a PALETTE record.
constexpr uint32_t kDefaultPalette[TExcelFileQueries::PaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Shared by both gradient kinds: a linear gradient passes its angle and three zeros, and a
// rectangular one passes its four edges.
int32_t HashGradient(double a, double b, double c, double d, int32_t stops) {
  return HashCoder::GetHash(
      {HashCoder::Hash(a), HashCoder::Hash(b), HashCoder::Hash(c), HashCoder::Hash(d), stops});
}

}  // namespace

// An index outside the table gives 0 instead of raising, unlike the workbook's GetColorPalette.
uint32_t DefaultPaletteColor(int32_t index) {
  return index >= 0 && index < TExcelFileQueries::PaletteSize ? kDefaultPalette[index] : 0;
}

uint32_t PaletteColor(const TExcelFileQueries* workbook, int32_t index) {
  return workbook != nullptr ? workbook->GetColorPalette(index) : DefaultPaletteColor(index);
}

TExcelColor TExcelColor::FromBiff8ColorIndex(int32_t index) {
  // The eight fixed colours are those of the first eight palette entries, but a palette
  // record cannot change them.
  if (index >= 0 && index < 8) return FromRgb(kDefaultPalette[index]);
  // Palette entries are stored 1-based: BIFF8 index 10 becomes FromIndex(3), and ToRgb later reads
  // 0-based entry 2, which is kDefaultPalette[2] when there is no workbook.
  if (index >= 8 && index < 8 + TExcelFileQueries::PaletteSize) return FromIndex(index - 7);
  switch (index) {
    case 64:
      return FromAutomatic(2);
    case 65:
      return FromAutomatic(3);
    case 0x7FFF:
      return FromAutomatic(1);
    default:
      return Get_Automatic();
  }
}

TExcelColor TExcelColor::FromBiff8(std::span<const uint8_t> data, int64_t typePos, int64_t tintPos,
                                   int64_t valuePos) {
  const int32_t type = BitConverter::ToUInt16(data, typePos);
  const uint32_t value = BitConverter::ToUInt32(data, valuePos);
  double tint = BitConverter::ToDouble(data, tintPos);
  // A NaN tint would make the colour unequal to itself (and every table keep it twice).
  if (!std::isfinite(tint)) tint = 0;
  switch (type) {
    case 0:
      return {TColorType::Automatic, 0, tint};
    case 1: {
      // A value above 0x7FFF is no BIFF8 index and becomes plain automatic; the stored tint is
      // kept even then.
      TExcelColor c = value <= 0x7FFF ? FromBiff8ColorIndex(static_cast<int32_t>(value)) : Get_Automatic();
      c.Tint = tint;
      return c;
    }
    case 2: {
      // Stored as the bytes red, green, blue, reserved.
      const uint32_t rgb = (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
      return FromArgb(0xFF000000u | rgb, tint);
    }
    case 3:
      return FromTheme(static_cast<int32_t>(value), tint);
    default:
      return Get_Automatic();
  }
}

std::optional<uint32_t> TExcelColor::ToRgb(const TExcelFileQueries* workbook) const {
  switch (ColorType) {
    case TColorType::RGB:
      // Value holds 0xAARRGGBB as an int32, and the mask drops the alpha.
      return static_cast<uint32_t>(Value) & 0xFFFFFFu;
    case TColorType::Indexed:
      // Value 0 or anything above 56 gives nothing; otherwise Value - 1 is the 0-based entry that
      // PaletteColor expects.
      if (Value < 1 || Value > TExcelFileQueries::PaletteSize) return std::nullopt;
      return PaletteColor(workbook, Value - 1);
    default:
      return std::nullopt;
  }
}

TExcelColor TExcelColor::Copy(const TExcelColor& color, const TExcelFileQueries* source,
                              const TExcelFileQueries* target) {
  // Colours of any other type do not depend on a palette, so they carry over unchanged.
  if (color.ColorType != TColorType::Indexed) return color;
  const std::optional<uint32_t> from = color.ToRgb(source);
  // The index is kept when the source cannot resolve it or both palettes give the same RGB;
  // otherwise the source's RGB is fixed in, with the tint kept.
  if (!from || from == color.ToRgb(target)) return color;
  return FromArgb(0xFF000000u | *from, color.Tint);
}

int32_t TExcelColor::GetHashCode() const {
  // All three fields enter the hash, as they do in operator==.
  return HashCoder::GetHash({static_cast<int32_t>(ColorType), Value, HashCoder::Hash(Tint)});
}

int32_t TExcelColor::GetHashCodeAutomaticIsSame() const {
  // Hashing only the type makes every automatic kind hash alike, which matches
  // EqualsAutomaticIsSame.
  return IsAutomatic() ? HashCoder::GetHash({static_cast<int32_t>(ColorType)}) : GetHashCode();
}

int32_t IExcelGradient::StopsHash() const {
  // The hash depends on stop order, as the vector comparison in Equals does.
  int32_t h = 17;
  for (const TGradientStop& s : FStops) {
    h = HashCoder::IncrementalHash(h, HashCoder::Hash(s.Position));
    h = HashCoder::IncrementalHash(h, s.Color.GetHashCode());
  }
  return h;
}

std::unique_ptr<IExcelGradient> TExcelLinearGradient::Clone() const {
  return std::make_unique<TExcelLinearGradient>(*this);
}

bool TExcelLinearGradient::Equals(const IExcelGradient& other) const {
  // The dynamic_cast makes a gradient of the other kind unequal even when its stops match.
  const auto* o = dynamic_cast<const TExcelLinearGradient*>(&other);
  return o != nullptr && o->FRotationAngle == FRotationAngle && o->FStops == FStops;
}

int32_t TExcelLinearGradient::GetHashCode() const {
  return HashGradient(FRotationAngle, 0, 0, 0, StopsHash());
}

std::unique_ptr<IExcelGradient> TExcelRectangularGradient::Clone() const {
  return std::make_unique<TExcelRectangularGradient>(*this);
}

bool TExcelRectangularGradient::Equals(const IExcelGradient& other) const {
  const auto* o = dynamic_cast<const TExcelRectangularGradient*>(&other);
  return o != nullptr && o->FLeft == FLeft && o->FRight == FRight && o->FTop == FTop &&
         o->FBottom == FBottom && o->FStops == FStops;
}

int32_t TExcelRectangularGradient::GetHashCode() const {
  // The kind enters the hash so that a linear and a rectangular gradient rarely collide.
  return HashCoder::IncrementalHash(HashGradient(FLeft, FRight, FTop, FBottom, StopsHash()), 1);
}

}  // namespace moravex
