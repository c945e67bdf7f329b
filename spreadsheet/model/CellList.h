// A sheet's cell store: its cells by 0-based row and column, one entry per row holding the
// row's packed cells sorted by column (a run of the store's cell arena) and its ROW record.
//
// Records that are neither an inline RK number, a shared-string entry nor the shared blank
// live in the store's record table, and a cell names its slot; the store owns them. A
// shared-string cell holds a counted reference to its entry in the workbook's table.
//
// Rows whose ROW records are made one after the other with equal settings (nearly every row
// of a sheet: the same attributes, or the default record of the end of loading) share one
// record; a row whose record is to change (EnsureRowRecord) gets its own copy first.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/BulkMemory.h"
#include "spreadsheet/model/CellArena.h"
#include "spreadsheet/model/CellRecord.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/LazyPart.h"
#include "spreadsheet/model/RowRecord.h"

namespace moravex {

class TBiff8XFMap;
class TMultipleValueRecord;

// The sheet's list of formula cells, kept for a calculation engine this program does not
// have: formula records enter and leave it with their cells.
class TFormulaCache {
 public:
  void Add(TCellRecord* formula) { FItems.push_back(formula); }
  void Remove(TCellRecord* formula);
  // Remove, leaving nullptr where the record stood, so that the places of the entries after
  // it stay as they are (the store drops such gaps when it makes its compact records).
  void Forget(TCellRecord* formula);
  void Clear() { FItems.clear(); }
  const std::vector<TCellRecord*>& Items() const { return FItems; }
  std::vector<TCellRecord*>& Items() { return FItems; }

 private:
  std::vector<TCellRecord*> FItems;
};

// A formula cell kept small in the store while nothing asks for more than its cached number:
// its text and that number. A statement sheet may hold such a formula in every row, and the
// export reads only the number, where a full formula record each was most of the memory of
// an open sheet. The store makes the full record (through its ICompactFormulaMaker) the
// moment anything asks for a record, a value or the formula list. A TCompactFormula is a
// view the store hands out of what it keeps (TCompactCell and the form), valid while the
// store is unchanged.
//
// The text is kept in row-relative form: the row number of each reference without "$" is
// kept as its distance from the cell's row, so the cells of a column that repeat one formula
// row by row ("=G5+F6", "=G6+F7") share one stored form. A text is kept so only where
// writing it back for its own row gives exactly the text read; any other stays as it is.
class TCompactFormula {
 public:
  // Texts of ASCII characters up to this long (plain arithmetic is both).
  static constexpr size_t MaxLength = 255;

  // form is a kept form as MakeForm gives it, after the two bytes Prefix makes.
  TCompactFormula(double result, const char* form) : FResult(result), FForm(form) {}

  double Result() const { return FResult; }
  // The formula text, "=" first, of the cell at 0-based row.
  u16 Text(int32_t row) const;
  bool RecalcAlways() const { return (Flags() & 1) != 0; }
  bool Bx() const { return (Flags() & 2) != 0; }

  // The stored form of text (ASCII, at most MaxLength) for a cell at 0-based row: into form,
  // false where text cannot be kept compact.
  static bool MakeForm(u16v text, int32_t row, std::string& form);
  // The two bytes kept before a form: its length and the flags.
  static void Prefix(std::string& form, bool recalcAlways, bool bx);

 private:
  // Whether form, written back for row, is exactly text.
  static bool FormGives(std::string_view form, int32_t row, u16v text);
  uint8_t Flags() const { return static_cast<uint8_t>(FForm[1]); }

  double FResult;
  // The length of the form, the flags, then the form.
  const char* FForm;
};

// A compact formula cell as the store keeps it: its result and where its form starts among
// the store's forms (shared by equal forms with equal flags). A sheet may hold one in every
// row, so it is these 12 bytes, kept beside no record and no slot of the record table.
class TCompactCell {
 public:
  TCompactCell(double result, uint32_t form) : FForm(form) { std::memcpy(FResult, &result, sizeof result); }
  double Result() const {
    double result = 0;
    std::memcpy(&result, FResult, sizeof result);
    return result;
  }
  uint32_t Form() const { return FForm; }

 private:
  uint32_t FResult[2];  // the double's bytes, so that the cell needs no 8-byte alignment
  uint32_t FForm;
};

// Makes the full record of a compact formula cell standing at 0-based (row, column).
class ICompactFormulaMaker {
 public:
  virtual ~ICompactFormulaMaker() = default;
  virtual std::unique_ptr<TCellRecord> Make(const TCompactFormula& formula, int32_t row, int32_t column) const = 0;
};

// Whether a row of the sheet holds a note (notes keep their row's ROW record).
class INotesQuery {
 public:
  virtual ~INotesQuery() = default;
  virtual bool HasNotes(int32_t row) const = 0;
};

// One row: its cells sorted by column (one per column), its ROW record or none. A sheet
// has one for nearly every row, so it is kept to these 16 bytes: the record is named by its
// place in the store's pool, laid in the room the cells' run leaves at its end.
struct TCellAndRowRecordList {
  [[no_unique_address]] TRowCells Cells;
  // 1 + the place of the row's ROW record in the store's pool; 0 for none.
  uint32_t RowRecordPlace = 0;

  bool HasRowRecord() const { return RowRecordPlace != 0; }

  int32_t Count() const { return static_cast<int32_t>(Cells.size()); }
  // "Index out of bounds" outside 0 .. Count - 1.
  const TCell& Get_Item(int32_t index) const;
  // Whether a cell of the column exists; index is its position, or where it belongs.
  bool Find(int32_t column, int32_t& index) const;
};

class TCellList final : public ICellList {
 public:
  // sst and fonts are the workbook's, not owned; either may be nullptr.
  TCellList(TSST* sst, TExcelFileQueries* fonts);
  ~TCellList() override;
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;

  TExcelFileQueries* Get_FontSource() const override { return FFonts; }
  TSST* Get_SST() const override { return FSST; }

  // Stores a cell; a cell already at that column is replaced and released. With merge
  // set, a cell with a value arriving where a formula cell stands becomes the formula's
  // cached result. A row outside 0 .. Max_Rows raises reader message 37, before anything
  // is stored (the cell is not released then).
  void AddRecord(TCell cell, int32_t row, bool merge = false);
  // Packs a record into a cell and stores it: an RK record becomes an inline number, the
  // blank record the shared blank, any other record a slot of this store. Reader message
  // 38 for a column outside 0 .. Max_Columns, 37 for a bad row; the record is then freed.
  void AddRecord(int32_t row, int32_t column, int32_t xf, std::unique_ptr<TCellRecord> record, bool merge = false);
  // A NUMBER or a BOOLERR cell, its record made in this store's pool: most cells of a sheet
  // are such records, and one heap object each would be made and freed one at a time.
  // Checks and replacement as AddRecord.
  void AddNumber(int32_t row, int32_t column, int32_t xf, double value);
  void AddBoolErr(int32_t row, int32_t column, int32_t xf, uint8_t value, uint8_t errorFlag);
  // Where records of this store are built in place (a formula and its tokens): the pool
  // owns them and destroys them with the store.
  TRecordPool& RecordPool() { return FRecordPool.Edit(); }
  // Stores a record built in RecordPool, which must answer ReleaseRecVirt false. Checks and
  // replacement as AddRecord; a record that cannot be stored stays in the pool, unreachable,
  // until the store goes.
  void AddPoolRecord(int32_t row, int32_t column, int32_t xf, TCellRecord* record);
  // A formula cell with a number result, kept compact (TCompactFormula) until a record is
  // asked for; text is "=" first. False (nothing stored) where the text cannot be kept so.
  // Needs the maker set first. Checks and replacement as AddRecord.
  bool AddCompactFormula(int32_t row, int32_t column, int32_t xf, double result, u16v text, bool recalcAlways,
                         bool bx);
  // How this store makes full records of its compact formula cells; kept as long as the store.
  void SetCompactFormulaMaker(std::unique_ptr<ICompactFormulaMaker> maker) { FCompactMaker = std::move(maker); }
  bool HasCompactFormulaMaker() const { return FCompactMaker != nullptr; }
  // The compact formula of a cell whose record is not made, or none: read without making it.
  std::optional<TCompactFormula> CompactFormulaOf(const TCell& cell) const {
    const TCompactCell* compact = PendingCompact(cell);
    if (compact == nullptr) return std::nullopt;
    return TCompactFormula(compact->Result(), FCompact.Get().Forms.data() + compact->Form());
  }
  // Where a cell's record lies, compact or not, for a hint to the cache; nullptr for none.
  const void* RecordAddress(const TCell& cell) const {
    if (const TCompactCell* compact = PendingCompact(cell)) return compact;
    return RecordOf(cell);
  }
  // Every cell of a MULRK or MULBLANK record, in its row.
  void AddMultipleCells(TMultipleValueRecord& record);
  // The first ROW record of a row stays; a later one is not made. Row check as AddRecord.
  // The record is built from args (a TRowRecord constructor's) in this store's pool, rather
  // than in a heap block of each row's own.
  template <class... TArgs>
  void EmplaceRowRecord(int32_t row, TArgs&&... args) {
    CheckRow(row);
    EnsureRows(row);
    auto& entry = FRows[static_cast<size_t>(row)];
    if (!entry.HasRowRecord()) {
      FRowRecords.emplace_back(std::forward<TArgs>(args)...);
      entry.RowRecordPlace = ShareRowRecord();
    }
  }
  // The same for a BIFF ROW body, its record made in this store's pool (a sheet has a ROW
  // record for nearly every row). The body is read first: a short one raises reader
  // message 14 even where the row keeps an earlier record.
  void AddRowRecord(int32_t row, const TxBaseRecord& body, const TBiff8XFMap* xfMap);
  // Takes over every row, record and formula of source, which is left empty; this store
  // must be empty (a new sheet's store), so the rows keep their numbers. Shared-string
  // cells stay valid when both stores use the same table.
  void MergeFromPxlCells(TCellList& source);
  // The end of loading: trailing rows with nothing but a ROW record that says no more than
  // the defaults leave the row count, such records of empty rows are freed, and every row
  // with cells gets a default ROW record. Bit 1 of defaultFlags: rows hidden by default.
  // The room the stores hold beyond what they filled then goes back to the system (the
  // freed heap is the workbook's to give back, once all its sheets are done).
  void DeleteEmptyRowRecords(int32_t defaultHeight, int32_t defaultFlags, const INotesQuery* notes);
  // Editing. The row's ROW record, made with defaultHeight when the row has none, and the
  // row's own (a record it shared is copied for it first); row check as AddRecord.
  TRowRecord& EnsureRowRecord(int32_t row, int32_t defaultHeight = 255);
  // Gives the cell at (row, column) the XF; a position without a cell gets a blank one.
  void SetFormat(int32_t row, int32_t column, int32_t xf);
  // The XF a cell of an area is to have, from its row, its column and the XF it has now
  // (-1 where there is no cell).
  using TNewXF = std::function<int32_t(int32_t row, int32_t column, int32_t xf)>;
  // Gives every cell of rows firstRow..lastRow, columns firstColumn..lastColumn (0-based,
  // checked by the caller: row check as AddRecord) the XF newXF answers, row by row in
  // column order. With fillGaps a position without a cell gets a blank one; without it only
  // the cells that exist change. A range runs to millions of cells: each row is walked once
  // and rebuilt at most once, where SetFormat searches and inserts cell by cell.
  void SetFormats(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn, bool fillGaps,
                  const TNewXF& newXF);
  // The columns first..last (0-based, first <= last).
  struct TColumnSpan {
    int32_t First, Last;
  };
  // One row (row check as AddRecord): its cells in firstColumn..lastColumn take the XF newXF
  // answers (an empty span, first above last, changes none), and every position of gaps
  // (sorted, apart, inside the grid) that holds no cell gets a blank one of the XF newXF
  // answers with -1; newXF is asked in column order. The row's other cells stay as they are.
  // The work grows with the row's cells and the columns of gaps, not with the width of
  // firstColumn..lastColumn: a row format can stand for the positions between.
  void SetRowFormats(int32_t row, int32_t firstColumn, int32_t lastColumn, std::span<const TColumnSpan> gaps,
                     const TNewXF& newXF);
  void Clear();
  // For a store read once, row by row, and then cleared (a sheet turned into text and
  // freed): rows 0 .. end - 1 are never read again. Their cells leave the store a stretch
  // of rows at a time, all of them once end reaches the last row: their shared-string
  // references go back to the table, and the memory that held them goes back to the system
  // once no later row's cells lie in it. end never falls from one call to the next; from
  // the first call on the store is fit only to have rows from end on read, and to be
  // cleared.
  void ReleaseRowsBefore(int32_t end);

  int32_t Get_Count() const { return static_cast<int32_t>(FRows.size()); }
  // "Index out of bounds" outside 0 .. Get_Count - 1.
  const TCellAndRowRecordList& Cells(int32_t row) const;
  // Whether the row has a ROW record.
  bool HasRow(int32_t row) const { return RowRecordOf(row) != nullptr; }
  // The row's ROW record; nullptr for none, or a row outside the store.
  const TRowRecord* RowRecordOf(int32_t row) const {
    if (row < 0 || row >= Get_Count()) return nullptr;
    const uint32_t place = FRows[static_cast<size_t>(row)].RowRecordPlace;
    return place != 0 ? &FRowRecords[place - 1] : nullptr;
  }
  // 1 + the highest column of any cell, 0 without cells.
  int32_t Get_ColCount() const { return FColCount; }
  // The value and XF of one cell: by column (columnIndex < 0) or by position in the row.
  // Empty and XF -1 where there is no cell. Reader message 37 for a row outside
  // 0 .. Max_Rows; 38 for a bad column, or a position past the row's cells.
  void GetValue(int32_t row, int32_t column, int32_t columnIndex, TCellValue& value, int32_t& xf) const;
  TCellValue GetCellValue(const TCell& cell) const;
  // The record of a cell; nullptr for an inline number, a shared-string cell or none. The
  // shared blank answers with the program-wide blank record. A compact formula cell's
  // record is made here (with those of every other compact cell of the store).
  TCellRecord* Get_AsCell(const TCell& cell) const;
  // Every formula record, compact cells' made first.
  const TFormulaCache& FormulaCache() const {
    ExpandCompactFormulas();
    return FFormulas.Get();
  }
  // Makes the full record of every compact formula cell. Const: what the store holds reads
  // the same before and after, only its form changes.
  void ExpandCompactFormulas() const {
    if (FHasCompact) const_cast<TCellList*>(this)->MakeCompactRecords();
  }

 private:
  // A record kept in one of the store's pools: dropping it (ReleaseRec) leaves it to the
  // pool, which frees its records in blocks with the store.
  template <class T>
  class TPooled final : public T {
   public:
    using T::T;
    bool ReleaseRecVirt() override { return false; }
  };

  // A cell's handle from here on names a NUMBER record of the number pool, the one at
  // (handle - NumberBase), rather than a slot of the record table: most records of a sheet
  // are numbers, and the pool holds them as long as the store, so a slot each (and a table
  // for a sheet of one number) would be kept for nothing.
  static constexpr uint32_t NumberBase = 0x40000000u;
  // A cell's handle from here on names a compact formula, the one of the compact store's Formulas at
  // (handle - CompactBase).
  static constexpr uint32_t CompactBase = 0x80000000u;

  bool IsCompact(const TCell& cell) const { return cell.HasSlot() && cell.Slot() >= CompactBase; }
  bool IsPoolNumber(const TCell& cell) const {
    return cell.HasSlot() && cell.Slot() >= NumberBase && cell.Slot() < CompactBase;
  }
  // The slot of the record made for a compact cell; NoRecord while none is.
  uint32_t MadeSlot(const TCell& cell) const {
    const size_t k = cell.Slot() - CompactBase;
    const std::vector<uint32_t>& made = FCompact.Get().MadeSlots;
    return k < made.size() ? made[k] : TCell::NoRecord;
  }
  // The slot of the record table holding a cell's record (a compact cell's once made), or
  // NoRecord (a number of the pool has none).
  uint32_t RecordSlot(const TCell& cell) const {
    if (!cell.HasSlot() || IsPoolNumber(cell)) return TCell::NoRecord;
    return cell.Slot() < NumberBase ? cell.Slot() : MadeSlot(cell);
  }
  // The record of a cell: its slot's, or its number's in the pool; nullptr for none (a
  // compact cell whose record is not made).
  TCellRecord* RecordOf(const TCell& cell) const {
    if (IsPoolNumber(cell)) return &const_cast<TCellList*>(this)->FNumbers[cell.Slot() - NumberBase];
    const uint32_t slot = RecordSlot(cell);
    return slot != TCell::NoRecord ? RecordAt(slot) : nullptr;
  }
  // The record a slot of the record table holds.
  TCellRecord* RecordAt(uint32_t slot) const {
    return reinterpret_cast<TCellRecord*>(FRecords.Get()[slot] & ~PooledBit);
  }
  // A compact cell whose record is not made, or nullptr.
  const TCompactCell* PendingCompact(const TCell& cell) const {
    return IsCompact(cell) && MadeSlot(cell) == TCell::NoRecord ? &FCompact.Get().Formulas[cell.Slot() - CompactBase]
                                                                : nullptr;
  }

  void MakeCompactRecords();
  // The record just made, last in the pool: when its settings equal those of the record
  // made before it, it leaves the pool and that one is shared instead. The place (1 + the
  // index) of the record the row is to take.
  uint32_t ShareRowRecord();
  // Gives back the room of every store past what it holds (ReleaseBulkTail).
  void ReleaseSpare() noexcept;
  // The order in which ReleaseRowsBefore lets the arena's blocks go: each block by the last
  // row whose cells lie in it (-1 for none), sorted.
  void PlanBlockRelease();
  // Where a copy of a stored form starts among the forms (the last one's when equal): into
  // at; false where the forms would outgrow 32-bit places.
  bool KeepForm(std::string_view form, uint32_t& at);
  TCell Pack(int32_t column, int32_t xf, std::unique_ptr<TCellRecord> record);
  // A slot of the record table holding record, owned unless pooled.
  uint32_t TakeSlot(TCellRecord* record, bool pooled);
  // What a slot of the record table holds for record (PooledBit).
  static uintptr_t SlotBits(TCellRecord* record, bool pooled);
  // Empties the slot: an owned record is released, a pooled one only let go of.
  void DropSlot(uint32_t slot);
  void AddPooled(int32_t row, int32_t column, int32_t xf, TCellRecord* record);
  void FreeRec(const TCell& cell);
  void CheckRow(int32_t row) const;
  void EnsureRows(int32_t row);
  void InsertOrReplace(TCellAndRowRecordList& entry, TCell cell);
  void Merge(TCellAndRowRecordList& entry, TCell cell);
  // The record a cell keeps in the formula list (a formula's), or nullptr; a compact
  // formula keeps none until its record is made.
  TCellRecord* FormulaListEntry(const TCell& cell) const;
  // The formula list with the made records of compact cells put in their places (made maps
  // a compact formula's place in the compact store to its record); a compact formula not made
  // gets its place in the new list.
  void PlaceMadeRecords(const std::unordered_map<uint32_t, TCellRecord*>& made);
  // One more compact formula, at the end of those runs stand for, whose record is to go at
  // place of the formula list.
  static void AddPlace(std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t place);
  void OnAdd(const TCell& cell);
  void OnDelete(const TCell& cell);

  TSST* FSST;
  TExcelFileQueries* FFonts;
  // The pools below start with room for one record and double: a workbook may hold
  // thousands of sheets of a row or a cell each, and a first chunk of dozens of records per
  // sheet made such a sheet cost many times its content. A large sheet reaches the large
  // chunks after a few more small ones.
  static constexpr size_t FirstPoolChunk = 1;
  // The pool of ROW records (the rows point into it, so it is declared before them and
  // outlives them); a record a row drops stays here until the store is cleared.
  TStableVector<TPooled<TRowRecord>, FirstPoolChunk> FRowRecords;
  // The place of the record a new one is compared with (ShareRowRecord; 0: none), and
  // whether some row shares it.
  uint32_t FLastRowRecord = 0;
  bool FLastRowRecordShared = false;
  bool FHasCompact = false;  // some cell may be a compact formula (kept here, where it packs)
  // The places of the other records more than one row holds (made with the first such).
  TLazyPart<std::unordered_set<uint32_t>> FSharedRowRecords;
  // The rows' cells; declared before the rows for the same reason.
  TCellArena FCellArena;
  // Records built in place (formulas), made with the first; declared before the record
  // table, whose slots point into it.
  TLazyPart<TRecordPool> FRecordPool;
  TBulkVector<TCellAndRowRecordList> FRows;
  // Owned records, and pooled ones (which answer ReleaseRecVirt false): every owned slot is
  // dropped through ReleaseRec, never deleted directly. A slot holds the record's address
  // with PooledBit set where the record is one of the pools' (the slot does not own it):
  // dropping those without asking them spares reading each one from memory when a large
  // store is cleared, and the pools end them in blocks. Records are aligned to at least 8
  // bytes, so the bit is free, and the flag takes no table of its own. Made with the first
  // such record: a sheet of numbers, texts and blanks has none.
  static constexpr uintptr_t PooledBit = 1;
  TLazyPart<TBulkVector<uintptr_t>> FRecords;
  // A record keeps its address as the pool grows, and moves with the store.
  TStableVector<TPooled<TNumberRecord>, FirstPoolChunk> FNumbers;
  // BOOLERR cells are rare: their pool is made with the first.
  TLazyPart<TStableVector<TPooled<TBoolErrRecord>, FirstPoolChunk>> FBoolErrs;
  // What the compact formula cells keep beside the cells, made with the first of them: most
  // sheets have none, and a workbook may hold thousands of sheets.
  struct TCompactStore {
    TStableVector<TCompactCell, FirstPoolChunk> Formulas;
    // By compact formula: the slot of its made record, NoRecord while it has none (a shorter
    // list: the later ones have none). Empty until a record is asked for.
    std::vector<uint32_t> MadeSlots;
    // The compact formulas before this one all had their records made.
    size_t FirstPending = 0;
    // Where the records of the compact formulas from FirstPending on go in the formula list,
    // in pool order: runs of (place, count), each the place of the list before which the
    // formulas of the run go (a compact formula takes no place in the list while it is one;
    // the formulas of a sheet whose every formula cell is compact make one run).
    std::vector<std::pair<uint32_t, uint32_t>> Places;
    // The stored forms of the compact formulas' texts, one after the other; the last one,
    // which the next formula of a column usually repeats (LastFormSize 0: none yet).
    TBulkVector<char> Forms;
    uint32_t LastFormAt = 0;
    size_t LastFormSize = 0;
    std::string FormScratch;
  };
  TLazyPart<TCompactStore> FCompact;
  std::unique_ptr<ICompactFormulaMaker> FCompactMaker;
  // The store's working lists, made together on the first use of any: a sheet read once
  // into its rows, cell by cell, needs none of them, and a workbook may hold thousands of
  // sheets of a cell each, where three empty lists laid in every store cost more than the cell.
  struct TWorkLists {
    // Slots of the record table a replaced or dropped record left.
    std::vector<uint32_t> FreeSlots;
    // A row being rebuilt by SetRowFormats, or the cells of a MULRK or MULBLANK record on
    // their way into their row (AddMultipleCells): kept so that each reuses its room.
    std::vector<TCell> RowScratch;
    // The arena's blocks in the order ReleaseRowsBefore lets them go (PlanBlockRelease),
    // those before NextBlockRelease gone.
    std::vector<std::pair<int32_t, size_t>> BlockRelease;
    size_t NextBlockRelease = 0;
  };
  TLazyPart<TWorkLists> FWork;
  // Made with the first formula: most sheets have none.
  TLazyPart<TFormulaCache> FFormulas;
  // What ReleaseRowsBefore has let go: the rows whose cells left (those before FReleasedRows)
  // and the rows whose entries' pages went back.
  int32_t FReleasedRows = 0;
  int32_t FRowPagesReleased = 0;
  // 1 + the highest column of any cell, kept as cells arrive: every export asks for it, and
  // finding it means reading the last cell of every row. Cells are added or replaced, never
  // taken out one by one, so the count only grows until the store is cleared.
  int32_t FColCount = 0;
};

}  // namespace moravex
