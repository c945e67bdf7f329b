// Workbooks built in code for the workbook object's tests: a stand-in for the XML package
// reader fills the model through the workbook's own XLSX load (so the end of loading, the
// required records and the removal of empty row records all run), and a workbook object
// whose package opener takes any stream hands the open road that stand-in.
#pragma once

#include <memory>
#include <vector>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/LoadSettings.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex::testing {

// A formula's stored result; NoResult stands for a formula whose file holds none.
struct TFormulaCell {
  TFormulaCell(TSingleFormulaValue result) : Result(std::move(result)) {}  // NOLINT
  static TFormulaCell None() {
    TFormulaCell cell{TSingleFormulaValue()};
    cell.NoResult = true;
    return cell;
  }
  TSingleFormulaValue Result;
  bool NoResult = false;
};

struct TCellSpec {
  enum class TKind { Value, Blank, Formula, Shared };
  int32_t Row = 1, Col = 1;  // 1-based
  TCellValue Value;
  int32_t XF = 0;
  TKind Kind = TKind::Value;
  TFormulaCell Formula{TSingleFormulaValue()};
};

inline TCellSpec Cell(int32_t row, int32_t col, TCellValue value, int32_t xf = 0) {
  return {row, col, std::move(value), xf, TCellSpec::TKind::Value, TSingleFormulaValue()};
}
inline TCellSpec BlankCell(int32_t row, int32_t col, int32_t xf = 0) {
  return {row, col, {}, xf, TCellSpec::TKind::Blank, TSingleFormulaValue()};
}
// A text kept in the workbook's shared-string table, as the binary readers store texts.
inline TCellSpec SharedCell(int32_t row, int32_t col, TRichString text, int32_t xf = 0) {
  return {row, col, TCellValue(std::move(text)), xf, TCellSpec::TKind::Shared, TSingleFormulaValue()};
}
inline TCellSpec FormulaCell(int32_t row, int32_t col, TFormulaCell formula, int32_t xf = 0) {
  return {row, col, {}, xf, TCellSpec::TKind::Formula, std::move(formula)};
}

struct TSheetSpec {
  TSheetSpec(u16 name = u"Sheet1", std::vector<TCellSpec> cells = {})  // NOLINT
      : Name(std::move(name)), Cells(std::move(cells)) {}
  TSheetSpec&& Hide(std::vector<int32_t> rows, std::vector<int32_t> cols) && {
    HiddenRows = std::move(rows);
    HiddenCols = std::move(cols);
    return std::move(*this);
  }
  TSheetSpec&& Tall(std::vector<int32_t> rows) && {
    TallEmptyRows = std::move(rows);
    return std::move(*this);
  }

  u16 Name;
  std::vector<TCellSpec> Cells;
  std::vector<int32_t> HiddenRows, HiddenCols, TallEmptyRows;  // 1-based
  bool HideZeros = false;
};

struct TBookSpec {
  std::vector<TSheetSpec> Sheets{TSheetSpec{}};
  // Cell format k + 1 shows NumberFormats[k]; cell format 0 is General.
  std::vector<u16> NumberFormats;
  int32_t StoredActiveSheet = 0;  // 0-based, as a file stores it
  bool FullCalcOnLoad = false;
};

class TBookLoader final : public IXlsxRecordLoader {
 public:
  explicit TBookLoader(const TBookSpec& spec) : FSpec(spec) {}

  void ReadTheme(TWorkbookGlobals&) override {}
  void ReadWorkbook(TWorkbookGlobals& globals, TStringList&, TStringList&) override {
    for (size_t i = 0; i < FSpec.Sheets.size(); ++i)
      globals.AddBoundSheetFromFile(static_cast<uint32_t>(i + 1),
                                    std::make_unique<TBoundSheetRecord>(0, FSpec.Sheets[i].Name, u""));
    globals.AddNewWindow1();
    globals.SetLastWindow1(std::make_unique<TWindow1Record>());
    globals.Set_ActiveSheet(FSpec.StoredActiveSheet);
    globals.FullRecalcOnLoad = FSpec.FullCalcOnLoad;
  }
  void ReadCoreFileProperties(TFileProps*) override {}
  void ReadExtendedFileProperties(TFileProps*) override {}
  void ReadCustomFileProperties(TFileProps*) override {}
  void ReadCustomXMLData(TWorkbookGlobals&) override {}
  void ReadCustomData(TWorkbookGlobals&) override {}
  void ReadUserCustomization(TWorkbookGlobals&) override {}
  void ReadWebAddinTaskPanes(TWorkbookGlobals&) override {}
  void ReadUnknownParts(TWorkbookGlobals&) override {}
  void ReadExternalLink(TWorkbookGlobals&, u16v) override {}
  void LoadNameDefinitions(TWorkbookGlobals&, const TStringList&) override {}
  void ReadStyles(TWorkbookGlobals& globals) override {
    globals.CellXF().Add(TXFRecord::CreateFromXlsx({}));
    for (size_t k = 0; k < FSpec.NumberFormats.size(); ++k) {
      const int32_t id = 164 + static_cast<int32_t>(k);
      globals.Formats().SetBucket(std::make_unique<TFormatRecord>(FSpec.NumberFormats[k], id, TLoadSettings{}));
      TXFRecord::TXlsxFields fields;
      fields.FormatIndex = id;
      globals.CellXF().Add(TXFRecord::CreateFromXlsx(fields));
    }
  }
  void ReadConnections(TWorkbookGlobals&) override {}
  void ReadXmlMap(TWorkbookGlobals&) override {}
  void ReadSST(TWorkbookGlobals&) override {}
  void SwitchSheets() override {}
  void ReadSheet(u16v, TSheetList& sheets, TWorkbookGlobals& globals) override {
    const TSheetSpec& spec = FSpec.Sheets[static_cast<size_t>(sheets.Get_Count())];
    auto sheet = std::make_unique<TWorkSheet>(globals, NewSheetGuid());
    for (const TCellSpec& c : spec.Cells) AddCell(*sheet, globals, c);
    for (const int32_t row : spec.HiddenRows)
      sheet->Cells().EmplaceRowRecord(row - 1, 0, false, 255, false, false, true, 0, false, false, false);
    for (const int32_t row : spec.TallEmptyRows)
      sheet->Cells().EmplaceRowRecord(row - 1, 0, false, 600, true, false, false, 0, false, false, false);
    for (const int32_t col : spec.HiddenCols)
      sheet->Columns().AddCol(std::make_unique<TColInfo>(col - 1, col - 1, TColInfo::DefaultWidth, 0,
                                                         ColOptions::Hidden, true));
    if (spec.HideZeros) {
      sheet->Window().Window2 = std::make_unique<TWindow2Record>();
      sheet->Window().Window2->Set_Options(TWindow2Record::DefaultOptions & ~TWindow2Options::ShowZeros);
    }
    sheets.Add(std::move(sheet));
  }
  void ReadMacros(TWorkbookGlobals&) override {}

 private:
  static void AddCell(TSheet& sheet, TWorkbookGlobals& globals, const TCellSpec& c) {
    const int32_t row = c.Row - 1, col = c.Col - 1;
    switch (c.Kind) {
      case TCellSpec::TKind::Blank:
        sheet.Cells().AddRecord(TCell::CreateBlank(col, c.XF), row);
        return;
      case TCellSpec::TKind::Formula: {
        auto formula = std::make_unique<TFormulaRecord>(globals.FormulaServices(), row, col, TXlsCellRange::Null(),
                                                        std::make_unique<TParsedTokenList>(), nullptr,
                                                        c.Formula.Result, 0, 0, false);
        // The record's constructor stores an absent result as 0; a file without one leaves
        // the result empty.
        if (c.Formula.NoResult) formula->ClearFormulaResult();
        sheet.Cells().AddRecord(row, col, c.XF, std::move(formula));
        return;
      }
      case TCellSpec::TKind::Value:
        sheet.Cells().AddRecord(row, col, c.XF, Record(c.Value));
        return;
      case TCellSpec::TKind::Shared:
        sheet.Cells().AddRecord(TCell::CreateSST(col, c.XF, globals.SST().AddString(c.Value.AsString(), nullptr)), row);
        return;
    }
  }

  static std::unique_ptr<TCellRecord> Record(const TCellValue& v) {
    if (v.IsString()) return std::make_unique<TxLabelRecord>(v.AsString().ToString());
    if (v.IsBoolean()) return std::make_unique<TBoolErrRecord>(v.AsBoolean() ? 1 : 0, 0);
    if (v.IsError()) return std::make_unique<TBoolErrRecord>(static_cast<uint8_t>(v.AsError()), 1);
    return std::make_unique<TNumberRecord>(v.AsNumber());
  }

  const TBookSpec& FSpec;
};

// A workbook object whose package opener takes every stream and loads the given book, as
// the package reader will once it exists; the other openers are the real ones.
class TBuiltXlsFile : public TXlsFile {
 public:
  explicit TBuiltXlsFile(TBookSpec spec) : FSpec(std::move(spec)) {}
  int XlsxTries = 0;

 protected:
  bool OpenXlsx(TStream&, bool) override {
    ++XlsxTries;
    Workbook().NewFile();
    TBookLoader loader(FSpec);
    Workbook().LoadFromStream(loader);
    FinishLoading(TFileFormats::Xlsx);
    return true;
  }

 private:
  TBookSpec FSpec;
};

// Opened from a one-byte memory stream (the stream's content is the stand-in's business).
inline std::unique_ptr<TBuiltXlsFile> OpenBook(TBookSpec spec) {
  auto file = std::make_unique<TBuiltXlsFile>(std::move(spec));
  TMemoryStream stream("x");
  file->Open(stream);
  return file;
}

}  // namespace moravex::testing
