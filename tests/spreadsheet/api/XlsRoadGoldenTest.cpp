// Real .xls workbooks from three writers (tests/fixtures/xlsroad, made by
// make_xlsroad_fixtures.py), opened by name and saved as text: the active sheet must come
// out as the other program's "as shown" CSV of it, made under en_US.
//
// kDifferences below lists where the export holds against the golden text, each with its
// reason (GoldenExport.h says how the list is checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GoldenExport.h"

namespace moravex {
namespace {

using testing::TGoldenDifference;

const std::filesystem::path kFolder = std::filesystem::path(MORAVEX_FIXTURES) / "xlsroad";

constexpr const char* kTrailing =
    "formatted blank cells count for the used area and rows holding only a row record (a "
    "height, a hidden row) for the row count, so the export prints their empty fields and "
    "lines of delimiters; the other program leaves both out";

constexpr const char* kBoolean =
    "a Boolean prints its word (the cached result of =D8>100 in D10, the constant in E13); "
    "the other program writes its Boolean format as a FORMAT record \"General\" (id 166) and "
    "then shows every Boolean as 0 or 1";

const TGoldenDifference kDifferences[] = {
    {"libreoffice", 11, ",,,FALSE,,", kBoolean},
    {"libreoffice", 14, ",,,Pencils x 12,FALSE,", kBoolean},
    {"trailing", 1, "row 1,0,even,,,,", kTrailing},
    {"trailing", 2, "row 2,1.5,odd,,,,", kTrailing},
    {"trailing", 3, "row 3,3,even,,,,", kTrailing},
    {"trailing", 4, "row 4,4.5,odd,,,,", kTrailing},
    {"trailing", 5, ",,,,,,", kTrailing},
    {"trailing", 6, ",,,,,,", kTrailing},
    {"trailing", 7, ",,,,,,", kTrailing},
    {"trailing", 8, ",,,,,,", kTrailing},
    {"trailing", 9, ",,,,,,", kTrailing},
    {"trailing", 10, ",,,,,,", kTrailing},
    {"trailing", 11, ",,,,,,", kTrailing},
    {"trailing", 12, ",,,,,,", kTrailing},
};

std::vector<std::string> Fixtures() { return testing::GoldenFixtures(kFolder, ".xls"); }

class XlsRoadGoldenTest : public testing::TGoldenExportTest {};

TEST_P(XlsRoadGoldenTest, TheActiveSheetSavesAsTheOtherProgramShowsIt) {
  testing::ExpectExportEqualsGolden(kFolder, GetParam(), ".xls", kDifferences);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsRoadGoldenTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param; });

TEST(XlsRoadGoldenFixtures, EveryWorkbookHasItsGoldenText) {
  EXPECT_EQ(Fixtures().size(), 5u);
}

}  // namespace
}  // namespace moravex
