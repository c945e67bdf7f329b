// The resolved parts of a cell format as values: borders, fill, the linked-style flags and
// the complete format.
//
// T{} of each is its all-zero value (the slots of an all-zero format): borders with an
// empty value mark, fill pattern 0, all flags false. Create() and Null() are the named
// values. The equality comparers make equal values hash alike, so the workbook's border
// and fill tables keep each distinct value once.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class TExcelFileQueries;

enum class TVadBorderStyle : int32_t {
  None = 0,
  Thin = 1,
  Medium = 2,
  Dashed = 3,
  Dotted = 4,
  Thick = 5,
  Double = 6,
  Hair = 7,
  MediumDashed = 8,
  DashDot = 9,
  MediumDashDot = 10,
  DashDotDot = 11,
  MediumDashDotDot = 12,
  SlantDashDot = 13
};

struct TVadOneBorder {
  TVadBorderStyle Style = TVadBorderStyle::None;
  TExcelColor Color;

  static TVadOneBorder Create(TVadBorderStyle style, TExcelColor color) { return {style, color}; }
  // No-line borders are equal whatever their colours; otherwise the styles must be equal
  // and the colours too, every automatic colour counting as one.
  friend bool operator==(const TVadOneBorder& a, const TVadOneBorder& b);
  int32_t GetHashCode() const;
};

enum class TVadDiagonalBorder : int32_t { None = 0, DiagDown = 1, DiagUp = 2, Both = 3 };

struct TVadBorders {
  TVadOneBorder Left, Right, Top, Bottom, Diagonal;
  TVadDiagonalBorder DiagonalStyle = TVadDiagonalBorder::None;
  u16 ValueMark;  // "T" in a created value, empty in the null (all-zero) one

  // Value mark "T", the four sides without line in the plain automatic colour; the
  // diagonal stays all zero.
  static TVadBorders Create();
  void SetAllBorders(TVadBorderStyle style, TExcelColor color);
  TVadBorders Clone() const { return *this; }
  bool IsNull() const { return ValueMark.empty(); }
  bool HasValue() const { return !IsNull(); }
  // The five borders and the diagonal style; the value mark is not compared.
  friend bool operator==(const TVadBorders& a, const TVadBorders& b);
  int32_t GetHashCode() const;
};

struct TBorderEqualityComparer : TRefCountObject {
  bool Equals(const TVadBorders& a, const TVadBorders& b) const { return a == b; }
  int32_t GetHashCode(const TVadBorders& b) const { return b.GetHashCode(); }
};

// 0 occurs only in the all-zero fill; 3..19 are the BIFF8 pattern codes 2..18 plus one.
enum class TVadPatternStyle : int32_t { Zero = 0, None = 1, Solid = 2, Gradient = 40 };

struct TVadFillPattern {
  TVadPatternStyle Pattern = TVadPatternStyle::Zero;
  TExcelColor FgColor;  // the pattern colour; the fill colour of a solid fill
  TExcelColor BgColor;

  TVadFillPattern() = default;
  TVadFillPattern(TVadPatternStyle pattern, TExcelColor fg, TExcelColor bg)
      : Pattern(pattern), FgColor(fg), BgColor(bg) {}
  // Copies clone the gradient: two fills never share one.
  TVadFillPattern(const TVadFillPattern& other);
  TVadFillPattern& operator=(const TVadFillPattern& other);
  TVadFillPattern(TVadFillPattern&&) noexcept = default;
  TVadFillPattern& operator=(TVadFillPattern&&) noexcept = default;

  // Pattern None, both colours the plain automatic colour, no gradient.
  static TVadFillPattern Create() {
    return {TVadPatternStyle::None, TExcelColor::Get_Automatic(), TExcelColor::Get_Automatic()};
  }
  // The gradient when the pattern is Gradient, else nullptr.
  const IExcelGradient* Get_Gradient() const;
  // nullptr clears the gradient and leaves the pattern; otherwise the fill keeps its own
  // clone and the pattern becomes Gradient.
  void Set_Gradient(const IExcelGradient* gradient);
  TVadFillPattern Clone() const { return *this; }

  // Pattern None fills are equal whatever their colours; solid fills compare their
  // foreground only; gradient fills their gradients; every other pattern both colours.
  friend bool operator==(const TVadFillPattern& a, const TVadFillPattern& b);
  // Hashes only what equality looks at, so equal fills hash alike.
  int32_t GetHashCode() const;

 private:
  std::unique_ptr<IExcelGradient> FGradient;
};

struct TPatternEqualityComparer : TRefCountObject {
  bool Equals(const TVadFillPattern& a, const TVadFillPattern& b) const { return a == b; }
  int32_t GetHashCode(const TVadFillPattern& f) const { return f.GetHashCode(); }
};

struct TLinkedStyle {
  bool AutoFollow = false;
  bool FollowsNumberFormat = false;
  bool FollowsFont = false;
  bool FollowsAlignment = false;
  bool FollowsBorder = false;
  bool FollowsFill = false;
  bool FollowsProtection = false;

  static TLinkedStyle Create() { return {true, true, true, true, true, true, true}; }
  // Copies the six linked flags; AutoFollow stays.
  void Assign(const TLinkedStyle& source);
  // The six linked flags equal; AutoFollow is not compared.
  bool SameData(const TLinkedStyle& other) const;
  TLinkedStyle Clone() const { return *this; }
  friend bool operator==(const TLinkedStyle&, const TLinkedStyle&) = default;
  int32_t GetHashCode() const;
};

enum class THVadAlignment : int32_t {
  General = 0,
  Left = 1,
  Center = 2,
  Right = 3,
  Fill = 4,
  Justify = 5,
  CenterContinuous = 6,
  Distributed = 7
};

enum class TVVadAlignment : int32_t { Top = 0, Center = 1, Bottom = 2, Justify = 3, Distributed = 4 };

// 0 by context, 1 left to right, 2 right to left.
enum class TVadReadingOrder : int32_t { Context = 0, LeftToRight = 1, RightToLeft = 2 };

struct TVadFormat {
  u16 ValueMark;  // non-empty when the format holds a value
  TVadFillPattern FillPattern;
  bool IsStyle = false;
  TVadFont Font;
  TVadBorders Borders;
  u16 Format;  // number-format text; empty means General
  THVadAlignment HAlignment = THVadAlignment::General;
  TVVadAlignment VAlignment = TVVadAlignment::Top;
  bool Locked = false;
  bool Hidden = false;
  bool WrapText = false;
  bool ShrinkToFit = false;
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
  bool QuotePrefix = false;
  u16 ParentStyle;
  TLinkedStyle LinkedStyle;
  TVadReadingOrder ReadingOrder = TVadReadingOrder::Context;

  // All zero but the value mark "n" and every linked-style flag on: the font, fill and
  // borders are their all-zero values, not their Create defaults.
  static TVadFormat Create();
  // The default cell format of a new XLSX workbook (11-point Calibri in theme colour 1).
  static TVadFormat CreateStandard2007();
  // Create with the null font and no value mark.
  static TVadFormat Null();

  // Deep copies (the fill's gradient is cloned).
  TVadFormat Clone() const { return *this; }
  void CloneTo(TVadFormat& target) const { target = *this; }
  // For a format copied between workbooks: its eight colours re-created for the target.
  void FixColors(const TExcelFileQueries* source, const TExcelFileQueries* target);

  bool IsNull() const { return ValueMark.empty(); }
  bool HasValue() const { return !IsNull(); }
  // ParentStyle, or "Normal" when there is none.
  u16 Get_NotNullParentStyle() const { return ParentStyle.empty() ? u16(u"Normal") : ParentStyle; }
};

}  // namespace moravex
