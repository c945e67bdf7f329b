/*
 * Tests the cell-format value types: colours, fonts, borders, fills with gradients, linked-style
 * flags and whole formats. It separates all-zero values, Create defaults and Null markers. Through
 * ExpectEquality it checks that equality and hash agree, and it pins which fields equality
 * ignores. Fills must own a cloned gradient that copies and format clones duplicate. BIFF8 colour
 * decoding and palette remapping through FixColors are checked against FontTableWorkbook.
 */
#include "spreadsheet/core/VadFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/spreadsheet/core/FontTableWorkbook.h"

namespace moravex {
namespace {

using testing_support::FontTableWorkbook;

// kAuto and kAuto1 are two automatic kinds that fonts tell apart but borders treat as one; kRed
// and kBlue are plain RGB values.
const TExcelColor kAuto = TExcelColor::Get_Automatic();
const TExcelColor kAuto1 = TExcelColor::FromAutomatic(1);
const TExcelColor kRed = TExcelColor::FromRgb(0xFF0000);
const TExcelColor kBlue = TExcelColor::FromRgb(0x0000FF);

// T{} is the all-zero value of each type: what an all-zero format's slots hold.
TEST(VadFormatTest, DefaultValuesAreAllZero) {
  const TExcelColor c{};
  EXPECT_EQ(c.ColorType, TColorType::Automatic);
  EXPECT_EQ(c.Value, 0);
  EXPECT_EQ(c.Tint, 0.0);
  const TVadFont f{};
  EXPECT_TRUE(f.Name.empty());
  EXPECT_EQ(f.Size, 0);
  EXPECT_EQ(f.Color, c);
  EXPECT_EQ(f.Style, 0);
  EXPECT_EQ(f.Underline, TVadUnderline::None);
  EXPECT_EQ(f.Scheme, TFontScheme::None);
  EXPECT_EQ(TVadFillPattern{}.Pattern, TVadPatternStyle::Zero);
  // An all-zero fill carries no gradient.
  EXPECT_EQ(TVadFillPattern{}.Get_Gradient(), nullptr);
  EXPECT_TRUE(TVadBorders{}.ValueMark.empty());
  EXPECT_EQ(TVadBorders{}.Left.Style, TVadBorderStyle::None);
  EXPECT_EQ(TLinkedStyle{}, (TLinkedStyle{false, false, false, false, false, false, false}));

  // Create keeps the all-zero font, fill and borders, not their Create defaults.
  const TVadFormat fmt = TVadFormat::Create();
  // Create gives a non-null format with ValueMark "n", top alignment and unlocked cells, and it
  // takes LinkedStyle from TLinkedStyle::Create rather than leaving it all zeros.
  EXPECT_EQ(fmt.ValueMark, u"n");
  EXPECT_FALSE(fmt.IsNull());
  EXPECT_TRUE(fmt.Font.Name.empty());
  EXPECT_EQ(fmt.Font.Size, 0);
  EXPECT_TRUE(fmt.Borders.IsNull());
  EXPECT_EQ(fmt.FillPattern.Pattern, TVadPatternStyle::Zero);
  EXPECT_EQ(fmt.LinkedStyle, TLinkedStyle::Create());
  EXPECT_EQ(fmt.VAlignment, TVVadAlignment::Top);
  EXPECT_FALSE(fmt.Locked);
}

TEST(VadFormatTest, NamedValues) {
  // Create is the named default font, with automatic kind 1 as its colour; Null marks itself with
  // size -1.
  const TVadFont def = TVadFont::Create();
  EXPECT_EQ(def.Name, u"Arial");
  EXPECT_EQ(def.Size, 200);
  EXPECT_EQ(def.Color, kAuto1);
  EXPECT_EQ(def.Style, 0);
  const TVadFont null = TVadFont::Null();
  EXPECT_EQ(null.Size, -1);
  EXPECT_TRUE(null.IsNull());
  // This copy of the default still has size 200, yet its empty name makes it null.
  TVadFont nameless = def;
  nameless.Name.clear();
  EXPECT_TRUE(nameless.IsNull());  // the name alone decides

  // CreateStandard2007 differs from Create: a themed Calibri font at 220, pattern None instead of
  // Zero, present borders, bottom alignment and locked cells.
  const TVadFormat std = TVadFormat::CreateStandard2007();
  EXPECT_EQ(std.Font.Name, u"Calibri");
  EXPECT_EQ(std.Font.Size, 220);
  EXPECT_EQ(std.Font.Color, TExcelColor::FromTheme(1));
  EXPECT_EQ(std.Font.Family, 2);
  EXPECT_EQ(std.Font.Scheme, TFontScheme::Minor);
  EXPECT_EQ(std.FillPattern.Pattern, TVadPatternStyle::None);
  EXPECT_TRUE(std.Borders.HasValue());
  EXPECT_EQ(std.VAlignment, TVVadAlignment::Bottom);
  EXPECT_TRUE(std.Locked);

  EXPECT_TRUE(TVadFormat::Null().IsNull());
  EXPECT_TRUE(TVadFormat::Null().Font.IsNull());
  // Get_NotNullParentStyle gives Normal for a fresh format and otherwise returns ParentStyle.
  EXPECT_EQ(TVadFormat::Create().Get_NotNullParentStyle(), u"Normal");
  TVadFormat child = TVadFormat::Create();
  child.ParentStyle = u"Heading 1";
  EXPECT_EQ(child.Get_NotNullParentStyle(), u"Heading 1");
}

TEST(VadFormatTest, FontEqualityIsExact) {
  const TVadFont a = TVadFont::Create();
  TVadFont b = a;
  EXPECT_EQ(a, b);
  // Equal fonts must share a hash.
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  b.Name = u"arial";  // names are case-sensitive
  EXPECT_NE(a, b);
  b = a;
  b.Color = kAuto;  // fonts tell automatic kinds apart
  EXPECT_NE(a, b);
  b = a;
  // CharSet is part of font equality too.
  b.CharSet = 1;
  EXPECT_NE(a, b);
}

// Equal values must hash alike, or the workbook's unique tables keep duplicates.
template <class T>
void ExpectEquality(const T& a, const T& b, bool equal) {
  // Both orders are checked so that an asymmetric operator== is caught. Unequal values may still
  // share a hash, so hashes are compared only for equal pairs.
  EXPECT_EQ(a == b, equal);
  EXPECT_EQ(b == a, equal);
  if (equal) {
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  }
}

TEST(VadFormatTest, BorderEquality) {
  using S = TVadBorderStyle;
  const struct {
    TVadOneBorder A, B;
    bool Equal;
  } cases[] = {
      {{S::None, kRed}, {S::None, kBlue}, true},    // no line: colour ignored
      {{S::Thin, kAuto}, {S::Thin, kAuto1}, true},  // automatic kinds count as one
      {{S::Thin, kRed}, {S::Thin, kRed}, true},    {{S::Thin, kRed}, {S::Thin, kBlue}, false},
      {{S::Thin, kRed}, {S::Thick, kRed}, false},  {{S::None, kRed}, {S::Thin, kRed}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.A.Style));
    ExpectEquality(c.A, c.B, c.Equal);
    // Each pair is checked again as the diagonal of two default border sets, so equality of the
    // whole set must apply the same rules to its diagonal.
    TVadBorders a = TVadBorders::Create(), b = TVadBorders::Create();
    a.Diagonal = c.A;
    b.Diagonal = c.B;
    b.ValueMark.clear();  // never compared
    ExpectEquality(a, b, c.Equal);
  }
  TVadBorders a = TVadBorders::Create(), b = a;
  // DiagonalStyle counts in equality even though both diagonal lines are None.
  b.DiagonalStyle = TVadDiagonalBorder::DiagUp;
  EXPECT_NE(a, b);
  a.SetAllBorders(S::Thin, kRed);
  EXPECT_EQ(a.Top, (TVadOneBorder{S::Thin, kRed}));
  EXPECT_EQ(a.Diagonal.Style, S::None);  // SetAllBorders leaves the diagonal alone
}

TEST(VadFormatTest, FillEquality) {
  using P = TVadPatternStyle;
  // Builds a fill from a pattern, a foreground colour and a background colour.
  const auto fill = [](P p, TExcelColor fg, TExcelColor bg) { return TVadFillPattern(p, fg, bg); };
  TExcelLinearGradient g1(90), g2(45);
  g1.CreateStops(2);
  g2.CreateStops(2);
  TVadFillPattern grad1 = fill(P::Solid, kRed, kBlue), grad1b = fill(P::None, kBlue, kRed);
  // Set_Gradient stores a clone and switches the pattern to Gradient, so grad1 and grad1b end up
  // alike despite None and Solid. g1 and g2 differ in angle.
  grad1.Set_Gradient(&g1);
  grad1b.Set_Gradient(&g1);
  TVadFillPattern grad2 = TVadFillPattern::Create();
  grad2.Set_Gradient(&g2);
  const struct {
    TVadFillPattern A, B;
    bool Equal;
  } cases[] = {
      {fill(P::None, kRed, kBlue), fill(P::None, kBlue, kAuto), true},
      {fill(P::Solid, kRed, kBlue), fill(P::Solid, kRed, kAuto), true},  // background ignored
      {fill(P::Solid, kRed, kBlue), fill(P::Solid, kBlue, kBlue), false},
      {fill(static_cast<P>(5), kRed, kBlue), fill(static_cast<P>(5), kRed, kBlue), true},
      {fill(static_cast<P>(5), kRed, kBlue), fill(static_cast<P>(5), kRed, kRed), false},
      {fill(static_cast<P>(5), kRed, kBlue), fill(static_cast<P>(6), kRed, kBlue), false},
      {grad1, grad1b, true},  // gradients compared; the colours are not
      {grad1, grad2, false},
      // Gradient pattern without a gradient: colours play no part in equality or hash.
      {fill(P::Gradient, kRed, kBlue), fill(P::Gradient, kBlue, kRed), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ExpectEquality(cases[i].A, cases[i].B, cases[i].Equal);
  }
}

TEST(VadFormatTest, GradientBelongsToItsFill) {
  TExcelRectangularGradient g(0.1, 0.2, 0.3, 0.4);
  g.CreateStops(1);
  TVadFillPattern f = TVadFillPattern(TVadPatternStyle::Solid, kRed, kAuto);
  f.Set_Gradient(&g);
  EXPECT_EQ(f.Pattern, TVadPatternStyle::Gradient);
  ASSERT_NE(f.Get_Gradient(), nullptr);
  EXPECT_NE(f.Get_Gradient(), &g);  // a clone, not the caller's object
  // Changing the caller's gradient after the call leaves the fill's clone as it was.
  g.Set_Left(0.9);
  EXPECT_FALSE(f.Get_Gradient()->Equals(g));

  // Copying a fill deep-copies its gradient, yet the copy still compares equal by value;
  // TVadFormat::Clone does the same for its fill.
  const TVadFillPattern copy = f;
  EXPECT_NE(copy.Get_Gradient(), f.Get_Gradient());
  EXPECT_EQ(copy, f);
  TVadFormat fmt = TVadFormat::Create();
  fmt.FillPattern = f;
  EXPECT_NE(fmt.Clone().FillPattern.Get_Gradient(), fmt.FillPattern.Get_Gradient());

  // Clearing the gradient keeps the Gradient pattern, leaving a gradient fill with no gradient
  // object.
  f.Set_Gradient(nullptr);
  EXPECT_EQ(f.Pattern, TVadPatternStyle::Gradient);
  EXPECT_EQ(f.Get_Gradient(), nullptr);
  // A gradient is carried only with the gradient pattern.
  f.Set_Gradient(&g);
  f.Pattern = TVadPatternStyle::Solid;
  EXPECT_EQ(f.Get_Gradient(), nullptr);
}

TEST(VadFormatTest, LinkedStyleLeavesAutoFollowApart) {
  TLinkedStyle target = TLinkedStyle::Create();
  TLinkedStyle source{};
  source.FollowsFont = true;
  // Assign copies each follow flag, so FollowsNumberFormat ends false and FollowsFont true, but it
  // keeps the target's own AutoFollow.
  target.Assign(source);
  EXPECT_TRUE(target.AutoFollow);
  EXPECT_FALSE(target.FollowsNumberFormat);
  EXPECT_TRUE(target.FollowsFont);
  TLinkedStyle other = target;
  other.AutoFollow = false;
  // SameData compares only the follow flags, while == also compares AutoFollow.
  EXPECT_TRUE(target.SameData(other));
  EXPECT_NE(target, other);
  other.FollowsFill = true;
  EXPECT_FALSE(target.SameData(other));
}

TEST(VadFormatTest, ColoursFromBiff8) {
  // Index 2 gives red as RGB. Index 8 maps to palette index 1 and 63 to 56, an offset of 7. 64 and
  // 65 are distinct automatic kinds.
  EXPECT_EQ(TExcelColor::FromBiff8ColorIndex(2), TExcelColor::FromRgb(0xFF0000));
  EXPECT_EQ(TExcelColor::FromBiff8ColorIndex(8), TExcelColor::FromIndex(1));
  EXPECT_EQ(TExcelColor::FromBiff8ColorIndex(63), TExcelColor::FromIndex(56));
  EXPECT_EQ(TExcelColor::FromBiff8ColorIndex(0x7FFF), kAuto1);  // the default font's colour
  EXPECT_TRUE(TExcelColor::FromBiff8ColorIndex(64).IsAutomatic());
  EXPECT_TRUE(TExcelColor::FromBiff8ColorIndex(65).IsAutomatic());
  EXPECT_NE(TExcelColor::FromBiff8ColorIndex(64), TExcelColor::FromBiff8ColorIndex(65));

  // type (16-bit), value (32-bit), tint (double)
  const auto ext = [](uint16_t type, uint32_t value, double tint) {
    // Packs one 14-byte extended colour: the type and value little-endian, then the tint's eight
    // bytes in memory order.
    std::vector<uint8_t> b(14);
    b[0] = type & 0xFF;
    b[1] = type >> 8;
    for (int i = 0; i < 4; ++i) b[2 + i] = (value >> (8 * i)) & 0xFF;
    std::memcpy(b.data() + 6, &tint, 8);
    return b;
  };
  const auto read = [](const std::vector<uint8_t>& b) { return TExcelColor::FromBiff8(b, 0, 6, 2); };
  // Type 2 is ARGB: 0x00332211 comes out as opaque 0xFF112233. Type 3 is a theme with tint, type 1
  // value 10 is palette index 3 (the same offset of 7), and type 0 is automatic.
  EXPECT_EQ(read(ext(2, 0x00332211, 0.5)), TExcelColor::FromArgb(0xFF112233, 0.5));
  EXPECT_EQ(read(ext(3, 4, -0.25)), TExcelColor::FromTheme(4, -0.25));
  EXPECT_EQ(read(ext(1, 10, 0)), TExcelColor::FromIndex(3));
  EXPECT_EQ(read(ext(0, 0, 0)), kAuto);
  // A NaN tint must still compare equal to itself, so the tint cannot be compared as a plain
  // double.
  const TExcelColor nanTint = read(ext(3, 1, std::nan("")));
  EXPECT_EQ(nanTint, nanTint);
  std::vector<uint8_t> shortData = ext(2, 0, 0);
  // One byte short of the 14 the record needs must throw.
  shortData.resize(13);
  EXPECT_ANY_THROW(read(shortData));
  EXPECT_TRUE(TThemeColorRTTI(-1));
  EXPECT_FALSE(TThemeColorRTTI(12));
}

TEST(VadFormatTest, FixColorsTurnsRemappedPaletteColoursIntoRgb) {
  FontTableWorkbook source, target;
  target.Palette[1] = 0x123456;  // palette entry 2 differs; entry 3 is the same
  TVadFormat fmt = TVadFormat::CreateStandard2007();
  fmt.Font.Color = TExcelColor::FromIndex(2);
  fmt.FillPattern.FgColor = TExcelColor::FromIndex(3);
  fmt.Borders.Diagonal.Color = TExcelColor::FromIndex(2);
  // FixColors turns palette index 2, whose colour differs in the target, into the source's RGB
  // value, so the cell keeps its look. Index 3, shared by both palettes, stays an index, and
  // automatic colours are left alone.
  fmt.FixColors(&source, &target);
  EXPECT_EQ(fmt.Font.Color, TExcelColor::FromRgb(DefaultPaletteColor(1)));
  EXPECT_EQ(fmt.Borders.Diagonal.Color, TExcelColor::FromRgb(DefaultPaletteColor(1)));
  EXPECT_EQ(fmt.FillPattern.FgColor, TExcelColor::FromIndex(3));
  EXPECT_EQ(fmt.Borders.Left.Color, kAuto);
}

}  // namespace
}  // namespace moravex
