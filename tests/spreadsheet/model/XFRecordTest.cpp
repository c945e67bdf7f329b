/*
 * Checks how XF records are decoded from BIFF8, BIFF5 and XLSX fields. It also checks how the
 * BIFF8 XF map numbers a file's mixed style and cell XFs, and how XF lists find, complete, extend
 * and merge their entries. Most tests build raw 20-byte bodies with Biff8 and Put and feed them
 * through Tables::Add. The map in Tables files each decoded XF into styleXFs or cellXFs, and the
 * decoder adds its border and fill entries to the shared lists. The tests then read the XF's
 * fields, or look up its BorderIndex and FillIndex in those lists. Tables::Get returns pointers to
 * the bundle's own lists, so anything reached through it shows up in the same Tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// Writes the low `bytes` bytes of v little-endian into b, which must already be long enough
// because nothing is appended; Put(b, 8, 0x1234, 2) sets b[8] = 0x34 and b[9] = 0x12.
void Put(TBytes& b, size_t at, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// A BIFF8 XF body; the words are set by each test.
TBytes Biff8(uint16_t font, uint16_t format, uint16_t w4, uint32_t patternBits = 0, uint16_t w18 = 0x2040) {
  // Twenty bytes is the body length CreateFromBiff8 needs (DamagedBodies shows 19 fails); fields
  // no argument sets stay zero.
  TBytes b(20, 0);
  Put(b, 0, font, 2);
  Put(b, 2, format, 2);
  Put(b, 4, w4, 2);
  Put(b, 14, patternBits, 4);
  Put(b, 18, w18, 2);
  return b;
}

// With this bit of word 4 set, the map files the XF into styleXFs instead of cellXFs.
constexpr uint16_t kStyle = 0x0004;

// The workbook tables an XF list lives with.
struct Tables {
  TFontRecordList fonts;
  TBorderList borders;
  TPatternList fills;
  TFormatRecordList formats;
  TStyleRecordList styles;
  TXFRecordList styleXFs, cellXFs;
  // The map keeps the two lists it fills, so they must be declared above it to be built first.
  TBiff8XFMap map{styleXFs, cellXFs};
  TXFTables Get() { return {&fonts, &borders, &fills, &formats, &styles, &styleXFs}; }
  // Decoding adds the XF's border and fill entries to borders and fills; the map then places the
  // XF by its style bit.
  void Add(const TBytes& body) { map.Add(TXFRecord::CreateFromBiff8(body, borders, fills, &map)); }
};

TEST(XFRecordTest, DecodesEveryBiff8Field) {
  Tables t;
  t.Add(Biff8(0, 0, kStyle | 0xFFF0));  // style XF 0
  t.Add(Biff8(0, 0, kStyle | 0xFFF0));  // style XF 1: the file's XF number 1
  TBytes b = Biff8(5, 164, 0x0001 | 0x0002 | 0x0008 | (1 << 4));
  // Low three bits give Right, 0x08 wrap, bits 4 to 6 give Center and 0x80 JustLast, matching the
  // expectations below.
  b[6] = 3 | 0x08 | (1 << 4) | 0x80;
  b[7] = 255;
  // Indent 2, 0x10 shrink, read order 2 in bits 6 and 7, then two attribute flags from bit 10 up
  // that the LinkedStyle checks read back.
  Put(b, 8, 2 | 0x10 | (2 << 6) | (0x01 << 10) | (0x08 << 10), 2);
  b[10] = 1 | (2 << 4);
  b[11] = 5 | (6 << 4);
  // Left colour 8 and right colour 9 in 7-bit fields, with the diagonal direction 3 in the top
  // bits, which reads back as Both.
  Put(b, 12, 8 | (9 << 7) | (3 << 14), 2);
  // Top, bottom and diagonal colours 10, 11 and 12, diagonal style 7 from bit 21, and pattern 1
  // from bit 26, which becomes Solid.
  Put(b, 14, 10 | (11 << 7) | (12u << 14) | (7u << 21) | (1u << 26), 4);
  // Foreground 13, background 64, and bit 14, which sets SxButton.
  Put(b, 18, 13 | (64 << 7) | 0x4000, 2);
  const auto xf = TXFRecord::CreateFromBiff8(b, t.borders, t.fills, &t.map);

  EXPECT_EQ(xf->FontIndex, 5);
  EXPECT_EQ(xf->FormatIndex, 164);
  EXPECT_TRUE(xf->Protection.Locked && xf->Protection.Hidden && xf->Lotus123Prefix && xf->SxButton);
  EXPECT_FALSE(xf->IsStyle);
  EXPECT_EQ(xf->Parent, 1);
  EXPECT_EQ(xf->Alignment.HAlignment, THVadAlignment::Right);
  EXPECT_EQ(xf->Alignment.VAlignment, TVVadAlignment::Center);
  EXPECT_TRUE(xf->Alignment.WrapText && xf->Alignment.JustLast && xf->Alignment.ShrinkToFit);
  EXPECT_EQ(xf->Alignment.Rotation, 255);
  EXPECT_EQ(xf->Alignment.Indent, 2);
  EXPECT_EQ(xf->Alignment.IReadOrder, 2);
  // Attribute flags set mean "this XF's own part"; the stored flags say what follows the parent.
  const TLinkedStyle& l = xf->LinkedStyle;
  EXPECT_FALSE(l.AutoFollow || l.FollowsNumberFormat || l.FollowsBorder);
  EXPECT_TRUE(l.FollowsFont && l.FollowsAlignment && l.FollowsFill && l.FollowsProtection);

  // The XF holds indexes into the shared lists, not the borders and fill themselves.
  const TVadBorders borders = t.borders.Get_Item(xf->BorderIndex);
  EXPECT_EQ(borders.Left, TVadOneBorder::Create(TVadBorderStyle::Thin, TExcelColor::FromBiff8ColorIndex(8)));
  EXPECT_EQ(borders.Right.Style, TVadBorderStyle::Medium);
  EXPECT_EQ(borders.Top, TVadOneBorder::Create(TVadBorderStyle::Thick, TExcelColor::FromBiff8ColorIndex(10)));
  EXPECT_EQ(borders.Bottom, TVadOneBorder::Create(TVadBorderStyle::Double, TExcelColor::FromBiff8ColorIndex(11)));
  EXPECT_EQ(borders.Diagonal, TVadOneBorder::Create(TVadBorderStyle::Hair, TExcelColor::FromBiff8ColorIndex(12)));
  EXPECT_EQ(borders.DiagonalStyle, TVadDiagonalBorder::Both);
  const TVadFillPattern fill = t.fills.Get_Item(xf->FillIndex);
  EXPECT_EQ(fill.Pattern, TVadPatternStyle::Solid);
  EXPECT_EQ(fill.FgColor, TExcelColor::FromBiff8ColorIndex(13));
}

TEST(XFRecordTest, Biff5OrientationAndFields) {
  // Each pair is a BIFF5 orientation value and the Rotation it must decode to.
  const uint8_t orientations[][2] = {{0, 0}, {1, 255}, {2, 90}, {3, 180}};
  for (const auto& o : orientations) {
    // Fresh lists on each pass, so every XF's border and fill land in empty lists.
    TBorderList borders;
    TPatternList fills;
    TBytes b(16, 0);
    b[7] = o[0];
    Put(b, 10, 1 | (2 << 6) | (20 << 9), 2);  // solid, medium bottom border in colour 20
    // A null map is passed because a BIFF5 XF is not numbered here.
    const auto xf = TXFRecord::CreateFromBiff5(b, borders, fills, nullptr);
    EXPECT_EQ(xf->Alignment.Rotation, o[1]) << int{o[0]};
    EXPECT_EQ(fills.Get_Item(xf->FillIndex).Pattern, TVadPatternStyle::Solid);
    EXPECT_EQ(borders.Get_Item(xf->BorderIndex).Bottom,
              TVadOneBorder::Create(TVadBorderStyle::Medium, TExcelColor::FromBiff8ColorIndex(20)));
  }
}

TEST(XFRecordTest, DamagedBodies) {
  TBorderList borders;
  TPatternList fills;
  // Bodies one byte shorter than each format needs must raise reader error 14 instead of reading
  // past the end.
  EXPECT_EQ(ReaderErrorCode([&] { TXFRecord::CreateFromBiff8(TBytes(19, 0), borders, fills, nullptr); }), 14);
  EXPECT_EQ(ReaderErrorCode([&] { TXFRecord::CreateFromBiff5(TBytes(15, 0), borders, fills, nullptr); }), 14);
  // Pattern 39 (0-based) is the gradient fill, which a BIFF XF cannot carry.
  EXPECT_EQ(ReaderErrorCode([&] { TXFRecord::CreateFromBiff8(Biff8(0, 0, 0, 39u << 26), borders, fills, nullptr); }),
            0x56);
}

TEST(XFRecordTest, CellXFNumbersOfStylesOrBeyondTheFileBecomeZero) {
  Tables t;
  t.Add(Biff8(0, 0, kStyle));  // 0: style
  t.Add(Biff8(0, 1, 0));       // 1: cell 0
  t.Add(Biff8(0, 2, kStyle));  // 2: style
  t.Add(Biff8(0, 3, 0));       // 3: cell 1
  // Pairs of file XF number and expected cell-XF index: only file XF 3 (the second cell XF) maps
  // to a nonzero index, while styles, negatives and numbers past the file all give 0.
  const int32_t cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {-1, 0}, {70000, 0}};
  for (const auto& c : cases) EXPECT_EQ(t.map.GetCellXF2007(c[0]), c[1]) << c[0];
  // File XF 2 is the second style XF; file XF 3 is not a style, so it gives 0.
  EXPECT_EQ(t.map.GetStyleXF2007(2), 1);
  EXPECT_EQ(t.map.GetStyleXF2007(3), 0);
  // The count covers every XF the map was given, style and cell alike.
  EXPECT_EQ(t.map.Get_Count(), 4);
}

TEST(XFRecordTest, IdenticalXFsAreKeptAndTheLaterIsFound) {
  Tables t;
  t.Add(Biff8(1, 10, 0));
  t.Add(Biff8(2, 10, 0));
  t.Add(Biff8(1, 10, 0));
  // Duplicates are not merged: all three entries stay.
  ASSERT_EQ(t.cellXFs.Count(), 3);
  // With two equal XFs, Find returns the later one.
  EXPECT_EQ(t.cellXFs.Find(*t.cellXFs[0]), 2);
  t.cellXFs.Delete(2);
  EXPECT_EQ(t.cellXFs.Find(*t.cellXFs[0]), 0);
  // A change made through the list re-keys the XF.
  t.cellXFs.InvalidateCache(1, [](TXFRecord& xf) { xf.FontIndex = 1; });
  EXPECT_EQ(t.cellXFs.Find(*t.cellXFs[0]), 1);
}

TEST(XFRecordTest, AWorkbookWithoutXFsGetsTheStandardFormat) {
  Tables t;
  TXFTables tables = t.Get();
  // An empty workbook gets one cell XF with format 0 and font 0, plus the default font and a
  // "Normal" style to hang it on.
  t.cellXFs.EnsureMinimumCellXFs(tables);
  ASSERT_EQ(t.cellXFs.Count(), 1);
  const TXFRecord& xf = *t.cellXFs[0];
  EXPECT_EQ(xf.FormatIndex, 0);
  EXPECT_EQ(xf.FontIndex, 0);
  EXPECT_EQ(t.fonts.GetFont(0).Name, u"Calibri");
  EXPECT_EQ(t.styles.GetStyle(u"Normal"), xf.Parent);  // the missing "Normal" style was added
  EXPECT_EQ(xf.VadFormat(tables).ParentStyle, u"Normal");
  // A second call must not add another XF.
  t.cellXFs.EnsureMinimumCellXFs(tables);
  EXPECT_EQ(t.cellXFs.Count(), 1);
}

TEST(XFRecordTest, VadFormatResolvesTheTables) {
  Tables t;
  t.fonts.Add(std::make_unique<TFontRecord>(TVadFont::Create()));
  // Number format 164 is a custom format, matching the cell XF below.
  t.formats.SetBucket(std::make_unique<TFormatRecord>(u"0.000", 164, TLoadSettings{}));
  t.Add(Biff8(0, 0, kStyle | 0xFFF0));
  t.Add(Biff8(0, 164, 0));
  // Maps the style name to style XF 0, which the cell XF's parent field (0 here) points at.
  t.styles.SetStyle(u"Normal", 0);
  TXFTables tables = t.Get();
  const TVadFormat f = t.cellXFs[0]->VadFormat(tables);
  EXPECT_EQ(f.Format, u"0.000");
  EXPECT_EQ(f.Font.Name, u"Arial");
  EXPECT_EQ(f.ParentStyle, u"Normal");
  // A style XF has no parent style, so its ParentStyle stays empty.
  EXPECT_TRUE(t.styleXFs[0]->VadFormat(tables).ParentStyle.empty());
}

// Builds an XFEXT body for file XF number xf: word 14 is the XF, word 18 the property count (1). A
// 20-byte fill-colour property follows, with the red, green and blue bytes at its offsets 8 to 10.
TBytes FillColorExt(uint16_t xf, uint32_t rgb) {
  TBytes b(20, 0);
  Put(b, 14, xf, 2);
  Put(b, 18, 1, 2);
  const TBytes prop = {4, 0, 20, 0, 2, 0, 0, 0, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), prop.begin(), prop.end());
  return b;
}

TEST(XFRecordTest, ExtensionsApplyOnlyWhenTheChecksumMatches) {
  for (const bool matching : {true, false}) {
    Tables t;
    t.fills.EnsureRequiredFills();
    uint32_t checksum = 0;
    // The checksum runs over the XF bodies in file order, as a reader would compute it while
    // loading; the second XF is a solid fill in colour 10.
    for (const TBytes& body : {Biff8(0, 0, kStyle), Biff8(0, 0, 0, 1u << 26, 10)}) {
      TXFCRCRecord::UpdateCRC(body, checksum);
      t.Add(body);
    }
    TBytes crcBody(20, 0);
    // The XFCRC body carries the XF count at offset 14 and the checksum at 16.
    Put(crcBody, 14, 2, 2);
    Put(crcBody, 16, matching ? checksum : checksum ^ 1, 4);
    const TXFCRCRecord crc(crcBody);
    std::vector<std::unique_ptr<TXFExtRecord>> exts;
    // File XF 1 is cell XF 0, because file XF 0 is a style.
    exts.push_back(std::make_unique<TXFExtRecord>(TXFExtRecord::XFExtId, FillColorExt(1, 0x336699)));
    exts.push_back(std::make_unique<TXFExtRecord>(TXFExtRecord::XFExtId, FillColorExt(7, 0x000000)));  // no such XF
    TXFTables tables = t.Get();
    // The result says whether the extensions were applied; when the checksum differs, the fill
    // keeps its BIFF8 colour.
    EXPECT_EQ(t.map.AddExtWhenValid(&crc, 2, checksum, exts, 0, tables), matching);
    const TExcelColor expected = matching ? TExcelColor::FromRgb(0x336699) : TExcelColor::FromBiff8ColorIndex(10);
    EXPECT_EQ(t.fills.Get_Item(t.cellXFs[0]->FillIndex).FgColor, expected) << matching;
  }
}

TEST(XFRecordTest, ExtensionsReachTheFontAndTheIndent) {
  Tables t;
  t.fills.EnsureRequiredFills();
  // No font is named F4: the fifth record is read as font index 5, skipping index 4.
  for (const char16_t* n : {u"F0", u"F1", u"F2", u"F3", u"F5"}) {
    TVadFont f = TVadFont::Create();
    f.Name = n;
    t.fonts.Add(std::make_unique<TFontRecord>(f));
  }
  t.Add(Biff8(5, 0, 0));
  // The first AddFont builds the lookup and finds the existing font at 5.
  ASSERT_EQ(t.fonts.AddFont(t.fonts.GetFont(5)), 5);  // builds the font lookup
  TBytes b(20, 0);
  Put(b, 18, 3, 2);
  const TBytes props = {13, 0, 20, 0, 2, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // text colour
                        14, 0, 5, 0, 1,                                                          // major scheme
                        15, 0, 6, 0, 3, 0};                                                      // indent 3
  b.insert(b.end(), props.begin(), props.end());
  TXFTables tables = t.Get();
  t.cellXFs.AddExt(TXFExtRecord(TXFExtRecord::XFExtId, b), 0, tables);
  const TVadFont changed = t.fonts.GetFont(5);
  EXPECT_EQ(changed.Color, TExcelColor::FromRgb(0xAABBCC));
  EXPECT_EQ(changed.Scheme, TFontScheme::Major);
  EXPECT_EQ(t.cellXFs[0]->Alignment.Indent, 3);
  // After the change, the XF is still found under its new key.
  EXPECT_EQ(t.cellXFs.Find(*t.cellXFs[0]), 0);
  // The lookup forgot the font's old value.
  TVadFont old = TVadFont::Create();
  old.Name = u"F5";
  // The lookup no longer maps the font's old value to 5, so adding it creates font 6.
  EXPECT_EQ(t.fonts.AddFont(old), 6);
}

TEST(XFRecordTest, XlsxStyleXFsHaveNoParentAndNoPrefix) {
  TXFRecord::TXlsxFields fields;
  fields.Parent = 3;
  fields.QuotePrefix = true;
  fields.IsStyle = true;
  // A style XF loses both its parent and its quote prefix, even though the fields set them.
  const auto style = TXFRecord::CreateFromXlsx(fields);
  EXPECT_EQ(style->Parent, TXFRecord::NoParent);
  EXPECT_FALSE(style->Lotus123Prefix);
  fields.IsStyle = false;
  const auto cell = TXFRecord::CreateFromXlsx(fields);
  EXPECT_EQ(cell->Parent, 3);
  EXPECT_TRUE(cell->Lotus123Prefix);
  // Cell XFs from XLSX default to locked and bottom-aligned.
  EXPECT_TRUE(cell->Protection.Locked);
  EXPECT_EQ(cell->Alignment.VAlignment, TVVadAlignment::Bottom);
}

TEST(XFRecordTest, PocketExcelXFsMoveIntoTheWorkbook) {
  Tables source, target;
  target.fills.EnsureRequiredFills();
  // Three Pocket Excel cell XFs, each with font 0, 1 or 3, format 5 and a solid fill in colour 12.
  for (const uint16_t font : {0, 1, 3}) source.Add(Biff8(font, 5, 0, 1u << 26, 12));
  target.Add(Biff8(0, 0, 0));
  TXFTables from = source.Get(), to = target.Get();
  // A new workbook with 3 fonts: offset 2.
  target.cellXFs.MergeFromPxlXF(source.cellXFs, 2, from, to);
  ASSERT_EQ(target.cellXFs.Count(), 4);
  EXPECT_EQ(target.cellXFs[1]->FontIndex, 0);  // font 0 stays font 0
  EXPECT_EQ(target.cellXFs[2]->FontIndex, 3);  // 1 + 2
  EXPECT_EQ(target.cellXFs[3]->FontIndex, 6);  // 3 + 2, past the missing index 4
  // Pocket Excel format 5 is "#,##0", which is built-in format 3 here.
  EXPECT_EQ(target.cellXFs[1]->FormatIndex, 3);
  // The fill is rebuilt in the target's pattern list with the same colour.
  EXPECT_EQ(target.fills.Get_Item(target.cellXFs[1]->FillIndex).FgColor, TExcelColor::FromBiff8ColorIndex(12));
  // The source list's entries are moved out, leaving null pointers.
  EXPECT_EQ(source.cellXFs[0], nullptr);
}

}  // namespace
}  // namespace moravex
