/*
 * Implements equality and hashing for the font, border, fill and linked-style values, and the
 * named constructors of borders and formats. Each GetHashCode hashes only the fields its
 * operator== compares, so equal values hash alike: a no-line border drops its colour, and a None
 * fill drops both colours. The fill owns its gradient through a unique_ptr and clones it on copy
 * and in Set_Gradient. TVadFormat's factories start from Create() and then overwrite single parts.
 */
#include "spreadsheet/core/VadFormat.h"

#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

int32_t TVadFont::GetHashCode() const {
  // Name goes through HashCoder::Hash, and the enum fields are cast to int32_t, so all eight
  // values enter as one integer list.
  return HashCoder::GetHash({HashCoder::Hash(Name), Size, Color.GetHashCode(), Style,
                             static_cast<int32_t>(Underline), Family, CharSet, static_cast<int32_t>(Scheme)});
}

// ---- borders ----

bool operator==(const TVadOneBorder& a, const TVadOneBorder& b) {
  // A None side equals only another None side, whatever either colour is. This matches
  // GetHashCode, which hashes the style alone for None.
  if (a.Style == TVadBorderStyle::None) return b.Style == TVadBorderStyle::None;
  return a.Style == b.Style && TExcelColor::EqualsAutomaticIsSame(a.Color, b.Color);
}

int32_t TVadOneBorder::GetHashCode() const {
  const int32_t style = static_cast<int32_t>(Style);
  if (Style == TVadBorderStyle::None) return HashCoder::GetHash({style});
  // GetHashCodeAutomaticIsSame pairs with EqualsAutomaticIsSame in operator==, so borders that are
  // equal under that rule hash alike.
  return HashCoder::GetHash({style, Color.GetHashCodeAutomaticIsSame()});
}

TVadBorders TVadBorders::Create() {
  TVadBorders b;
  // A non-empty mark makes IsNull false; a default-built TVadBorders keeps its mark empty.
  b.ValueMark = u"T";
  b.SetAllBorders(TVadBorderStyle::None, TExcelColor::Get_Automatic());
  return b;
}

void TVadBorders::SetAllBorders(TVadBorderStyle style, TExcelColor color) {
  // The diagonal is not one of the four sides, so it keeps whatever it held before.
  for (TVadOneBorder* side : {&Left, &Right, &Top, &Bottom}) *side = {style, color};
}

bool operator==(const TVadBorders& a, const TVadBorders& b) {
  // ValueMark is left out, so a null value and a created value with the same sides compare equal.
  return a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom &&
         a.Diagonal == b.Diagonal && a.DiagonalStyle == b.DiagonalStyle;
}

int32_t TVadBorders::GetHashCode() const {
  return HashCoder::GetHash({Left.GetHashCode(), Right.GetHashCode(), Top.GetHashCode(), Bottom.GetHashCode(),
                             Diagonal.GetHashCode(), static_cast<int32_t>(DiagonalStyle)});
}

// ---- fill ----

TVadFillPattern::TVadFillPattern(const TVadFillPattern& other)
    : Pattern(other.Pattern),
      FgColor(other.FgColor),
      BgColor(other.BgColor),
      FGradient(other.FGradient ? other.FGradient->Clone() : nullptr) {}

TVadFillPattern& TVadFillPattern::operator=(const TVadFillPattern& other) {
  // The temporary clones other's gradient through the copy constructor and is then moved in. If
  // Clone throws, *this is left unchanged.
  if (this != &other) *this = TVadFillPattern(other);
  return *this;
}

const IExcelGradient* TVadFillPattern::Get_Gradient() const {
  // A gradient that is kept while the pattern is something else stays hidden from callers and from
  // equality.
  return Pattern == TVadPatternStyle::Gradient ? FGradient.get() : nullptr;
}

void TVadFillPattern::Set_Gradient(const IExcelGradient* gradient) {
  if (gradient == nullptr) {
    // Pattern is not changed here, so a Gradient fill cleared this way keeps pattern Gradient
    // while Get_Gradient returns nullptr.
    FGradient.reset();
    return;
  }
  FGradient = gradient->Clone();
  Pattern = TVadPatternStyle::Gradient;
}

bool operator==(const TVadFillPattern& a, const TVadFillPattern& b) {
  using P = TVadPatternStyle;
  if (a.Pattern == P::None && b.Pattern == P::None) return true;
  if (a.Pattern == P::Solid && b.Pattern == P::Solid) return a.FgColor == b.FgColor;
  // This is reached with mismatched patterns, or with matching patterns other than None and Solid.
  // For example, None against Solid gives false here.
  if (a.Pattern != b.Pattern) return false;
  if (a.Pattern == P::Gradient) {
    const IExcelGradient* ga = a.Get_Gradient();
    const IExcelGradient* gb = b.Get_Gradient();
    // Two fills with no gradient are equal; a fill with a gradient and one without are not.
    if (ga == nullptr || gb == nullptr) return ga == gb;
    return ga->Equals(*gb);
  }
  return a.FgColor == b.FgColor && a.BgColor == b.BgColor;
}

int32_t TVadFillPattern::GetHashCode() const {
  const int32_t pattern = static_cast<int32_t>(Pattern);
  switch (Pattern) {
    case TVadPatternStyle::None:
      return HashCoder::GetHash({pattern});
    case TVadPatternStyle::Solid:
      return HashCoder::GetHash({pattern, FgColor.GetHashCode()});
    case TVadPatternStyle::Gradient: {
      const IExcelGradient* g = Get_Gradient();
      // A missing gradient hashes as 0, which keeps two gradient-less fills, equal under
      // operator==, hashing alike.
      return HashCoder::GetHash({pattern, g != nullptr ? g->GetHashCode() : 0});
    }
    default:
      return HashCoder::GetHash({pattern, FgColor.GetHashCode(), BgColor.GetHashCode()});
  }
}

// ---- linked style ----

void TLinkedStyle::Assign(const TLinkedStyle& source) {
  // The flag is saved before the whole-object copy overwrites it, then restored.
  const bool autoFollow = AutoFollow;
  *this = source;
  AutoFollow = autoFollow;
}

bool TLinkedStyle::SameData(const TLinkedStyle& other) const {
  TLinkedStyle a = *this;
  // Copying other's AutoFollow into the local copy makes the defaulted operator== compare only the
  // six Follows flags.
  a.AutoFollow = other.AutoFollow;
  return a == other;
}

int32_t TLinkedStyle::GetHashCode() const {
  return HashCoder::GetHash({AutoFollow, FollowsNumberFormat, FollowsFont, FollowsAlignment, FollowsBorder,
                             FollowsFill, FollowsProtection});
}

// ---- format ----

TVadFormat TVadFormat::Create() {
  TVadFormat f;
  f.ValueMark = u"n";
  f.LinkedStyle = TLinkedStyle::Create();
  return f;
}

TVadFormat TVadFormat::CreateStandard2007() {
  TVadFormat f = Create();
  f.FillPattern = TVadFillPattern(TVadPatternStyle::None, {}, {});
  f.Font = TVadFont::Create(u"Calibri", 220, TExcelColor::FromTheme(1), 0, TVadUnderline::None, 2, 0,
                            TFontScheme::Minor);
  f.Borders = TVadBorders::Create();
  f.VAlignment = TVVadAlignment::Bottom;
  f.Locked = true;
  return f;
}

TVadFormat TVadFormat::Null() {
  TVadFormat f = Create();
  f.Font = TVadFont::Null();
  // Clearing the mark after Create makes IsNull true, while the linked-style flags stay on.
  f.ValueMark.clear();
  return f;
}

void TVadFormat::FixColors(const TExcelFileQueries* source, const TExcelFileQueries* target) {
  // Each of the eight colour fields is replaced through TExcelColor::Copy with both workbooks'
  // queries. A border's colour is converted even when its style is None.
  for (TExcelColor* c :
       {&Font.Color, &FillPattern.FgColor, &FillPattern.BgColor, &Borders.Left.Color, &Borders.Right.Color,
        &Borders.Top.Color, &Borders.Bottom.Color, &Borders.Diagonal.Color})
    *c = TExcelColor::Copy(*c, source, target);
}

}  // namespace moravex
