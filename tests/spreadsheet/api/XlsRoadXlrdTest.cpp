// Real binary workbooks from three writers, read by the workbook object and set beside what
// a second, independent reader (xlrd 1.2) made of the same files: the committed
// tests/fixtures/xlsroad/<name>.xlrd.txt (its line format is described in the script
// beside it).
//
// For every fixture: the sheets (count, names, the active one, the date system), every
// cell's value (a formula's cached result) and every cell's number-format id, with the
// same cells on both sides, and the format string of every id the file stores in a FORMAT
// record. A cell whose XF names a built-in id without a FORMAT record is compared by id
// only: the other reader fills in a US table where the model follows the locale.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSettings.h"
#include "TestText.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::U8;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "xlsroad";

// One cell as the other reader saw it.
struct TSeenCell {
  char Kind;  // n, d, s, b, e, k
  int32_t FormatId;
  std::string Value;
};
using TCellKey = std::tuple<int32_t, int32_t, int32_t>;  // sheet, row, column; 0-based

struct TView {
  int32_t DateMode = -1, Active = -1, Sheets = -1;
  std::vector<std::string> Names;
  std::map<int32_t, std::string> Formats;
  std::map<TCellKey, TSeenCell> Cells;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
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
    if (c == 't') out += '\t';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 'u' && i + 4 < s.size()) {
      int code = 0;
      std::from_chars(s.data() + i + 1, s.data() + i + 5, code, 16);
      out += static_cast<char>(code);
      i += 4;
    } else out += c;
  }
  return out;
}

TView ReadView(const std::string& name) {
  TView view;
  std::ifstream in(kFolder / (name + ".xlrd.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "B" && f.size() == 4) {
      view.DateMode = std::stoi(f[1]);
      view.Active = std::stoi(f[2]);
      view.Sheets = std::stoi(f[3]);
    } else if (f[0] == "N" && f.size() == 6) {
      view.Names.push_back(Unescape(f[5]));
    } else if (f[0] == "F" && f.size() == 3) {
      view.Formats[std::stoi(f[1])] = Unescape(f[2]);
    } else if (f[0] == "C" && f.size() == 8) {
      view.Cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] =
          TSeenCell{f[4][0], std::stoi(f[6]), Unescape(f[7])};
    } else if (f[0] == "C" && f.size() == 7) {  // an empty text: the last field is gone
      view.Cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = TSeenCell{f[4][0], std::stoi(f[6]), ""};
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
  switch (seen.Kind) {
    case 'n':
    case 'd':
      if ((kind == TFormulaValueKind::Number || kind == TFormulaValueKind::DateTime) &&
          v.NumberValue == Number(seen.Value))
        return "";
      break;
    case 's':
      if (kind == TFormulaValueKind::StringValue && U8(v.TextValue) == seen.Value) return "";
      break;
    case 'b':
      if (kind == TFormulaValueKind::Boolean && v.NumberValue == Number(seen.Value)) return "";
      break;
    case 'e':
      if (kind == TFormulaValueKind::Error && v.NumberValue == Number(seen.Value)) return "";
      break;
    case 'k':
      if (kind == TFormulaValueKind::Empty) return "";
      break;
  }
  std::string shown = U8(cell.IsEmpty() ? u16(u"<empty>") : cell.ToSimpleString());
  return "expected " + std::string(1, seen.Kind) + " '" + seen.Value + "', the model holds " +
         U8(FormulaValueKindName(kind)) + " '" + shown + "'";
}

class XlsRoadXlrdTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { FSettings.emplace(testing::UsSettings()); }
  void TearDown() override { FSettings.reset(); }

  // Records a difference; a fixture gone wrong reports its first few, not hundreds.
  void Differ(const std::string& where, const std::string& what) {
    if (++FDifferences <= 25) ADD_FAILURE() << where << ": " << what;
  }

  int FDifferences = 0;

 private:
  std::optional<TFormatSettingsScope> FSettings;
};

TEST_P(XlsRoadXlrdTest, EveryCellAndStoredFormatEqualsTheOtherReadersView) {
  const std::string name = GetParam();
  const TView view = ReadView(name);
  ASSERT_GT(view.Sheets, 0) << "no view for " << name;

  TXlsFile book;
  ASSERT_NO_THROW(book.Open((kFolder / (name + ".xls")).u16string()));

  // The workbook.
  EXPECT_EQ(book.Get_OptionsDates1904(), view.DateMode == 1);
  ASSERT_EQ(book.Get_SheetCount(), view.Sheets);
  EXPECT_EQ(book.Get_ActiveSheet(), view.Active + 1);
  for (int32_t s = 0; s < view.Sheets; ++s) EXPECT_EQ(U8(book.GetSheetName(s + 1)), view.Names[s]);

  // The FORMAT records.
  const TWorkbookGlobals& globals = book.Workbook().Globals();
  for (const auto& [id, text] : view.Formats) {
    const TFormatRecord* stored = id < globals.Formats().Get_Count() ? globals.Formats().Get_Item(id) : nullptr;
    if (stored == nullptr)
      Differ("format " + std::to_string(id), "not stored in the model");
    else if (U8(stored->FormatString()) != text)
      Differ("format " + std::to_string(id), "'" + U8(stored->FormatString()) + "', expected '" + text + "'");
  }

  // Every cell of the model is one the other reader saw, with its value and format.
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
        if (xf < 0 || xf >= globals.CellXF().Count()) {
          Differ(where, "no cell format");
          continue;
        }
        const int32_t formatId = globals.CellXF()[xf]->FormatIndex;
        if (formatId != seen->second.FormatId) {
          Differ(where, "format id " + std::to_string(formatId) + ", expected " + std::to_string(seen->second.FormatId));
        } else if (const auto f = view.Formats.find(formatId); f != view.Formats.end() &&
                                                               U8(book.GetFormatString(xf)) != f->second) {
          Differ(where, "format '" + U8(book.GetFormatString(xf)) + "', expected '" + f->second + "'");
        }
      }
    }
  }
  book.Set_ActiveSheet(active);
  // The walk above found only cells the other reader has; so equal counts mean equal sets.
  EXPECT_EQ(compared, view.Cells.size()) << "cells the model lacks";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsRoadXlrdTest,
                         ::testing::Values("libreoffice", "gnumeric", "sst", "statement", "trailing"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace moravex
