// A real workbook opened by name with automatic detection and saved as text, set line by line
// beside another program's "as shown" CSV of its active sheet (<name>.golden.csv beside it),
// made under en_US.
//
// Where the export prints what the other program does not, a list of differences holds the
// export's line with the reason; every other line must be equal. An entry that no longer
// differs from the golden text, or that names a line past both texts, fails too, so the
// list cannot outlive the difference it documents.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TestSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::testing {

// One physical line (the text between two line feeds) where the export holds against the
// golden text. Line is 1-based in the export; a line past the golden text's end is one the
// export adds.
struct TGoldenDifference {
  const char* Fixture;
  int Line;
  const char* Ours;
  const char* Reason;
};

inline std::string GoldenFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines between line feeds; a text ending in a line feed has no empty last line.
inline std::vector<std::string> GoldenLines(const std::string& text) {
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

// The golden lines with the export's own lines of the fixture's differences put in.
inline std::vector<std::string> ExpectedLines(const std::string& fixture, std::vector<std::string> golden,
                                              std::span<const TGoldenDifference> differences) {
  const size_t goldenCount = golden.size();
  for (const TGoldenDifference& d : differences) {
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

inline const char* ReasonOf(const std::string& fixture, int line, std::span<const TGoldenDifference> differences) {
  for (const TGoldenDifference& d : differences)
    if (fixture == d.Fixture && d.Line == line) return d.Reason;
  return nullptr;
}

// The stems of the workbooks in folder (files ending in extension, ".xls" or ".xlsx") that
// have their golden text.
inline std::vector<std::string> GoldenFixtures(const std::filesystem::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path& p = item.path();
    if (p.extension() == extension && std::filesystem::exists(folder / (p.stem().string() + ".golden.csv")))
      names.push_back(p.stem().string());
  }
  return names;
}

// Opens folder/<name><extension>, saves its active sheet as comma-separated text and expects
// it equal to the golden text with the listed differences put in: from a workbook that stays
// open, and from one that lets its rows go as they are written (Set_CloseAfterTextSave).
inline void ExpectExportEqualsGolden(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& extension, std::span<const TGoldenDifference> differences) {
  const std::vector<std::string> expected =
      ExpectedLines(name, GoldenLines(GoldenFileText(folder / (name + ".golden.csv"))), differences);
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing after the save" : "kept open");
    TXlsFile file;
    file.Set_CloseAfterTextSave(closing);
    file.Open((folder / (name + extension)).u16string());
    TMemoryStream out;
    file.Save(out, TFileFormats::Text, u',', NoEncoding);
    const std::string text(out.Bytes());
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const std::vector<std::string> ours = GoldenLines(text.substr(3));
    for (size_t i = 0; i < std::max(ours.size(), expected.size()); ++i) {
      const char* reason = ReasonOf(name, int(i + 1), differences);
      EXPECT_EQ(i < ours.size() ? ours[i] : "<no line>", i < expected.size() ? expected[i] : "<no line>")
          << name << " line " << i + 1 << (reason ? std::string("; listed difference: ") + reason : std::string());
    }
  }
}

// A test over the golden fixtures, run under the en_US record the goldens were made under:
// month-first dates, "." and ",", and the 12-hour clock with AM and PM.
class TGoldenExportTest : public ::testing::TestWithParam<std::string> {
 protected:
  TVevoZedFormatSettings FSettings{u"en_US", UsGoldenSettings()};
  TCurrentSettingsScope FScope{FSettings};
};

}  // namespace moravex::testing
