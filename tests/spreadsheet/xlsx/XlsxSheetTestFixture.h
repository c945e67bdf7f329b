// A one-sheet workbook package around a sheet part's XML, read into a sheet of the model the
// way the workbook loader reads it, and a compact text of each cell's value for
// comparisons.
#pragma once

#include <charconv>
#include <memory>
#include <string>

#include "OpenXmlReaderTestPackage.h"
#include "platform/Errors.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/formula/StructRef.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/XlsxWorksheetReader.h"

namespace moravex::xlsxtest {

inline const std::string Main = oxtest::TransitionalMain;

// sheetData content wrapped in a worksheet root of the main namespace.
inline std::string Sheet(const std::string& sheetData, const std::string& before = "",
                         const std::string& after = "") {
  return "<worksheet xmlns=\"" + Main + "\" xmlns:r=\"" + oxtest::TransitionalRels + "\">" + before +
         "<sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

// The workbook: XFCount cell formats, the shared strings given, one sheet entry "Sheet1".
struct TSheetFixture {
  static constexpr int XFCount = 8;

  explicit TSheetFixture(std::initializer_list<const char16_t*> sharedStrings = {u"zero", u"one", u"two"},
                         bool dates1904 = false)
      : Globals(nullptr) {
    Globals.AddBoundSheetFromFile(1, std::make_unique<TBoundSheetRecord>(0, u"Sheet1", u"rId1"));
    Globals.EnsureRequiredRecords(true);
    while (Globals.CellXF().Count() < XFCount) {
      TXFRecord::TXlsxFields fields;
      fields.FormatIndex = Globals.CellXF().Count();
      Globals.CellXF().Add(TXFRecord::CreateFromXlsx(fields));
    }
    for (const char16_t* s : sharedStrings) Globals.SST().LoadXml(nullptr, TRichString(u16(s)));
    Globals.Dates1904 = dates1904;
  }

  // Reads sheetXml as the part of relationship rId1; the new sheet.
  TSheet& Load(const std::string& sheetXml, const std::string& relationshipId = "rId1") {
    return Load(sheetXml, {}, {}, relationshipId);
  }

  // The same with the sheet part's own relationships and more parts in the package.
  TSheet& Load(const std::string& sheetXml, const std::vector<oxtest::TRel>& sheetRels,
               const std::vector<std::pair<std::string, std::string>>& moreParts,
               const std::string& relationshipId = "rId1") {
    oxtest::TPackage package;
    package.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
    package.Parts = {{"xl/worksheets/sheet1.xml", sheetXml}};
    if (!sheetRels.empty()) package.Parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", oxtest::Rels(sheetRels));
    package.Parts.insert(package.Parts.end(), moreParts.begin(), moreParts.end());
    Opened = std::make_unique<oxtest::TOpened>(package.Build());
    TXlsxWorksheetReader::ReadSheet(*Opened->Reader, U(relationshipId), Sheets, Globals, &Pending);
    return Sheets.Get_Item(Sheets.Get_Count() - 1);
  }

  TWorkbookGlobals Globals;
  TSheetList Sheets;
  TPendingStructRefList Pending;
  std::unique_ptr<oxtest::TOpened> Opened;
};

inline std::string Number(double d) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

inline std::string Describe(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Empty:
      return "";
    case TFormulaValueKind::Number:
      return "n:" + Number(v.NumberValue);
    case TFormulaValueKind::StringValue:
      return "s:" + Utf16ToUtf8(v.TextValue);
    case TFormulaValueKind::Boolean:
      return v.NumberValue != 0 ? "b:TRUE" : "b:FALSE";
    case TFormulaValueKind::Error:
      return "e:" + Number(v.NumberValue);
    default:
      return "?";
  }
}

// "" empty, "n:1.5" number, "s:text", "b:TRUE", "e:7" (error code), "f:=A1*2|n:3"
// (formula text and cached result).
inline std::string Describe(const TCellValue& v) {
  if (v.IsEmpty()) return "";
  if (v.IsNumber()) return "n:" + Number(v.AsNumber());
  if (v.IsString()) return "s:" + Utf16ToUtf8(v.AsString().ToString());
  if (v.IsBoolean()) return v.AsBoolean() ? "b:TRUE" : "b:FALSE";
  if (v.IsError()) return "e:" + Number(static_cast<int>(v.AsError()));
  if (v.IsFormula()) {
    const TFormula f = v.AsFormula();
    return "f:" + Utf16ToUtf8(f.Text) + "|" + Describe(f.Result);
  }
  return "?";
}

// The cell at 0-based (row, col): its value described, and its XF (-1 where there is none).
struct TCellSeen {
  std::string Value;
  int32_t XF = -1;
};

inline TCellSeen CellAt(const TSheet& sheet, int32_t row, int32_t col) {
  TCellValue value;
  TCellSeen seen;
  sheet.Cells().GetValue(row, col, -1, value, seen.XF);
  seen.Value = Describe(value);
  return seen;
}

inline std::string ValueAt(const TSheet& sheet, int32_t row, int32_t col) { return CellAt(sheet, row, col).Value; }

// What reading sheetXml raised: "xls N", "core N", "convert", "other", or "none".
inline std::string Failure(const std::string& sheetXml) {
  TSheetFixture fx;
  try {
    fx.Load(sheetXml);
  } catch (const EVevoZedXlsAdapterException& e) {
    return "xls " + std::to_string(static_cast<int>(e.ErrorCode()));
  } catch (const EVevoZedCoreException& e) {
    return "core " + std::to_string(static_cast<int>(e.ErrorCode()));
  } catch (const EConvertError&) {
    return "convert";
  } catch (...) {
    return "other";
  }
  return "none";
}

}  // namespace moravex::xlsxtest
