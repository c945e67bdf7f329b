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
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSettings.h"
#include "TestText.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::U8;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "xlsx";
const char* const kPython = "/usr/bin/python3";

struct TSeenCell {
  char Kind;  // n, d, s, b, e, k
  bool Formula;
  std::string Format;
  std::string Value;
};
using TCellKey = std::tuple<int32_t, int32_t, int32_t>;  // sheet, row, column; 0-based

struct TSeenSheet {
  char Kind;
  int32_t State;
  std::string Name;
};

struct TView {
  int32_t DateMode = -1, Active = -1, Sheets = -1;
  std::vector<TSeenSheet> SheetList;
  std::map<TCellKey, TSeenCell> Cells;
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

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return out;
    from = tab + 1;
  }
}

// The view's escapes back to the text: \\, \t, \n, \r and \u00XX.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 'u' && i + 4 < s.size()) {
      int code = 0;
      std::from_chars(s.data() + i + 1, s.data() + i + 5, code, 16);
      out += static_cast<char>(code);
      i += 4;
    } else {
      out += c;
    }
  }
  return out;
}

TView ParseView(const std::string& text) {
  TView view;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "B" && f.size() == 4) {
      view.DateMode = std::stoi(f[1]);
      view.Active = std::stoi(f[2]);
      view.Sheets = std::stoi(f[3]);
    } else if (f[0] == "N" && f.size() == 5) {
      view.SheetList.push_back(TSeenSheet{f[2][0], std::stoi(f[3]), Unescape(f[4])});
    } else if (f[0] == "C" && f.size() == 8) {
      view.Cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] =
          TSeenCell{f[4][0], f[5] == "1", Unescape(f[6]), Unescape(f[7])};
    }
  }
  return view;
}

double Number(const std::string& text) {
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

// "" when the model's value is the value seen, else what differs.
std::string CompareValue(const TCellValue& cell, const TSeenCell& seen) {
  const TSingleFormulaValue v = cell.ToSingleFormulaValue();
  const auto kind = v.Kind;
  const bool number = kind == TFormulaValueKind::Number || kind == TFormulaValueKind::DateTime;
  switch (seen.Kind) {
    case 'n':
      if (number && v.NumberValue == Number(seen.Value)) return "";
      break;
    case 'd':
      // The other reader turns dates into date objects and back, exact to the microsecond
      // (1.2e-11 of a day) but not always to the last bit of the double.
      if (number && std::fabs(v.NumberValue - Number(seen.Value)) < 1e-9) return "";
      break;
    case 's':
      if (kind == TFormulaValueKind::StringValue && U8(v.TextValue) == seen.Value) return "";
      break;
    case 'b':
      if (kind == TFormulaValueKind::Boolean && v.NumberValue == Number(seen.Value)) return "";
      break;
    case 'e':
      if (kind == TFormulaValueKind::Error && U8(TCellValue(v).ToSimpleString()) == seen.Value) return "";
      break;
    case 'k':
      if (kind == TFormulaValueKind::Empty) return "";
      break;
  }
  const std::string shown = U8(cell.IsEmpty() ? u16(u"<empty>") : cell.ToSimpleString());
  return "expected " + std::string(1, seen.Kind) + " '" + seen.Value + "', the model holds " +
         U8(FormulaValueKindName(kind)) + " '" + shown + "'";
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

class XlsxRoadOpenpyxlTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for " << kPython;
  }

  // Records a difference; a fixture gone wrong reports its first few, not hundreds.
  void Differ(const std::string& where, const std::string& what) {
    if (++FDifferences <= 25) ADD_FAILURE() << where << ": " << what;
  }

  int FDifferences = 0;
  TFormatSettingsScope FSettings{testing::UsSettings()};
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

  const int32_t active = book.Get_ActiveSheet();
  size_t compared = 0;
  for (int32_t s = 1; s <= view.Sheets; ++s) {
    book.Set_ActiveSheet(s);
    for (int32_t row = 1; row <= book.RowCount(); ++row) {
      for (int32_t index = 1; index <= book.ColCountInRow(row); ++index) {
        const int32_t col = book.ColFromIndex(row, index);
        const std::string where = name + " sheet " + std::to_string(s - 1) + " row " + std::to_string(row - 1) +
                                  " col " + std::to_string(col - 1);
        int32_t xf = -1;
        const TCellValue value = book.GetCellValueIndexed(row, index, xf);
        const auto seen = view.Cells.find({s - 1, row - 1, col - 1});
        if (seen == view.Cells.end()) {
          Differ(where, "a cell the other reader does not have");
          continue;
        }
        ++compared;
        if (const std::string d = CompareValue(value, seen->second); !d.empty()) Differ(where, d);
        if ((value.Kind() == TCellValueKind::Formula) != seen->second.Formula)
          Differ(where, seen->second.Formula ? "a formula is missing" : "a formula the file does not hold");
        if (xf < 0 || xf >= globals.CellXF().Count()) xf = 0;
        const int32_t formatId = globals.CellXF()[xf]->FormatIndex;
        if (!LocaleBuiltIn(formatId) && FormatText(book.GetFormatString(xf)) != seen->second.Format)
          Differ(where, "format " + std::to_string(formatId) + " '" + U8(book.GetFormatString(xf)) + "', expected '" +
                            seen->second.Format + "'");
      }
    }
  }
  book.Set_ActiveSheet(active);
  // The walk above found only cells the other reader has; so equal counts mean equal sets.
  EXPECT_EQ(compared, view.Cells.size()) << "cells the model lacks";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxRoadOpenpyxlTest, ::testing::ValuesIn(Fixtures()), [](const auto& info) {
  std::string id = info.param.substr(0, info.param.size() - 5);
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
});

}  // namespace
}  // namespace moravex
