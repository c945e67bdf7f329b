/*
 * Checks that TRowRecord reads a row's height, options, flags and XF from a BIFF ROW body or from
 * xlsx attributes, limits out-of-range values and raises error 14 on short bodies. RowBody builds
 * the 16-byte body. A TBiff8XFMap turns the file's XF numbers into cell XF numbers. IsModified
 * compares a row with the sheet's default height and hidden state.
 */
#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// A BIFF ROW body for row 0 with the given height word, option byte and word at 14.
TxBaseRecord RowBody(uint16_t height, uint8_t options, uint16_t word14) {
  // Height goes in at offset 6, the word that ReservedWord returns at 10, the option byte at 12
  // and the flag word at 14.
  return TxBaseRecord(TRowRecord::Id, TBytes{0, 0, 0, 0, 1, 0, static_cast<uint8_t>(height),
                                             static_cast<uint8_t>(height >> 8), 0, 0, 0x34, 0x12, options, 1,
                                             static_cast<uint8_t>(word14), static_cast<uint8_t>(word14 >> 8)});
}

TEST(RowRecord, ReadsHeightOptionsAndFlagsFromBiff) {
  TRowRecord hidden(RowBody(0x80FF, 0x20, 0), nullptr);
  EXPECT_EQ(hidden.Height(), 255);  // bits 14-15 dropped
  EXPECT_TRUE(hidden.IsHidden());
  EXPECT_EQ(hidden.ReservedWord(), 0x1234);
  // Option 0x40 marks a custom height.
  TRowRecord custom(RowBody(0x3FFF, 0x40, 0), nullptr);
  EXPECT_EQ(custom.Options() & TRowRecord::CustomHeight, TRowRecord::CustomHeight);
  EXPECT_EQ(custom.Height(), 8192);  // 16383 twips limited
  // Word 0x300F holds XF 15 and sets bits 12 and 13, which read as thick top and bottom.
  TRowRecord flags(RowBody(255, 0x80, 0x300F), nullptr);
  EXPECT_TRUE(flags.ThickTop());
  EXPECT_TRUE(flags.ThickBottom());
  EXPECT_FALSE(flags.Phonetic());
  EXPECT_EQ(flags.XF(), 15);  // without a map the raw number
}

TEST(RowRecord, FormattedRowsTakeTheirXFThroughTheFileMap) {
  // XF numbers 0-5 are style XFs, 6-15 cell XFs 0-9: number 15 is cell XF 9.
  TXFRecordList styleXFs, cellXFs;
  TBiff8XFMap map(styleXFs, cellXFs);
  for (int i = 0; i < 16; ++i) {
    TXFRecord::TXlsxFields fields;
    // The first six count as style XFs, so the next ten become cell XFs 0-9.
    fields.IsStyle = i < 6;
    map.Add(TXFRecord::CreateFromXlsx(fields));
  }
  TRowRecord formatted(RowBody(255, 0x80, 0x300F), &map);
  EXPECT_EQ(formatted.XF(), 9);
  EXPECT_TRUE(formatted.ThickTop());
  EXPECT_TRUE(formatted.ThickBottom());
  // Without option 0x80 the XF in the flag word is ignored and the row gets 0.
  EXPECT_EQ(TRowRecord(RowBody(255, 0x00, 0x300F), &map).XF(), 0);
}

TEST(RowRecord, ShortBodiesRaiseErrorReadingRecord) {
  // Every size is short of the 16-byte body; at 15, one missing byte is enough.
  for (size_t size : {0u, 12u, 13u, 15u}) {
    SCOPED_TRACE(size);
    TBytes data(size, 0);
    EXPECT_EQ(ReaderErrorCode([&] { TRowRecord r(TxBaseRecord(TRowRecord::Id, data), nullptr); }), 14);
  }
}

TEST(RowRecord, XlsxAttributesAreLimited) {
  // A height of 9000 is limited to 8192, as in BIFF reading.
  TRowRecord tall(7, true, 9000, true, false, true, 9, false, true, false);
  EXPECT_EQ(tall.Height(), 8192);
  EXPECT_EQ(tall.XF(), 7);
  EXPECT_EQ(tall.Options(), TRowRecord::Hidden | TRowRecord::CustomHeight | TRowRecord::Formatted | 1);
  EXPECT_TRUE(tall.ThickTop());
  EXPECT_EQ(TRowRecord(7, false, -5, false, false, false, 0, false, false, false).XF(), 0);
  EXPECT_EQ(TRowRecord(7, false, -5, false, false, false, 0, false, false, false).Height(), 0);
  // An XF number of 70000 comes back as 0.
  EXPECT_EQ(TRowRecord(70000, true, 255, false, false, false, 0, false, false, false).XF(), 0);
}

TEST(RowRecord, ModifiedAgainstTheSheetDefaults) {
  const struct {
    uint16_t height;
    uint8_t options;
    bool hiddenByDefault;
    bool modified;
  } cases[] = {
      {255, 0x00, false, false}, {300, 0x00, false, true}, {255, 0x20, false, true},
      {255, 0x01, false, true},  {255, 0x00, true, true},  {255, 0x20, true, false},
      {255, 0x08, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.height) + " " + ::testing::PrintToString(int(c.options)));
    // XF and flags play no part.
    TRowRecord row(RowBody(c.height, c.options, 0x7FFF), nullptr);
    // Rows count as modified when their height or hidden state differs from the defaults or when
    // another option bit such as 0x01 or 0x08 is set. Hidden matching a hidden default is
    // unmodified.
    EXPECT_EQ(row.IsModified(255, c.hiddenByDefault), c.modified);
  }
}

}  // namespace
}  // namespace moravex
