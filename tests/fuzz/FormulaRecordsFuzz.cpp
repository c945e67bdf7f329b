// Formula bytes from outside: BIFF8 token bytes decoded and written back as text, and the
// records that carry them (NAME, ARRAY, TABLE, FORMULA, SHRFMLA), alone or as the formula
// records of one sheet in a cell store whose values are then read as the export reads them.
//
// Damaged bytes may fail with any EVevoZedException (the family every formula failure
// belongs to); nothing may read past a body, allocate from a count the body cannot hold,
// recurse without bound or fail a formula cell's value: reading a value never raises.
//
// Input layout: the first byte chooses what the rest is (its value modulo 7):
//   0 token bytes: a flag byte (1 relative 3-D references, 2 object formula, 4 tolerate
//     damage, 8 R1C1 text), a token-length byte, then the body (tokens and extra data);
//     a cell formula is also decoded into lent room, which must give the same tokens;
//   1 a NAME body, 2 an ARRAY body, 3 a TABLE body, 4 a FORMULA body, 5 a SHRFMLA body
//     (after a FORMULA record holding a tExp to cell A1);
//   6 the formula records of a sheet: each a kind byte (modulo 5: FORMULA, SHRFMLA, ARRAY,
//     TABLE, NUMBER), a length byte and that many bytes of body (the last cut by the input's
//     end).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "FuzzTargets.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/SharedFormulas.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"

namespace moravex::fuzz {

namespace {

using Span = std::span<const uint8_t>;

// A workbook with what formula bytes refer to: sheets, defined names (a future-function name
// among them) and external-sheet entries of this and another book.
struct TFuzzWorkbook {
  testing::TFormulaTestWorkbook Book{u"Sheet1", u"My Sheet", u"O'Hara"};
  TFuzzWorkbook() {
    Book.AddName(u"Total");
    Book.AddName(u"_xlfn.AGGREGATE");
    Book.AddName(u"Local", 1);
    Book.AddLocalExternSheet(0);
    Book.AddLocalExternSheet(0, 2);
    Book.AddExternalExternSheet(u"Book.xls", u"Data");
  }
  IFormulaWorkbook& Workbook() { return Book.Workbook(); }
};

// Expected failures of damaged bytes end here; anything else reaches the fuzzer.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const EVevoZedException&) {
  }
}

void WriteText(const TParsedTokenList& tokens, int32_t row, int32_t col, IFormulaWorkbook& workbook) {
  Guarded([&] { (void)TFormulaConvertInternalToText::AsString(tokens, row, col, nullptr, workbook); });
}

// The loader decodes a formula into room its caller lends, sized from the token bytes before
// any token is made: the same bytes decoded there must give the same tokens (or the same
// failure) as a list in its own block, each owned token inside the room asked for.
//
// Tokens are compared by class, code and the text they write: a number token holding NaN is
// equal to no other, itself included.
bool SameFormula(const TParsedTokenList& a, const TParsedTokenList& b, IFormulaWorkbook& workbook) {
  if (a.Count() != b.Count()) return false;
  for (int32_t i = 0; i < a.Count(); ++i) {
    const TBaseParsedToken& x = *a.GetToken(i);
    const TBaseParsedToken& y = *b.GetToken(i);
    if (typeid(x) != typeid(y) || x.GetId() != y.GetId()) return false;
  }
  auto text = [&](const TParsedTokenList& tokens) {
    u16 result = u"(no text)";
    Guarded([&] { result = TFormulaConvertInternalToText::AsString(tokens, 5, 3, nullptr, workbook); });
    return result;
  };
  return text(a) == text(b);
}

void DecodeInLentRoom(TFuzzWorkbook& wb, Span body, int32_t length, bool relative3d) {
  struct TRoom {
    std::unique_ptr<std::byte[]> Memory;
    size_t Bytes = 0;
    static void* Lend(size_t bytes, void* context) {
      auto* room = static_cast<TRoom*>(context);
      FuzzCheck(room->Memory == nullptr, "room is asked for once");
      room->Memory = std::make_unique<std::byte[]>(bytes);
      room->Bytes = bytes;
      return room->Memory.get();
    }
  };
  std::unique_ptr<TParsedTokenList> ownBlock;
  int32_t ownExtraEnd = 0;
  Guarded([&] {
    TBiff8DecodeResult r = TTokenManipulator::CreateFromBiff8(wb.Workbook(), 5, 3, body, 0, length, relative3d);
    ownBlock = std::move(r.Tokens);
    ownExtraEnd = r.ExtraDataEnd;
  });
  TRoom room;  // declared first: the list in it goes before it
  bool decoded = false;
  Guarded([&] {
    const TBiff8DecodedTokens inRoom = TFormulaConvertBiff8ToInternal::Decode(
        wb.Workbook(), 5, 3, body, 0, length, relative3d, false, &TRoom::Lend, &room);
    decoded = true;
    FuzzCheck(ownBlock != nullptr, "lent room decodes what its own block fails");
    FuzzCheck(SameFormula(inRoom.Tokens, *ownBlock, wb.Workbook()), "the same tokens in lent room");
    FuzzCheck(inRoom.ExtraDataEnd == ownExtraEnd, "the same extra data end in lent room");
    for (int32_t i = 0; i < inRoom.Tokens.Count(); ++i) {
      const auto* at = reinterpret_cast<const std::byte*>(inRoom.Tokens.GetToken(i));
      if (inRoom.Tokens.GetToken(i)->IsStatic()) continue;
      FuzzCheck(at >= room.Memory.get() && at < room.Memory.get() + room.Bytes, "owned token inside its room");
    }
  });
  FuzzCheck(decoded || ownBlock == nullptr, "lent room fails what its own block decodes");
}

void TokenBytes(TFuzzWorkbook& wb, Span input) {
  if (input.size() < 2) return;
  const uint8_t flags = input[0];
  wb.Book.Settings().Tolerate = (flags & 4) != 0;
  wb.Book.Settings().FormulaReferenceStyle = (flags & 8) != 0 ? 1 : 0;
  const Span body = input.subspan(2);
  const int32_t length = std::min<int32_t>(input[1], static_cast<int32_t>(body.size()));
  Guarded([&] {
    const TBiff8DecodeResult r =
        (flags & 2) != 0
            ? TBiff8DecodeResult{TTokenManipulator::CreateObjFmlaFromBiff8(wb.Workbook(), 5, 3, body, 0, length,
                                                                           (flags & 1) != 0)}
            : TTokenManipulator::CreateFromBiff8(wb.Workbook(), 5, 3, body, 0, length, (flags & 1) != 0);
    FuzzCheck(r.Tokens != nullptr, "a decoded formula has a token list");
    FuzzCheck(r.ExtraDataEnd <= static_cast<int32_t>(body.size()), "extra data end inside the body");
    WriteText(*r.Tokens, 5, 3, wb.Workbook());
  });
  if ((flags & 2) == 0) DecodeInLentRoom(wb, body, length, (flags & 1) != 0);
}

// A formula cell's value is read without raising, whatever its tokens hold.
void ReadValue(const TFormulaRecord& formula, const ICellList* cells) { (void)formula.GetValue(cells); }

void SheetRecords(TFuzzWorkbook& wb, Span input) {
  TCellList cells(nullptr, nullptr);
  TSheetFormulaLoader loader(wb.Workbook(), 1);
  size_t pos = 0;
  while (pos + 2 <= input.size()) {
    const uint8_t kind = input[pos] % 5;
    const size_t length = std::min<size_t>(input[pos + 1], input.size() - pos - 2);
    const Span body = input.subspan(pos + 2, length);
    pos += 2 + length;
    Guarded([&] {
      switch (kind) {
        case 0: {
          // Built in the store's record pool, as the file loader builds a sheet's formulas.
          TFormulaRecord* kept = TFormulaRecord::CreateFromBiff8(wb.Workbook(), body, cells.RecordPool());
          cells.AddPoolRecord(kept->Row, kept->Col, 15, kept);
          loader.FormulaRead(*kept);
          break;
        }
        case 1: loader.SharedFormulaRead(body); break;
        case 2: loader.ArrayRead(TArrayRecord::Id, body); break;
        case 3: loader.TableRead(TTableRecord::Id, body); break;
        default: {
          // Another cell record, possibly at the last formula's cell.
          const TxBaseRecord number(TNumberRecord::Id, TBytes(body.begin(), body.end()));
          const int32_t row = number.GetWord(0), col = number.GetWord(2);
          cells.AddRecord(row, col, 15, std::make_unique<TNumberRecord>(number));
          loader.CellStored(row, col);
          break;
        }
      }
    });
  }
  // A cell stored again at the same place frees the record before it: read through the
  // store, which holds only the live ones.
  for (int32_t row = 0; row < cells.Get_Count(); ++row) {
    const TCellAndRowRecordList& entry = cells.Cells(row);
    for (int32_t i = 0; i < entry.Count(); ++i)
      if (const auto* f = dynamic_cast<const TFormulaRecord*>(cells.Get_AsCell(entry.Get_Item(i))))
        ReadValue(*f, &cells);
  }
}

}  // namespace

void FormulaRecordsFuzz(std::string_view bytes) {
  if (bytes.empty()) return;
  const Span input(reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1);
  TFuzzWorkbook wb;
  switch (static_cast<uint8_t>(bytes[0]) % 7) {
    case 0:
      TokenBytes(wb, input);
      break;
    case 1:
      Guarded([&] {
        const auto name = TNameRecord::CreateFromBiff8(wb.Workbook(), 0x0018, input);
        WriteText(name->Tokens(), 0, 0, wb.Workbook());
      });
      break;
    case 2:
      Guarded([&] {
        const auto array = TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, input);
        WriteText(*array->Tokens(), array->FirstRow, array->FirstCol, wb.Workbook());
      });
      break;
    case 3:
      Guarded([&] { (void)TTableRecord::CreateFromBiff8(TTableRecord::Id, input); });
      break;
    case 4:
      Guarded([&] { ReadValue(*TFormulaRecord::CreateFromBiff8(wb.Workbook(), input), nullptr); });
      break;
    case 5:
      Guarded([&] {
        static constexpr uint8_t kMaster[] = {0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                              8, 0, 0, 0, 0, 0, 5, 0, 0x01, 0, 0, 0, 0};
        auto master = TFormulaRecord::CreateFromBiff8(wb.Workbook(), kMaster);
        TSheetFormulaLoader loader(wb.Workbook(), 1);
        loader.FormulaRead(*master);
        loader.SharedFormulaRead(input);
        ReadValue(*master, nullptr);
      });
      break;
    default:
      SheetRecords(wb, input);
      break;
  }
}

MORAVEX_FUZZ_TARGET(FormulaRecordsFuzz)

}  // namespace moravex::fuzz
