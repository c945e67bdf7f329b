#include "spreadsheet/xls/Biff5FormulaConverter.h"

#include <algorithm>
#include <array>

#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/OldCodePage.h"

namespace moravex {

namespace {

// Token ids by their base (reference-class) form.
namespace tk {
constexpr uint8_t Exp = 0x01, Tbl = 0x02, FirstOperator = 0x03, LastOperator = 0x16, Str = 0x17, Attr = 0x19,
                  Sheet = 0x1A, EndSheet = 0x1B, Err = 0x1C, Bool = 0x1D, Int = 0x1E, Num = 0x1F, Array = 0x20,
                  Func = 0x21, FuncVar = 0x22, Name = 0x23, Ref = 0x24, Area = 0x25, MemArea = 0x26,
                  MemErr = 0x27, MemNoMem = 0x28, MemFunc = 0x29, RefErr = 0x2A, AreaErr = 0x2B, RefN = 0x2C,
                  AreaN = 0x2D, MemAreaN = 0x2E, MemNoMemN = 0x2F, NameX = 0x39, Ref3d = 0x3A, Area3d = 0x3B,
                  RefErr3d = 0x3C, AreaErr3d = 0x3D;
}  // namespace tk

// tAttr option bits whose jump offsets would be wrong after conversion, and the space bit
// that Excel 2 and 3 give a meaning of their own.
constexpr uint8_t kAttrJumps = 0x0E;
constexpr uint8_t kAttrChoose = 0x04;
constexpr uint8_t kAttrSpace = 0x40;
constexpr uint16_t kRowMask = 0x3FFF;
constexpr uint16_t kLastBiff5Row = 0x3FFF;
constexpr uint16_t kLastBiff8Row = 0xFFFF;
constexpr uint16_t kNoSheet = 0xFFFF;

// The class variants (value 0x40-0x5D, array 0x60-0x7D) folded onto the reference class.
uint8_t BaseId(uint8_t t) {
  if (t >= 0x40 && t <= 0x5D) return static_cast<uint8_t>(t - 0x20);
  if (t >= 0x60 && t <= 0x7D) return static_cast<uint8_t>(t - 0x40);
  return t;
}

bool IsOperand(uint8_t base) {
  switch (base) {
    case tk::Array:
    case tk::Name:
    case tk::Ref:
    case tk::Area:
    case tk::RefErr:
    case tk::AreaErr:
    case tk::RefN:
    case tk::AreaN:
    case tk::NameX:
    case tk::Ref3d:
    case tk::Area3d:
    case tk::RefErr3d:
    case tk::AreaErr3d:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Damaged() { XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord); }

// The data of one converted operand token, built where it is needed instead of in an array
// of its own per token (a formula cell has several). The largest, a 3-D area, takes 10 bytes.
class TOperandData {
 public:
  void push_back(uint8_t b) {
    if (FSize == FBytes.size()) XlsMessages::ThrowException(TXlsErr::InternalError);
    FBytes[FSize++] = b;
  }
  const uint8_t* begin() const { return FBytes.data(); }
  const uint8_t* end() const { return FBytes.data() + FSize; }

 private:
  std::array<uint8_t, 12> FBytes{};
  size_t FSize = 0;
};

template <class TOut>
void PutWord(TOut& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

template <class TOut>
void PutZeros(TOut& out, size_t count) {
  for (size_t k = 0; k < count; ++k) out.push_back(0);
}

// One token array's conversion.
class TConversion {
 public:
  TConversion(std::span<const uint8_t> body, int32_t start, int32_t end, const TBiff5FormulaSource& source,
              TBytes& tokens, TBytes& extra)
      : FBody(body.first(static_cast<size_t>(end))),
        FSource(source),
        FV(source.Version),
        FPos(static_cast<size_t>(start)),
        FMark(FPos),
        FTokens(tokens),
        FExtra(extra),
        FSourceExtra(body.subspan(static_cast<size_t>(end))) {}

  void Run() {
    while (FPos < FBody.size()) Token(FBody[FPos]);
    Flush();
    FExtra.insert(FExtra.end(), FSourceExtra.begin() + static_cast<std::ptrdiff_t>(FExtraCopied),
                  FSourceExtra.end());
  }

 private:
  // By version: Excel 2, 3, 4, 5.
  size_t BySource(size_t v2, size_t v3, size_t v4, size_t v5) const {
    switch (FV) {
      case 2: return v2;
      case 3: return v3;
      case 4: return v4;
      default: return v5;
    }
  }

  // The token at FPos has size bytes (token byte included) inside the token array.
  void Need(size_t size) const {
    if (size > FBody.size() - FPos) Damaged();
  }
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(FBody[at] | (FBody[at + 1] << 8)); }

  void Flush() {
    FTokens.insert(FTokens.end(), FBody.begin() + static_cast<std::ptrdiff_t>(FMark),
                   FBody.begin() + static_cast<std::ptrdiff_t>(FPos));
    FMark = FPos;
  }
  void Copy(size_t size) {
    Need(size);
    FPos += size;
  }
  void Remove(size_t size) {
    Need(size);
    Flush();
    FPos += size;
    FMark = FPos;
  }
  // Copies a token whose last field grows by a high byte of zero in BIFF8.
  void CopyWidened(size_t size) {
    Need(size);
    FPos += size;
    Flush();
    FTokens.push_back(0);
  }

  void Token(uint8_t t) {
    if (t >= tk::FirstOperator && t <= tk::LastOperator) {
      ++FPos;
      return;
    }
    const uint8_t base = BaseId(t);
    if (IsOperand(base)) {
      Operand(t, base);
      return;
    }
    switch (base) {
      case tk::Exp:
      case tk::Tbl:
        if (FV == 2)
          CopyWidened(4);
        else
          Copy(5);
        return;
      case tk::Str: Str(); return;
      case tk::Attr: Attr(); return;
      case tk::Sheet: {
        const size_t size = BySource(8, 11, 11, 11);
        Need(size);
        FCurrentSheet = static_cast<int32_t>(FBody[FPos + (FV == 2 ? 5 : 7)]) - 1;
        Remove(size);
        return;
      }
      case tk::EndSheet:
        Remove(BySource(4, 5, 5, 5));
        FCurrentSheet = -1;
        return;
      case tk::Err:
      case tk::Bool: Copy(2); return;
      case tk::Int: Copy(3); return;
      case tk::Num: Copy(9); return;
      case tk::Func:
        if (FV <= 3)
          CopyWidened(2);
        else
          Copy(3);
        return;
      case tk::FuncVar:
        if (FV <= 3)
          CopyWidened(3);
        else
          Copy(4);
        return;
      case tk::MemArea:
      case tk::MemErr:
      case tk::MemNoMem: Remove(BySource(5, 7, 7, 7)); return;
      case tk::MemFunc:
      case tk::MemAreaN:
      case tk::MemNoMemN: Remove(BySource(2, 3, 3, 3)); return;
      default: XlsMessages::ThrowException(TXlsErr::TokenNotSupported, static_cast<int32_t>(t));
    }
  }

  void Str() {
    Need(2);
    const size_t n = FBody[FPos + 1];
    if (FSource.StringForm != 1) {
      // Already a BIFF8 short string: count, option byte, characters.
      Need(3);
      const size_t width = (FBody[FPos + 2] & TExcelString::Wide) != 0 ? 2 : 1;
      Copy(3 + n * width);
      return;
    }
    Need(2 + n);
    Flush();
    FTokens.push_back(tk::Str);
    AppendBiff8String(FTokens, 1, FBody.subspan(FPos + 2, n), FSource.CodePage);
    FPos += 2 + n;
    FMark = FPos;
  }

  void Attr() {
    const size_t size = FV == 2 ? 3 : 4;
    Need(size);
    const uint8_t options = FBody[FPos + 1];
    size_t jumps = 0;
    if ((options & kAttrChoose) != 0) jumps = FV == 2 ? FBody[FPos + 2] + 1u : (Word(FPos + 2) + 1u) * 2u;
    if ((options & kAttrJumps) != 0 || (FV <= 3 && (options & kAttrSpace) != 0)) {
      Remove(size + jumps);
      return;
    }
    if (FV == 2)
      CopyWidened(size);
    else
      Copy(size);
  }

  // ---- operands ----

  bool ThreeD() const { return FSource.ThreeD || FCurrentSheet >= 0; }

  // A reference's row word (the row in bits 0-13, the relative flags in bits 14-15) as
  // BIFF8 keeps them apart: the row, and the flags beside the column. lastRow: the last row
  // of an area, where the last Excel 5 row is the last row of the sheet.
  static uint16_t Row(uint16_t rowWord, bool lastRow) {
    const uint16_t row = rowWord & kRowMask;
    return lastRow && row == kLastBiff5Row ? kLastBiff8Row : row;
  }
  static void PutColumn(TOperandData& out, uint16_t rowWord, uint8_t col) {
    out.push_back(col);
    out.push_back(static_cast<uint8_t>((rowWord >> 8) & 0xC0));
  }
  // A 3-byte reference (row word, column byte) as BIFF8's 4 bytes.
  void PutRefAt(TOperandData& out, size_t at) const {
    PutWord(out, Row(Word(at), false));
    PutColumn(out, Word(at), FBody[at + 2]);
  }
  // A 6-byte area (two row words, two column bytes) as BIFF8's 8 bytes.
  void PutAreaAt(TOperandData& out, size_t at) const {
    const uint16_t first = Word(at);
    const uint16_t last = Word(at + 2);
    PutWord(out, Row(first, false));
    PutWord(out, Row(last, true));
    PutColumn(out, first, FBody[at + 4]);
    PutColumn(out, last, FBody[at + 5]);
  }

  // The XTI of a 2-D reference in 3-D form: the current Excel 2-4 external sheet when it
  // names another file, else this workbook's first sheet.
  uint16_t CurrentXti() const {
    const TExternSheetInFileList* inFile = FSource.InFileSheets;
    if (inFile != nullptr && FCurrentSheet >= 0 && !inFile->IsRefToLocalSheet(FCurrentSheet)) {
      const u16 sheet = inFile->SheetName(FCurrentSheet);
      return Xti(FSource.ExternSheets->AddExternSheet(inFile->FileName(FCurrentSheet), sheet, sheet));
    }
    return Xti(FSource.ExternSheets->AddExternSheet(0, 0));
  }
  static uint16_t Xti(int32_t index) {
    // More ranges than an XTI can number come only from a damaged file.
    if (index < 0 || index >= kNoSheet) Damaged();
    return static_cast<uint16_t>(index);
  }

  void Operand(uint8_t t, uint8_t base) {
    const uint8_t variant = static_cast<uint8_t>(t - base);
    const size_t at = FPos + 1;
    uint8_t newBase = base;
    TOperandData data;
    size_t size = 0;  // the source data's
    switch (base) {
      case tk::Ref:
      case tk::RefN:
        size = 3;
        Need(1 + size);
        if (ThreeD()) {
          newBase = tk::Ref3d;
          PutWord(data, CurrentXti());
        }
        PutRefAt(data, at);
        break;
      case tk::Area:
      case tk::AreaN:
        size = 6;
        Need(1 + size);
        if (ThreeD()) {
          newBase = tk::Area3d;
          PutWord(data, CurrentXti());
        }
        PutAreaAt(data, at);
        break;
      case tk::RefErr:
      case tk::AreaErr:
        size = base == tk::RefErr ? 3 : 6;
        Need(1 + size);
        if (ThreeD()) {
          newBase = base == tk::RefErr ? tk::RefErr3d : tk::AreaErr3d;
          PutWord(data, kNoSheet);
        }
        PutZeros(data, base == tk::RefErr ? 4 : 8);
        break;
      case tk::Name: size = BySource(7, 10, 10, 14); Need(1 + size); newBase = Name(at, data); break;
      case tk::NameX:
        size = 24;
        Need(1 + size);
        PutWord(data, 0);
        PutWord(data, Word(at + 10));
        PutZeros(data, 2);
        break;
      case tk::Ref3d:
      case tk::RefErr3d:
      case tk::Area3d:
      case tk::AreaErr3d: {
        const bool area = base == tk::Area3d || base == tk::AreaErr3d;
        size = area ? 20 : 17;
        Need(1 + size);
        const auto ixals = static_cast<int16_t>(Word(at));
        if (ixals < 0) {
          PutWord(data, Xti(FSource.ExternSheets->AddExternSheet(Word(at + 10), Word(at + 12))));
        } else {
          // Another workbook's sheets: Excel 5 names the book by an index this reader does
          // not keep, so the reference can only be an error.
          if (base == tk::Ref3d) newBase = tk::RefErr3d;
          if (base == tk::Area3d) newBase = tk::AreaErr3d;
          PutWord(data, 0);
        }
        if (area)
          PutAreaAt(data, at + 14);
        else
          PutRefAt(data, at + 14);
        break;
      }
      case tk::Array:
        size = FV == 2 ? 6 : 7;
        Need(1 + size);
        PutZeros(data, 7);
        ArrayValues();
        break;
      default: XlsMessages::ThrowException(TXlsErr::TokenNotSupported, static_cast<int32_t>(t));
    }
    Flush();
    FTokens.push_back(static_cast<uint8_t>(newBase + variant));
    FTokens.insert(FTokens.end(), data.begin(), data.end());
    FPos = at + size;
    FMark = FPos;
  }

  // A defined name; inside an Excel 2-4 external-sheet bracket, a name of this file's own
  // sheet becomes an external-name token and any other an error reference.
  uint8_t Name(size_t at, TOperandData& data) const {
    const uint16_t index = Word(at);
    if (FCurrentSheet < 0) {
      PutWord(data, index);
      PutZeros(data, 2);
      return tk::Name;
    }
    const TExternSheetInFileList* inFile = FSource.InFileSheets;
    if (inFile == nullptr || inFile->IsAddin(FCurrentSheet) || !inFile->IsRefToLocalSheet(FCurrentSheet)) {
      PutZeros(data, 4);
      return tk::RefErr;
    }
    PutWord(data, Xti(FSource.ExternSheets->AddExternSheet(0, 0)));
    PutWord(data, index);
    PutZeros(data, 2);
    return tk::NameX;
  }

  // The values of the next array constant, from the record's bytes after the tokens: the
  // sizes stored less one, strings as BIFF8 strings.
  void ArrayValues() {
    const std::span<const uint8_t> src = FSourceExtra;
    size_t p = FArrayPos;
    if (src.size() < 3 || p > src.size() - 3) Damaged();
    FExtra.insert(FExtra.end(), src.begin() + static_cast<std::ptrdiff_t>(FExtraCopied),
                  src.begin() + static_cast<std::ptrdiff_t>(p));
    const uint32_t cols = src[p] == 0 ? 256u : src[p];
    const uint32_t rows = static_cast<uint32_t>(src[p + 1] | (src[p + 2] << 8));
    if (rows == 0) Damaged();
    FExtra.push_back(static_cast<uint8_t>(cols - 1));
    PutWord(FExtra, rows - 1);
    p += 3;
    // Each value takes at least one byte, so the loop ends with the bytes present.
    const uint64_t count = static_cast<uint64_t>(rows) * cols;
    for (uint64_t i = 0; i < count; ++i) {
      if (p >= src.size()) Damaged();
      const uint8_t type = src[p];
      switch (type) {
        case 0x00:
        case 0x01:
        case 0x04:
        case 0x10:
          if (src.size() - p < 9) Damaged();
          FExtra.insert(FExtra.end(), src.begin() + static_cast<std::ptrdiff_t>(p),
                        src.begin() + static_cast<std::ptrdiff_t>(p + 9));
          p += 9;
          break;
        case 0x02: {
          if (src.size() - p < 2) Damaged();
          const size_t n = src[p + 1];
          if (src.size() - p - 2 < n) Damaged();
          FExtra.push_back(type);
          AppendBiff8String(FExtra, 2, src.subspan(p + 2, n), FSource.CodePage);
          p += 2 + n;
          break;
        }
        default: XlsMessages::ThrowException(TXlsErr::TokenNotSupported, static_cast<int32_t>(type));
      }
    }
    FArrayPos = p;
    FExtraCopied = p;
  }

  std::span<const uint8_t> FBody;  // up to the end of the token array
  const TBiff5FormulaSource& FSource;
  int32_t FV;
  size_t FPos;
  size_t FMark;
  TBytes& FTokens;
  TBytes& FExtra;
  std::span<const uint8_t> FSourceExtra;
  size_t FArrayPos = 0;     // where the next array constant's values start in FSourceExtra
  size_t FExtraCopied = 0;  // how much of FSourceExtra is in FExtra
  int32_t FCurrentSheet = -1;
};

}  // namespace

void TBiff5FormulaConverter::LoadBiff5(std::span<const uint8_t> body, int32_t start, int32_t end,
                                       const TBiff5FormulaSource& source) {
  if (source.Version < 2 || source.Version > 5 || source.ExternSheets == nullptr)
    XlsMessages::ThrowException(TXlsErr::InternalError);
  if (start < 0 || end < start || static_cast<size_t>(end) > body.size()) Damaged();
  FTokens.clear();
  FExtra.clear();
  TConversion(body, start, end, source, FTokens, FExtra).Run();
}

void TBiff5FormulaConverter::CopyToPtr(std::span<uint8_t> dest, int64_t offset) const {
  if (offset < 0 || static_cast<uint64_t>(offset) > dest.size() ||
      dest.size() - static_cast<size_t>(offset) != static_cast<size_t>(Get_Size()))
    throw EVevoZedException(u"Formula Result has not completely been filled");
  auto out = dest.begin() + offset;
  out = std::copy(FTokens.begin(), FTokens.end(), out);
  std::copy(FExtra.begin(), FExtra.end(), out);
}

TBytes TBiff5FormulaConverter::ConvertRecordBody(std::span<const uint8_t> body, int32_t countAt, int32_t tokensAt,
                                                 const TBiff5FormulaSource& source) {
  TBytes result;
  TBiff5FormulaConverter().ConvertRecordBodyInto(body, countAt, tokensAt, source, result);
  return result;
}

void TBiff5FormulaConverter::ConvertRecordBodyInto(std::span<const uint8_t> body, int32_t countAt,
                                                   int32_t tokensAt, const TBiff5FormulaSource& source,
                                                   TBytes& result) {
  if (countAt < 0 || tokensAt < countAt + 2 || static_cast<size_t>(tokensAt) > body.size()) Damaged();
  const int32_t count = body[static_cast<size_t>(countAt)] | (body[static_cast<size_t>(countAt) + 1] << 8);
  LoadBiff5(body, tokensAt, tokensAt + count, source);
  const int64_t tokenBytes = Get_Size() - Get_ExtraSize();
  if (tokenBytes > 0xFFFF) Damaged();
  result.clear();
  result.insert(result.end(), body.begin(), body.begin() + tokensAt);
  result.insert(result.end(), FTokens.begin(), FTokens.end());
  result.insert(result.end(), FExtra.begin(), FExtra.end());
  result[static_cast<size_t>(countAt)] = static_cast<uint8_t>(tokenBytes & 0xFF);
  result[static_cast<size_t>(countAt) + 1] = static_cast<uint8_t>(tokenBytes >> 8);
}

}  // namespace moravex
