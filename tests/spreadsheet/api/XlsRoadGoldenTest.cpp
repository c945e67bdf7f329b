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

constexpr const char* kBoolean =
    "a Boolean prints its word (the cached result of =D8>100 in D10, the constant in E13); "
    "the other program writes its Boolean format as a FORMAT record \"General\" (id 166) and "
    "then shows every Boolean as 0 or 1";

const TGoldenDifference kDifferences[] = {
    {"libreoffice", 11, ",,,FALSE,,", kBoolean},
    {"libreoffice", 14, ",,,Pencils x 12,FALSE,", kBoolean},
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
