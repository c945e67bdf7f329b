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
// - fractions.xlsx, fractions_biff.xls (the same sheet saved by the other program): numbers
//   under fraction formats show a whole part and a fraction. The other program keeps no
//   fraction with a percent sign in its own file: that row is General in the .xls.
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

// Where the fraction rules hold against the other program, which blanks the whole width of a
// blank numerator and denominator, rounds half down and shows "#FMT" for 1E20.
constexpr const char* kBlankFraction =
    "a blank numerator shows no bar and no denominator: what stays is the whole part's text "
    "and the space of the numerator's blank \"?\" (\"# ?/?\" with 5: \"5\" and two spaces)";
constexpr const char* kZeroFraction =
    "a number shown as zero appends its \"0\" to the blank text of the whole part (\"# ?/?\": "
    "the literal space, \"0\", the blank numerator's space), or without a whole part to the "
    "numerator's blank \"?\" (\" 0/1\")";
constexpr const char* kConvergent =
    "the denominator is the last convergent of the continued fraction within the placeholders "
    "(15/106 of 0.14159 needs three digits, so 1/7), the blank \"?\" of a denominator moving to "
    "its end; the other program searches every denominator up to 99";
constexpr const char* kTiesToEven =
    "a fixed denominator takes the nearest numerator, ties to even: 3.5 eighths is 4";
constexpr const char* kLargeFraction =
    "a number too large for a fraction shows its digits under the whole part (15 significant), "
    "with the spaces of the blank numerator";
constexpr const char* kPercentFraction =
    "a percent sign in the run scales the number before the fraction is taken: 0.0525 is 5 1/4 "
    "percent; the other program shows the number unformatted";

const TGoldenDifference kShownDifferences[] = {
    {"general", 9, "9E-5,small", kShortGeneral},
    {"general", 10, "1E+15,one followed by 15 zeros", kShortGeneral},
    {"eras", 1, "1/1/2019,format [$-ja-JP]ggge\xE5\xB9\xB4m\xE6\x9C\x88" "d\xE6\x97\xA5", kEra},
    {"eras", 2, "1/1/2019,\"format [$-411]ggge\"\"\xE5\xB9\xB4\"\"m\"\"\xE6\x9C\x88\"\"d\"\"\xE6\x97\xA5\"\"\"", kEra},
    {"eras", 3, "1/1/2019,\"format gggee\"\"\xE5\xB9\xB4\"\"mm\"\"\xE6\x9C\x88\"\"dd\"\"\xE6\x97\xA5\"\"\"", kEra},
    {"eras", 5, "1/1/2019,format e/m/d", kEra},
    {"fractions", 3, "5  ,# ?/? with 5", kBlankFraction},
    {"fractions", 5, " 0 ,# ?/? with 0", kZeroFraction},
    {"fractions", 7, "3  ,# ?/? with 2.9999", kBlankFraction},
    {"fractions", 8, "100000000000000000000  ,# ?/? with 1e+20", kLargeFraction},
    {"fractions", 9, " 0 ,# ?/? with 0.01", kZeroFraction},
    {"fractions", 12, " 0/1,?/? with 0", kZeroFraction},
    {"fractions", 14, "3  1/7 ,# ?\?/?\? with 3.14159", kConvergent},
    {"fractions", 19, "4/8,?/8 with 0.4375", kTiesToEven},
    {"fractions", 22, "6  ,# ?/8 with 5.99", kBlankFraction},
    {"fractions", 25, "0  ,0 ?/16 with 0", kBlankFraction},
    {"fractions", 27, "5 1/4%,# ?/?% with 0.0525", kPercentFraction},
    {"fractions_biff", 3, "5  ,# ?/? with 5", kBlankFraction},
    {"fractions_biff", 5, " 0 ,# ?/? with 0", kZeroFraction},
    {"fractions_biff", 7, "3  ,# ?/? with 2.9999", kBlankFraction},
    {"fractions_biff", 8, "100000000000000000000  ,# ?/? with 1e+20", kLargeFraction},
    {"fractions_biff", 9, " 0 ,# ?/? with 0.01", kZeroFraction},
    {"fractions_biff", 12, " 0/1,?/? with 0", kZeroFraction},
    {"fractions_biff", 14, "3  1/7 ,# ?\?/?\? with 3.14159", kConvergent},
    {"fractions_biff", 19, "4/8,?/8 with 0.4375", kTiesToEven},
    {"fractions_biff", 22, "6  ,# ?/8 with 5.99", kBlankFraction},
    {"fractions_biff", 25, "0  ,0 ?/16 with 0", kBlankFraction},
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
  EXPECT_EQ(ShownFixtures().size(), 8u);
}

}  // namespace
}  // namespace moravex
