/*
 * Tests the lists that hold borders and fills by value, and the readers of XFEXT properties, XFCRC
 * bodies and BIFF8 gradient data. The list tests check that equal values share one entry with a
 * use count, that duplicates forced in while loading are merged by MakeUnique, and that the
 * reserved first entries are kept. They also check that an entry changes in place only while it
 * has a single user. The record tests build little-endian bodies by hand and expect reader error
 * 14 wherever a size or count runs past the data.
 */
#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "spreadsheet/model/BorderList.h"
#include "spreadsheet/model/XFExtRecord.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// Every side is thin in one colour, so two calls with the same colour give equal values.
TVadBorders Thin(TExcelColor color) {
  TVadBorders b = TVadBorders::Create();
  b.SetAllBorders(TVadBorderStyle::Thin, color);
  return b;
}

// The foreground is the given RGB and the background automatic, so distinct RGBs give distinct
// fills.
TVadFillPattern Solid(uint32_t rgb) {
  return TVadFillPattern(TVadPatternStyle::Solid, TExcelColor::FromRgb(rgb), TExcelColor::Get_Automatic());
}

TEST(BorderListTest, EqualValuesShareOneEntry) {
  TBorderList borders;
  EXPECT_EQ(borders.Add(TVadBorders::Create()), 0);
  EXPECT_EQ(borders.Add(Thin(TExcelColor::FromRgb(0x112233))), 1);
  // The equal value returns the first one's index and raises its use count to 2; no entry is
  // added.
  EXPECT_EQ(borders.Add(Thin(TExcelColor::FromRgb(0x112233))), 1);
  EXPECT_EQ(borders.Get_Count(), 2);
  EXPECT_EQ(borders.Get_UseCount(1), 2u);
  EXPECT_THROW(borders.Get_Item(2), EArgumentOutOfRangeException);
}

TEST(BorderListTest, ForcedDuplicatesBecomeCanonicalAfterLoading) {
  TBorderList borders;
  // AddForced appends even equal values; MakeUnique then maps an index to its canonical entry and
  // moves the use there, here from 2 to 3.
  borders.AddForced(TVadBorders::Create());
  borders.AddForced(TVadBorders::Create());
  borders.AddForced(Thin(TExcelColor::FromRgb(1)));
  borders.AddForced(Thin(TExcelColor::FromRgb(1)));
  ASSERT_EQ(borders.Get_Count(), 4);
  EXPECT_EQ(borders.MakeUnique(2), 3);  // the lookup names the later element
  EXPECT_EQ(borders.Get_UseCount(2), 0u);
  EXPECT_EQ(borders.Get_UseCount(3), 2u);
  EXPECT_EQ(borders.MakeUnique(0), 0);  // border 0 is never merged
  EXPECT_EQ(borders.MakeUnique(1), 1);

  TPatternList fills;
  for (int k = 0; k < 4; ++k) fills.AddForced(TVadFillPattern::Create());
  EXPECT_EQ(fills.MakeUnique(1), 1);  // fills 0 and 1 stay where the format reserves them
  EXPECT_EQ(fills.MakeUnique(2), 3);
}

TEST(BorderListTest, RequiredFills) {
  struct Case {
    int present, expected;
  };
  // Each case gives the fills present before EnsureRequiredFills and the count after: the list is
  // padded to two, and three stay three.
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}}) {
    TPatternList fills;
    for (int k = 0; k < c.present; ++k) fills.AddForced(Solid(0x010101 * (k + 1)));
    fills.EnsureRequiredFills();
    EXPECT_EQ(fills.Get_Count(), c.expected) << c.present;
    if (c.present <= 1) {
      // When fill 1 had to be made, its pattern value is 18.
      EXPECT_EQ(static_cast<int>(fills.Get_Item(1).Pattern), 18);
    }
  }
}

TEST(BorderListTest, GradientFillWithoutGradientIsRefused) {
  TPatternList fills;
  const TVadFillPattern broken(TVadPatternStyle::Gradient, {}, {});
  // A gradient style with no gradient data is refused with reader error 0x56 before anything is
  // stored.
  EXPECT_EQ(ReaderErrorCode([&] { fills.Add(broken); }), 0x56);
  EXPECT_EQ(fills.Get_Count(), 0);
}

TEST(BorderListTest, ReplacingInPlaceOnlyWhenNoOtherUser) {
  TPatternList fills;
  fills.EnsureRequiredFills();
  const int32_t red = fills.Add(Solid(0xFF0000));
  // One user: the entry itself changes, and is found under its new value.
  EXPECT_EQ(fills.AddOrReplacePattern(red, Solid(0x00FF00)), red);
  // Adding green again raises this entry's use count to two, which sets up the next step.
  EXPECT_EQ(fills.Add(Solid(0x00FF00)), red);
  // Now two users: a new entry, one use moved to it.
  const int32_t blue = fills.AddOrReplacePattern(red, Solid(0x0000FF));
  EXPECT_NE(blue, red);
  EXPECT_EQ(fills.Get_UseCount(red), 1u);
  EXPECT_EQ(fills.Get_Item(red), Solid(0x00FF00));
  // Fill 1 is shared by every workbook's layout: never changed in place.
  EXPECT_NE(fills.AddOrReplacePattern(1, Solid(0x123456)), 1);
}

// ---- XFEXT and XFCRC ----

void PutWord(TBytes& b, uint32_t v) {
  // Only the low 16 bits are written, low byte first.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// The body is 14 zero bytes, then the XF index, a zero word and the property count, followed by
// the raw property bytes.
TBytes XFExtBody(uint16_t xf, uint16_t count, const TBytes& props) {
  TBytes b(14, 0);
  PutWord(b, xf);
  PutWord(b, 0);
  PutWord(b, count);
  b.insert(b.end(), props.begin(), props.end());
  return b;
}

TEST(XFExtRecordTest, DamagedPropertiesAreErrors) {
  struct Case {
    const char* what;
    TBytes props;
    uint16_t count;
  };
  const Case cases[] = {
      {"size below the header", {4, 0, 2, 0}, 1},
      {"size past the body", {4, 0, 20, 0, 1, 2}, 1},
      {"count past the body", {}, 1},
  };
  for (const Case& c : cases) {
    // Each body declares one property whose bytes are damaged, so reading the first property must
    // fail.
    const TXFExtRecord ext(TXFExtRecord::XFExtId, XFExtBody(0, c.count, c.props));
    int32_t pos = TXFExtRecord::FirstPropOffset;
    EXPECT_EQ(ReaderErrorCode([&] { ext.GetProp(pos); }), 14) << c.what;
  }
  // A 15-byte body ends before the 16-bit XF word that follows the 14 header bytes.
  EXPECT_EQ(ReaderErrorCode([] { TXFExtRecord(TXFExtRecord::XFExtId, TBytes(15, 0)).Get_XF(); }), 14);
  EXPECT_EQ(ReaderErrorCode([] { TXFCRCRecord(TBytes(19, 0)); }), 14);
}

// Layout: a type word at 0, zeros to 44, the stop count at 44, then stopBytes of zeroed stop data
// from byte 48.
TBytes GradientData(uint16_t type, uint16_t stops, size_t stopBytes) {
  TBytes d;
  PutWord(d, type);
  d.resize(44, 0);
  PutWord(d, stops);
  d.resize(48 + stopBytes, 0);
  return d;
}

TEST(XFExtRecordTest, GradientStopsMustFitTheData) {
  // 44 stop bytes hold two stops, as the linear case shows, but not three.
  EXPECT_EQ(ReaderErrorCode([] { TBiff8GradientConverter::FromBiff8(GradientData(0, 3, 44), 0); }), 14);
  // A huge count in a small property is refused before any stop is made.
  EXPECT_EQ(ReaderErrorCode([] { TBiff8GradientConverter::FromBiff8(GradientData(1, 0xFFFF, 22), 0); }), 14);
  const auto linear = TBiff8GradientConverter::FromBiff8(GradientData(0, 2, 44), 0);
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->Get_Stops().size(), 2u);
  // Type 2 yields no gradient and no error.
  EXPECT_EQ(TBiff8GradientConverter::FromBiff8(GradientData(2, 0, 0), 0), nullptr);
}

TEST(XFExtRecordTest, ColourPropertiesDecodeTypeValueAndShade) {
  // The type is 2 and the RGB bytes sit at offset 4.
  const TBytes rgb = {2, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ColorFromXFExtProp(rgb), TExcelColor::FromRgb(0x112233));
  // A theme colour of index 4 whose tint word 0x7FFF reads as a tint of 1.0; a four-byte body
  // stops before the index.
  const TBytes theme = {3, 0, 0xFF, 0x7F, 4, 0, 0, 0};
  EXPECT_EQ(ColorFromXFExtProp(theme), TExcelColor::FromTheme(4, 1.0));
  EXPECT_EQ(ReaderErrorCode([] { ColorFromXFExtProp(TBytes{3, 0, 0, 0}); }), 14);
}

}  // namespace
}  // namespace moravex
