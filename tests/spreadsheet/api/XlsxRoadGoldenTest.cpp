// Real .xlsx workbooks from four writers and a strict twin (tests/fixtures/xlsx, made by
// make_xlsx_fixtures.py), opened by name with automatic detection and saved as text: the
// active sheet must come out as the other program's "as shown" CSV of it, made under en_US.
//
// Where the export prints what the other program does not, kDifferences below holds the
// export's line with the reason; every other line must be equal. An entry that no longer
// differs from the golden text, or that names a line past both texts, fails too, so the
// list cannot outlive the difference it documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "xlsx";
const std::string kBom = "\xEF\xBB\xBF";

// The en_US record the goldens were made under: month-first dates, "." and ",", and the
// 12-hour clock with AM and PM.
TFormatSettings EnUs() { return testing::UsGoldenSettings(); }

// One physical line (the text between two line feeds) where the export holds against the
// golden text. Line is 1-based in the export; a line past the golden text's end is one the
// export adds.
struct TDifference {
  const char* Fixture;
  int Line;
  const char* Ours;
  const char* Reason;
};

constexpr const char* kNoCachedResult =
    "the writer stores its formulas (the running balance in D3:D6, the text formula, the SUM "
    "and the comparison in row 8) as <f>...</f><v></v>, with no cached result, and asks for a "
    "full recalculation on load; the other program recalculates, while this program has no "
    "calculation engine and prints a formula without a cached result as an empty field";

constexpr const char* kExponent =
    "1e20 under General: the number-format engine writes the exponent with the digits it "
    "needs (at least two), the other program pads it to three";

const TDifference kDifferences[] = {
    {"openpyxl", 3, "3/5/2024,Smith & Sons <Hardware>,-42.50,,TRUE,x&yABC", kNoCachedResult},
    {"openpyxl", 4, "2024-03-09,  Caf\xC3\xA9 Noord  ,-6.95,,FALSE, leading blank", kNoCachedResult},
    {"openpyxl", 5, "3/15/2024,PAYROLL ALDERWOOD,\"2,150.00\",,TRUE,trailing blank ", kNoCachedResult},
    {"openpyxl", 6, "2024-03-20,Transfer to savings,-300.10,,FALSE,0012", kNoCachedResult},
    {"openpyxl", 8, "Total,,,,,", kNoCachedResult},
    {"openpyxl", 9, "0.3,1E+20,12.50%,,,", kExponent},
};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines between line feeds; a text ending in a line feed has no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The golden lines with the export's own lines of kDifferences put in.
std::vector<std::string> Expected(const std::string& fixture, std::vector<std::string> golden) {
  const size_t goldenCount = golden.size();
  for (const TDifference& d : kDifferences) {
    if (fixture != d.Fixture) continue;
    const auto at = static_cast<size_t>(d.Line - 1);
    if (at < goldenCount) {
      EXPECT_NE(golden[at], d.Ours) << fixture << " line " << d.Line << ": listed, but the golden text agrees";
    } else {
      EXPECT_EQ(at, golden.size()) << fixture << " line " << d.Line << ": an added line must follow the last one";
    }
    if (at < golden.size())
      golden[at] = d.Ours;
    else
      golden.push_back(d.Ours);
  }
  return golden;
}

const char* ReasonOf(const std::string& fixture, int line) {
  for (const TDifference& d : kDifferences)
    if (fixture == d.Fixture && d.Line == line) return d.Reason;
  return nullptr;
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(kFolder)) {
    const fs::path& p = item.path();
    if (p.extension() == ".xlsx" && fs::exists(kFolder / (p.stem().string() + ".golden.csv")))
      names.push_back(p.stem().string());
  }
  return names;
}

class XlsxRoadGoldenTest : public ::testing::TestWithParam<std::string> {
 protected:
  TVevoZedFormatSettings FSettings{u"en_US", EnUs()};
  TCurrentSettingsScope FScope{FSettings};
};

TEST_P(XlsxRoadGoldenTest, TheActiveSheetSavesAsTheOtherProgramShowsIt) {
  const std::string name = GetParam();
  TXlsFile file;
  file.Open((kFolder / (name + ".xlsx")).u16string());
  TMemoryStream out;
  file.Save(out, TFileFormats::Text, u',', NoEncoding);
  const std::string text(out.Bytes());
  ASSERT_EQ(text.substr(0, 3), kBom);
  const std::vector<std::string> ours = Lines(text.substr(3));
  const std::vector<std::string> expected = Expected(name, Lines(FileText(kFolder / (name + ".golden.csv"))));
  for (size_t i = 0; i < std::max(ours.size(), expected.size()); ++i) {
    const char* reason = ReasonOf(name, int(i + 1));
    EXPECT_EQ(i < ours.size() ? ours[i] : "<no line>", i < expected.size() ? expected[i] : "<no line>")
        << name << " line " << i + 1 << (reason ? std::string("; listed difference: ") + reason : std::string());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxRoadGoldenTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param; });

TEST(XlsxRoadGoldenFixtures, EveryWorkbookHasItsGoldenText) {
  EXPECT_EQ(Fixtures().size(), 5u);
}

}  // namespace
}  // namespace moravex
