/*
 * Tests for the BOF, WINDOW1 and DIMENSIONS records, each built from a raw little-endian body or a
 * factory method and checked through its getters, its whole body or the error code its constructor
 * raises. Expected BOF bodies are the template with only the type word patched by WithType, so any
 * other byte a factory changes makes the comparison fail. Other tests check a WINDOW1's defaults
 * and reset tab bar, the field widths DIMENSIONS reads, and whether a clone keeps its class.
 */
#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/SectionRecords.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// Writes the type low byte first into bytes 2 and 3; for 0x0010 that is b[2] = 0x10 and b[3] =
// 0x00.
TBytes WithType(uint16_t type) {
  TBytes b = TBOFRecord::Template();
  b[2] = static_cast<uint8_t>(type);
  b[3] = static_cast<uint8_t>(type >> 8);
  return b;
}

TEST(BOFRecordTest, OnlyBiff8VersionIsAccepted) {
  EXPECT_EQ(TBOFRecord(BiffIds::BOF, WithType(BofType::Worksheet)).Get_BOFType(), BofType::Worksheet);
  // A version word other than 0x0600, a single byte and an empty body must all be refused with
  // reader error 16.
  const TBytes oldVersions[] = {{0x00, 0x05, 0x10, 0x00}, {0x00, 0x07}, {0x00}, {}};
  for (const TBytes& body : oldVersions)
    EXPECT_EQ(ReaderErrorCode([&] { TBOFRecord(BiffIds::BOF, body); }), 16);
  // A short BIFF8 body reads 0 past its end rather than failing the load.
  EXPECT_EQ(TBOFRecord(BiffIds::BOF, TBytes{0x00, 0x06, 0x10}).Get_BOFType(), 0);
}

TEST(BOFRecordTest, ConvertedFromOlderFormats) {
  struct Case {
    TBytes biff5;
    TBytes expected;
  };
  // Only the type word passes into the template: the trailing 0x11..0x44 bytes are dropped, and
  // type 0x0005 gives exactly the template body.
  const Case cases[] = {
      {{0x00, 0x05, 0x05, 0x00, 0x11, 0x22, 0x33, 0x44}, TBOFRecord::Template()},
      {{0x00, 0x05, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44}, WithType(0x0010)},
      {{0x00, 0x05, 0x06, 0x00}, WithType(0x0006)},
  };
  for (const Case& c : cases) {
    const auto bof = TBOFRecord::CreateFromBiff5(c.biff5);
    EXPECT_EQ(bof->Get_GetId(), BiffIds::BOF);
    EXPECT_EQ(bof->Data(), c.expected);
  }
  EXPECT_EQ(TBOFRecord::CreateSheetFromBiff2_4()->Data(), WithType(BofType::Worksheet));
}

TEST(BOFRecordTest, EmptyWorkbookFollowsVersionAndBuild) {
  struct Case {
    int32_t version, build;
    uint16_t buildWord;
    uint8_t byte9, byte10, byte13;
  };
  // A build of -1 leaves the template's build word of 8106, and bytes 9, 10 and 13 differ between
  // builds 14419 and 14420 of version 6.
  const Case cases[] = {
      {6, 14420, 14420, 0x00, 2, 8},  // high bits of byte 9 cleared
      {6, 14419, 14419, 0xC0, 1, 7},  // high bits set
      {5, -1, 8106, 0x00, 1, 6},      // template build kept
      {4, -1, 8106, 0x00, 1, 4},      // template unchanged
  };
  for (const Case& c : cases) {
    // Version and build are merged into one trace value, so 6 and 14420 print as 614420 in a
    // failure.
    SCOPED_TRACE(c.version * 100000 + c.build);
    const auto bof = TBOFRecord::CreateEmptyWorkbook(c.version, c.build);
    const TBytes& b = bof->Data();
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(b[4] | (b[5] << 8), c.buildWord);
    EXPECT_EQ(b[9], c.byte9);
    EXPECT_EQ(b[10], c.byte10);
    EXPECT_EQ(b[13], c.byte13);
  }
  // For version 4 every byte of the body, not only the four checked above, must equal the
  // template.
  EXPECT_EQ(TBOFRecord::CreateEmptyWorkbook(4, -1)->Data(), TBOFRecord::Template());
}

// The version that last saved a file, as the BOF's history byte says it: the model's own
// BOFs, made from a package's fileVersion, and bytes other writers put there.
TEST(BOFRecordTest, TheLastSavingVersionComesFromTheHistoryByte) {
  // Each workbook made by CreateEmptyWorkbook is read back through the history byte; versions 2
  // and 4 both come out as v2007.
  struct Made {
    int32_t version, build;
    TExcelFileFormat format;
  } made[] = {
      {4, -1, TExcelFileFormat::v2007},    {5, 9303, TExcelFileFormat::v2010},
      {6, 14419, TExcelFileFormat::v2013}, {6, 14420, TExcelFileFormat::v2016},
      {7, 22228, TExcelFileFormat::v2016}, {2, -1, TExcelFileFormat::v2007},
  };
  for (const Made& c : made) {
    SCOPED_TRACE(c.version * 100000 + c.build);
    EXPECT_EQ(TBOFRecord::CreateEmptyWorkbook(c.version, c.build)->Get_ExcelFileFormat(), c.format);
  }
  using F = TExcelFileFormat;
  const F byHistory[16] = {F::v2003, F::v2003, F::v2003, F::v2003, F::v2007, F::v2007, F::v2010, F::v2013,
                           F::v2016, F::v2019, F::v2019, F::v2019, F::v2019, F::v2019, F::v2019, F::v2019};
  // Every value of the low four bits is tried against its table entry, with 0xA0 set above them.
  for (uint8_t saved = 0; saved < 16; ++saved) {
    TBytes body = TBOFRecord::Template();
    body[13] = static_cast<uint8_t>(0xA0 | saved);  // the high bits are not the version's
    EXPECT_EQ(TBOFRecord(BiffIds::BOF, body).Get_ExcelFileFormat(), byHistory[saved]) << int(saved);
  }
  // A BOF of the first BIFF8 writers, without the history fields.
  EXPECT_EQ(TBOFRecord(BiffIds::BOF, TBytes{0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D, 0xCC, 0x07}).Get_ExcelFileFormat(),
            TExcelFileFormat::v2003);
}

TEST(BOFRecordTest, EmptyWorksheetTypes) {
  // Indexes 0 and 2 must both give type 0x0010.
  const uint16_t expected[] = {0x0010, 0x0020, 0x0010, 0x0040, 0x0005};
  for (int32_t sheetType = 0; sheetType < 5; ++sheetType)
    EXPECT_EQ(TBOFRecord::CreateEmptyWorksheet(sheetType)->Get_BOFType(), expected[sheetType]);
}

// A body of eighteen zero bytes must read its width and height as 1, not 0.
TEST(Window1RecordTest, DefaultsAndZeroSizes) {
  const TWindow1Record w;
  EXPECT_EQ(w.Get_dxWin(), 20985);
  EXPECT_EQ(w.Get_dyWin(), 12615);
  EXPECT_EQ(w.Get_Options(), 0x38);
  EXPECT_EQ(w.Get_TabRatio(), 600);
  const TWindow1Record zero(BiffIds::Window1, TBytes(18, 0));
  EXPECT_EQ(zero.Get_dxWin(), 1);
  EXPECT_EQ(zero.Get_dyWin(), 1);
}

// Moving the active sheet to 3 must clear the first visible tab and leave 1 in the word at offset
// 14.
TEST(Window1RecordTest, ActiveSheetResetsTheTabBar) {
  TWindow1Record w;
  w.Set_FirstSheetVisible(2);
  w.Set_ActiveSheet(3);
  EXPECT_EQ(w.Get_ActiveSheet(), 3);
  EXPECT_EQ(w.Get_FirstSheetVisible(), 0);
  EXPECT_EQ(w.GetWord(14), 1);
}

// A WINDOW1 cut short by its writer is completed with the default values before the
// active sheet is written, instead of being written past its end.
TEST(Window1RecordTest, ShortBodyFromAFileIsExtendedBeforeWriting) {
  // Bytes 4 and 5 (0x00, 0x10) are read as dxWin 0x1000 and kept after the extension, while dyWin
  // and TabRatio take their defaults.
  TWindow1Record w(BiffIds::Window1, TBytes{0x10, 0x00, 0x20, 0x00, 0x00, 0x10});
  EXPECT_EQ(w.Get_ActiveSheet(), 0);
  w.Set_ActiveSheet(2);
  ASSERT_EQ(w.Get_DataSize(), 18);
  EXPECT_EQ(w.Get_xWin(), 0x10);
  EXPECT_EQ(w.Get_dxWin(), 0x1000);
  EXPECT_EQ(w.Get_dyWin(), 12615);
  EXPECT_EQ(w.Get_ActiveSheet(), 2);
  EXPECT_EQ(w.Get_TabRatio(), 600);
}

TEST(DimensionsRecordTest, FieldsAsStoredAndShortBodyReadsZero) {
  // Rows are 32-bit and columns 16-bit: 0x10, 0x27 reads as row 10000, and 0x05, 0x01 reads as
  // column 0x0105.
  const TDimensionsRecord d(BiffIds::Dimensions,
                            TBytes{1, 0, 0, 0, 0x10, 0x27, 0, 0, 2, 0, 0x05, 0x01, 0, 0});
  EXPECT_EQ(d.FirstRow(), 1u);
  EXPECT_EQ(d.LastRow(), 10000u);
  EXPECT_EQ(d.FirstCol(), 2);
  EXPECT_EQ(d.LastCol(), 0x0105);
  // With five bytes the last-row field lacks three of its bytes, so it reads 0, as does the last
  // column.
  const TDimensionsRecord shortOne(BiffIds::Dimensions, TBytes{1, 0, 0, 0, 5});
  EXPECT_EQ(shortOne.LastRow(), 0u);
  EXPECT_EQ(shortOne.LastCol(), 0);
}

// Clone must return the record's own class, so a WINDOW1 keeps active sheet 4 and a BOF stays a
// TBOFRecord.
TEST(SectionRecordsTest, CopiesKeepTheirClass) {
  TWindow1Record w;
  w.Set_ActiveSheet(4);
  const auto copy = TBaseRecord::Clone(&w, nullptr);
  const auto* w2 = dynamic_cast<const TWindow1Record*>(copy.get());
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->Get_ActiveSheet(), 4);
  const auto bof = TBOFRecord::CreateEmptyWorksheet(1);
  EXPECT_NE(dynamic_cast<const TBOFRecord*>(TBaseRecord::Clone(bof.get(), nullptr).get()), nullptr);
}

}  // namespace
}  // namespace moravex
