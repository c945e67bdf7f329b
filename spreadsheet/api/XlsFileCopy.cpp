// Copying between sheets and between workbook objects: one cell, column settings and whole
// sheets. What a copy carries into another workbook is made that workbook's own: each cell
// format is added to its list (fonts and number formats with it, the named style it hangs
// on added when missing), colours are re-made for its palette, and formulas are written
// again from their own cell's point of view, so that a relative reference keeps pointing
// the same distance away.
#include <algorithm>
#include <set>
#include <utility>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Formulas read and written in R1C1 for as long as it lives: relative references are then
// offsets from their cell, which is what a moved formula must keep.
class TRelativeReferences {
 public:
  explicit TRelativeReferences(TFormulaWorkbookSettings& settings)
      : FSettings(settings), FOld(settings.FormulaReferenceStyle) {
    FSettings.FormulaReferenceStyle = 1;
  }
  ~TRelativeReferences() { FSettings.FormulaReferenceStyle = FOld; }
  TRelativeReferences(const TRelativeReferences&) = delete;
  TRelativeReferences& operator=(const TRelativeReferences&) = delete;

 private:
  TFormulaWorkbookSettings& FSettings;
  int32_t FOld;
};

// A sheet known for as long as it lives by a name no other sheet has: the copied sheet while
// its names are written, and the copy while they are read back, so that a reference to
// the one becomes a reference to the other.
class TStandInName {
 public:
  TStandInName(TBoundSheetList& sheets, int32_t index, u16v standIn)
      : FSheets(sheets), FIndex(index), FName(sheets.Sheets().GetSheetName(index)) {
    FSheets.RenameSheet(FIndex, standIn);
  }
  ~TStandInName() { FSheets.RenameSheet(FIndex, FName); }
  TStandInName(const TStandInName&) = delete;
  TStandInName& operator=(const TStandInName&) = delete;

 private:
  TBoundSheetList& FSheets;
  int32_t FIndex;
  u16 FName;
};

// Marks the formula being stored as moved from another cell for as long as it lives.
class TMovedFormula {
 public:
  explicit TMovedFormula(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TMovedFormula() { FFlag = false; }
  TMovedFormula(const TMovedFormula&) = delete;
  TMovedFormula& operator=(const TMovedFormula&) = delete;

 private:
  bool& FFlag;
};

std::unique_ptr<TParsedTokenList> RefError() {
  return std::make_unique<TParsedTokenList>(
      std::vector<TBaseParsedToken*>{new TErrDataToken(TVadFormulaErrorValue::ErrRef)});
}

}  // namespace

u16 TXlsFile::StandInPrefix(const TXlsFile& source) const {
  static constexpr u16v kBase = u"#&#&__#$$$$$_";
  // Candidate m is kBase for 0, else kBase, m and "_"; a sheet whose name begins with a
  // candidate rules it out. The prefixes hold no letter, so case plays no part. Each sheet
  // rules out at most two, so a free one is found below twice the sheet count, and the
  // longest stand-in (six digits, "_" and a five-digit number) stays within a sheet
  // name's 31 characters.
  std::set<int32_t> taken;
  const auto note = [&](const TXlsFile& book) {
    for (int32_t k = 1; k <= book.Get_SheetCount(); ++k) {
      const u16 name = book.GetSheetName(k);
      if (!u16v(name).starts_with(kBase)) continue;
      taken.insert(0);
      size_t i = kBase.size();
      int32_t m = 0;
      while (i < name.size() && IsDigit(name[i]) && m < 1000000) m = m * 10 + (name[i++] - u'0');
      if (i > kBase.size() && i < name.size() && name[i] == u'_') taken.insert(m);
    }
  };
  note(*this);
  if (&source != this) note(source);
  int32_t m = 0;
  while (taken.contains(m)) ++m;
  return m == 0 ? u16(kBase) : u16(kBase) + IntToStr(m) + u"_";
}

void TXlsFile::CopySheetNames(TXlsFile& source, int32_t from, int32_t to, u16v standIn) {
  struct TCopiedName {
    const TNameRecord* Record;
    u16 Formula;
  };
  std::vector<TCopiedName> copied;
  {
    TWorkbookGlobals& globals = source.FWorkbook->Globals();
    const TStandInName named(globals.BoundSheets(), from - 1, standIn);
    const TRelativeReferences relative(globals.FormulaServices().Settings());
    const TNameRecordList& names = globals.Names();
    for (int32_t k = 0; k < names.Count(); ++k) {
      const TNameRecord* name = names[k];
      if (name->SheetIndex() != from - 1 || name->Get_IsAddin()) continue;
      u16 formula;
      try {
        if (name->Get_HasFormulaData())
          formula = TFormulaConvertInternalToText::AsString(name->Tokens(), 0, 0, nullptr,
                                                            globals.FormulaServices());
      } catch (const EVevoZedException&) {
        formula = u"=#REF!";  // a formula no text can carry over
      }
      copied.push_back({name, formula});
    }
  }
  TWorkbookGlobals& globals = FWorkbook->Globals();
  IFormulaWorkbook& services = globals.FormulaServices();
  // All names are there before any formula is read: one may use another.
  for (const TCopiedName& c : copied) {
    const TNameRecord& n = *c.Record;
    try {
      globals.Names().AddName(std::make_unique<TNameRecord>(
          n.RecordId(), nullptr, n.OptionFlags(), n.Get_Name(), n.Shortcut(), to - 1, n.CustomMenu(),
          n.Description(), n.HelpTopic(), n.StatusBar(), n.Comment()));
    } catch (const EVevoZedXlsAdapterException& e) {
      // A name a file let through that no name may have: the sheet is copied without it.
      if (e.ErrorCode() != TXlsErr::InvalidNamedRange) throw;
    }
  }
  const TStandInName named(globals.BoundSheets(), to - 1, standIn);
  const TRelativeReferences relative(globals.FormulaServices().Settings());
  for (const TCopiedName& c : copied) {
    TNameRecord* name = globals.Names().GetName(to - 1, c.Record->Get_Name());
    if (name == nullptr || c.Formula.empty()) continue;
    std::unique_ptr<TParsedTokenList> tokens;
    try {
      TFormulaConvertTextToInternal parser(&services, to, c.Formula, false);
      parser.Parse();
      if (!parser.ErrorSeen()) tokens = parser.GetTokens();
    } catch (const EVevoZedException&) {
      // A sheet or name this workbook lacks.
    }
    name->SetTokens(tokens != nullptr ? std::move(tokens) : RefError());
  }
}

TXlsFile& TXlsFile::SourceBook(TExcelFile* source) {
  if (source == nullptr || source == this) return *this;
  auto* book = dynamic_cast<TXlsFile*>(source);
  // Another kind of workbook object has no model this one can read.
  if (book == nullptr) TVadMessages::ThrowException(TVadErr::WorkbookParameterNull);
  book->CheckOpen();
  return *book;
}

TXlsFile::TFormatImport::TFormatImport(TXlsFile& source) : Source(source) {}

int32_t TXlsFile::ImportFormat(int32_t xf, TFormatImport& import) {
  if (&import.Source == this) return xf;
  if (const auto found = import.Done.find(xf); found != import.Done.end()) return found->second;
  TVadFormat format = import.Source.GetFormat(xf);
  format.FixColors(&import.Source, this);
  ImportStyle(format.ParentStyle, import);
  const int32_t result = AddFormat(format);
  import.Done.emplace(xf, result);
  return result;
}

void TXlsFile::ImportStyle(const u16& name, TFormatImport& import) {
  if (name.empty() || FWorkbook->Globals().Styles().GetStyle(name) >= 0) return;
  if (import.Source.FWorkbook->Globals().Styles().GetStyle(name) < 0) return;
  TVadFormat style = import.Source.GetStyle(name);
  style.FixColors(&import.Source, this);
  SetStyle(name, style);
}

void TXlsFile::CopyCell(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t destSheet, int32_t sourceRow,
                        int32_t sourceCol, int32_t destRow, int32_t destCol, TCellCopyMode mode) {
  CheckOpen();
  TXlsFile& source = SourceBook(sourceWorkbook);
  source.CheckSheet(sourceSheet);
  CheckSheet(destSheet);
  CheckRow(sourceRow);
  CheckCol(sourceCol);
  CheckRow(destRow);
  CheckCol(destCol);
  TFormatImport import(source);
  CopyOneCell(import, sourceSheet, sourceRow, sourceCol, destSheet, destRow, destCol, mode);
}

void TXlsFile::CopyOneCell(TFormatImport& import, int32_t sourceSheet, int32_t sourceRow, int32_t sourceCol,
                           int32_t destSheet, int32_t destRow, int32_t destCol, TCellCopyMode mode) {
  TXlsFile& source = import.Source;
  int32_t xf = -1;
  TCellValue value;
  {
    const TRelativeReferences relative(source.FWorkbook->Globals().FormulaServices().Settings());
    value = source.GetCellValue(sourceSheet, sourceRow, sourceCol, xf);
  }
  const bool values = mode != TCellCopyMode::Formats;
  const bool formats = mode != TCellCopyMode::Values;
  if (xf < 0) {
    // An empty source empties the value of a cell that is there; no cell is made for it.
    if (values && GetCellFormat(destSheet, destRow, destCol) >= 0) SetCellValue(destSheet, destRow, destCol, TCellValue(), -1);
    return;
  }
  const int32_t destXf = formats ? ImportFormat(xf, import) : -1;
  if (!values) {
    EditSheet(destSheet).Cells().SetFormat(destRow - 1, destCol - 1, destXf);
    return;
  }
  if (value.Kind() != TCellValueKind::Formula) {
    SetCellValue(destSheet, destRow, destCol, value, destXf);
    return;
  }
  TFormula formula = value.AsFormula();
  // A result is the copy's only where it stands where the original stood: elsewhere its
  // references point at other cells, and no engine is there to work the new result out.
  if (sourceRow != destRow || sourceCol != destCol) formula.Result = TSingleFormulaValue();
  try {
    // A reference the move pushes off the grid turns into #REF! alone, as one to a sheet
    // this workbook lacks does; the rest of the formula stays.
    const TRelativeReferences relative(FWorkbook->Globals().FormulaServices().Settings());
    const TMovedFormula moved(FStoringMovedFormula);
    SetCellValue(destSheet, destRow, destCol, TCellValue(formula), destXf);
  } catch (const EVevoZedException&) {
    // The formula names what this workbook lacks (a sheet, a name): the value it showed
    // stays instead of a formula that cannot stand here.
    SetCellValue(destSheet, destRow, destCol, TCellValue(value.AsFormula().Result), destXf);
  }
}

void TXlsFile::CopyColFormats(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t firstCol, int32_t lastCol,
                              int32_t destCol) {
  CheckOpen();
  TXlsFile& source = SourceBook(sourceWorkbook);
  source.CheckSheet(sourceSheet);
  CheckCol(firstCol);
  CheckCol(lastCol);
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
  CheckCol(destCol);
  CheckCol(destCol + (lastCol - firstCol));
  TFormatImport import(source);
  CopyColumns(import, sourceSheet, firstCol, lastCol, EditActive(), destCol);
}

void TXlsFile::CopyColumns(TFormatImport& import, int32_t sourceSheet, int32_t firstCol, int32_t lastCol,
                           TSheet& dest, int32_t destCol) {
  const TColInfoList& from = import.Source.SheetAt(sourceSheet).Columns();
  // Read whole before writing: within one sheet the two ranges may overlap.
  struct TColumn {
    int32_t First, Last, Width, XF, Options;
  };
  std::vector<TColumn> columns;
  for (int32_t k = 0; k < from.Get_Count(); ++k) {
    const TColInfo* c = from.ColumnAtPos(k);
    const int32_t first = std::max(c->FirstCol + 1, firstCol), last = std::min(c->LastCol + 1, lastCol);
    if (first <= last) columns.push_back({first, last, c->Width, c->XF, c->Options});
  }
  // Columns the source does not describe stay as the destination has them.
  const int32_t shift = destCol - firstCol;
  for (const TColumn& c : columns) {
    const int32_t xf = ImportFormat(c.XF, import);
    dest.Columns().ChangeCols(c.First + shift - 1, c.Last + shift - 1, [&](TColInfo& info) {
      info.Width = c.Width;
      info.XF = xf;
      info.Options = c.Options;
    });
  }
}

}  // namespace moravex
