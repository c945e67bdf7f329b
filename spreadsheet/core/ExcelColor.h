// The colour value of fonts, borders and fills, and the gradient objects of gradient fills.
//
// A colour is automatic (with a numbered automatic kind), an RGB value, a theme colour or
// an index into the workbook's 56-entry palette, each with a tint. TExcelColor{} is the
// all-zero colour, which is also the plain automatic colour (kind 0). The other kinds
// keep apart the automatic colours a file can name: 1 the font's automatic colour (the
// default font's; BIFF8 index 0x7FFF), 2 the automatic foreground of fills and borders
// (BIFF8 index 64), 3 the automatic background (BIFF8 index 65).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace moravex {

class TExcelFileQueries;

enum class TColorType : int32_t { Automatic = 0, RGB = 1, Theme = 2, Indexed = 3 };

struct TExcelColor {
  TColorType ColorType = TColorType::Automatic;
  // Automatic: the automatic kind. RGB: 0xAARRGGBB. Theme: 0..11. Indexed: 1-based palette
  // entry (1..56, the BIFF8 colour index minus 7).
  int32_t Value = 0;
  double Tint = 0;

  static TExcelColor Get_Automatic() { return {}; }
  static TExcelColor FromAutomatic(int32_t kind) { return {TColorType::Automatic, kind, 0}; }
  static TExcelColor FromTheme(int32_t themeIndex, double tint = 0) {
    return {TColorType::Theme, themeIndex, tint};
  }
  static TExcelColor FromArgb(uint32_t argb, double tint = 0) {
    return {TColorType::RGB, static_cast<int32_t>(argb), tint};
  }
  // An opaque RGB colour from 0x00RRGGBB.
  static TExcelColor FromRgb(uint32_t rgb) { return FromArgb(0xFF000000u | (rgb & 0xFFFFFFu)); }
  static TExcelColor FromIndex(int32_t paletteIndex) { return {TColorType::Indexed, paletteIndex, 0}; }

  // The colour of a BIFF8 colour index: 0..7 the eight fixed colours, 8..63 the palette,
  // 64, 65 and 0x7FFF the automatic colours; any other (system) index the plain automatic.
  static TExcelColor FromBiff8ColorIndex(int32_t index);
  // An extended colour of an XFEXT-style property: its type (16-bit: 0 automatic,
  // 1 indexed, 2 RGB, 3 theme, else not set) at typePos, its value (32-bit) at valuePos
  // and its tint (double) at tintPos. Reads outside data raise the range error.
  static TExcelColor FromBiff8(std::span<const uint8_t> data, int64_t typePos, int64_t tintPos,
                               int64_t valuePos);

  bool IsAutomatic() const { return ColorType == TColorType::Automatic; }
  int32_t Get_AutomaticFillType() const { return IsAutomatic() ? Value : 0; }

  // The 0x00RRGGBB of an RGB or palette colour (the palette of the workbook, or the
  // default BIFF8 palette without one; an index outside the palette gives nothing). The
  // tint is not applied: the callers (HTML colours) only build untinted colours. Automatic
  // and theme colours have no RGB value without the theme, which the core never sees.
  std::optional<uint32_t> ToRgb(const TExcelFileQueries* workbook) const;

  // The colour re-created for another workbook: a palette colour that the two palettes
  // map to different RGB values becomes that RGB colour; any other colour is unchanged.
  static TExcelColor Copy(const TExcelColor& color, const TExcelFileQueries* source,
                          const TExcelFileQueries* target);

  friend bool operator==(const TExcelColor& a, const TExcelColor& b) {
    return a.ColorType == b.ColorType && a.Value == b.Value && a.Tint == b.Tint;
  }
  // Equality in which every automatic colour is one colour, whatever its kind.
  static bool EqualsAutomaticIsSame(const TExcelColor& a, const TExcelColor& b) {
    return (a.IsAutomatic() && b.IsAutomatic()) || a == b;
  }
  int32_t GetHashCode() const;
  int32_t GetHashCodeAutomaticIsSame() const;
};

// True exactly for the theme colour indexes -1 to 11.
inline bool TThemeColorRTTI(int32_t index) { return index >= -1 && index <= 11; }

// The default BIFF8 palette, entries 0..55 (BIFF8 colour indexes 8..63), as 0x00RRGGBB.
uint32_t DefaultPaletteColor(int32_t index);
// Entry index (0-based) of the workbook's palette, or of the default one without a workbook.
uint32_t PaletteColor(const TExcelFileQueries* workbook, int32_t index);

struct TGradientStop {
  double Position = 0;
  TExcelColor Color;

  static TGradientStop Create(TExcelColor color, double position) { return {position, color}; }
  void Set_Position(double position) { Position = position; }
  friend bool operator==(const TGradientStop&, const TGradientStop&) = default;
};

// A gradient of a gradient fill. Fills keep their own clone, so a gradient is never
// shared between two fill values.
class IExcelGradient {
 public:
  virtual ~IExcelGradient() = default;
  virtual std::unique_ptr<IExcelGradient> Clone() const = 0;
  virtual bool Equals(const IExcelGradient& other) const = 0;
  virtual int32_t GetHashCode() const = 0;

  const std::vector<TGradientStop>& Get_Stops() const { return FStops; }
  void SetStops(std::vector<TGradientStop> stops) { FStops = std::move(stops); }
  // count stops of position 0 in the all-zero colour, replacing the old ones.
  void CreateStops(int32_t count) { FStops.assign(count > 0 ? count : 0, TGradientStop{}); }
  std::vector<TGradientStop>& Stops() { return FStops; }

 protected:
  int32_t StopsHash() const;
  std::vector<TGradientStop> FStops;
};

class TExcelLinearGradient final : public IExcelGradient {
 public:
  explicit TExcelLinearGradient(double rotationAngle = 0) : FRotationAngle(rotationAngle) {}
  double Get_RotationAngle() const { return FRotationAngle; }
  void Set_RotationAngle(double degrees) { FRotationAngle = degrees; }
  std::unique_ptr<IExcelGradient> Clone() const override;
  bool Equals(const IExcelGradient& other) const override;
  int32_t GetHashCode() const override;

 private:
  double FRotationAngle;
};

class TExcelRectangularGradient final : public IExcelGradient {
 public:
  TExcelRectangularGradient(double left = 0, double right = 0, double top = 0, double bottom = 0)
      : FLeft(left), FRight(right), FTop(top), FBottom(bottom) {}
  double Get_Left() const { return FLeft; }
  double Get_Right() const { return FRight; }
  double Get_Top() const { return FTop; }
  double Get_Bottom() const { return FBottom; }
  void Set_Left(double v) { FLeft = v; }
  void Set_Right(double v) { FRight = v; }
  void Set_Top(double v) { FTop = v; }
  void Set_Bottom(double v) { FBottom = v; }
  std::unique_ptr<IExcelGradient> Clone() const override;
  bool Equals(const IExcelGradient& other) const override;
  int32_t GetHashCode() const override;

 private:
  double FLeft, FRight, FTop, FBottom;
};

}  // namespace moravex
