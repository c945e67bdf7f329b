// What the tests that set the workbook object beside a second, independent reader share:
// that reader's view of a workbook (one item per line, fields separated by one tab, texts
// escaped; the script that writes it describes the items) and the walk over every cell of
// the model that meets each cell's counterpart in the view.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "TestSettings.h"
#include "TestText.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex::testing {

using TViewCellKey = std::tuple<int32_t, int32_t, int32_t>;  // sheet, row, column; 0-based

// A colour as the views write it: ARGB in eight hexadecimal digits, "-" for none (the
// automatic colour).
inline std::string ViewColor(const TExcelColor& color) {
  if (color.IsAutomatic()) return "-";
  char text[12];
  std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(color.Value));
  return text;
}

// A workbook fixture and the writer's view of it, for tests run once per file; FileCaseName
// names each run after its file.
struct TFileCase {
  const char* File;
  const char* View;
};

inline std::string FileCaseName(const ::testing::TestParamInfo<TFileCase>& info) {
  std::string name = info.param.File;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// A column's letters (1-based), as the views write them.
inline std::string ColumnName(int32_t col) {
  std::string name;
  for (int32_t c = col; c > 0; c = (c - 1) / 26) name.insert(name.begin(), char('A' + (c - 1) % 26));
  return name;
}

// A range in A1 form, its rows and columns 1-based ("A1:B2").
inline std::string A1(const TXlsCellRange& r) {
  std::string text = ColumnName(r.Left) + std::to_string(r.Top);
  // Appended piece by piece: a literal put before a temporary makes GCC 12 warn at -O3.
  if (r.Top != r.Bottom || r.Left != r.Right)
    text.append(":").append(ColumnName(r.Right)).append(std::to_string(r.Bottom));
  return text;
}

// A cell and a range of the model (0-based) as A1 text, as the views write them ("B7",
// "A1:B2").
inline std::string ViewCell(int32_t row, int32_t col) { return ColumnName(col + 1) + std::to_string(row + 1); }

inline std::string ViewRange(const TXlsCellRange& r) {
  std::string text = ViewCell(r.Top, r.Left);
  if (r.Top != r.Bottom || r.Left != r.Right) text.append(":").append(ViewCell(r.Bottom, r.Right));
  return text;
}

// A short password hash in four upper-case hexadecimal digits, "-" for none.
inline std::string ViewHash(uint16_t hash) {
  if (hash == 0) return "-";
  char text[8];
  std::snprintf(text, sizeof text, "%04X", hash);
  return text;
}

// The workbook item "B <date system> <active> <sheets>": 0 (1900) or 1 (1904), the 0-based
// active sheet and the number of sheets; -1 until the view names them.
struct TViewBook {
  int32_t DateMode = -1, Active = -1, Sheets = -1;
};

// A line's fields. An empty text leaves the last field empty (the line ends in a tab): that
// field is kept, so an item has its full count of fields.
inline std::vector<std::string> ViewFields(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return out;
    from = tab + 1;
  }
}

// A view's items by their first field, each item's other fields in file order.
using TViewItems = std::map<std::string, std::vector<std::vector<std::string>>>;

inline TViewItems ReadViewItems(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  TViewItems view;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = ViewFields(line);
    const std::string kind = f[0];
    f.erase(f.begin());
    view[kind].push_back(std::move(f));
  }
  return view;
}

// Reads the fields of a workbook item into book; false for any other line.
inline bool ReadViewBook(const std::vector<std::string>& f, TViewBook& book) {
  if (f[0] != "B" || f.size() != 4) return false;
  book.DateMode = std::stoi(f[1]);
  book.Active = std::stoi(f[2]);
  book.Sheets = std::stoi(f[3]);
  return true;
}

// The view's escapes back to the text: \\, \t, \n, \r and \u00XX.
inline std::string ViewUnescape(const std::string& s) {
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

inline double ViewNumber(const std::string& text) {
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

inline bool IsViewNumber(const TSingleFormulaValue& v) {
  return v.Kind == TFormulaValueKind::Number || v.Kind == TFormulaValueKind::DateTime;
}

// Whether the model's value is the one the view wrote, for the kinds both views write
// alike: n (a number, exact), s (text), b (0 or 1) and k (no value). False for other kinds:
// each test reads its view's dates and errors itself.
inline bool SameViewValue(const TSingleFormulaValue& v, char kind, const std::string& value) {
  switch (kind) {
    case 'n':
      return IsViewNumber(v) && v.NumberValue == ViewNumber(value);
    case 's':
      return v.Kind == TFormulaValueKind::StringValue && U8(v.TextValue) == value;
    case 'b':
      return v.Kind == TFormulaValueKind::Boolean && v.NumberValue == ViewNumber(value);
    case 'k':
      return v.Kind == TFormulaValueKind::Empty;
    default:
      return false;
  }
}

// What a test reports for a cell whose value is not the one the view wrote.
inline std::string ViewValueDifference(const TCellValue& cell, char kind, const std::string& value) {
  const std::string shown = U8(cell.IsEmpty() ? u16(u"<empty>") : cell.ToSimpleString());
  return "expected " + std::string(1, kind) + " '" + value + "', the model holds " +
         U8(FormulaValueKindName(cell.ToSingleFormulaValue().Kind)) + " '" + shown + "'";
}

// A test of one workbook against the other reader's view of it, under the US settings.
template <class TParam>
class TOtherReaderTest : public ::testing::TestWithParam<TParam> {
 protected:
  // Records a difference; a fixture gone wrong reports its first few, not hundreds.
  void Differ(const std::string& where, const std::string& what) {
    if (++FDifferences <= 25) ADD_FAILURE() << where << ": " << what;
  }

  // Walks every cell of the model's sheets 1 to `sheets` and hands check(where, value, xf,
  // seen) each one with the cell the view holds at its place; a model cell the view lacks is
  // a difference. The walk meets only cells the view has, so equal counts at the end mean
  // equal sets. The active sheet is left as it was.
  template <class TSeen, class F>
  void CompareEveryCell(TXlsFile& book, const std::string& name, int32_t sheets,
                        const std::map<TViewCellKey, TSeen>& seenCells, F&& check) {
    const int32_t active = book.Get_ActiveSheet();
    size_t compared = 0;
    for (int32_t s = 1; s <= sheets; ++s) {
      book.Set_ActiveSheet(s);
      for (int32_t row = 1; row <= book.RowCount(); ++row) {
        for (int32_t index = 1; index <= book.ColCountInRow(row); ++index) {
          const int32_t col = book.ColFromIndex(row, index);
          const std::string where = name + " sheet " + std::to_string(s - 1) + " row " + std::to_string(row - 1) +
                                    " col " + std::to_string(col - 1);
          int32_t xf = -1;
          const TCellValue value = book.GetCellValueIndexed(row, index, xf);
          const auto seen = seenCells.find({s - 1, row - 1, col - 1});
          if (seen == seenCells.end()) {
            Differ(where, "a cell the other reader does not have");
            continue;
          }
          ++compared;
          check(where, value, xf, seen->second);
        }
      }
    }
    book.Set_ActiveSheet(active);
    EXPECT_EQ(compared, seenCells.size()) << "cells the model lacks";
  }

  TFormatSettingsScope FSettings{UsSettings()};

 private:
  int FDifferences = 0;
};

}  // namespace moravex::testing
