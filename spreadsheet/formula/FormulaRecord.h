// The record of a cell that holds a formula: the formula, the result the file stored with it
// (the cached result), the record's options, and the ARRAY or TABLE record when the cell is
// the master cell of an array formula or a data table.
//
// The export reads the cached result; the formula text is built on every GetValue call and
// never stops a value from being read: whatever goes wrong while the text is written, the
// cell shows =#N/A and keeps its cached result.
//
// A formula read from a file is checked at load but usually kept as what it was read from
// (its token bytes, its text, or the shared formula of its block); its tokens are built the
// first time they are asked for and kept from then on. A sheet holds a record per formula
// cell, and keeping every formula's tokens was most of the memory and much of the time of
// loading one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "spreadsheet/core/Formula.h"
#include "spreadsheet/core/SingleFormulaValue.h"
#include "spreadsheet/core/XlsCellRange.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/CellRecord.h"

namespace moravex {

class IFormulaWorkbook;
class TRecordPool;
struct TBiff8DecodedTokens;
struct TFormulaSourceHeader;

class TFormulaRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x0006;
  static constexpr int32_t FixedSize = 22;     // the body up to the token bytes
  static constexpr uint16_t OptShared = 0x0008;  // the cell belongs to a shared formula

  // From a BIFF8 FORMULA body (also one read under the BIFF4 id 0x0406). A body shorter than
  // its fixed part raises reader message 14; token bytes that cannot be decoded raise message
  // 8 (or, when the workbook tolerates damage, give an empty formula and a traced problem).
  // The workbook is kept: formula text is built from it when the value is read. Tokens that
  // may be built later (CanBuildLater; or a lone tExp stored as such) are kept as their bytes.
  static std::unique_ptr<TFormulaRecord> CreateFromBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body);
  static std::unique_ptr<TFormulaRecord> CreateFromFakeBiff4(IFormulaWorkbook& workbook,
                                                             std::span<const uint8_t> body) {
    return CreateFromBiff8(workbook, body);
  }
  // The same, built with its bytes in the room of a cell store's record pool, which owns
  // the record from then on: it is stored with TCellList::AddPoolRecord (or, should that
  // fail, left where it is) and destroyed with the pool, never freed on its own. A sheet
  // reads a record per formula cell, and the pool makes and frees them by the block.
  static TFormulaRecord* CreateFromBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body,
                                         TRecordPool& pool);
  static TFormulaRecord* CreateFromFakeBiff4(IFormulaWorkbook& workbook, std::span<const uint8_t> body,
                                             TRecordPool& pool) {
    return CreateFromBiff8(workbook, body, pool);
  }
  // From parts (the XML reader). The tokens are taken over; arrayTokens, when given, make the
  // ARRAY record of the master cell of arrayRange. The result is stored by SetFormulaResult.
  TFormulaRecord(IFormulaWorkbook& workbook, int32_t row, int32_t col, const TXlsCellRange& arrayRange,
                 std::unique_ptr<TParsedTokenList> tokens, std::unique_ptr<TParsedTokenList> arrayTokens,
                 const TSingleFormulaValue& result, int32_t options, int32_t arrayOptions, bool bx);
  // A cell formula read as text (the XML reader), made like the constructor above without
  // array tokens. tokens are the load's parse of text (ParseCellFormulaText with the same
  // sheet and macro-sheet flag, not relative): when they may be built later the record keeps
  // the text and builds its tokens again when asked; otherwise it keeps them.
  static std::unique_ptr<TFormulaRecord> CreateFromText(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                                        u16v text, int32_t sheet, bool macroSheet,
                                                        std::unique_ptr<TParsedTokenList> tokens, int32_t options,
                                                        bool bx);
  // The same for text IsPlainArithmetic accepted, which the load need not parse: such text
  // always parses, and into tokens that may be built later.
  static std::unique_ptr<TFormulaRecord> CreateFromPlainText(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                                             u16v text, int32_t sheet, bool macroSheet,
                                                             int32_t options, bool bx);
  ~TFormulaRecord() override;

  // A record read from a file shares one heap block with the bytes or text it keeps: a sheet
  // holds a record per formula cell, and making and freeing a second block for each was a
  // good part of loading and closing it. Records are made and freed through these so that the block is
  // always allocated and released by the same plain global forms, whatever its size.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void* operator new([[maybe_unused]] size_t size, void* where) noexcept { return where; }
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }

  // Always 6, whatever id the record was read under.
  int32_t Get_GetId() const override { return Id; }
  bool IsFormula() const override { return true; }
  // A record of a pool is the pool's to destroy.
  bool ReleaseRecVirt() override { return !FInPool; }
  // Empty and missing-argument results become 0; references and averages #N/A.
  void SetFormulaResult(const TFormulaValue& value) override;
  void SetFormulaResult(const TSingleFormulaValue& value);
  // The text of the STRING record that follows a FORMULA record whose result is a text.
  void SetFormulaValue(u16 text) { StoreResult(TSingleFormulaValue(std::move(text))); }
  // No cached result: the cell shows nothing.
  void ClearFormulaResult() { StoreResult(TSingleFormulaValue()); }
  // The cached result, as SetFormulaResult stored it.
  TSingleFormulaValue FormulaValue() const;
  // Its parts, read without making a value: the export reads one per formula cell.
  TFormulaValueKind ResultKind() const { return static_cast<TFormulaValueKind>(FResultKind); }
  double ResultNumber() const { return FResultOther != nullptr ? FResultOther->NumberValue : FResultNumber; }
  u16v ResultText() const { return FResultOther != nullptr ? u16v(FResultOther->TextValue) : u16v(); }

  // The cell's value: the formula text (unless the workbook ignores formula text), the
  // cached result and the span. cells is the store holding the record (a TCellList), or null.
  TCellValue GetValue(const ICellList* cells) const override;
  TFormulaSpan GetSpan(const ICellList* cells) const;
  // The master's ARRAY (TABLE) record when the formula is a single tExp (tTbl) token
  // pointing at a master cell that has one in cells.
  bool HasArrayFormula(const ICellList* cells, const TArrayRecord*& array, int32_t& masterRow,
                       int32_t& masterCol, int32_t& rowCount, int32_t& colCount) const;
  bool HasTableFormula(const ICellList* cells, const TTableRecord*& table, int32_t& masterRow,
                       int32_t& masterCol, int32_t& rowCount, int32_t& colCount) const;

  // True when the formula is exactly one tExp token; key = master row << 32 | master column.
  bool IsExp(uint64_t& key) const;
  // Takes a shared formula's tokens, made absolute for this cell (its own column).
  void MixShared(const TParsedTokenList& shared, int32_t row, int32_t grid) { MixShared(shared, row, Col, grid); }
  void MixShared(const TParsedTokenList& shared, int32_t row, int32_t col, int32_t grid);
  // The same for this cell, where the shared tokens are kept as long as the workbook (its
  // function cache keeps them): ones that may be built later are made absolute only when this cell's
  // tokens are asked for.
  void AdoptShared(const TParsedTokenList& kept, int32_t grid);

  // The tokens, built now when the record holds only what they are built from.
  const TParsedTokenList& GetData() const { return Tokens(); }
  std::unique_ptr<TParsedTokenList> CloneData() const;
  void FindSubtotal(bool& hasSubtotal, bool& hasAggregate) const;
  // Runs edit on the tokens already built and on the array formula's, for edits that change
  // tokens in place. A formula still kept as its source needs none: it refers to no defined
  // name (see CanBuildLater).
  void EditBuiltTokens(const std::function<void(TParsedTokenList&)>& edit);
  // False while the tokens have not been built (for tests of building on request).
  bool TokensBuilt() const { return FKind == TSourceKind::Tokens; }

  // Linked by the loader to the master cell's record; owned.
  void SetArrayRecord(std::unique_ptr<TArrayRecord> record);
  void SetTableRecord(std::unique_ptr<TTableRecord> record);
  const TArrayRecord* ArrayRecord() const { return FMaster != nullptr ? FMaster->Array.get() : nullptr; }
  const TTableRecord* TableRecord() const { return FMaster != nullptr ? FMaster->Table.get() : nullptr; }

  int32_t Row = 0;
  int32_t Col = 0;
  uint16_t OptionFlags = 0;
  std::array<uint8_t, 4> Chn{};
  bool HasSubtotal = false;
  bool HasAggregate = false;
  bool Recalculating = false;
  bool Recalculated = false;
  bool bx = false;  // an XML attribute: the formula assigns a name's value

 private:
  // What the tokens are built from while they are not built.
  enum class TSourceKind : uint8_t {
    Tokens,  // built: FTokens (null for an empty formula)
    Biff8,   // FSource: a TFormulaSourceHeader, then the token bytes and their extra data
    Text,    // FSource: a TFormulaSourceHeader, then the text's characters
    Shared,  // FSource: a shared formula's relative tokens, kept by the function cache
  };
  // The ARRAY or TABLE record of a master cell: few cells have one.
  struct TMasterRecords {
    std::unique_ptr<TArrayRecord> Array;
    std::unique_ptr<TTableRecord> Table;
  };

  explicit TFormulaRecord(IFormulaWorkbook& workbook);
  // Checks a FORMULA body's tokens and builds the record in room from allocate(bytes), its
  // bytes after it when it keeps them.
  template <class TAllocate>
  static TFormulaRecord* ReadBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body, TAllocate allocate);
  // The fields a FORMULA body gives.
  void ReadFields(std::span<const uint8_t> body);
  u16 FormulaText(const ICellList* cells) const;
  const TParsedTokenList& Tokens() const;
  std::unique_ptr<TParsedTokenList> BuildTokens() const;
  const TFormulaSourceHeader& SourceHeader() const { return *static_cast<const TFormulaSourceHeader*>(FSource); }
  TMasterRecords& Master();
  void StoreResult(const TSingleFormulaValue& value);

  // The small fields first: they fill the room the public flags above leave before the next
  // pointer, one record per formula cell.
  bool FInPool = false;  // built in a cell store's record pool
  mutable TSourceKind FKind = TSourceKind::Tokens;
  uint8_t FSharedGrid = 0;  // Shared: the grid its references are made absolute on
  // The cached result, kept small: a kind and a number hold every result but a text, an
  // address or an average, which keep a whole value of their own. A sheet may hold a
  // formula in every row, and the whole value in each record was a third of its size.
  uint8_t FResultKind = 0;  // a TFormulaValueKind, in the room the flags leave
  IFormulaWorkbook* FWorkbook;
  mutable std::unique_ptr<TParsedTokenList> FTokens;
  // Not owned: the source lies in the record's own block, after the record, or in the cache.
  const void* FSource = nullptr;
  std::unique_ptr<TMasterRecords> FMaster;
  double FResultNumber = 0;
  std::unique_ptr<TSingleFormulaValue> FResultOther;
};

}  // namespace moravex
