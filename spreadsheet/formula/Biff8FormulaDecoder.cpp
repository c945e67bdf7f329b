#include "spreadsheet/formula/Biff8FormulaDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/model/NameQueries.h"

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

// The fixed operand bytes after a token byte, by base code, checked at once before any is
// read; -1 for codes no formula holds (undefined codes, the extended token, the BIFF2-4
// sheet tokens). A string adds its own size, a jump table its entries.
constexpr std::array<int8_t, 64> OperandBytes = [] {
  std::array<int8_t, 64> bytes{};
  bytes.fill(-1);
  for (int32_t code = ptg::Add; code <= ptg::Str; ++code) bytes[code] = 0;
  const std::pair<int32_t, int8_t> fixed[] = {
      {ptg::Exp, 4},     {ptg::Tbl, 4},     {ptg::Attr, 3},      {ptg::Err, 1},       {ptg::Bool, 1},
      {ptg::Int, 2},     {ptg::Num, 8},     {ptg::Array, 7},     {ptg::Func, 2},      {ptg::FuncVar, 3},
      {ptg::Name, 4},    {ptg::Ref, 4},     {ptg::Area, 8},      {ptg::MemArea, 6},   {ptg::MemErr, 6},
      {ptg::MemNoMem, 6}, {ptg::MemFunc, 2}, {ptg::RefErr, 4},   {ptg::AreaErr, 8},   {ptg::RefN, 4},
      {ptg::AreaN, 8},   {ptg::MemAreaN, 2}, {ptg::MemNoMemN, 2}, {ptg::NameX, 6},    {ptg::Ref3d, 6},
      {ptg::Area3d, 10}, {ptg::RefErr3d, 6}, {ptg::AreaErr3d, 10}};
  for (const auto& [code, count] : fixed) bytes[code] = count;
  return bytes;
}();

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
    return U8(pos);
  }
  int32_t Word(int64_t pos) const {
    Need(pos, 2);
    return U16(pos);
  }
  // Reads of bytes a Need has covered.
  uint8_t U8(int64_t pos) const { return FData[static_cast<size_t>(pos)]; }
  int32_t U16(int64_t pos) const { return U8(pos) | (U8(pos + 1) << 8); }
  double F64(int64_t pos) const {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | U8(pos + i);
    return std::bit_cast<double>(bits);
  }

  // Walks the tokens from FPos to end, each through Evaluate; the number of token bytes met.
  template <bool Sizing>
  int32_t Walk(int32_t end, TTokenOffset* offsets);
  // Reads one token at FPos (the token byte) and moves FPos to its last byte. Sizing, the
  // checks and moves are the same but nothing is made: the room the owned tokens will need
  // is added up instead, and the function cache, the extra data and the flags are left alone.
  template <bool Sizing>
  void Evaluate(uint8_t token);
  // Program-wide and workbook-shared tokens.
  void Push(TBaseParsedToken* token) { FBuilder.Add(token); }
  // An owned token; sizing, only the room it will need.
  template <bool Sizing, class T, class... Args>
  void Make(Args&&... args) {
    if constexpr (Sizing)
      FTokenBytes = TInPlaceTokenBuilder::AddTokenBytes<T>(FTokenBytes);
    else
      FBuilder.Make<T>(std::forward<Args>(args)...);
  }
  int64_t StringSize(bool length16, int64_t pos, int64_t* header = nullptr) const;
  int64_t ReadString(bool length16, int64_t pos, u16& text) const;
  // The room of a reference token: the relative classes add no fields to the absolute ones,
  // so only whether it names a sheet counts.
  template <class TPlain, class TRelative, class T3d, class T3dRelative>
  void SizeReference(int32_t externSheet) {
    static_assert(sizeof(TRelative) == sizeof(TPlain) && sizeof(T3dRelative) == sizeof(T3d));
    if (externSheet >= 0)
      Make<true, T3d>();
    else
      Make<true, TPlain>();
  }
  template <bool Sizing>
  void AddRef(uint8_t token, int64_t pos, bool relative, int32_t externSheet);
  template <bool Sizing>
  void AddArea(uint8_t token, int64_t pos, bool relative, int32_t externSheet);
  void AddFunction(uint8_t token, int32_t id, int32_t argCount, bool fixedCount);
  const TCellFunctionData* CheckFutureFunction(const TCellFunctionData* fd, int32_t& argCount);
  template <bool Sizing>
  void ProcessAttr(int64_t pos);
  TArrayDataToken* GetArrayDataToken(uint8_t token);
  TSingleFormulaValue GetArrayObject();
  std::vector<TRefRange> GetMemControl();
  template <bool Sizing>
  void AddMem(uint8_t token, int32_t base, int64_t pos);
  void FixGotosAndMemTokens(const TTokenOffset& offsets);

  IFormulaWorkbook& FWorkbook;
  std::span<const uint8_t> FData;
  bool FRelative3dRefs;
  bool FIsObjectFormula;
  TFunctionCache& FCache;
  TInPlaceTokenBuilder FBuilder;
  TTokenOffset* FOffsets = nullptr;
  int64_t FPos = 0;
  size_t FTokenBytes = 0;  // added up by the sizing walk
  // A token that holds a byte position (a jump or a memory token) was met while sizing:
  // only then are token positions mapped.
  bool FHasPositions = false;
};

// The total size of a BIFF8 string at pos. The option byte beyond the data gives the empty
// text (older writers end a formula so); characters, rich runs or phonetic bytes beyond the
// data fail the formula.
// header, when given, is set to where the characters start (0 for the empty text).
int64_t TDecoder::StringSize(bool length16, int64_t pos, int64_t* header) const {
  const int64_t countSize = length16 ? 2 : 1;
  const int64_t count = length16 ? Word(pos) : Byte(pos);
  if (header != nullptr) *header = 0;
  if (pos + countSize >= Size()) return countSize;
  const uint8_t flags = U8(pos + countSize);
  int64_t start = countSize + 1, tail = 0;
  if ((flags & 0x08) != 0) {
    tail += 4 * static_cast<int64_t>(Word(pos + start));
    start += 2;
  }
  if ((flags & 0x04) != 0) {
    Need(pos + start, 4);
    tail += BitOps::GetCardinal(FData, pos + start);
    start += 4;
  }
  const int64_t size = start + (count << (flags & 1)) + tail;
  Need(pos, size);
  if (header != nullptr) *header = start;
  return size;
}

// The string at pos into text; its total size.
int64_t TDecoder::ReadString(bool length16, int64_t pos, u16& text) const {
  int64_t header = 0;
  const int64_t size = StringSize(length16, pos, &header);
  text.clear();
  if (header == 0) return size;
  // StringSize has checked every character byte.
  const auto count = static_cast<size_t>(length16 ? U16(pos) : U8(pos));
  const uint8_t* chars = FData.data() + pos + header;
  const bool wide = (U8(pos + (length16 ? 2 : 1)) & 1) != 0;
  text.resize(count);
  for (size_t i = 0; i < count; ++i)
    // One byte per character is the Latin-1 range; two are UTF-16LE.
    text[i] = wide ? static_cast<char16_t>(chars[2 * i] | (chars[2 * i + 1] << 8)) : chars[i];
  return size;
}

// pos: the row word. The bytes were checked with the token's.
template <bool Sizing>
void TDecoder::AddRef(uint8_t token, int64_t pos, bool relative, int32_t externSheet) {
  if constexpr (Sizing) return SizeReference<TRefToken, TRefNToken, TRef3dToken, TRef3dNToken>(externSheet);
  const int32_t rowWord = U16(pos);
  const int32_t colWord = U16(pos + 2);
  const bool rowAbs = (colWord & 0x8000) == 0;
  const bool colAbs = (colWord & 0x4000) == 0;
  int32_t col = colWord & 0xFF;
  int32_t row = rowWord;
  if (relative) {
    // Relative parts are signed offsets from the cell that uses the formula.
    row = rowAbs ? Biff8Utils::ExpandBiff8Row(rowWord) : static_cast<int16_t>(rowWord);
    col = colAbs ? Biff8Utils::ExpandBiff8Col(col) : static_cast<int8_t>(col);
    if (externSheet >= 0)
      Make<Sizing, TRef3dNToken>(token, externSheet, row, col, rowAbs, colAbs, Biff8Grid);
    else
      Make<Sizing, TRefNToken>(token, row, col, rowAbs, colAbs, Biff8Grid);
    return;
  }
  row = Biff8Utils::ExpandBiff8Row(row);
  col = Biff8Utils::ExpandBiff8Col(col);
  if (externSheet >= 0)
    Make<Sizing, TRef3dToken>(token, externSheet, row, col, rowAbs, colAbs);
  else
    Make<Sizing, TRefToken>(token, row, col, rowAbs, colAbs);
}

// pos: the first row word. The bytes were checked with the token's.
template <bool Sizing>
void TDecoder::AddArea(uint8_t token, int64_t pos, bool relative, int32_t externSheet) {
  if constexpr (Sizing) return SizeReference<TAreaToken, TAreaNToken, TArea3dToken, TArea3dNToken>(externSheet);
  const int32_t row1Word = U16(pos), row2Word = U16(pos + 2);
  const int32_t col1Word = U16(pos + 4), col2Word = U16(pos + 6);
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
      Make<Sizing, TArea3dNToken>(token, externSheet, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs,
                                  Biff8Grid);
    else
      Make<Sizing, TAreaNToken>(token, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs, Biff8Grid);
  } else if (externSheet >= 0) {
    Make<Sizing, TArea3dToken>(token, externSheet, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs);
  } else {
    Make<Sizing, TAreaToken>(token, r1, c1, row1Abs, col1Abs, r2, c2, row2Abs, col2Abs);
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
  // The defined names as the workbook's queries give them: the decoder needs only a name's
  // text, and the name records decode their own formulas with this decoder.
  const INameQueries* names = FWorkbook.ReferenceGlobals().Names;
  if (names == nullptr || name->NameIndex < 1 || name->NameIndex > names->DefinedNameCount()) return fd;
  const u16 text = names->DefinedNameText(name->NameIndex - 1);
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
  if (FOffsets != nullptr) FOffsets->RemovedToken(namePos);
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

// pos: the token byte; FPos has passed the fixed operands.
template <bool Sizing>
void TDecoder::ProcessAttr(int64_t pos) {
  const uint8_t options = U8(pos + 1);
  const int32_t data = U16(pos + 2);
  if ((options & 0x10) != 0) {
    if constexpr (!Sizing) Push(TAttrSumToken::Instance());
  } else if ((options & 0x40) != 0) {
    const uint8_t kind = U8(pos + 2);
    if (kind > MaxSpaceKind) Fail();
    if constexpr (!Sizing) Push(FCache.GetAttrSpaceToken(kind, U8(pos + 3), (options & 0x01) != 0));
  } else if ((options & 0x01) != 0) {
    if constexpr (!Sizing) Push(TAttrVolatileToken::Instance());
  } else if ((options & 0x02) != 0) {
    FHasPositions = true;
    Make<Sizing, TAttrOptIfToken>(static_cast<int32_t>(pos + 4 + data));
  } else if ((options & 0x04) != 0) {
    FHasPositions = true;
    // The jump table has data + 1 entries; it must lie in the body before it is sized.
    const int64_t entries = static_cast<int64_t>(data) + 1;
    Need(pos + 4, 2 * entries);
    FPos += 2 * entries;
    if constexpr (Sizing) {
      Make<Sizing, TAttrOptChooseToken>();
    } else {
      std::vector<int32_t> targets(static_cast<size_t>(entries));
      for (int64_t i = 0; i < entries; ++i)
        targets[static_cast<size_t>(i)] = static_cast<int32_t>(pos + 4 + U16(pos + 4 + 2 * i));
      Make<Sizing, TAttrOptChooseToken>(std::move(targets));
    }
  } else if ((options & 0x08) != 0 || options == 0) {
    FHasPositions = true;
    Make<Sizing, TAttrGotoToken>(static_cast<int32_t>(pos + 5 + data));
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
      Need(ExtraPos, 8);
      const double d = F64(ExtraPos);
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

// pos: the token byte; the fixed operands were checked.
template <bool Sizing>
void TDecoder::AddMem(uint8_t token, int32_t base, int64_t pos) {
  FHasPositions = true;
  // The long forms carry 4 bytes before the size word, the short forms none.
  const bool longForm = base == ptg::MemArea || base == ptg::MemErr || base == ptg::MemNoMem;
  const int64_t size = longForm ? U16(pos + 5) : U16(pos + 1);
  const auto end = static_cast<int32_t>(pos + (longForm ? 7 : 3) + size);
  switch (base) {
    case ptg::MemArea:
      // The ranges lie in the extra data, which sizing leaves alone.
      if constexpr (Sizing)
        Make<Sizing, TMemAreaToken>();
      else
        Make<Sizing, TMemAreaToken>(token, GetMemControl(), end);
      break;
    case ptg::MemErr:
      Make<Sizing, TMemErrToken>(token, U8(pos + 1), end);
      break;
    case ptg::MemNoMem:
      Make<Sizing, TMemNoMemToken>(token, end);
      break;
    case ptg::MemFunc:
      Make<Sizing, TMemFuncToken>(token, end);
      break;
    case ptg::MemAreaN:
      Make<Sizing, TMemAreaNToken>(token, end);
      break;
    default:
      Make<Sizing, TMemNoMemNToken>(token, end);
      break;
  }
}

template <bool Sizing>
void TDecoder::Evaluate(uint8_t token) {
  const int64_t pos = FPos;
  const int32_t base = TBaseParsedToken::CalcBaseToken(token);
  const int32_t operands = OperandBytes[static_cast<size_t>(base)];
  if (operands < 0) Fail();
  Need(pos + 1, operands);
  FPos += operands;
  switch (base) {
    case ptg::Exp:
    case ptg::Tbl: {
      const int32_t row = U16(pos + 1), col = U16(pos + 3);
      if (base == ptg::Exp)
        Make<Sizing, TExp_Token>(row, col);
      else if (FIsObjectFormula)
        Make<Sizing, TTableObjToken>(row, col);
      else
        Make<Sizing, TTableToken>(row, col);
      return;
    }
    case ptg::Add: case ptg::Sub: case ptg::Mul: case ptg::Div: case ptg::Power: case ptg::Concat:
    case ptg::LT: case ptg::LE: case ptg::EQ: case ptg::GE: case ptg::GT: case ptg::NE:
    case ptg::Uplus: case ptg::Uminus: case ptg::Percent:
      if constexpr (!Sizing) Push(TParsedTokenListBuilder::GetParsedOp(base));
      return;
    case ptg::Isect: if constexpr (!Sizing) Push(TISectToken::Instance()); return;
    case ptg::Union: if constexpr (!Sizing) Push(TUnionToken::Instance()); return;
    case ptg::Range: if constexpr (!Sizing) Push(TRangeToken::Instance()); return;
    case ptg::Paren: if constexpr (!Sizing) Push(TParenToken::Instance()); return;
    case ptg::MissArg: if constexpr (!Sizing) Push(TMissingArgDataToken::Instance()); return;
    case ptg::Str:
      if constexpr (Sizing) {
        FPos += StringSize(false, pos + 1);
        Make<Sizing, TStrDataToken>();
      } else {
        u16 text;
        FPos += ReadString(false, pos + 1, text);
        Make<Sizing, TStrDataToken>(std::move(text));
      }
      return;
    case ptg::Attr: ProcessAttr<Sizing>(pos); return;
    case ptg::Err: Make<Sizing, TErrDataToken>(static_cast<TVadFormulaErrorValue>(U8(pos + 1))); return;
    case ptg::Bool: Make<Sizing, TBoolDataToken>(U8(pos + 1) == 1); return;
    case ptg::Int: Make<Sizing, TIntDataToken>(U16(pos + 1)); return;
    case ptg::Num: Make<Sizing, TNumDataToken>(F64(pos + 1)); return;
    case ptg::Array:
      if constexpr (!Sizing) Push(GetArrayDataToken(token));
      return;
    case ptg::Func:
      if constexpr (!Sizing) AddFunction(token, U16(pos + 1), 0, true);
      return;
    case ptg::FuncVar:
      if constexpr (!Sizing) AddFunction(token, U16(pos + 2), U8(pos + 1) & 0x7F, false);
      return;
    case ptg::Name: Make<Sizing, TNameToken>(token, U16(pos + 1)); return;
    case ptg::NameX: Make<Sizing, TNameXToken>(token, U16(pos + 1), U16(pos + 3)); return;
    case ptg::Ref: case ptg::RefErr: case ptg::RefN:
      AddRef<Sizing>(token, pos + 1, base == ptg::RefN, -1);
      return;
    case ptg::Area: case ptg::AreaErr: case ptg::AreaN:
      AddArea<Sizing>(token, pos + 1, base == ptg::AreaN, -1);
      return;
    case ptg::Ref3d: case ptg::RefErr3d:
      AddRef<Sizing>(token, pos + 3, FRelative3dRefs, U16(pos + 1));
      return;
    case ptg::Area3d: case ptg::AreaErr3d:
      AddArea<Sizing>(token, pos + 3, FRelative3dRefs, U16(pos + 1));
      return;
    case ptg::MemArea: case ptg::MemErr: case ptg::MemNoMem: case ptg::MemFunc: case ptg::MemAreaN:
    case ptg::MemNoMemN:
      AddMem<Sizing>(token, base, pos);
      return;
    default:
      // OperandBytes lets no other code through.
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

template <bool Sizing>
int32_t TDecoder::Walk(int32_t end, TTokenOffset* offsets) {
  int32_t steps = 0;
  while (FPos < end) {
    if (offsets != nullptr) offsets->Add(static_cast<int32_t>(FPos), FBuilder.Count());
    Evaluate<Sizing>(U8(FPos));  // start >= 0 and end <= the body size were checked
    ++FPos;
    ++steps;
  }
  // The last token's operands may run past the token length; the position after them is
  // where a jump over the whole rest of the formula lands.
  if (offsets != nullptr) offsets->Add(static_cast<int32_t>(FPos), FBuilder.Count());
  return steps;
}

TParsedTokenList TDecoder::DoRPN(int32_t start, int32_t end, TFormulaConvertBiff8ToInternal::TTokenRoom room,
                                 void* roomContext) {
  // A first walk sizes the list's block, so that each token is made where the list keeps it.
  // Each token byte makes at most one token, so the steps bound the count. A walk that fails
  // leaves the tokens to the heap: the decoding below then fails on the same bytes, or
  // earlier, with the message it would give anyway.
  bool sized = true;
  int32_t count = 0;
  FPos = start;
  try {
    count = Walk<true>(end, nullptr);
  } catch (const EBadFormula&) {
    sized = false;
  }
  if (sized && count > 0) {
    const size_t bytes = TInPlaceTokenBuilder::BlockBytes(count, FTokenBytes);
    if (room != nullptr)
      FBuilder.UseBlock(room(bytes, roomContext), count, FTokenBytes, false);
    else
      FBuilder.UseBlock(::operator new(bytes), count, FTokenBytes, true);
  }
  FPos = start;
  ExtraPos = end;
  if (sized && !FHasPositions) {
    // Without jumps or memory tokens no byte position is ever turned into a token position.
    Walk<false>(end, nullptr);
    return FBuilder.ToList();
  }
  TTokenOffset offsets(start);
  offsets.Reserve(end - start);
  FOffsets = &offsets;
  Walk<false>(end, &offsets);
  FixGotosAndMemTokens(offsets);
  FOffsets = nullptr;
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
