// Reads the sheetData element of one worksheet part into the sheet's cell store: the ROW
// record of every row element, and the value, cell format and formula of every cell.
// Everything the delimited-text export prints from an XLSX workbook comes through here.
//
// A cell's row is always its row element's; of the cell's "r" only the column letters
// count. Rows outside 1..1048576 fail with reader message 37, a column counted past the
// grid in cells without "r" with 38, before the store grows; bad letters in "r" with core
// message 26.
//
// Speed: a sheet may hold millions of cells, so the reader makes nothing on the heap per
// cell beyond what the store keeps (numbers with an exact RK form are held inline, others
// in the store's record table; text cells name shared-string entries). Attribute values
// are looked at in place, and the texts it must copy go into buffers reused from cell to
// cell, inline strings among them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/TextUtils.h"
#include "spreadsheet/core/XlsCellRange.h"
#include "spreadsheet/xlsx/XlsxSSTReader.h"

namespace moravex {

class TFormulaRecord;
class TOpenXmlReader;
class TParsedTokenList;
class TPendingStructRefList;
class TSheet;
class TWorkbookGlobals;

class TXlsxCellReader {
 public:
  // An array formula or data table over more cells than this fails the open (reader message
  // 4) before a cell is made; so does a sheet whose spread formulas would make more than
  // this many cells in all, since each is a record of its own.
  static constexpr int64_t MaxArrayCells = 1048576;

  // reader stands on the sheetData element of sheet's part; sheetIndex is the sheet's
  // 1-based position (formulas are parsed in its context); pendingStructRefs (may be null)
  // collects table references for the loader to complete after all parts are read.
  TXlsxCellReader(TOpenXmlReader& reader, TWorkbookGlobals& globals, TSheet& sheet, int32_t sheetIndex,
                  TPendingStructRefList* pendingStructRefs);
  ~TXlsxCellReader();
  TXlsxCellReader(const TXlsxCellReader&) = delete;
  TXlsxCellReader& operator=(const TXlsxCellReader&) = delete;

  // Reads the whole sheetData element and leaves the reader on the tag after it. Failures
  // raise (nothing is caught here): conversion errors for numbers that are no numbers,
  // core messages 1 (Boolean), 26 (cell "r") and 104 (error text), reader message 4 for a
  // damaged part, a shared-string index outside the table, a formula value of type "s" or
  // "inlineStr", a formula "ref" naming a sheet or too large; the parser's error for
  // formula text it cannot read.
  void ReadSheetData();

 private:
  // The kinds of value a cell's "t" names. Anything not listed reads as a number.
  enum class TValueType : uint8_t { Number, Boolean, Date, Error, SharedString, InlineString, Str };
  // t as UTF-16 or as the part's bytes.
  template <class View>
  static TValueType ValueTypeOf(View t);

  // What a row element gives its ROW record. Flags: customFormat, customHeight, collapsed,
  // hidden, ph, thickTop, thickBot.
  struct TRowAttributes {
    int32_t Xf = 0;
    int32_t Height = 0;
    int32_t OutlineLevel = 0;
    bool Flags[7] = {};
  };

  // One shared-formula master of the current sheetData: its cell and its parsed tokens,
  // taken relative to that cell and kept by the workbook's function cache, from which the
  // cells of the block build their own.
  struct TSharedFmlaData {
    int32_t Row;
    int32_t Col;
    const TParsedTokenList* Tokens;
  };

  void ReadRow();
  void ReadRowRecord();
  // The row's and the cell's attributes from their bytes when every text is plain
  // (XlsxPlainValues.h); false leaves them to the general reading, which raises as before.
  bool TryPlainRowAttributes(TRowAttributes& row);
  void ReadRowAttributes(TRowAttributes& row);
  void SetRowNumber(int64_t rowNumber);
  bool TryPlainCellAttributes(int32_t& col, int32_t& xf, TValueType& type) const;
  // The same from the bytes of r, s and t.
  bool PlainCellAttributes(std::string_view ref, std::string_view style, std::string_view type, int32_t& col,
                           int32_t& xf, TValueType& valueType) const;
  // At a row's start tag or the end of a cell: the cells written plainly that follow, read
  // from the part's bytes (XlsxCellScanner.h), up to the first cell it leaves to GetCell or
  // the row's end.
  void ScanPlainCells();
  // Reads the cell the reader stands on and leaves the reader on the cell's last tag.
  void GetCell();
  // Every cell waits in FPending, and is stored once the tag after it has been read: the
  // row calls StorePendingCell after its move, and ScanPlainCells once it has a whole cell
  // after it. So a part damaged right after a cell whose value is no value fails with the
  // damage first, as a reading that moves before it stores does.
  void StorePendingCell();
  int32_t ReadCellColumn(u16v reference);
  int32_t ReadCellXF(u16v s) const;
  int32_t XFInRange(int64_t xf) const;
  // The cell's value text, widened from its bytes when it was kept so.
  // At a cell's start tag: its content read in one step when it is a plain inline string alone.
  bool TryReadPlainInlineString();
  const u16& ValueText();
  bool ValueEmpty() const { return FValueInBytes ? FValueBytes.empty() : FValue.empty(); }
  // The value as a number of that type, read from the bytes when they are plain.
  double NumberOfValue(TValueType type);
  // Stores a cell without formula at (FRow, col).
  void StoreSimpleCell(int32_t col, int32_t xf, TValueType type, bool hasValue);
  void StoreNumber(int32_t col, int32_t xf, double value);
  void StoreBoolErr(int32_t col, int32_t xf, uint8_t value, uint8_t errorFlag);
  // The cached result of a formula record, from the value as text.
  void SetFormulaValue(TFormulaRecord& formula, TValueType type, bool hasValue);
  double NumberOf(u16v text, TValueType type) const;

  // Formulas (XlsxCellFormulas.cpp).
  std::unique_ptr<TFormulaRecord> GetFormula(int32_t col);
  void StorePlainFormula(int32_t col, int32_t xf, TValueType type, bool hasValue);
  // A scanned cell's formula (ASCII, not empty) into FScannedFormula as GetFormula reads an
  // f element without attributes; true when it is plain arithmetic, which StorePlainFormula
  // stores as GetFormula leaves it. Otherwise the cell is left to the general reading.
  bool TakeScannedFormula(std::string_view ascii);
  std::unique_ptr<TFormulaRecord> GetDataTableFormula(int32_t col, int32_t options, bool bx);
  bool ReadFormulaText();
  std::unique_ptr<TParsedTokenList> ParseFormulaText(int32_t col, bool sharedMaster);
  std::unique_ptr<TFormulaRecord> GetSharedMaster(int32_t col, int32_t si, std::unique_ptr<TParsedTokenList> tokens,
                                                  int32_t options, bool bx);
  TXlsCellRange ReadFormulaReferences();
  TCellAddress ReadCellInput(u16v name) const;
  void PopulateArrayFormula(const TXlsCellRange& range);
  double GetDefaultRowHeight() const;

  TOpenXmlReader& FReader;
  TWorkbookGlobals& FGlobals;
  TSheet& FSheet;
  int32_t FSheetIndex;
  TPendingStructRefList* FPendingStructRefs;
  bool FDates1904;
  int32_t FCellXFCount;
  bool FMacroSheet;

  int32_t FRow = -1;  // 0-based, runs through the whole sheetData
  int32_t FCol = -1;  // 0-based, restarts for every row
  // Set once a spread formula covering more than one cell was expanded: later cells with a
  // value that land on one of its formula records become that formula's cached result.
  bool FArrayExpanded = false;
  int64_t FExpandedCells = 0;
  std::unordered_map<int32_t, TSharedFmlaData> FShared;
  // What the formula of the cell being read spreads over (at most one is set).
  TXlsCellRange FArrayRange;
  TXlsCellRange FTableRange;
  // Set by GetFormula for plain arithmetic (its text in FFormulaText): the cell is stored
  // once its value is known, compact when that is a number.
  bool FPlainFormula = false;
  bool FPlainRecalc = false;
  bool FPlainBx = false;

  // Reused buffers: element names to wait for, the value text and the formula text.
  u16 FSheetDataName;
  u16 FRowName;
  u16 FCellName;
  u16 FValue;
  // The value as the part's bytes instead, when FValueInBytes (FValue is then stale).
  std::string FValueBytes;
  bool FValueInBytes = false;
  u16 FFormulaText;
  // The formula of a scanned cell, until the cell before it is stored.
  u16 FScannedFormula;
  // The text of the cell's inline string, if any: some writers put one in every row.
  TXlsxStringItem FInline;
  // The cell read and not stored yet; its value is in FValueBytes, FValue or FInline.
  struct TPendingCell {
    bool Waiting = false;
    bool HasValue = false;
    TValueType Type = TValueType::Number;
    int32_t Col = 0;
    int32_t Xf = 0;
    std::unique_ptr<TFormulaRecord> Formula;
  } FPending;
};

}  // namespace moravex
