#include "spreadsheet/formula/Biff8FormulaDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

void TTokenOffset::MoveToHeap(size_t capacity) {
  if (FOnHeap) {
    FHeap.reserve(capacity);
    return;
  }
  FHeap.reserve(std::max(capacity, FSize));
  FHeap.assign(FInline.begin(), FInline.begin() + static_cast<std::ptrdiff_t>(FSize));
  FOnHeap = true;
}

void TTokenOffset::Add(int32_t position, int32_t tokenIndex) {
  const size_t slot = static_cast<size_t>(position - FFirst);
  if (slot >= FSize) {
    if (FOnHeap || slot >= FInline.size()) {
      MoveToHeap(slot + 1);
      FHeap.resize(slot + 1, -1);
    } else {
      std::fill(FInline.begin() + static_cast<std::ptrdiff_t>(FSize),
                FInline.begin() + static_cast<std::ptrdiff_t>(slot) + 1, -1);
    }
    FSize = slot + 1;
  }
  Data()[slot] = tokenIndex;
}

void TTokenOffset::RemovedToken(int32_t tokenIndex) {
  int32_t* indexes = Data();
  for (size_t i = 0; i < FSize; ++i)
    if (indexes[i] > tokenIndex) --indexes[i];
}

bool TTokenOffset::TryGetValue(int64_t position, int32_t& tokenIndex) const {
  const int64_t slot = position - FFirst;
  if (slot < 0 || slot >= static_cast<int64_t>(FSize) || Data()[slot] < 0) return false;
  tokenIndex = Data()[slot];
  return true;
}

namespace {

// The formula cannot be decoded: ParseRPN turns this into reader message 8, or into an
// empty formula when damage is tolerated. Never leaves this file.
struct EBadFormula {};

[[noreturn]] void Fail() { throw EBadFormula{}; }

constexpr int32_t FunctionSubtotal = 344;
constexpr int32_t FunctionUserDefined = 255;
constexpr int32_t FunctionAggregate = 515;
constexpr int32_t MaxSpaceKind = 6;  // kinds 0-6; the cache has no table for more

// Grid 1 of the reference tokens: the BIFF8 sheet of 65536 rows and 256 columns, on which
// relative offsets wrap.
constexpr int32_t Biff8Grid = 1;

class TDecoder {
 public:
  TDecoder(IFormulaWorkbook& workbook, std::span<const uint8_t> data, bool relative3dRefs, bool isObjectFormula)
      : FWorkbook(workbook),
        FData(data),
        FRelative3dRefs(relative3dRefs),
        FIsObjectFormula(isObjectFormula),
        FCache(workbook.FunctionCache()) {}

  // The token loop; on any failure the builder is left to its destructor, which releases
  // what was made.
  TParsedTokenList DoRPN(int32_t start, int32_t end, TFormulaConvertBiff8ToInternal::TTokenRoom room,
                         void* roomContext);

  bool HasSubtotal = false;
  bool HasAggregate = false;
  int64_t ExtraPos = 0;

 private:
  // Operand reads, each checked against the record body (not the token length: the last
  // token's operands may run past it in files that still load).
  void Need(int64_t pos, int64_t count) const {
    if (pos < 0 || count < 0 || pos > Size() || count > Size() - pos) Fail();
  }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  uint8_t Byte(int64_t pos) const {
    Need(pos, 1);
    return FData[static_cast<size_t>(pos)];
  }
  int32_t Word(int64_t pos) const {
    Need(pos, 2);
    return BitOps::GetWord(FData, pos);
  }
  double Double(int64_t pos) const {
    Need(pos, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | FData[static_cast<size_t>(pos + i)];
    return std::bit_cast<double>(bits);
  }

  // Reads one token at FPos (the token byte) and moves FPos to its last byte.
  void Evaluate(uint8_t token);
  // Program-wide and workbook-shared tokens; owned ones are made by FBuilder.Make.
  void Push(TBaseParsedToken* token) { FBuilder.Add(token); }
  int64_t ReadString(bool length16, int64_t pos, u16& text) const;
  void AddRef(uint8_t token, int64_t pos, bool relative, int32_t externSheet);
  void AddArea(uint8_t token, int64_t pos, bool relative, int32_t externSheet);
  void AddFunction(uint8_t token, int32_t id, int32_t argCount, bool fixedCount);
  const TCellFunctionData* CheckFutureFunction(const TCellFunctionData* fd, int32_t& argCount);
  void ProcessAttr();
  TArrayDataToken* GetArrayDataToken(uint8_t token);
  TSingleFormulaValue GetArrayObject();
  std::vector<TRefRange> GetMemControl();
  void AddMem(uint8_t token, uint8_t base);
  void FixGotosAndMemTokens(const TTokenOffset& offsets);

  IFormulaWorkbook& FWorkbook;
  std::span<const uint8_t> FData;
  bool FRelative3dRefs;
  bool FIsObjectFormula;
  TFunctionCache& FCache;
  TInPlaceTokenBuilder FBuilder;
  TTokenOffset* FOffsets = nullptr;
  int64_t FPos = 0;
};

// A BIFF8 string at pos: its total size. The option byte beyond the data gives the empty
// text (older writers end a formula so); characters, rich runs or phonetic bytes beyond the
// data fail the formula.
int64_t TDecoder::ReadString(bool length16, int64_t pos, u16& text) const {
  const int64_t countSize = length16 ? 2 : 1;
  const int64_t count = length16 ? Word(pos) : Byte(pos);
  text.clear();
  if (pos + countSize >= Size()) return countSize;
  const uint8_t flags = FData[static_cast<size_t>(pos + countSize)];
  int64_t header = countSize + 1, tail = 0;
  if ((flags & 0x08) != 0) {
    tail += 4 * static_cast<int64_t>(Word(pos + header));
    header += 2;
  }
  if ((flags & 0x04) != 0) {
    Need(pos + header, 4);
    tail += BitOps::GetCardinal(FData, pos + header);
    header += 4;
  }
  const int64_t size = header + (count << (flags & 1)) + tail;
  Need(pos, size);
  int64_t consumed = 0;
  StrOps::GetSimpleString(length16, FData, pos, false, 0, text, consumed);
  return size;
}

void TDecoder::AddRef(uint8_t token, int64_t pos, bool relative, int32_t externSheet) {
  const int32_t rowWord = Word(pos);
  const int32_t colWord = Word(pos + 2);
  const bool rowAbs = (colWord & 0x8000) == 0;
  const bool colAbs = (colWord & 0x4000) == 0;
  int32_t col = colWord & 0xFF;
  int32_t row = rowWord;
  if (relative) {
    // Relative parts are signed offsets from the cell that uses the formula.
    row = rowAbs ? Biff8Utils::ExpandBiff8Row(rowWord) : static_cast<int16_t>(rowWord);
    col = colAbs ? Biff8Utils::ExpandBiff8Col(col) : static_cast<int8_t>(col);
    if (externSheet >= 0)
      FBuilder.Make<TRef3dNToken>(token, externSheet, row, col, rowAbs, colAbs, Biff8Grid);
    else
      FBuilder.Make<TRefNToken>(token, row, col, rowAbs, colAbs, Biff8Grid);
    return;
  }
  row = Biff8Utils::ExpandBiff8Row(row);
  col = Biff8Utils::ExpandBiff8Col(col);
  if (externSheet >= 0)
    FBuilder.Make<TRef3dToken>(token, externSheet, row, col, rowAbs, colAbs);
  else
    FBuilder.Make<TRefToken>(token, row, col, rowAbs, colAbs);
}

void TDecoder::AddArea(uint8_t token, int64_t pos, bool relative, int32_t externSheet) {
  const int32_t row1Word = Word(pos), row2Word = Word(pos + 2);
  const int32_t col1Word = Word(pos + 4), col2Word = Word(pos + 6);
  const bool row1Abs = (col1Word & 0x8000) == 0, col1Abs = (col1Word & 0x4000) == 0;
  const bool row2Abs = (col2Word & 0x8000) == 0, col2Abs = (col2Word & 0x4000) == 0;
  auto rowOf = [relative](int32_t word, bool absolute) {
    return relative && !absolute ? static_cast<int32_t>(static_cast<int16_t>(word)) : Biff8Utils::ExpandBiff8Row(word);
  };
  auto colOf = [relative](int32_t word, bool absolute) {
    const int32_t col = word & 0xFF;
    return relative && !absolute ? static_cast<int32_t>(static_cast<int8_t>(col)) : Biff8Utils::ExpandBiff8Col(col);
  };
  const int32_t r1 = rowOf(row1Word, row1Abs), r2 = rowOf(row2Word, row2Abs);
  const int32_t c1 = colOf(col1Word, col1Abs), c2 = colOf(col2Word, col2Abs);
  if (relative) {
    if (externSheet >= 0)
      FBuilder.Make<TArea3dNToken>(token, externSheet, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs,
                                   Biff8Grid);
    else
      FBuilder.Make<TAreaNToken>(token, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs, Biff8Grid);
  } else if (externSheet >= 0) {
    FBuilder.Make<TArea3dToken>(token, externSheet, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs);
  } else {
    FBuilder.Make<TAreaToken>(token, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs);
  }
}

// In BIFF8 a function newer than the format is a call of function 255 whose first argument
// is the defined name "_xlfn." + the function's name: that call becomes a call of the
// function itself, without the name argument.
const TCellFunctionData* TDecoder::CheckFutureFunction(const TCellFunctionData* fd, int32_t& argCount) {
  int32_t namePos = 0;
  {
    // A view of the tokens made so far; the builder keeps owning them. Calls of function 255
    // are rare, so the view's own block costs little.
    std::vector<TBaseParsedToken*> made(static_cast<size_t>(FBuilder.Count()));
    for (int32_t i = 0; i < FBuilder.Count(); ++i) made[static_cast<size_t>(i)] = FBuilder.Item(i);
    auto view = std::make_unique<TParsedTokenList>(std::move(made));
    view->ResetPositionToLast();
    try {
      for (int32_t i = 0; i < argCount; ++i) view->FlushEx();
    } catch (...) {
      view->ClearAndNotDestroy();
      throw;
    }
    namePos = view->SavePosition();
    view->ClearAndNotDestroy();
  }
  const auto* name = dynamic_cast<const TNameToken*>(FBuilder.Item(namePos));
  if (name == nullptr || dynamic_cast<const TNameXToken*>(name) != nullptr) return fd;
  TNameRecordList& names = FWorkbook.NameRecordList();
  if (name->NameIndex < 1 || name->NameIndex > names.Count()) return fd;
  const TNameRecord* record = names[name->NameIndex - 1];
  if (record == nullptr) return fd;
  const u16& text = record->Get_Name();
  static constexpr std::u16string_view Prefix = u"_xlfn.";
  if (text.size() < Prefix.size()) return fd;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != Prefix[i]) return fd;
  }
  const TCellFunctionData* future = TXlsFunction::GetData(u16v(text).substr(Prefix.size()));
  if (future == nullptr) return fd;
  if (future->Index == FunctionAggregate) HasAggregate = true;
  FBuilder.RemoveAt(namePos);
  FOffsets->RemovedToken(namePos);
  --argCount;
  return future;
}

void TDecoder::AddFunction(uint8_t token, int32_t id, int32_t argCount, bool fixedCount) {
  bool found = false;
  const TCellFunctionData* fd = TXlsFunction::GetData(id, found);
  if (fixedCount) {
    // A fixed-count function that no table knows: its argument count is unknown, so the
    // rest of the formula cannot be read.
    if (!found || fd->MinArgCount != fd->StoredMaxArgCount()) Fail();
    argCount = fd->MinArgCount;
  } else if (!found) {
    fd = TXlsFunction::GetUnknownFunction(id);
  } else {
    if (fd->Index == FunctionSubtotal) HasSubtotal = true;
    if (fd->Index == FunctionUserDefined) {
      // The called function's name is the first argument: a call without arguments is
      // damaged, and the name check below would step past the formula's start.
      if (argCount == 0) Fail();
      fd = CheckFutureFunction(fd, argCount);
    }
  }
  Push(TParsedTokenListBuilder::GetParsedFormula(token, fd, static_cast<uint8_t>(argCount), &FCache));
}

void TDecoder::ProcessAttr() {
  const int64_t pos = FPos;
  const uint8_t options = Byte(pos + 1);
  const int32_t data = Word(pos + 2);
  FPos += 3;
  if ((options & 0x10) != 0) {
    Push(TAttrSumToken::Instance());
  } else if ((options & 0x40) != 0) {
    const uint8_t kind = FData[static_cast<size_t>(pos + 2)];
    if (kind > MaxSpaceKind) Fail();
    Push(FCache.GetAttrSpaceToken(kind, FData[static_cast<size_t>(pos + 3)], (options & 0x01) != 0));
  } else if ((options & 0x01) != 0) {
    Push(TAttrVolatileToken::Instance());
  } else if ((options & 0x02) != 0) {
    FBuilder.Make<TAttrOptIfToken>(static_cast<int32_t>(pos + 4 + data));
  } else if ((options & 0x04) != 0) {
    // The jump table has data + 1 entries; it must lie in the body before it is sized.
    const int64_t entries = static_cast<int64_t>(data) + 1;
    Need(pos + 4, 2 * entries);
    std::vector<int32_t> targets(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i)
      targets[static_cast<size_t>(i)] = static_cast<int32_t>(pos + 4 + BitOps::GetWord(FData, pos + 4 + 2 * i));
    FPos += 2 * entries;
    FBuilder.Make<TAttrOptChooseToken>(std::move(targets));
  } else if ((options & 0x08) != 0 || options == 0) {
    FBuilder.Make<TAttrGotoToken>(static_cast<int32_t>(pos + 5 + data));
  }
  // Only bits 0x20 or 0x80: an attribute that changes nothing, no token.
}

TSingleFormulaValue TDecoder::GetArrayObject() {
  const uint8_t type = Byte(ExtraPos);
  ++ExtraPos;
  switch (type) {
    case 0x00:
      Need(ExtraPos, 8);
      ExtraPos += 8;
      return TSingleFormulaValue();
    case 0x01: {
      const double d = Double(ExtraPos);
      ExtraPos += 8;
      return TSingleFormulaValue(d);
    }
    case 0x02: {
      u16 text;
      ExtraPos += ReadString(true, ExtraPos, text);
      return TSingleFormulaValue(std::move(text));
    }
    case 0x04: {
      Need(ExtraPos, 8);
      const bool b = FData[static_cast<size_t>(ExtraPos)] != 0;
      ExtraPos += 8;
      return TSingleFormulaValue(b);
    }
    case 0x10: {
      Need(ExtraPos, 8);
      const auto code = static_cast<TVadFormulaErrorValue>(FData[static_cast<size_t>(ExtraPos)]);
      ExtraPos += 8;
      return TSingleFormulaValue(code);
    }
    default:
      XlsMessages::ThrowException(TXlsErr::TokenNotSupported, static_cast<int32_t>(type));
  }
}

TArrayDataToken* TDecoder::GetArrayDataToken(uint8_t token) {
  const int64_t cols = static_cast<int64_t>(Byte(ExtraPos)) + 1;
  const int64_t rows = static_cast<int64_t>(Word(ExtraPos + 1)) + 1;
  ExtraPos += 3;
  // Each value takes at least 3 bytes (type byte and a text's count): a size the body
  // cannot hold fails before anything is allocated for it.
  if (rows * cols * 3 > Size() - ExtraPos) Fail();
  TFormulaValueArray2 values(static_cast<size_t>(rows));
  for (auto& row : values) {
    row.reserve(static_cast<size_t>(cols));
    for (int64_t c = 0; c < cols; ++c) row.push_back(GetArrayObject());
  }
  auto* array = new TArrayDataToken(token, std::move(values));
  FCache.AddArrayToken(array);
  return array;
}

std::vector<TRefRange> TDecoder::GetMemControl() {
  const int64_t count = Word(ExtraPos);
  Need(ExtraPos + 2, 8 * count);
  std::vector<TRefRange> ranges(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t p = ExtraPos + 2 + 8 * i;
    ranges[static_cast<size_t>(i)] = TRefRange{BitOps::GetWord(FData, p), BitOps::GetWord(FData, p + 4),
                                               BitOps::GetWord(FData, p + 2), BitOps::GetWord(FData, p + 6)};
  }
  ExtraPos += 2 + 8 * count;
  return ranges;
}

void TDecoder::AddMem(uint8_t token, uint8_t base) {
  const int64_t pos = FPos;
  // The long forms carry 4 bytes before the size word, the short forms none.
  const bool longForm = base == ptg::MemArea || base == ptg::MemErr || base == ptg::MemNoMem;
  const int64_t size = longForm ? Word(pos + 5) : Word(pos + 1);
  const auto end = static_cast<int32_t>(pos + (longForm ? 7 : 3) + size);
  FPos += longForm ? 6 : 2;
  switch (base) {
    case ptg::MemArea:
      FBuilder.Make<TMemAreaToken>(token, GetMemControl(), end);
      break;
    case ptg::MemErr:
      FBuilder.Make<TMemErrToken>(token, Byte(pos + 1), end);
      break;
    case ptg::MemNoMem:
      FBuilder.Make<TMemNoMemToken>(token, end);
      break;
    case ptg::MemFunc:
      FBuilder.Make<TMemFuncToken>(token, end);
      break;
    case ptg::MemAreaN:
      FBuilder.Make<TMemAreaNToken>(token, end);
      break;
    default:
      FBuilder.Make<TMemNoMemNToken>(token, end);
      break;
  }
}

void TDecoder::Evaluate(uint8_t token) {
  const int64_t pos = FPos;
  const int32_t base = TBaseParsedToken::CalcBaseToken(token);
  switch (base) {
    case ptg::Exp:
    case ptg::Tbl: {
      const int32_t row = Word(pos + 1), col = Word(pos + 3);
      if (base == ptg::Exp)
        FBuilder.Make<TExp_Token>(row, col);
      else if (FIsObjectFormula)
        FBuilder.Make<TTableObjToken>(row, col);
      else
        FBuilder.Make<TTableToken>(row, col);
      FPos += 4;
      return;
    }
    case ptg::Add: case ptg::Sub: case ptg::Mul: case ptg::Div: case ptg::Power: case ptg::Concat:
    case ptg::LT: case ptg::LE: case ptg::EQ: case ptg::GE: case ptg::GT: case ptg::NE:
    case ptg::Uplus: case ptg::Uminus: case ptg::Percent:
      Push(TParsedTokenListBuilder::GetParsedOp(base));
      return;
    case ptg::Isect: Push(TISectToken::Instance()); return;
    case ptg::Union: Push(TUnionToken::Instance()); return;
    case ptg::Range: Push(TRangeToken::Instance()); return;
    case ptg::Paren: Push(TParenToken::Instance()); return;
    case ptg::MissArg: Push(TMissingArgDataToken::Instance()); return;
    case ptg::Str: {
      u16 text;
      const int64_t size = ReadString(false, pos + 1, text);
      FBuilder.Make<TStrDataToken>(std::move(text), u"", false);
      FPos += size;
      return;
    }
    case ptg::Attr: ProcessAttr(); return;
    case ptg::Err:
      FBuilder.Make<TErrDataToken>(static_cast<TVadFormulaErrorValue>(Byte(pos + 1)));
      FPos += 1;
      return;
    case ptg::Bool:
      FBuilder.Make<TBoolDataToken>(Byte(pos + 1) == 1);
      FPos += 1;
      return;
    case ptg::Int:
      FBuilder.Make<TIntDataToken>(Word(pos + 1));
      FPos += 2;
      return;
    case ptg::Num:
      FBuilder.Make<TNumDataToken>(Double(pos + 1));
      FPos += 8;
      return;
    case ptg::Array:
      Need(pos + 1, 7);
      Push(GetArrayDataToken(token));
      FPos += 7;
      return;
    case ptg::Func:
      AddFunction(token, Word(pos + 1), 0, true);
      FPos += 2;
      return;
    case ptg::FuncVar:
      AddFunction(token, Word(pos + 2), Byte(pos + 1) & 0x7F, false);
      FPos += 3;
      return;
    case ptg::Name:
      Need(pos + 1, 4);
      FBuilder.Make<TNameToken>(token, Word(pos + 1));
      FPos += 4;
      return;
    case ptg::NameX:
      Need(pos + 5, 2);
      FBuilder.Make<TNameXToken>(token, Word(pos + 1), Word(pos + 3));
      FPos += 6;
      return;
    case ptg::Ref: case ptg::RefErr: case ptg::RefN:
      AddRef(token, pos + 1, base == ptg::RefN, -1);
      FPos += 4;
      return;
    case ptg::Area: case ptg::AreaErr: case ptg::AreaN:
      AddArea(token, pos + 1, base == ptg::AreaN, -1);
      FPos += 8;
      return;
    case ptg::Ref3d: case ptg::RefErr3d:
      AddRef(token, pos + 3, FRelative3dRefs, Word(pos + 1));
      FPos += 6;
      return;
    case ptg::Area3d: case ptg::AreaErr3d:
      AddArea(token, pos + 3, FRelative3dRefs, Word(pos + 1));
      FPos += 10;
      return;
    case ptg::MemArea: case ptg::MemErr: case ptg::MemNoMem: case ptg::MemFunc: case ptg::MemAreaN:
    case ptg::MemNoMemN:
      AddMem(token, static_cast<uint8_t>(base));
      return;
    default:
      // Undefined codes, the extended token and the BIFF2-4 sheet tokens: nothing to read.
      Fail();
  }
}

// Jump targets and memory-token ends were stored as byte positions; they become token
// positions. A position where no token starts is a damaged file.
void TDecoder::FixGotosAndMemTokens(const TTokenOffset& offsets) {
  auto fix = [&offsets](int32_t& position) {
    int32_t index = 0;
    if (!offsets.TryGetValue(position, index)) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    position = index;
  };
  for (int32_t i = FBuilder.Count() - 1; i >= 0; --i) {
    TBaseParsedToken* token = FBuilder.Item(i);
    // Only tAttr and memory tokens hold positions; the id test spares the casts that
    // otherwise take about half of a formula's decoding time.
    const int32_t base = token->GetBaseId();
    if (base != 0x19 && (base < 0x26 || base > 0x2F)) continue;
    if (auto* jump = dynamic_cast<TAttrGotoToken*>(token)) {
      fix(jump->JumpTarget);
    } else if (auto* choose = dynamic_cast<TAttrOptChooseToken*>(token)) {
      for (int32_t& target : choose->JumpTargets) fix(target);
    } else if (auto* mem = dynamic_cast<TSimpleMemToken*>(token)) {
      fix(mem->SubExprEnd);
    }
  }
}

TParsedTokenList TDecoder::DoRPN(int32_t start, int32_t end, TFormulaConvertBiff8ToInternal::TTokenRoom room,
                                 void* roomContext) {
  TTokenOffset offsets(start);
  offsets.Reserve(end - start);
  FOffsets = &offsets;
  FPos = start;
  ExtraPos = end;
  while (FPos < end) {
    offsets.Add(static_cast<int32_t>(FPos), FBuilder.Count());
    Evaluate(Byte(FPos));
    ++FPos;
  }
  // The last token's operands may run past the token length; the position after them is
  // where a jump over the whole rest of the formula lands.
  offsets.Add(static_cast<int32_t>(FPos), FBuilder.Count());
  FixGotosAndMemTokens(offsets);
  FOffsets = nullptr;
  if (room != nullptr && FBuilder.Count() > 0)
    return FBuilder.ToList(room(FBuilder.BlockBytes(), roomContext));
  return FBuilder.ToList();
}

[[noreturn]] void RaiseNotSupported(int32_t row, int32_t col) {
  // The message's last placeholder repeats the first argument: the row shows again in hex.
  XlsMessages::ThrowException(TXlsErr::FormulaNotSupported, row + 1, col + 1, 0);
}

}  // namespace

TBiff8DecodedTokens TFormulaConvertBiff8ToInternal::Decode(IFormulaWorkbook& workbook, int32_t row,
                                                           int32_t col, std::span<const uint8_t> data,
                                                           int32_t start, int32_t length, bool relative3dRefs,
                                                           bool isObjectFormula, TTokenRoom room,
                                                           void* roomContext) {
  TBiff8DecodedTokens result;
  TDecoder decoder(workbook, data, relative3dRefs, isObjectFormula);
  try {
    const int64_t end = static_cast<int64_t>(start) + length;
    if (start < 0 || length < 0 || end > static_cast<int64_t>(data.size())) Fail();
    result.Tokens = decoder.DoRPN(start, static_cast<int32_t>(end), room, roomContext);
  } catch (const EBadFormula&) {
    if (!workbook.Tolerate()) RaiseNotSupported(row, col);
    if (TVevoZedTrace::Get_HasListeners())
      TVevoZedTrace::Write(std::make_unique<TRecoveryInvalidFormulaTokens>(
          XlsMessages::GetString(TXlsErr::FileHasInvalidFormula), workbook.ActiveFileName()));
    return result;
  }
  result.HasSubtotal = decoder.HasSubtotal;
  result.HasAggregate = decoder.HasAggregate;
  result.ExtraDataEnd = static_cast<int32_t>(decoder.ExtraPos);
  return result;
}

TBiff8DecodeResult TFormulaConvertBiff8ToInternal::ParseRPN(IFormulaWorkbook& workbook, int32_t row,
                                                            int32_t col, std::span<const uint8_t> data,
                                                            int32_t start, int32_t length,
                                                            bool relative3dRefs, bool isObjectFormula) {
  TBiff8DecodedTokens decoded =
      Decode(workbook, row, col, data, start, length, relative3dRefs, isObjectFormula);
  TBiff8DecodeResult result;
  result.Tokens = std::make_unique<TParsedTokenList>(std::move(decoded.Tokens));
  result.HasSubtotal = decoded.HasSubtotal;
  result.HasAggregate = decoded.HasAggregate;
  result.ExtraDataEnd = decoded.ExtraDataEnd;
  return result;
}

std::unique_ptr<TParsedTokenList> TFormulaConvertBiff8ToInternal::ParseRPN(IFormulaWorkbook& workbook, int32_t row,
                                                                           int32_t col, std::span<const uint8_t> data,
                                                                           int32_t start, int32_t length,
                                                                           bool relative3dRefs) {
  return ParseRPN(workbook, row, col, data, start, length, relative3dRefs, false).Tokens;
}

TBiff8DecodeResult TTokenManipulator::CreateFromBiff8(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                                      std::span<const uint8_t> data, int32_t start, int32_t length,
                                                      bool relative3dRefs) {
  return TFormulaConvertBiff8ToInternal::ParseRPN(workbook, row, col, data, start, length, relative3dRefs, false);
}

std::unique_ptr<TParsedTokenList> TTokenManipulator::CreateObjFmlaFromBiff8(IFormulaWorkbook& workbook, int32_t row,
                                                                            int32_t col,
                                                                            std::span<const uint8_t> data,
                                                                            int32_t start, int32_t length,
                                                                            bool relative3dRefs) {
  return TFormulaConvertBiff8ToInternal::ParseRPN(workbook, row, col, data, start, length, relative3dRefs, true)
      .Tokens;
}

void TTokenManipulator::ArrangeSharedFormulas(TParsedTokenList& tokens, int32_t row, int32_t col, int32_t grid) {
  tokens.ResetPositionToLast();
  while (!tokens.Bof()) {
    const TBaseParsedToken* token = tokens.LightPop();
    const int32_t base = token->GetBaseId();
    if (base != ptg::RefN && base != ptg::AreaN) continue;
    try {
      tokens.UnShare(row, col, grid);
    } catch (const EVevoZedException&) {
      XlsMessages::ThrowException(TXlsErr::FormulaNotSupported, row + 1, col + 1, token->GetId());
    }
  }
}

}  // namespace moravex
