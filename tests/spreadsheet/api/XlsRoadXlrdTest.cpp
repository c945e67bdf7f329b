// Real binary workbooks from several writers, BIFF8, BIFF5/7 and BIFF2 to BIFF4, read by
// the workbook object and set beside what a second, independent reader (xlrd 1.2) made of
// the same files: the committed tests/fixtures/<folder>/<name>.xlrd.txt (its line format is
// described in tests/fixtures/xlsroad/make_xlsroad_fixtures.py).
//
// For every fixture: the sheets (count, names, the active one, the date system), every
// cell's value (a formula's cached result) and every cell's number-format id, with the
// same cells on both sides, and the format string of every id the file stores in a FORMAT
// record. A cell whose XF names a built-in id without a FORMAT record is compared by id
// only: the other reader fills in a US table where the model follows the locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::TViewCellKey;
using testing::U8;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES);

// One cell as the other reader saw it.
struct TSeenCell {
  char Kind;  // n, d, s, b, e, k
  int32_t FormatId;
  std::string Value;
};

struct TView : testing::TViewBook {
  std::vector<std::string> Names;
  std::map<int32_t, std::string> Formats;
  std::map<TViewCellKey, TSeenCell> Cells;
};

TView ReadView(const std::string& name) {
  TView view;
  std::ifstream in(kFolder / (name + ".xlrd.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = testing::ViewFields(line);
    if (testing::ReadViewBook(f, view)) continue;
    if (f[0] == "N" && f.size() == 6) {
      view.Names.push_back(testing::ViewUnescape(f[5]));
    } else if (f[0] == "F" && f.size() == 3) {
      view.Formats[std::stoi(f[1])] = testing::ViewUnescape(f[2]);
    } else if (f[0] == "C" && f.size() == 8) {
      view.Cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] =
          TSeenCell{f[4][0], std::stoi(f[6]), testing::ViewUnescape(f[7])};
    }
  }
  return view;
}

// "" when the model's value is the value seen, else what differs. The other reader gives a
// date as the stored double, so it compares as exactly as a number; an error as its code.
std::string CompareValue(const TCellValue& cell, const TSeenCell& seen) {
  const TSingleFormulaValue v = cell.ToSingleFormulaValue();
  bool same = false;
  if (seen.Kind == 'd')
    same = testing::SameViewValue(v, 'n', seen.Value);
  else if (seen.Kind == 'e')
    same = v.Kind == TFormulaValueKind::Error && v.NumberValue == testing::ViewNumber(seen.Value);
  else
    same = testing::SameViewValue(v, seen.Kind, seen.Value);
  return same ? "" : testing::ViewValueDifference(cell, seen.Kind, seen.Value);
}

// An Excel 2 to 4 worksheet is a bare record stream, not a compound file, and stores no sheet
// name: this program names its one sheet after the file, the other reader calls it "Sheet 1".
// Neither name comes from the file, so for these only the cells are compared.
bool StoresSheetNames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  return static_cast<unsigned char>(magic[0]) == 0xD0 && static_cast<unsigned char>(magic[1]) == 0xCF;
}

class XlsRoadXlrdTest : public testing::TOtherReaderTest<const char*> {};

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
  if (StoresSheetNames(kFolder / (name + ".xls"))) {
    for (int32_t s = 0; s < view.Sheets; ++s) EXPECT_EQ(U8(book.GetSheetName(s + 1)), view.Names[s]);
  }

  // The FORMAT records.
  const TWorkbookGlobals& globals = book.Workbook().Globals();
  for (const auto& [id, text] : view.Formats) {
    const u16* stored = id < globals.Formats().Get_Count() ? globals.Formats().Get_Item(id) : nullptr;
    if (stored == nullptr)
      Differ("format " + std::to_string(id), "not stored in the model");
    else if (U8(*stored) != text)
      Differ("format " + std::to_string(id), "'" + U8(*stored) + "', expected '" + text + "'");
  }

  // Every cell of the model is one the other reader saw, with its value and format.
  CompareEveryCell(book, name, view.Sheets, view.Cells,
                   [&](const std::string& where, const TCellValue& value, int32_t xf, const TSeenCell& seen) {
                     if (const std::string d = CompareValue(value, seen); !d.empty()) Differ(where, d);
                     if (xf < 0 || xf >= globals.CellXF().Count()) {
                       Differ(where, "no cell format");
                       return;
                     }
                     const int32_t formatId = globals.CellXF()[xf]->FormatIndex;
                     if (formatId != seen.FormatId) {
                       Differ(where, "format id " + std::to_string(formatId) + ", expected " +
                                         std::to_string(seen.FormatId));
                     } else if (const auto f = view.Formats.find(formatId);
                                f != view.Formats.end() && U8(book.GetFormatString(xf)) != f->second) {
                       Differ(where, "format '" + U8(book.GetFormatString(xf)) + "', expected '" + f->second + "'");
                     }
                   });
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsRoadXlrdTest,
                         ::testing::Values("xlsroad/libreoffice", "xlsroad/gnumeric", "xlsroad/sst",
                                           "xlsroad/statement", "xlsroad/trailing", "older/gnumeric7",
                                           "older/sheetjs5", "older/sheetjs2", "older/built3",
                                           "older/built4", "older/unicode97"),
                         [](const auto& info) {
                           std::string name(info.param);
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

}  // namespace
}  // namespace moravex
