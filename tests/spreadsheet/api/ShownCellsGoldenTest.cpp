// Workbooks whose cells once exported wrong or never finished exporting
// (tests/fixtures/display, made by make_display_fixtures.py), opened by name and saved as
// text: the sheet must come out as the other program's "as shown" CSV of it, made under
// en_US.
//
// - styled_edge.xlsx, styled_edge_biff.xls: formatted blanks at the sheet's last cell; only
//   the three rows and columns of values are exported, in a moment and a few MB.
// - general.xlsx: a General number whose short text would stand for another number shows
//   all its digits.
// - builtin_ids.xlsx: ids 27-36 and 50-58 without a FORMAT record show a date, 32-35 a time.
// - eras.xlsx: a date under era codes shows the local date.
// - dates1904.xlsx: a time of day alone in a 1904 workbook stays that time.
//
// kShownDifferences lists where the export holds against the golden text, each with its
// reason (GoldenExport.h says how the list is checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GoldenExport.h"

namespace moravex {
namespace {

using testing::TGoldenDifference;

const std::filesystem::path kShownFolder = std::filesystem::path(MORAVEX_FIXTURES) / "display";

constexpr const char* kShortGeneral =
    "a number under General keeps its short text (10 significant digits, scientific below "
    "0.0001 and from 1E11) when that text reads back as the very number; the other program "
    "writes it in full";

constexpr const char* kEra =
    "a date run holding an era code (\"g\", \"e\") shows the local short date, there being no "
    "era rules here; the other program writes Japanese eras, or the serial number where it "
    "does not read the locale block";

const TGoldenDifference kShownDifferences[] = {
    {"general", 9, "9E-5,small", kShortGeneral},
    {"general", 10, "1E+15,one followed by 15 zeros", kShortGeneral},
    {"eras", 1, "1/1/2019,format [$-ja-JP]ggge\xE5\xB9\xB4m\xE6\x9C\x88" "d\xE6\x97\xA5", kEra},
    {"eras", 2, "1/1/2019,\"format [$-411]ggge\"\"\xE5\xB9\xB4\"\"m\"\"\xE6\x9C\x88\"\"d\"\"\xE6\x97\xA5\"\"\"", kEra},
    {"eras", 3, "1/1/2019,\"format gggee\"\"\xE5\xB9\xB4\"\"mm\"\"\xE6\x9C\x88\"\"dd\"\"\xE6\x97\xA5\"\"\"", kEra},
    {"eras", 5, "1/1/2019,format e/m/d", kEra},
};

class ShownCellsGoldenTest : public testing::TGoldenExportTest {};

TEST_P(ShownCellsGoldenTest, TheSheetSavesAsTheOtherProgramShowsIt) {
  const std::string name = GetParam();
  const bool binary = std::filesystem::exists(kShownFolder / (name + ".xls"));
  testing::ExpectExportEqualsGolden(kShownFolder, name, binary ? ".xls" : ".xlsx", kShownDifferences);
}

std::vector<std::string> ShownFixtures() {
  std::vector<std::string> names = testing::GoldenFixtures(kShownFolder, ".xlsx");
  for (std::string& name : testing::GoldenFixtures(kShownFolder, ".xls")) names.push_back(std::move(name));
  return names;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ShownCellsGoldenTest, ::testing::ValuesIn(ShownFixtures()),
                         [](const auto& info) { return info.param; });

TEST(ShownCellsGoldenFixtures, EveryWorkbookHasItsGoldenText) {
  EXPECT_EQ(ShownFixtures().size(), 6u);
}

}  // namespace
}  // namespace moravex
