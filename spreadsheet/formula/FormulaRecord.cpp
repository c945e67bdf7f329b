#include "spreadsheet/formula/FormulaRecord.h"

#include <algorithm>
#include <bit>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/CellArena.h"
#include "spreadsheet/model/CellList.h"

namespace moravex {

namespace {

constexpr int32_t FunctionSubtotal = 344;
constexpr int32_t FunctionAggregate = 515;

// The formula record at a cell of the store, or null.
const TFormulaRecord* FindFormula(const ICellList* cells, int32_t row, int32_t col) {
  const auto* list = dynamic_cast<const TCellList*>(cells);
  if (list == nullptr || row < 0 || col < 0 || row >= list->Get_Count()) return nullptr;
  const TCellAndRowRecordList& entry = list->Cells(row);
  int32_t index = 0;
  if (!entry.Find(col, index)) return nullptr;
  return dynamic_cast<const TFormulaRecord*>(list->Get_AsCell(entry.Get_Item(index)));
}

// What the text writer needs of the sheet: the definitions at master cells.
class TCellListFormulaSource final : public IFormulaCellSource {
 public:
  explicit TCellListFormulaSource(const ICellList* cells) : FCells(cells) {}

  const TParsedTokenList& ArrayFormula(int32_t row, int32_t col) const override {
    const TFormulaRecord* master = FindFormula(FCells, row, col);
    if (master == nullptr || master->ArrayRecord() == nullptr || master->ArrayRecord()->Tokens() == nullptr)
      XlsMessages::ThrowException(TXlsErr::SharedFormulaNotFound);
    // The tokens may hold a tExp themselves (the decoder takes them anywhere); the text
    // writer refuses one inside an array formula, so a master pointing at itself cannot loop.
    return *master->ArrayRecord()->Tokens();
  }

  const TTableRecord& TableFormula(int32_t row, int32_t col) const override {
    const TFormulaRecord* master = FindFormula(FCells, row, col);
    if (master == nullptr || master->TableRecord() == nullptr)
      XlsMessages::ThrowException(TXlsErr::SharedFormulaNotFound);
    return *master->TableRecord();
  }

 private:
  const ICellList* FCells;
};

// The result stored in bytes 6-13 of a FORMULA body.
TSingleFormulaValue ReadCachedResult(std::span<const uint8_t> body) {
  if (BitOps::GetWord(body, 12) != 0xFFFF) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | body[static_cast<size_t>(6 + i)];
    return TSingleFormulaValue(std::bit_cast<double>(bits));
  }
  switch (body[6]) {
    case 0:  // a text; the STRING record that follows supplies it
    case 3:  // the empty text
      return TSingleFormulaValue(u16());
    case 1:
      return TSingleFormulaValue(body[8] == 1);
    case 2:
      switch (body[8]) {
        case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: case 0x2B:
          return TSingleFormulaValue(static_cast<TVadFormulaErrorValue>(body[8]));
        default:
          return TSingleFormulaValue();
      }
    default:
      return TSingleFormulaValue();
  }
}

}  // namespace

namespace {

// The record's part of a block that holds a record and then its tokens.
constexpr size_t kRecordRoom = (sizeof(TFormulaRecord) + __STDCPP_DEFAULT_NEW_ALIGNMENT__ - 1) /
                               __STDCPP_DEFAULT_NEW_ALIGNMENT__ * __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Where a record read from a file is built: one piece of room, the record's part first and
// its tokens after it, asked of Allocate when the decoder knows how much the tokens need.
// The heap and a cell store's record pool each give it.
struct TRecordRoom {
  void* (*Allocate)(size_t bytes, void* owner);
  void* Owner = nullptr;
  void* Memory = nullptr;  // the room given, once given

  static void* TokenRoom(size_t bytes, void* context) {
    auto* room = static_cast<TRecordRoom*>(context);
    room->Memory = room->Allocate(kRecordRoom + bytes, room->Owner);
    return static_cast<std::byte*>(room->Memory) + kRecordRoom;
  }
};

// Decodes the tokens of a FORMULA body into room; a formula without tokens lent no room, and
// gets room for the record alone.
TBiff8DecodedTokens DecodeInRoom(IFormulaWorkbook& workbook, std::span<const uint8_t> body, TRecordRoom& room) {
  RequireBodyBytes(body, TFormulaRecord::FixedSize);
  TBiff8DecodedTokens decoded = TFormulaConvertBiff8ToInternal::Decode(
      workbook, BitOps::GetWord(body, 0), BitOps::GetWord(body, 2), body, TFormulaRecord::FixedSize,
      BitOps::GetWord(body, 20), false, false, &TRecordRoom::TokenRoom, &room);
  if (room.Memory == nullptr) room.Memory = room.Allocate(kRecordRoom, room.Owner);
  return decoded;
}

}  // namespace

std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromBiff8(IFormulaWorkbook& workbook,
                                                                std::span<const uint8_t> body) {
  TRecordRoom room{[](size_t bytes, void*) { return ::operator new(bytes); }};
  // Frees the heap block unless the record took it over; declared before the decoded tokens
  // so that they go first.
  struct TFreeUnlessTaken {
    TRecordRoom& Room;
    ~TFreeUnlessTaken() { ::operator delete(Room.Memory); }
  } guard{room};
  TBiff8DecodedTokens decoded = DecodeInRoom(workbook, body, room);
  std::unique_ptr<TFormulaRecord> r(new (room.Memory) TFormulaRecord(workbook));
  room.Memory = nullptr;  // the record's now: its operator delete frees it
  r->ReadFields(body, std::move(decoded));
  return r;
}

TFormulaRecord* TFormulaRecord::CreateFromBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body,
                                                TRecordPool& pool) {
  // Room left behind by a decode that fails stays the pool's like the rest.
  TRecordRoom room{[](size_t bytes, void* owner) { return static_cast<TRecordPool*>(owner)->Room(bytes); }, &pool};
  TBiff8DecodedTokens decoded = DecodeInRoom(workbook, body, room);
  auto* r = new (room.Memory) TFormulaRecord(workbook);
  pool.Adopt(r);  // cannot fail: Room made its place
  r->FInPool = true;
  r->ReadFields(body, std::move(decoded));
  return r;
}

void TFormulaRecord::ReadFields(std::span<const uint8_t> body, TBiff8DecodedTokens&& decoded) {
  Row = BitOps::GetWord(body, 0);
  Col = BitOps::GetWord(body, 2);
  FTokens = std::move(decoded.Tokens);
  HasSubtotal = decoded.HasSubtotal;
  HasAggregate = decoded.HasAggregate;
  OptionFlags = static_cast<uint16_t>(BitOps::GetWord(body, 14));
  std::copy_n(body.begin() + 16, 4, Chn.begin());
  FormulaValue = ReadCachedResult(body);
}

TFormulaRecord::TFormulaRecord(IFormulaWorkbook& workbook, int32_t row, int32_t col, const TXlsCellRange& arrayRange,
                               std::unique_ptr<TParsedTokenList> tokens, std::unique_ptr<TParsedTokenList> arrayTokens,
                               const TSingleFormulaValue& result, int32_t options, int32_t arrayOptions, bool bx_)
    : Row(row), Col(col), bx(bx_), FWorkbook(&workbook) {
  SetFormulaResult(result);
  Recalculated = true;
  OptionFlags = static_cast<uint16_t>(options & 0xFFFF);
  if (arrayTokens != nullptr)
    FArrayRecord = std::make_unique<TArrayRecord>(TArrayRecord::Id, arrayRange, std::move(arrayTokens),
                                                  static_cast<uint16_t>(arrayOptions));
  if (tokens != nullptr) {
    FTokens = std::move(*tokens);
    FindSubtotal(HasSubtotal, HasAggregate);
  }
}

TFormulaRecord::TFormulaRecord(IFormulaWorkbook& workbook) : FWorkbook(&workbook) {}

TFormulaRecord::~TFormulaRecord() = default;

void TFormulaRecord::SetFormulaResult(const TFormulaValue& value) { SetFormulaResult(value.AsSingleValue()); }

void TFormulaRecord::SetFormulaResult(const TSingleFormulaValue& value) {
  switch (value.Kind) {
    case TFormulaValueKind::Empty:
      // No cached result (an XLSX cell without a value): it stays empty, so the cell shows
      // nothing rather than a 0 the file never held.
      FormulaValue = TSingleFormulaValue();
      return;
    case TFormulaValueKind::MissingArg:
      FormulaValue = TSingleFormulaValue(0.0);
      return;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
    case TFormulaValueKind::StringValue:
    case TFormulaValueKind::Boolean:
    case TFormulaValueKind::Error:
      FormulaValue = value;
      return;
    default:
      FormulaValue = TSingleFormulaValue(TVadFormulaErrorValue::ErrNA);
      return;
  }
}

u16 TFormulaRecord::FormulaText(const ICellList* cells) const {
  if (FWorkbook == nullptr || FWorkbook->IgnoreFormulaText()) return u16();
  try {
    const TCellListFormulaSource source(cells);
    return TFormulaConvertInternalToText::AsString(FTokens, Row, Col, cells != nullptr ? &source : nullptr,
                                                   *FWorkbook);
  } catch (const EVevoZedException&) {
    // A formula whose text cannot be written still shows its cached result.
    u16 text(TFormulaMessages::TokenString(3));
    text += TFormulaMessages::ErrString(static_cast<int32_t>(TVadFormulaErrorValue::ErrNA));
    return text;
  }
}

TCellValue TFormulaRecord::GetValue(const ICellList* cells) const {
  return TCellValue(TFormula::Create(FormulaText(cells), FormulaValue, GetSpan(cells)));
}

TFormulaSpan TFormulaRecord::GetSpan(const ICellList* cells) const {
  if (cells == nullptr) return TFormulaSpan::Create();
  int32_t masterRow = 0, masterCol = 0, rows = 0, cols = 0;
  const TArrayRecord* array = nullptr;
  if (HasArrayFormula(cells, array, masterRow, masterCol, rows, cols))
    return TFormulaSpan::Create(rows, cols, FArrayRecord != nullptr);
  const TTableRecord* table = nullptr;
  if (HasTableFormula(cells, table, masterRow, masterCol, rows, cols))
    return TFormulaSpan::Create(rows, cols, FTableRecord != nullptr);
  return TFormulaSpan::Create();
}

namespace {

// The master cell's record that a formula of one token of kind T (tExp, tTbl) points at.
template <class T>
const TFormulaRecord* MasterOf(const TParsedTokenList& tokens, const ICellList* cells, int32_t& row, int32_t& col) {
  const T* pointer = tokens.Count() == 1 ? dynamic_cast<const T*>(tokens.GetToken(0)) : nullptr;
  if (pointer == nullptr) return nullptr;
  row = pointer->Row;
  col = pointer->Col;
  return FindFormula(cells, row, col);
}

}  // namespace

bool TFormulaRecord::HasArrayFormula(const ICellList* cells, const TArrayRecord*& array, int32_t& masterRow,
                                     int32_t& masterCol, int32_t& rowCount, int32_t& colCount) const {
  masterRow = masterCol = rowCount = colCount = 0;
  const TFormulaRecord* master = MasterOf<TExp_Token>(FTokens, cells, masterRow, masterCol);
  array = master != nullptr ? master->FArrayRecord.get() : nullptr;
  if (array == nullptr) {
    masterRow = masterCol = 0;
    return false;
  }
  rowCount = array->Get_RowCount();
  colCount = array->Get_ColCount();
  return true;
}

bool TFormulaRecord::HasTableFormula(const ICellList* cells, const TTableRecord*& table, int32_t& masterRow,
                                     int32_t& masterCol, int32_t& rowCount, int32_t& colCount) const {
  masterRow = masterCol = rowCount = colCount = 0;
  const TFormulaRecord* master = MasterOf<TTableToken>(FTokens, cells, masterRow, masterCol);
  table = master != nullptr ? master->FTableRecord.get() : nullptr;
  if (table == nullptr) {
    masterRow = masterCol = 0;
    return false;
  }
  rowCount = table->Get_RowCount();
  colCount = table->Get_ColCount();
  return true;
}

bool TFormulaRecord::IsExp(uint64_t& key) const {
  key = 0;
  if (!FTokens.IsArrayFormula()) return false;
  const auto* exp = static_cast<const TExp_Token*>(FTokens.GetToken(0));
  key = (static_cast<uint64_t>(static_cast<uint32_t>(exp->Row)) << 32) | static_cast<uint32_t>(exp->Col);
  return true;
}

void TFormulaRecord::MixShared(const TParsedTokenList& shared, int32_t row, int32_t col, int32_t grid) {
  if (&shared != &FTokens) FTokens = std::move(*shared.Clone(false, &FWorkbook->FunctionCache()));
  OptionFlags &= static_cast<uint16_t>(~OptShared);
  TTokenManipulator::ArrangeSharedFormulas(FTokens, row, col, grid);
  FindSubtotal(HasSubtotal, HasAggregate);
}

std::unique_ptr<TParsedTokenList> TFormulaRecord::CloneData() const {
  return FTokens.Clone(false, &FWorkbook->FunctionCache());
}

void TFormulaRecord::FindSubtotal(bool& hasSubtotal, bool& hasAggregate) const {
  hasSubtotal = false;
  hasAggregate = false;
  for (int32_t i = FTokens.Count() - 1; i >= 0; --i) {
    const auto* function = dynamic_cast<const TBaseFunctionToken*>(FTokens.GetToken(i));
    if (function == nullptr || function->FunctionData == nullptr) continue;
    if (function->FunctionData->Index == FunctionSubtotal) hasSubtotal = true;
    if (function->FunctionData->Index == FunctionAggregate) hasAggregate = true;
  }
}

void TFormulaRecord::SetArrayRecord(std::unique_ptr<TArrayRecord> record) { FArrayRecord = std::move(record); }
void TFormulaRecord::SetTableRecord(std::unique_ptr<TTableRecord> record) { FTableRecord = std::move(record); }

}  // namespace moravex
