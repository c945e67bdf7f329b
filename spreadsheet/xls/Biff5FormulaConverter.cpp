#include "spreadsheet/xls/Biff5FormulaConverter.h"

#include <algorithm>
#include <array>

#include "spreadsheet/core/BodyCursor.h"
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

// Zero bytes appended to a converted token's data.
void PutZeros(TBodyWriter& out, size_t count) {
  for (size_t k = 0; k < count; ++k) out.PutU8(0);
}

// One token array's conversion.
class TConversion {
 public:
  // tokens: the token array, start the first token's place in it; extra: the bytes of the
  // record after the array (the values of its array constants).
  TConversion(std::span<const uint8_t> tokens, std::span<const uint8_t> extra, int32_t start,
              const TBiff5FormulaSource& source, TBytes& outTokens, TBytes& outExtra)
      : FBody(tokens),
        FSource(source),
        FV(source.Version),
        FPos(static_cast<size_t>(start)),
        FMark(FPos),
        FTokens(outTokens),
        FExtra(outExtra),
        FSourceExtra(extra) {}

  void Run() {
    while (FPos < FBody.size()) Token(From(FPos).U8());
    Flush();
    const std::span<const uint8_t> rest = ExtraFrom(FExtraCopied).Rest();
    FExtra.insert(FExtra.end(), rest.begin(), rest.end());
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

  // The token array from offset at on; a field past its end is a damaged record.
  TBodyCursor From(size_t at) const {
    TBodyCursor in(FBody, TXlsErr::ErrorReadingRecord);
    in.At(at);
    return in;
  }
  // The bytes after the token array from offset at on.
  TBodyCursor ExtraFrom(size_t at) const {
    TBodyCursor in(FSourceExtra, TXlsErr::ErrorReadingRecord);
    in.At(at);
    return in;
  }
  // The token at FPos has size bytes (token byte included) inside the token array.
  void Need(size_t size) const { From(FPos).Require(size); }

  void Flush() {
    const std::span<const uint8_t> copied = From(FMark).Bytes(FPos - FMark);
    FTokens.insert(FTokens.end(), copied.begin(), copied.end());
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
        FCurrentSheet = static_cast<int32_t>(From(FPos + (FV == 2 ? 5 : 7)).U8()) - 1;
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
    TBodyCursor in = From(FPos + 1);
    const size_t n = in.U8();
    if (FSource.StringForm != 1) {
      // Already a BIFF8 short string: count, option byte, characters.
      Need(3);
      const size_t width = (in.U8() & TExcelString::Wide) != 0 ? 2 : 1;
      Copy(3 + n * width);
      return;
    }
    Need(2 + n);
    Flush();
    FTokens.push_back(tk::Str);
    AppendBiff8String(FTokens, 1, in.Bytes(n), FSource.CodePage);
    FPos += 2 + n;
    FMark = FPos;
  }

  void Attr() {
    const size_t size = FV == 2 ? 3 : 4;
    Need(size);
    TBodyCursor in = From(FPos + 1);
    const uint8_t options = in.U8();
    size_t jumps = 0;
    if ((options & kAttrChoose) != 0) jumps = FV == 2 ? in.U8() + 1u : (in.U16() + 1u) * 2u;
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
  static void PutColumn(TBodyWriter& out, uint16_t rowWord, uint8_t col) {
    out.PutU8(col);
    out.PutU8((rowWord >> 8) & 0xC0);
  }
  // A 3-byte reference (row word, column byte) as BIFF8's 4 bytes.
  void PutRefAt(TBodyWriter& out, size_t at) const {
    TBodyCursor in = From(at);
    const uint16_t row = in.U16();
    out.PutU16(Row(row, false));
    PutColumn(out, row, in.U8());
  }
  // A 6-byte area (two row words, two column bytes) as BIFF8's 8 bytes.
  void PutAreaAt(TBodyWriter& out, size_t at) const {
    TBodyCursor in = From(at);
    const uint16_t first = in.U16();
    const uint16_t last = in.U16();
    out.PutU16(Row(first, false));
    out.PutU16(Row(last, true));
    PutColumn(out, first, in.U8());
    PutColumn(out, last, in.U8());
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
    if (index < 0 || index >= kNoSheet) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
    return static_cast<uint16_t>(index);
  }

  // The token is rewritten in place at the end of the tokens: its id first, settled once
  // its data is (a reference may turn 3-D or into an error).
  void Operand(uint8_t t, uint8_t base) {
    const uint8_t variant = static_cast<uint8_t>(t - base);
    const size_t at = FPos + 1;
    Flush();
    const size_t tokenAt = FTokens.size();
    TBodyWriter data(FTokens);
    data.PutU8(t);
    uint8_t newBase = base;
    size_t size = 0;  // the source data's
    switch (base) {
      case tk::Ref:
      case tk::RefN:
        size = 3;
        Need(1 + size);
        if (ThreeD()) {
          newBase = tk::Ref3d;
          data.PutU16(CurrentXti());
        }
        PutRefAt(data, at);
        break;
      case tk::Area:
      case tk::AreaN:
        size = 6;
        Need(1 + size);
        if (ThreeD()) {
          newBase = tk::Area3d;
          data.PutU16(CurrentXti());
        }
        PutAreaAt(data, at);
        break;
      case tk::RefErr:
      case tk::AreaErr:
        size = base == tk::RefErr ? 3 : 6;
        Need(1 + size);
        if (ThreeD()) {
          newBase = base == tk::RefErr ? tk::RefErr3d : tk::AreaErr3d;
          data.PutU16(kNoSheet);
        }
        PutZeros(data, base == tk::RefErr ? 4 : 8);
        break;
      case tk::Name: size = BySource(7, 10, 10, 14); Need(1 + size); newBase = Name(at, data); break;
      case tk::NameX:
        size = 24;
        Need(1 + size);
        data.PutU16(0);
        data.PutU16(From(at + 10).U16());
        PutZeros(data, 2);
        break;
      case tk::Ref3d:
      case tk::RefErr3d:
      case tk::Area3d:
      case tk::AreaErr3d: {
        const bool area = base == tk::Area3d || base == tk::AreaErr3d;
        size = area ? 20 : 17;
        Need(1 + size);
        TBodyCursor in = From(at);
        const auto ixals = static_cast<int16_t>(in.U16());
        if (ixals < 0) {
          in.Skip(8);
          const uint16_t first = in.U16();
          data.PutU16(Xti(FSource.ExternSheets->AddExternSheet(first, in.U16())));
        } else {
          // Another workbook's sheets: Excel 5 names the book by an index this reader does
          // not keep, so the reference can only be an error.
          if (base == tk::Ref3d) newBase = tk::RefErr3d;
          if (base == tk::Area3d) newBase = tk::AreaErr3d;
          data.PutU16(0);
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
    data.U8At(tokenAt, static_cast<uint8_t>(newBase + variant));
    FPos = at + size;
    FMark = FPos;
  }

  // A defined name; inside an Excel 2-4 external-sheet bracket, a name of this file's own
  // sheet becomes an external-name token and any other an error reference.
  uint8_t Name(size_t at, TBodyWriter& data) const {
    const uint16_t index = From(at).U16();
    if (FCurrentSheet < 0) {
      data.PutU16(index);
      PutZeros(data, 2);
      return tk::Name;
    }
    const TExternSheetInFileList* inFile = FSource.InFileSheets;
    if (inFile == nullptr || inFile->IsAddin(FCurrentSheet) || !inFile->IsRefToLocalSheet(FCurrentSheet)) {
      PutZeros(data, 4);
      return tk::RefErr;
    }
    data.PutU16(Xti(FSource.ExternSheets->AddExternSheet(0, 0)));
    data.PutU16(index);
    PutZeros(data, 2);
    return tk::NameX;
  }

  // The values of the next array constant, from the record's bytes after the tokens: the
  // sizes stored less one, strings as BIFF8 strings.
  void ArrayValues() {
    const std::span<const uint8_t> before = ExtraFrom(FExtraCopied).Bytes(FArrayPos - FExtraCopied);
    TBodyCursor src = ExtraFrom(FArrayPos);
    src.Require(3);
    FExtra.insert(FExtra.end(), before.begin(), before.end());
    const uint8_t colByte = src.U8();
    const uint32_t cols = colByte == 0 ? 256u : colByte;
    const uint32_t rows = src.U16();
    if (rows == 0) src.Fail();
    TBodyWriter out(FExtra);
    out.PutU8(cols - 1);
    out.PutU16(rows - 1);
    // Each value takes at least one byte, so the loop ends with the bytes present.
    const uint64_t count = static_cast<uint64_t>(rows) * cols;
    for (uint64_t i = 0; i < count; ++i) {
      const size_t valueAt = src.Position();
      const uint8_t type = src.U8();
      switch (type) {
        case 0x00:
        case 0x01:
        case 0x04:
        case 0x10:
          out.PutBytes(src.At(valueAt).Bytes(9));  // the type byte and 8 bytes of value
          break;
        case 0x02: {
          const std::span<const uint8_t> text = src.Bytes(src.U8());
          out.PutU8(type);
          AppendBiff8String(FExtra, 2, text, FSource.CodePage);
          break;
        }
        default: XlsMessages::ThrowException(TXlsErr::TokenNotSupported, static_cast<int32_t>(type));
      }
    }
    FArrayPos = src.Position();
    FExtraCopied = FArrayPos;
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
  TBodyCursor in(body, TXlsErr::ErrorReadingRecord);
  if (start < 0 || end < start) in.Fail();
  const std::span<const uint8_t> tokens = in.Bytes(static_cast<size_t>(end));
  FTokens.clear();
  FExtra.clear();
  TConversion(tokens, in.Rest(), start, source, FTokens, FExtra).Run();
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
  TBodyCursor in(body, TXlsErr::ErrorReadingRecord);
  if (countAt < 0 || tokensAt < countAt + 2) in.Fail();
  const std::span<const uint8_t> head = in.Bytes(static_cast<size_t>(tokensAt));
  const int32_t count = in.At(static_cast<size_t>(countAt)).U16();
  LoadBiff5(body, tokensAt, tokensAt + count, source);
  const int64_t tokenBytes = Get_Size() - Get_ExtraSize();
  if (tokenBytes > 0xFFFF) in.Fail();
  result.clear();
  result.insert(result.end(), head.begin(), head.end());
  result.insert(result.end(), FTokens.begin(), FTokens.end());
  result.insert(result.end(), FExtra.begin(), FExtra.end());
  TBodyWriter(result).U16At(static_cast<size_t>(countAt), static_cast<uint32_t>(tokenBytes));
}

}  // namespace moravex
