// The tab colour of a BIFF8 sheet's SHEETEXT record answers as an XML tabColor of the same
// colour does: a theme colour with its tint, an RGB colour opaque with its tint; the palette
// index only where the record has no such colour.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/BiffBuilder.h"
#include "spreadsheet/xls/KeptRecordSettings.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;

constexpr uint16_t SheetExt = 0x0862;
constexpr uint32_t Indexed = 1, Rgb = 2, Theme = 3;

// The long form: the future-record header, its size, the palette index twice (plain and
// with the options), then the full colour: its kind, value and tint.
TBytes LongForm(uint8_t paletteIndex, uint32_t kind, uint32_t value, double tint) {
  TBytes b(12, 0);
  TBiffBuilder::Set16(b, 0, SheetExt);
  TBiffBuilder::Put32(b, 0x28);
  TBiffBuilder::Put32(b, paletteIndex);
  TBiffBuilder::Put32(b, paletteIndex);
  TBiffBuilder::Put32(b, kind);
  TBiffBuilder::Put32(b, value);
  uint8_t bytes[8];
  std::memcpy(bytes, &tint, 8);
  b.insert(b.end(), bytes, bytes + 8);
  return b;
}

std::optional<TExcelColor> TabColorOf(const TBytes& record) {
  TWorkbookGlobals globals(nullptr);
  TWorkSheet sheet(globals, NewSheetGuid());
  sheet.MiscRecords().Add(std::make_unique<TxBaseRecord>(SheetExt, record));
  DecodeKeptSheetSettings(sheet);
  return sheet.Settings().TabColor;
}

TEST(KeptSheetExt, TheFullColourWithItsTintAnswersAsTheXmlRoadDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* Name;
    TBytes Record;
    std::optional<TExcelColor> Expected;
  } const cases[] = {
      // tabColor theme="4" tint="-0.25" on the XML road.
      {"theme with tint", LongForm(10, Theme, 4, -0.25), TExcelColor::FromTheme(4, -0.25)},
      {"last theme colour", LongForm(10, Theme, 11, 0.5), TExcelColor::FromTheme(11, 0.5)},
      // tabColor rgb="001F4E79" tint="0.4": made opaque, the tint kept.
      {"rgb with tint", LongForm(10, Rgb, 0x00794E1F, 0.4), TExcelColor::FromArgb(0xFF1F4E79, 0.4)},
      {"rgb without tint", LongForm(10, Rgb, 0x00794E1F, 0), TExcelColor::FromRgb(0x1F4E79)},
      // A tint that is no number would make the colour unequal to itself.
      {"no-number tint", LongForm(10, Theme, 4, nan), TExcelColor::FromTheme(4, 0)},
      // No theme colour past 11, and an indexed full colour: the palette index (10 is the
      // default palette's third entry, pure red).
      {"theme past the theme colours", LongForm(10, Theme, 12, 0.5), TExcelColor::FromRgb(0xFF0000)},
      {"indexed full colour", LongForm(10, Indexed, 10, 0.5), TExcelColor::FromRgb(0xFF0000)},
      {"no colour at all", LongForm(0x7F, Indexed, 0x7F, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TabColorOf(c.Record), c.Expected);
  }
}

TEST(KeptSheetExt, ARecordCutBeforeTheTintGivesThePaletteColour) {
  TBytes cut = LongForm(10, Theme, 4, -0.25);
  cut.resize(cut.size() - 4);  // half the tint gone
  EXPECT_EQ(TabColorOf(cut), TExcelColor::FromRgb(0xFF0000));
}

}  // namespace
}  // namespace moravex
