// Reading a BIFF8 string from record data into the core's TExcelString value, following
// the record's CONTINUE chain when the string runs on past the end of a record.
#pragma once

#include <cstdint>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/ExcelString.h"

namespace moravex {

// Reads one stored string (count of lenSize bytes, option byte, run count, far-east size,
// characters, runs, far-east block) at pos of record; on return record and pos name the
// byte after it. With keepData false the run and far-east bytes are neither kept nor
// passed over (pos stays right after the characters).
//
// A count of 0 that ends a record of exactly 8 bytes with no continuation is the empty
// string with no option byte (text cells written that way). Data ending before the string,
// or a run count or far-east size that the bytes left in the chain cannot hold, raises
// reader message 14 ("Error reading record") before anything is allocated for it.
TExcelString ReadExcelString(int32_t lenSize, TxBaseRecord*& record, int32_t& pos, bool keepData);

}  // namespace moravex
