// Real Excel 5/95 workbooks, Excel 2 worksheets and hand-built Excel 3 and 4 worksheets
// (tests/fixtures/older, made by make_older_fixtures.py and make_older_bare_fixtures.py), opened
// by name and saved as text: the active sheet must come out as the other program's "as
// shown" CSV of it, made under en_US.
//
// kDifferences lists where the export holds against the golden text, each with its reason
// (GoldenExport.h says how the list is checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GoldenExport.h"

namespace moravex {
namespace {

using testing::TGoldenDifference;

const std::filesystem::path kFolder = std::filesystem::path(MORAVEX_FIXTURES) / "older";

const TGoldenDifference kDifferences[] = {
    {"gnumeric7", 7, "TRUE,,,,",
     "a Boolean prints its word; the other program shows a Boolean under the General format as 1"},
    {"sheetjs5", 5, "1.5,TRUE,x", "a Boolean prints its word, as above"},
    {"sheetjs2", 5, "1.5,TRUE,x", "a Boolean prints its word, as above"},
    {"built3", 2, "1/5/26,Caf\xC3\xA9,-3.50,25.0%,TRUE,", "a Boolean prints its word, as above"},
    {"built3", 3, "2026-01-06,Salary,\"2,500.00\",10.0%,FALSE,", "a Boolean prints its word, as above"},
    {"built3", 4, "1/7/26,Rent \xE2\x82\xAC,-812.75,100.0%,TRUE,", "a Boolean prints its word, as above"},
    {"built3", 5, "Caf\xC3\xA9!,Total,\"1,683.75\",0.350,TRUE,",
     "a formula's cached Boolean prints its word, as above"},
    {"built4", 2, "1/5/26,Caf\xC3\xA9,-3.50,25.0%,TRUE,", "a Boolean prints its word, as above"},
    {"built4", 3, "2026-01-06,Salary,\"2,500.00\",10.0%,FALSE,", "a Boolean prints its word, as above"},
    {"built4", 4, "1/7/26,Rent \xE2\x82\xAC,-812.75,100.0%,TRUE,", "a Boolean prints its word, as above"},
    {"built4", 5, "Caf\xC3\xA9!,Total,\"1,683.75\",0.350,TRUE,",
     "a formula's cached Boolean prints its word, as above"},
};

std::vector<std::string> Fixtures() { return testing::GoldenFixtures(kFolder, ".xls"); }

class OlderGoldenTest : public testing::TGoldenExportTest {};

TEST_P(OlderGoldenTest, TheActiveSheetSavesAsTheOtherProgramShowsIt) {
  testing::ExpectExportEqualsGolden(kFolder, GetParam(), ".xls", kDifferences);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OlderGoldenTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace moravex
