// Real .xls workbooks from three writers (tests/fixtures/xlsroad, made by
// make_xlsroad_fixtures.py), opened by name and saved as text: the active sheet must come
// out as the other program's "as shown" CSV of it, made under en_US.
//
// Where the export prints what the other program leaves out, kDifferences below holds the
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

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "xlsroad";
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

constexpr const char* kTrailing =
    "formatted blank cells count for the used area and rows holding only a row record (a "
    "height, a hidden row) for the row count, so the export prints their empty fields and "
    "lines of delimiters; the other program leaves both out";

constexpr const char* kBoolean =
    "a Boolean prints its word (the cached result of =D8>100 in D10, the constant in E13); "
    "the other program writes its Boolean format as a FORMAT record \"General\" (id 166) and "
    "then shows every Boolean as 0 or 1";

const TDifference kDifferences[] = {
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
    if (p.extension() == ".xls" && fs::exists(kFolder / (p.stem().string() + ".golden.csv")))
      names.push_back(p.stem().string());
  }
  return names;
}

class XlsRoadGoldenTest : public ::testing::TestWithParam<std::string> {
 protected:
  TVevoZedFormatSettings FSettings{u"en_US", EnUs()};
  TCurrentSettingsScope FScope{FSettings};
};

TEST_P(XlsRoadGoldenTest, TheActiveSheetSavesAsTheOtherProgramShowsIt) {
  const std::string name = GetParam();
  TXlsFile file;
  file.Open((kFolder / (name + ".xls")).u16string());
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

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsRoadGoldenTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param; });

TEST(XlsRoadGoldenFixtures, EveryWorkbookHasItsGoldenText) {
  EXPECT_EQ(Fixtures().size(), 5u);
}

}  // namespace
}  // namespace moravex
