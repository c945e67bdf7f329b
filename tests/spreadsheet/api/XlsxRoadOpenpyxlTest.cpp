// Real .xlsx workbooks, read by the workbook object and set beside what a second,
// independent reader (python3-openpyxl, through tests/fixtures/xlsx/openpyxl_view.py, whose
// docstring gives its line format) makes of the same files, run here on each of them.
//
// For every transitional fixture (openpyxl reads no strict package): the sheets (count,
// names, states, the active one, the date system), and every cell's value (a formula's
// cached result), whether it holds a formula, and its number-format string, with the same
// cells on both sides. The format string is not compared where the model's format id is a
// built-in one whose text follows the locale (5-8, 14, 22, 23-36, 41-44): the other reader
// fills in a US text for those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::TViewCellKey;
using testing::U8;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "xlsx";
const char* const kPython = "/usr/bin/python3";

struct TSeenCell {
  char Kind;  // n, d, s, b, e, k
  bool Formula;
  std::string Format;
  std::string Value;
};

struct TSeenSheet {
  char Kind;
  int32_t State;
  std::string Name;
};

struct TView : testing::TViewBook {
  std::vector<TSeenSheet> SheetList;
  std::map<TViewCellKey, TSeenCell> Cells;
};

// Standard output of a command, and whether it exited with status 0.
bool RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return pclose(pipe) == 0;
}

bool HaveOpenpyxl() {
  std::string ignored;
  return fs::exists(kPython) && RunCommand(std::string(kPython) + " -c 'import openpyxl' 2>/dev/null", ignored);
}

TView ParseView(const std::string& text) {
  TView view;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = testing::ViewFields(line);
    if (testing::ReadViewBook(f, view)) continue;
    if (f[0] == "N" && f.size() == 5) {
      view.SheetList.push_back(TSeenSheet{f[2][0], std::stoi(f[3]), testing::ViewUnescape(f[4])});
    } else if (f[0] == "C" && f.size() == 8) {
      view.Cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] =
          TSeenCell{f[4][0], f[5] == "1", testing::ViewUnescape(f[6]), testing::ViewUnescape(f[7])};
    }
  }
  return view;
}

// "" when the model's value is the value seen, else what differs.
std::string CompareValue(const TCellValue& cell, const TSeenCell& seen) {
  const TSingleFormulaValue v = cell.ToSingleFormulaValue();
  bool same = false;
  if (seen.Kind == 'd') {
    // The other reader turns dates into date objects and back, exact to the microsecond
    // (1.2e-11 of a day) but not always to the last bit of the double.
    same = testing::IsViewNumber(v) && std::fabs(v.NumberValue - testing::ViewNumber(seen.Value)) < 1e-9;
  } else if (seen.Kind == 'e') {
    same = v.Kind == TFormulaValueKind::Error && U8(TCellValue(v).ToSimpleString()) == seen.Value;
  } else {
    same = testing::SameViewValue(v, seen.Kind, seen.Value);
  }
  return same ? "" : testing::ViewValueDifference(cell, seen.Kind, seen.Value);
}

// The model keeps the general format (built-in 0) as the empty text, which the other
// reader names.
std::string FormatText(u16v modelText) { return modelText.empty() ? "General" : U8(modelText); }

bool LocaleBuiltIn(int32_t id) {
  return (id >= 5 && id <= 8) || id == 14 || id == 22 || (id >= 23 && id <= 36) || (id >= 41 && id <= 44);
}

// The visibility as the view writes it: 0 visible, 1 hidden, 2 very hidden.
int32_t ViewState(int32_t modelVisibility) { return modelVisibility == 2 ? 0 : modelVisibility == 0 ? 1 : 2; }

std::vector<std::string> Fixtures() {
  std::vector<std::string> names = {"openpyxl.xlsx", "libreoffice.xlsx", "npm_xlsx.xlsx", "gnumeric.xlsx"};
  std::vector<std::string> twins;
  for (const auto& item : fs::directory_iterator(kFolder / "statements"))
    if (item.path().extension() == ".xlsx") twins.push_back("statements/" + item.path().filename().string());
  std::sort(twins.begin(), twins.end());
  names.insert(names.end(), twins.begin(), twins.end());
  return names;
}

class XlsxRoadOpenpyxlTest : public testing::TOtherReaderTest<std::string> {
 protected:
  void SetUp() override {
    if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for " << kPython;
  }
};

TEST_P(XlsxRoadOpenpyxlTest, EveryCellEqualsTheOtherReadersView) {
  const std::string name = GetParam();
  const fs::path file = kFolder / name;
  std::string output;
  ASSERT_TRUE(RunCommand(std::string(kPython) + " '" + (kFolder / "openpyxl_view.py").string() + "' '" + file.string() + "'",
                  output))
      << "the view script failed on " << name;
  const TView view = ParseView(output);
  ASSERT_GT(view.Sheets, 0) << "no view for " << name;

  TXlsFile book;
  ASSERT_NO_THROW(book.Open(file.u16string()));
  const TWorkbookGlobals& globals = book.Workbook().Globals();

  EXPECT_EQ(book.Get_OptionsDates1904(), view.DateMode == 1);
  ASSERT_EQ(book.Get_SheetCount(), view.Sheets);
  ASSERT_EQ(view.SheetList.size(), static_cast<size_t>(view.Sheets));
  EXPECT_EQ(book.Get_ActiveSheet(), view.Active + 1);
  for (int32_t s = 0; s < view.Sheets; ++s) {
    EXPECT_EQ(U8(book.GetSheetName(s + 1)), view.SheetList[s].Name);
    EXPECT_EQ(ViewState(globals.GetSheetVisible(s)), view.SheetList[s].State) << "sheet " << s;
  }

  CompareEveryCell(book, name, view.Sheets, view.Cells,
                   [&](const std::string& where, const TCellValue& value, int32_t xf, const TSeenCell& seen) {
                     if (const std::string d = CompareValue(value, seen); !d.empty()) Differ(where, d);
                     if ((value.Kind() == TCellValueKind::Formula) != seen.Formula)
                       Differ(where, seen.Formula ? "a formula is missing" : "a formula the file does not hold");
                     if (xf < 0 || xf >= globals.CellXF().Count()) xf = 0;
                     const int32_t formatId = globals.CellXF()[xf]->FormatIndex;
                     if (!LocaleBuiltIn(formatId) && FormatText(book.GetFormatString(xf)) != seen.Format)
                       Differ(where, "format " + std::to_string(formatId) + " '" + U8(book.GetFormatString(xf)) +
                                         "', expected '" + seen.Format + "'");
                   });
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxRoadOpenpyxlTest, ::testing::ValuesIn(Fixtures()), [](const auto& info) {
  std::string id = info.param.substr(0, info.param.size() - 5);
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
});

}  // namespace
}  // namespace moravex
