// The sections on their own: what the globals and a sheet hold after their substream has
// loaded, and the sheet settings the export reads (hidden rows and columns, zeros, defaults).
#include <gtest/gtest.h>

#include "spreadsheet/workbook/ScriptedLoader.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

using testing::TBiffStream;
using testing::TScriptedLoader;

// A minimal BOF body: 0x06 at offset 1, the type's low byte at offset 2, and every other byte
// zero.
std::unique_ptr<TBOFRecord> Bof(uint16_t type) {
  TBytes body(16, 0);
  body[1] = 0x06;
  body[2] = static_cast<uint8_t>(type);
  return std::make_unique<TBOFRecord>(testing::kBofId, body);
}

// Loads the loader's records (the body of one substream, after its BOF) into section.
void LoadBody(TBaseSection& section, uint16_t type, TScriptedLoader& loader) {
  // The loader reads headers ahead, so the first record's header must be in hand before the
  // section asks for records; the BOF itself is not in the stream and is passed in directly.
  loader.ReadHeader();
  section.LoadFromStream(loader, Bof(type));
}

TEST(SectionsTest, GlobalsWithoutWindowOrFontAreCompleted) {
  TBiffStream s;
  s.BoundSheet(u"A");
  s.Eof();
  TWorkbookGlobals globals(nullptr);
  TScriptedLoader loader(s.Bytes());
  LoadBody(globals, BofType::Globals, loader);

  EXPECT_TRUE(globals.Get_Loaded());
  EXPECT_EQ(globals.Get_BOF()->Get_BOFType(), BofType::Globals);
  EXPECT_EQ(globals.Windows().size(), 1u);
  // With no WINDOW1 in the file, one window is created and sheet 0 is active; a default font is
  // added as well.
  EXPECT_EQ(globals.Get_ActiveSheet(), 0);
  EXPECT_EQ(globals.Fonts().Count(), 1);
  EXPECT_EQ(globals.Get_SheetCount(), 1);
  // Two records are counted because the EOF also goes through LoadRecord, not just the BOUNDSHEET.
  EXPECT_EQ(loader.GlobalsRecords, 2);  // the EOF is loaded too
  // Loading ends with no workbook loader left set on the loader.
  EXPECT_EQ(loader.State, nullptr);
}

TEST(SectionsTest, CellFormatOutsideTheListReadsFormatZero) {
  TWorkbookGlobals globals(nullptr);
  // Creates the required records, leaving one cell XF at index 0 whose format text is empty.
  globals.EnsureRequiredRecords(false);
  TVadFormat dated = globals.GetCellFormat(0);
  dated.Format = u"yyyy-mm-dd";
  TXFTables tables = globals.XFTables();
  globals.CellXF().Add(TXFRecord::CreateFromFormat(dated, tables, false, false));
  ASSERT_EQ(globals.CellXF().Count(), 2);
  EXPECT_EQ(globals.GetCellFormat(1).Format, u"yyyy-mm-dd");
  // Indexes outside the list fall back to XF 0's format, which here is the empty text.
  for (int32_t index : {-1, 2, 1000}) EXPECT_EQ(globals.GetCellFormat(index).Format, u"") << index;
}

// XFEXT records recolour the XFs only when the XFCRC record vouches for the XFs read and the
// loader's mode allows them.
TEST(SectionsTest, XFExtensionsApplyWhenTheyBelongToTheXFs) {
  // A style XF (word 4 has the style bit and an all-ones parent) followed by a cell XF; the
  // checksum covers both bodies in order.
  const TBytes styleXF = {0, 0, 0, 0, 0xF4, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x20};
  const TBytes cellXF = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 10, 0};  // solid, colour 10
  uint32_t checksum = 0;
  TXFCRCRecord::UpdateCRC(styleXF, checksum);
  TXFCRCRecord::UpdateCRC(cellXF, checksum);
  const struct {
    const char* Name;
    uint16_t Count;
    uint32_t Checksum;
    int32_t Option;
    bool Applied;
  } cases[] = {
      {"matching", 2, checksum, 0, true},
      {"count differs", 3, checksum, 0, false},
      {"checksum differs", 2, checksum ^ 1, 0, false},
      {"extensions switched off", 2, checksum, 1, false},
  };
  for (const auto& c : cases) {
    TBiffStream s;
    s.Record(0x00E0, styleXF);
    s.Record(0x00E0, cellXF);
    TBytes crc(20, 0);
    // The XFCRC's XF count and checksum; a mismatch in either one must block the extensions.
    crc[14] = static_cast<uint8_t>(c.Count);
    for (int k = 0; k < 4; ++k)
      crc[static_cast<size_t>(16 + k)] = static_cast<uint8_t>(c.Checksum >> (8 * k));
    s.Record(TXFCRCRecord::XFCRCId, crc);
    TBytes ext(20, 0);
    ext[14] = 1;  // the file's XF 1
    ext[18] = 1;  // one property: the fill's foreground colour as RGB
    const TBytes prop = {4, 0, 20, 0, 2, 0, 0, 0, 0x33, 0x66, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ext.insert(ext.end(), prop.begin(), prop.end());
    s.Record(TXFExtRecord::XFExtId, ext);
    s.Eof();

    TWorkbookGlobals globals(nullptr);
    globals.Patterns().EnsureRequiredFills();
    // Without the BIFF8 XF map, the loader would skip XF records entirely.
    globals.InitBiff8X();
    TScriptedLoader loader(s.Bytes());
    // Option 1 turns extensions off even when count and checksum match.
    loader.XFExtOption = c.Option;
    LoadBody(globals, BofType::Globals, loader);
    ASSERT_GE(globals.CellXF().Count(), 1) << c.Name;
    const TExcelColor expected =
        c.Applied ? TExcelColor::FromRgb(0x336699) : TExcelColor::FromBiff8ColorIndex(10);
    EXPECT_EQ(globals.Patterns().Get_Item(globals.CellXF()[0]->FillIndex).FgColor, expected) << c.Name;
  }
}

TEST(SectionsTest, GlobalsFailureLeavesNoLoadStateBehind) {
  TBiffStream s;
  // The name length says 5 characters but the body holds one, so decoding the BOUNDSHEET must
  // fail.
  s.Record(TBoundSheetRecord::RecordId, {0, 0, 0, 0, 0, 0, 5, 0, 'A'});  // name cut short
  s.Eof();
  TWorkbookGlobals globals(nullptr);
  TScriptedLoader loader(s.Bytes());
  EXPECT_THROW(LoadBody(globals, BofType::Globals, loader), EVevoZedXlsAdapterException);
  // Even after a failed load, the workbook loader and the BOF are not left behind.
  EXPECT_EQ(loader.State, nullptr);
  EXPECT_EQ(globals.Get_BOF(), nullptr);
}

TEST(SectionsTest, HiddenRowsAndColumns) {
  TBiffStream s;
  // Row 3 is 255 twips with option 0x20, hiding it; a cell keeps the row record.
  s.Row(3, 255, 0x20);
  s.Number(3, 0, 1);
  // Columns 2 to 4 are hidden by option bit 1; column 6 has a record but is shown.
  s.ColInfo(2, 4, 0x0001);
  s.ColInfo(6, 6, 0x0000);
  s.Eof();
  TWorkbookGlobals globals(nullptr);
  TWorkSheet sheet(globals, NewSheetGuid());
  TScriptedLoader loader(s.Bytes());
  LoadBody(sheet, BofType::Worksheet, loader);

  EXPECT_TRUE(sheet.GetRowHidden(3));
  // Rows without a record, and negative or huge rows, read as shown.
  for (int32_t row : {-1, 0, 2, 4, 1000000}) EXPECT_FALSE(sheet.GetRowHidden(row)) << row;
  for (int32_t col : {2, 3, 4}) EXPECT_TRUE(sheet.GetColHidden(col)) << col;
  for (int32_t col : {-1, 0, 1, 5, 6, 7, 16383}) EXPECT_FALSE(sheet.GetColHidden(col)) << col;
}

// At the end of loading, ROW records that only repeat the sheet's defaults leave; the row
// count of the export shrinks with them. Rows with cells always get one.
TEST(SectionsTest, EndOfLoadingDropsRowRecordsThatRepeatTheDefaults) {
  struct TCase {
    const char* Name;
    bool DefaultRecord;  // a DEFAULTROWHEIGHT of 300 twips
    uint16_t TrailingHeight;
    uint8_t TrailingOptions;
    int32_t RowCount;
  };
  const TCase cases[] = {
      {"default row after the cells", false, 255, 0x00, 1},
      {"the sheet's own default height", true, 300, 0x00, 1},
      {"the standard height on a sheet of 300", true, 255, 0x00, 2},
      {"hidden row", false, 255, 0x20, 2},
  };
  for (const TCase& c : cases) {
    TBiffStream s;
    s.Bof(BofType::Globals);
    s.BoundSheet(u"A");
    s.Eof();
    // The sheet's BOF position is written back into the BOUNDSHEET, so the loader seeks to it.
    s.SetSheetOffset(0, s.Bof(BofType::Worksheet));
    // Flags 0 and height 0x012C, which is 300 twips.
    if (c.DefaultRecord) s.Record(TDefaultRowHeightRecord::RecordId, {0, 0, 0x2C, 0x01});
    s.Number(0, 0, 1);
    // Depending on the case, row 1 either repeats the defaults and is dropped, or differs and is
    // kept.
    s.Row(1, c.TrailingHeight, c.TrailingOptions);
    s.Eof();
    TWorkbook workbook(nullptr);
    TScriptedLoader loader(s.Bytes());
    workbook.LoadFromStream(loader);
    const TSheet& sheet = workbook.Sheets().Get_Item(0);
    EXPECT_EQ(sheet.Cells().Get_Count(), c.RowCount) << c.Name;
    EXPECT_TRUE(sheet.Cells().HasRow(0)) << c.Name;
    EXPECT_EQ(sheet.Get_DefRowHeight(), c.DefaultRecord ? 300 : 255) << c.Name;
  }
}

TEST(SectionsTest, DialogSheetAndMissingRecords) {
  TWorkbookGlobals globals(nullptr);
  TWorkSheet sheet(globals, NewSheetGuid());
  // With no DEFAULTROWHEIGHT record, the height reads as 255 and the flags as 0.
  EXPECT_EQ(sheet.Get_DefRowHeight(), 255);
  EXPECT_EQ(sheet.Get_DefRowFlags(), 0);
  // WSBOOL bit 0x10 makes the sheet a dialog sheet.
  sheet.SheetGlobals().WsBool = TWsBool::FromBody({0x10, 0x00});
  EXPECT_EQ(sheet.Get_SheetType(), SheetType::Dialog);
  sheet.EnsureRequiredRecords();
  ASSERT_TRUE(sheet.Get_Loaded());
  // The BOF that EnsureRequiredRecords creates is a worksheet BOF even for a dialog sheet.
  EXPECT_EQ(sheet.Get_BOF()->Get_BOFType(), BofType::Worksheet);
  EXPECT_NE(sheet.SheetGlobals().Guts, nullptr);
  // A default-row-height record with id 0x0225 is created.
  EXPECT_EQ(sheet.SheetGlobals().DefRowHeight->Get_GetId(), 0x0225);
  EXPECT_FALSE(sheet.Get_Selected());
  EXPECT_FALSE(sheet.Get_HideZeroValues());
}

TEST(SectionsTest, WindowSettingsFromTheFile) {
  // A two-byte options word is enough to read both flags.
  TWindow2Record hidesZeros(TWindow2Record::RecordId, TBytes{0xA6, 0x06});  // a short body
  EXPECT_TRUE(hidesZeros.Get_HideZeroValues());
  EXPECT_TRUE(hidesZeros.Get_Selected());
  // Clearing selection leaves the hide-zeros flag as it was.
  hidesZeros.Set_Selected(false);
  EXPECT_FALSE(hidesZeros.Get_Selected());
  EXPECT_TRUE(hidesZeros.Get_HideZeroValues());

  TSheetWindow window;
  // Without a WINDOW2 record, the setter creates one; hide-zeros then defaults to off.
  window.Set_Selected(true);  // makes the record
  EXPECT_TRUE(window.Get_Selected());
  EXPECT_FALSE(window.Get_HideZeroValues());

  // A one-byte body reads as height 0 and flags 2; setting the height keeps those flags.
  TDefaultRowHeightRecord shortHeight(TDefaultRowHeightRecord::RecordId, TBytes{0x02});
  EXPECT_EQ(shortHeight.Get_Height(), 0);
  shortHeight.Set_Height(400);
  EXPECT_EQ(shortHeight.Get_Height(), 400);
  EXPECT_EQ(shortHeight.Get_Flags(), 2);
}

}  // namespace
}  // namespace moravex
