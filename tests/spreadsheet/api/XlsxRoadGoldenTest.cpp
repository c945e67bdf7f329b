// Real .xlsx workbooks from four writers and a strict twin (tests/fixtures/xlsx, made by
// make_xlsx_fixtures.py), opened by name with automatic detection and saved as text: the
// active sheet must come out as the other program's "as shown" CSV of it, made under en_US.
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

const std::filesystem::path kFolder = std::filesystem::path(MORAVEX_FIXTURES) / "xlsx";

constexpr const char* kNoCachedResult =
    "the writer stores its formulas (the running balance in D3:D6, the text formula, the SUM "
    "and the comparison in row 8) as <f>...</f><v></v>, with no cached result, and asks for a "
    "full recalculation on load; the other program recalculates, while this program has no "
    "calculation engine and prints a formula without a cached result as an empty field";

constexpr const char* kExponent =
    "1e20 under General: the number-format engine writes the exponent with the digits it "
    "needs (at least two), the other program pads it to three";

const TGoldenDifference kDifferences[] = {
    {"openpyxl", 3, "3/5/2024,Smith & Sons <Hardware>,-42.50,,TRUE,x&yABC", kNoCachedResult},
    {"openpyxl", 4, "2024-03-09,  Caf\xC3\xA9 Noord  ,-6.95,,FALSE, leading blank", kNoCachedResult},
    {"openpyxl", 5, "3/15/2024,PAYROLL ALDERWOOD,\"2,150.00\",,TRUE,trailing blank ", kNoCachedResult},
    {"openpyxl", 6, "2024-03-20,Transfer to savings,-300.10,,FALSE,0012", kNoCachedResult},
    {"openpyxl", 8, "Total,,,,,", kNoCachedResult},
    {"openpyxl", 9, "0.3,1E+20,12.50%,,,", kExponent},
};

std::vector<std::string> Fixtures() { return testing::GoldenFixtures(kFolder, ".xlsx"); }

class XlsxRoadGoldenTest : public testing::TGoldenExportTest {};

TEST_P(XlsxRoadGoldenTest, TheActiveSheetSavesAsTheOtherProgramShowsIt) {
  testing::ExpectExportEqualsGolden(kFolder, GetParam(), ".xlsx", kDifferences);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxRoadGoldenTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param; });

TEST(XlsxRoadGoldenFixtures, EveryWorkbookHasItsGoldenText) {
  EXPECT_EQ(Fixtures().size(), 5u);
}

}  // namespace
}  // namespace moravex
