// Why a workbook could not be opened, in the few cases a user can act on. The readers'
// messages are written for developers and stay as they are (the log keeps them); a caller
// that speaks to users asks this routine which case a failure is and words it itself.
#pragma once

#include <exception>

namespace moravex {

enum class TOpenFailure {
  NotTheReaders,   // not a failure of the reader: the file itself could not be read, or
                   // no failure at all; nothing to add to the caller's own message
  Encrypted,       // an XOR or RC4 workbook whose password is not the default one (a
                   // password to open it)
  EncryptionNotRead,  // encrypted in a way this build does not read, whatever the password:
                      // CryptoAPI, encrypted packages, Excel 95 and older, Pocket Excel
  OlderFormat,     // an old format no reader reads (a BIFF4 workbook: a bare stream that
                   // begins with its workbook BOF, or a "Book" stream with neither a BIFF8
                   // nor a BIFF5 BOF), or a damaged Pocket Excel file
  RefusedContent,  // a formula the decoder refuses, or a value that does not read as its
                   // type (a date cell holding a duration)
  NotAWorkbook,    // anything else the readers raise: no workbook they read, or damaged
};

// The case of a failure raised by TXlsFile::Open or by saving the opened workbook as text,
// decided by the exception's class and, for the readers' numbered messages, by its number.
// A null pointer gives NotTheReaders.
TOpenFailure ClassifyOpenFailure(const std::exception_ptr& failure);

}  // namespace moravex
