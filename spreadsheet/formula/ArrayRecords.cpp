/*
 * Builds ARRAY and TABLE records, either from BIFF8 bodies or from parts. The ARRAY factory reads
 * the rectangle and option fields, then decodes the token bytes with the BIFF8 formula decoder.
 * The TABLE factory reads its fixed fields and marks deleted input cells through CheckCol. Size,
 * save and copy of an ARRAY record raise RaiseNoWriter, while a TABLE record reports its size and
 * copies itself but does not save.
 */
#include "spreadsheet/formula/ArrayRecords.h"

#include <algorithm>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/BodyCheck.h"

namespace moravex {

std::unique_ptr<TArrayRecord> TArrayRecord::CreateFromBiff8(IFormulaWorkbook& workbook, int32_t recordId,
                                                            std::span<const uint8_t> body) {
  // Checks the 14 fixed bytes before any field is read. The columns are single bytes at offsets 4
  // and 5.
  RequireBodyBytes(body, FixedSize);
  std::unique_ptr<TArrayRecord> r(new TArrayRecord());
  r->RecordId = static_cast<uint16_t>(recordId);
  r->FirstRow = BitOps::GetWord(body, 0);
  r->LastRow = BitOps::GetWord(body, 2);
  r->FirstCol = body[4];
  r->LastCol = body[5];
  r->OptionFlags = static_cast<uint16_t>(BitOps::GetWord(body, 6));
  // Bytes 8 to 11 are kept as they stand. The token length word at 12 follows, and the tokens
  // start at 14.
  std::copy_n(body.begin() + 8, 4, r->Chn.begin());
  // The array formula belongs to no single cell: a failure names row 0, column 0. The
  // SUBTOTAL and AGGREGATE flags only matter to the master's formula record.
  r->FTokens = TTokenManipulator::CreateFromBiff8(workbook, -1, -1, body, FixedSize, BitOps::GetWord(body, 12),
                                                  false)
                   .Tokens;
  return r;
}

TArrayRecord::TArrayRecord(int32_t recordId, const TXlsCellRange& range, std::unique_ptr<TParsedTokenList> tokens,
                           uint16_t optionFlags)
    : FirstRow(range.Top),
      LastRow(range.Bottom),
      FirstCol(range.Left),
      LastCol(range.Right),
      RecordId(static_cast<uint16_t>(recordId)),
      OptionFlags(optionFlags),
      FTokens(std::move(tokens)) {}

TArrayRecord::~TArrayRecord() = default;

int64_t TArrayRecord::TotalSize() const { RaiseNoWriter(); }
int64_t TArrayRecord::TotalSizeNoHeaders() const { RaiseNoWriter(); }

void TArrayRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TArrayRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TTableRecord> TTableRecord::CreateFromBiff8(int32_t recordId, std::span<const uint8_t> body) {
  RequireBodyBytes(body, FixedSize);
  std::unique_ptr<TTableRecord> r(new TTableRecord());
  r->RecordId = recordId;
  r->FirstRow = BitOps::GetWord(body, 0);
  r->LastRow = BitOps::GetWord(body, 2);
  r->FirstCol = body[4];
  r->LastCol = body[5];
  // Bit 0x0002 is cleared before CheckCol runs, and CheckCol only adds deleted flags.
  r->OptionFlags = BitOps::GetWord(body, 6) & ~0x0002;
  r->RowInput1 = BitOps::GetWord(body, 8);
  r->ColInput1 = BitOps::GetWord(body, 10);
  r->RowInput2 = BitOps::GetWord(body, 12);
  r->ColInput2 = BitOps::GetWord(body, 14);
  // This runs after all four input words are read. For example, a column word of 0x0100 exceeds
  // 0xFF, so both input words become -1 and OptDeleted1 is set; Get_IsDeleted1 then reports true.
  r->CheckCol(r->RowInput1, r->ColInput1, OptDeleted1);
  r->CheckCol(r->RowInput2, r->ColInput2, OptDeleted2);
  return r;
}

TTableRecord::TTableRecord(int32_t recordId, int32_t optionFlags, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                           int32_t lastCol, int32_t rowInput1, int32_t colInput1, int32_t rowInput2,
                           int32_t colInput2)
    : RecordId(recordId),
      OptionFlags(optionFlags),
      FirstRow(firstRow),
      LastRow(lastRow),
      FirstCol(firstCol),
      LastCol(lastCol),
      RowInput1(rowInput1),
      ColInput1(colInput1),
      RowInput2(rowInput2),
      ColInput2(colInput2) {}

void TTableRecord::CheckCol(int32_t& row, int32_t& col, int32_t deletedFlag) {
  if (col > 0xFF || col < 0 || (OptionFlags & deletedFlag) != 0) {
    row = -1;
    col = -1;
    OptionFlags |= deletedFlag;
  }
}

// The 16 fixed bytes plus the 4-byte record header give 20.
int64_t TTableRecord::TotalSize() const { return TotalSizeNoHeaders() + 4; }
int64_t TTableRecord::TotalSizeNoHeaders() const { return FixedSize; }

void TTableRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TTableRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  // The constructor takes first row, first column, last row, last column in that order, and this
  // call keeps it. Deleted inputs are copied as -1.
  return std::unique_ptr<TTableRecord>(new TTableRecord(RecordId, OptionFlags, FirstRow, FirstCol, LastRow, LastCol,
                                                        RowInput1, ColInput1, RowInput2, ColInput2));
}

}  // namespace moravex
