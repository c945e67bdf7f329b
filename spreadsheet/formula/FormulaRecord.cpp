#include "spreadsheet/formula/FormulaRecord.h"

#include <algorithm>
#include <bit>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaSource.h"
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

// What a record keeps of the bytes or text it was read from, at the start of its source.
struct TFormulaSourceHeader {
  uint32_t Size = 0;         // bytes (BIFF8) or characters (text) that follow
  uint16_t TokenLength = 0;  // BIFF8: the token bytes; their extra data follow them
  bool SingleExp = false;    // BIFF8: the bytes are exactly one tExp
  bool MacroSheet = false;   // text: the formula is on a macro sheet
  int32_t Sheet = -1;        // text: the sheet, counted from 1
};

namespace {

// The record's part of a block that holds a record and then its source.
constexpr size_t RoundUp(size_t bytes) {
  constexpr size_t align = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  return (bytes + align - 1) / align * align;
}
constexpr size_t kRecordRoom = RoundUp(sizeof(TFormulaRecord));
constexpr size_t kHeaderRoom = sizeof(TFormulaSourceHeader);

// Room the decoder builds the tokens of one formula in while the load checks it: the tokens
// are dropped at once when the record keeps its bytes, so one block per thread serves every
// formula. A decoding inside another (none today) takes a block of its own.
class TScratchRoom {
 public:
  static void* Give(size_t bytes, void* context) {
    auto* room = static_cast<TScratchRoom*>(context);
    if (bytes > room->FSize) {
      room->FBlock.reset(static_cast<std::byte*>(::operator new(bytes)));
      room->FSize = bytes;
    }
    return room->FBlock.get();
  }

  // The thread's room, or null while it is lent.
  static TScratchRoom* Lend() {
    thread_local TScratchRoom room;
    if (room.FLent) return nullptr;
    room.FLent = true;
    return &room;
  }
  void Return() { FLent = false; }

 private:
  struct TFree {
    void operator()(std::byte* block) const { ::operator delete(block); }
  };
  std::unique_ptr<std::byte, TFree> FBlock;
  size_t FSize = 0;
  bool FLent = false;
};

// Exactly one tExp token in the bytes: its key can be read from them.
bool BytesAreSingleExp(std::span<const uint8_t> tokenBytes) {
  return tokenBytes.size() == 5 && TBaseParsedToken::CalcBaseToken(tokenBytes[0]) == ptg::Exp;
}

void FindSubtotalIn(const TParsedTokenList& tokens, bool& hasSubtotal, bool& hasAggregate) {
  hasSubtotal = false;
  hasAggregate = false;
  for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
    const TBaseParsedToken* token = tokens.GetToken(i);
    if (!MayBeFunctionToken(token->GetBaseId())) continue;
    const auto* function = dynamic_cast<const TBaseFunctionToken*>(token);
    if (function == nullptr || function->FunctionData == nullptr) continue;
    if (function->FunctionData->Index == FunctionSubtotal) hasSubtotal = true;
    if (function->FunctionData->Index == FunctionAggregate) hasAggregate = true;
  }
}

}  // namespace

template <class TAllocate>
TFormulaRecord* TFormulaRecord::ReadBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body,
                                         TAllocate allocate) {
  RequireBodyBytes(body, FixedSize);
  const int32_t row = BitOps::GetWord(body, 0), col = BitOps::GetWord(body, 2);
  const int32_t tokenLength = BitOps::GetWord(body, 20);
  // The load checks the tokens by decoding them, in scratch room where it can.
  TScratchRoom* scratch = TScratchRoom::Lend();
  struct TGiveBack {
    TScratchRoom* Room;
    ~TGiveBack() {
      if (Room != nullptr) Room->Return();
    }
  } giveBack{scratch};
  TBiff8DecodedTokens decoded = TFormulaConvertBiff8ToInternal::Decode(
      workbook, row, col, body, FixedSize, tokenLength, false, false, scratch != nullptr ? &TScratchRoom::Give : nullptr,
      scratch);
  const std::span<const uint8_t> source = body.subspan(FixedSize);
  const bool singleExp = decoded.Tokens.IsArrayFormula() &&
                         BytesAreSingleExp(source.first(std::min<size_t>(source.size(), size_t(tokenLength))));
  const bool keepBytes = !decoded.Tokens.IsEmpty() && !TKeepFormulaTokens::Active() &&
                         (singleExp || CanBuildLater(decoded.Tokens));
  // Tokens kept as they are leave the scratch room for a list of their own.
  std::unique_ptr<TParsedTokenList> tokens;
  if (!keepBytes && !decoded.Tokens.IsEmpty()) tokens = decoded.Tokens.Clone(false, &workbook.FunctionCache());
  void* memory = allocate(kRecordRoom + (keepBytes ? kHeaderRoom + source.size() : 0));
  // Nothing below throws: the caller owns the record from here on.
  auto* r = new (memory) TFormulaRecord(workbook);
  r->FTokens = std::move(tokens);
  r->ReadFields(body);
  r->HasSubtotal = decoded.HasSubtotal;
  r->HasAggregate = decoded.HasAggregate;
  if (keepBytes) {
    auto* header = new (static_cast<std::byte*>(memory) + kRecordRoom) TFormulaSourceHeader;
    header->Size = static_cast<uint32_t>(source.size());
    header->TokenLength = static_cast<uint16_t>(tokenLength);
    header->SingleExp = singleExp;
    std::copy(source.begin(), source.end(), reinterpret_cast<uint8_t*>(header + 1));
    r->FSource = header;
    r->FKind = TSourceKind::Biff8;
  }
  return r;
}

std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromBiff8(IFormulaWorkbook& workbook,
                                                                std::span<const uint8_t> body) {
  void* block = nullptr;
  // Frees the heap block unless the record took it over.
  struct TFreeUnlessTaken {
    void*& Block;
    ~TFreeUnlessTaken() { ::operator delete(Block); }
  } guard{block};
  std::unique_ptr<TFormulaRecord> r(ReadBiff8(workbook, body, [&block](size_t bytes) {
    block = ::operator new(bytes);
    return block;
  }));
  block = nullptr;  // the record's now: its operator delete frees it
  return r;
}

TFormulaRecord* TFormulaRecord::CreateFromBiff8(IFormulaWorkbook& workbook, std::span<const uint8_t> body,
                                                TRecordPool& pool) {
  // Room left behind by a decode that fails stays the pool's like the rest.
  TFormulaRecord* r = ReadBiff8(workbook, body, [&pool](size_t bytes) { return pool.Room(bytes); });
  pool.Adopt(r);  // cannot fail: Room made its place
  r->FInPool = true;
  return r;
}

void TFormulaRecord::ReadFields(std::span<const uint8_t> body) {
  Row = BitOps::GetWord(body, 0);
  Col = BitOps::GetWord(body, 2);
  OptionFlags = static_cast<uint16_t>(BitOps::GetWord(body, 14));
  std::copy_n(body.begin() + 16, 4, Chn.begin());
  StoreResult(ReadCachedResult(body));
}

std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromText(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                                               u16v text, int32_t sheet, bool macroSheet,
                                                               std::unique_ptr<TParsedTokenList> tokens,
                                                               int32_t options, bool bx) {
  if (tokens == nullptr || tokens->IsEmpty() || !CanBuildLater(*tokens))
    return std::make_unique<TFormulaRecord>(workbook, row, col, TXlsCellRange::Null(), std::move(tokens), nullptr,
                                            TSingleFormulaValue(), options, 0, bx);
  std::unique_ptr<TFormulaRecord> r = CreateFromPlainText(workbook, row, col, text, sheet, macroSheet, options, bx);
  FindSubtotalIn(*tokens, r->HasSubtotal, r->HasAggregate);
  return r;
}

// Plain text holds no function, so the SUBTOTAL/AGGREGATE flags stay clear; CreateFromText
// sets them from its tokens.
std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromPlainText(IFormulaWorkbook& workbook, int32_t row,
                                                                    int32_t col, u16v text, int32_t sheet,
                                                                    bool macroSheet, int32_t options, bool bx) {
  void* block = ::operator new(kRecordRoom + kHeaderRoom + text.size() * sizeof(char16_t));
  std::unique_ptr<TFormulaRecord> r(new (block) TFormulaRecord(workbook, row, col, TXlsCellRange::Null(), nullptr,
                                                               nullptr, TSingleFormulaValue(), options, 0, bx));
  auto* header = new (static_cast<std::byte*>(block) + kRecordRoom) TFormulaSourceHeader;
  header->Size = static_cast<uint32_t>(text.size());
  header->Sheet = sheet;
  header->MacroSheet = macroSheet;
  std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(header + 1));
  r->FSource = header;
  r->FKind = TSourceKind::Text;
  return r;
}

TFormulaRecord::TFormulaRecord(IFormulaWorkbook& workbook, int32_t row, int32_t col, const TXlsCellRange& arrayRange,
                               std::unique_ptr<TParsedTokenList> tokens, std::unique_ptr<TParsedTokenList> arrayTokens,
                               const TSingleFormulaValue& result, int32_t options, int32_t arrayOptions, bool bx_)
    : Row(row), Col(col), bx(bx_), FWorkbook(&workbook) {
  SetFormulaResult(result);
  Recalculated = true;
  OptionFlags = static_cast<uint16_t>(options & 0xFFFF);
  if (arrayTokens != nullptr)
    Master().Array = std::make_unique<TArrayRecord>(TArrayRecord::Id, arrayRange, std::move(arrayTokens),
                                                    static_cast<uint16_t>(arrayOptions));
  if (tokens != nullptr) {
    FTokens = std::move(tokens);
    FindSubtotalIn(*FTokens, HasSubtotal, HasAggregate);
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
      StoreResult(TSingleFormulaValue());
      return;
    case TFormulaValueKind::MissingArg:
      StoreResult(TSingleFormulaValue(0.0));
      return;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
    case TFormulaValueKind::StringValue:
    case TFormulaValueKind::Boolean:
    case TFormulaValueKind::Error:
      StoreResult(value);
      return;
    default:
      StoreResult(TSingleFormulaValue(TVadFormulaErrorValue::ErrNA));
      return;
  }
}

u16 TFormulaRecord::FormulaText(const ICellList* cells) const {
  if (FWorkbook == nullptr || FWorkbook->IgnoreFormulaText()) return u16();
  try {
    const TCellListFormulaSource source(cells);
    return TFormulaConvertInternalToText::AsString(Tokens(), Row, Col, cells != nullptr ? &source : nullptr,
                                                   *FWorkbook);
  } catch (const EVevoZedException&) {
    // A formula whose text cannot be written still shows its cached result.
    u16 text(TFormulaMessages::TokenString(3));
    text += TFormulaMessages::ErrString(static_cast<int32_t>(TVadFormulaErrorValue::ErrNA));
    return text;
  }
}

TCellValue TFormulaRecord::GetValue(const ICellList* cells) const {
  return TCellValue(TFormula::Create(FormulaText(cells), FormulaValue(), GetSpan(cells)));
}

TSingleFormulaValue TFormulaRecord::FormulaValue() const {
  if (FResultOther != nullptr) return *FResultOther;
  TSingleFormulaValue value;
  value.Kind = static_cast<TFormulaValueKind>(FResultKind);
  value.NumberValue = FResultNumber;
  return value;
}

void TFormulaRecord::StoreResult(const TSingleFormulaValue& value) {
  if (value.TextValue.empty() && value.Addresses.empty() && value.AverageCount == 0) {
    FResultKind = static_cast<uint8_t>(value.Kind);
    FResultNumber = value.NumberValue;
    FResultOther.reset();
    return;
  }
  FResultKind = static_cast<uint8_t>(value.Kind);
  FResultNumber = 0;
  FResultOther = std::make_unique<TSingleFormulaValue>(value);
}

TFormulaSpan TFormulaRecord::GetSpan(const ICellList* cells) const {
  if (cells == nullptr) return TFormulaSpan::Create();
  int32_t masterRow = 0, masterCol = 0, rows = 0, cols = 0;
  const TArrayRecord* array = nullptr;
  if (HasArrayFormula(cells, array, masterRow, masterCol, rows, cols))
    return TFormulaSpan::Create(rows, cols, ArrayRecord() != nullptr);
  const TTableRecord* table = nullptr;
  if (HasTableFormula(cells, table, masterRow, masterCol, rows, cols))
    return TFormulaSpan::Create(rows, cols, TableRecord() != nullptr);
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
  const TFormulaRecord* master = MasterOf<TExp_Token>(Tokens(), cells, masterRow, masterCol);
  array = master != nullptr ? master->ArrayRecord() : nullptr;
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
  const TFormulaRecord* master = MasterOf<TTableToken>(Tokens(), cells, masterRow, masterCol);
  table = master != nullptr ? master->TableRecord() : nullptr;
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
  int32_t row = 0, col = 0;
  if (FKind == TSourceKind::Biff8) {
    // Every cell of a shared block asks while it loads: the key is read from the bytes.
    if (!SourceHeader().SingleExp) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&SourceHeader() + 1);
    row = bytes[1] | (bytes[2] << 8);
    col = bytes[3] | (bytes[4] << 8);
  } else {
    // Text and shared formulas are kept as their source only when they are no lone tExp.
    if (FKind != TSourceKind::Tokens || FTokens == nullptr || !FTokens->IsArrayFormula()) return false;
    const auto* exp = static_cast<const TExp_Token*>(FTokens->GetToken(0));
    row = exp->Row;
    col = exp->Col;
  }
  key = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
  return true;
}

void TFormulaRecord::MixShared(const TParsedTokenList& shared, int32_t row, int32_t col, int32_t grid) {
  if (&shared != FTokens.get()) FTokens = shared.Clone(false, &FWorkbook->FunctionCache());
  FKind = TSourceKind::Tokens;
  OptionFlags &= static_cast<uint16_t>(~OptShared);
  TTokenManipulator::ArrangeSharedFormulas(*FTokens, row, col, grid);
  FindSubtotalIn(*FTokens, HasSubtotal, HasAggregate);
}

void TFormulaRecord::AdoptShared(const TParsedTokenList& kept, int32_t grid) {
  if (!CanBuildLater(kept)) return MixShared(kept, Row, Col, grid);
  // Making such references absolute cannot fail, so nothing is lost by waiting.
  FTokens.reset();
  FSource = &kept;
  FKind = TSourceKind::Shared;
  FSharedGrid = static_cast<uint8_t>(grid);
  OptionFlags &= static_cast<uint16_t>(~OptShared);
  FindSubtotalIn(kept, HasSubtotal, HasAggregate);
}

std::unique_ptr<TParsedTokenList> TFormulaRecord::BuildTokens() const {
  IFormulaWorkbook& workbook = *FWorkbook;
  switch (FKind) {
    case TSourceKind::Biff8: {
      const TFormulaSourceHeader& header = SourceHeader();
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(&header + 1), header.Size);
      return TFormulaConvertBiff8ToInternal::ParseRPN(workbook, Row, Col, bytes, 0, header.TokenLength, false);
    }
    case TSourceKind::Text: {
      const TFormulaSourceHeader& header = SourceHeader();
      const u16v text(reinterpret_cast<const char16_t*>(&header + 1), header.Size);
      return ParseCellFormulaText(workbook, header.Sheet, text, Row, Col, false, header.MacroSheet, nullptr);
    }
    case TSourceKind::Shared: {
      auto tokens = static_cast<const TParsedTokenList*>(FSource)->Clone(false, &workbook.FunctionCache());
      TTokenManipulator::ArrangeSharedFormulas(*tokens, Row, Col, FSharedGrid);
      return tokens;
    }
    case TSourceKind::Tokens:
      break;
  }
  return nullptr;
}

const TParsedTokenList& TFormulaRecord::Tokens() const {
  if (FKind != TSourceKind::Tokens) {
    FTokens = BuildTokens();
    FKind = TSourceKind::Tokens;
  }
  static const TParsedTokenList Empty;
  return FTokens != nullptr ? *FTokens : Empty;
}

std::unique_ptr<TParsedTokenList> TFormulaRecord::CloneData() const {
  return Tokens().Clone(false, &FWorkbook->FunctionCache());
}

void TFormulaRecord::FindSubtotal(bool& hasSubtotal, bool& hasAggregate) const {
  FindSubtotalIn(Tokens(), hasSubtotal, hasAggregate);
}

TFormulaRecord::TMasterRecords& TFormulaRecord::Master() {
  if (FMaster == nullptr) FMaster = std::make_unique<TMasterRecords>();
  return *FMaster;
}

void TFormulaRecord::EditBuiltTokens(const std::function<void(TParsedTokenList&)>& edit) {
  if (FKind == TSourceKind::Tokens && FTokens != nullptr) edit(*FTokens);
  if (FMaster != nullptr && FMaster->Array != nullptr && FMaster->Array->Tokens() != nullptr)
    edit(*FMaster->Array->Tokens());
}

void TFormulaRecord::SetArrayRecord(std::unique_ptr<TArrayRecord> record) { Master().Array = std::move(record); }
void TFormulaRecord::SetTableRecord(std::unique_ptr<TTableRecord> record) { Master().Table = std::move(record); }

}  // namespace moravex
