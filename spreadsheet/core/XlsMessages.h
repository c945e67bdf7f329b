// The message table of the workbook readers: numbered error texts of the binary, XML and
// Pocket Excel loaders, raised as EVevoZedXlsAdapterException.
//
// A number that has no text of its own (the table keeps the places of features this
// program does not have) gives the internal-error text.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

// Reader message numbers. Only the numbers are fixed; any value 0..TXlsErrCount-1 may be
// passed (static_cast) even where no name is declared.
enum class TXlsErr : int32_t {
  InternalError = 0,            // "VevoZed: Internal Error"
  TooManyEntries = 1,           // {0} count, {1} maximum
  ExcelInvalid = 4,             // a record or element out of place, a truncated structure
  FileIsPasswordProtected = 5,
  FileIsNotXls = 7,
  FormulaNotSupported = 8,      // {0} row, {1} column (1-based)
  WorksheetNameError = 9,       // {0} name, {1} token id
  TokenNotSupported = 10,
  InvalidOleStream = 12,
  EndOfStream = 13,
  ErrorReadingRecord = 14,      // a record's data ends before what it announces
  InvalidString = 15,
  FileTooOld = 16,
  SectionNotLoaded = 29,
  PropertyIndexOutOfRange = 31,
  InvalidConditionalFormat = 33,
  InvalidSheetNumber = 34,
  DuplicatedSheetName = 35,
  InvalidRow = 37,
  InvalidColumn = 38,
  SharedFormulaNotFound = 40,
  MustSelectVisibleSheet = 41,
  NoVisibleSheets = 42,
  TooManyRowsInserted = 43,
  TooManyColumnsInserted = 44,
  InvalidMoveRangeArguments = 45,
  DefaultSheetName = 46,        // "Sheet": not an error, the readers' default sheet name
  CantDeleteSheetsWithMacros = 47,
  CantRenameCodeName = 48,
  TooManyRows = 49,             // {0} row count asked, {1} the format's maximum
  TooManyColumns = 50,          // {0} column count asked, {1} the format's maximum
  TooManySheets = 51,
  InvalidPassword = 52,
  PasswordTooLong = 53,
  UnsupportedEncryption = 54,
  InvalidNamedRange = 55,
  DuplicatedName = 56,
  NameIsTable = 57,
  InvalidPxl = 60,
  PxlUnknownToken = 61,
  StringTooLong = 62,
  StringNullOrEmpty = 63,
  FileNotSupported = 65,        // the file is none of the supported formats
  CantChangeTablePart = 70,
  TooManyCellFormats = 74,
  InvalidHyperlink = 79,
  FormatStringTooLong = 81,     // {0}: the format text
  TooManyCustomFormats = 82,
  FileHasZeroBytes = 84,
  StreamAtEnd = 85,
  GradientNull = 86,
  MissingPart = 88,             // {0} file name, {1} part name
  SheetAlreadyProcessed = 90,
  FileHasInvalidName = 91,
  FileHasInvalidFormula = 92,
  FileHasInvalidFormat = 93,
};
constexpr int32_t TXlsErrCount = 100;

// A failure of the workbook readers, numbered in this table.
class EVevoZedXlsAdapterException : public EVevoZedException {
 public:
  EVevoZedXlsAdapterException(u16v message, TXlsErr errorCode)
      : EVevoZedException(message), FErrorCode(errorCode) {}
  TXlsErr ErrorCode() const { return FErrorCode; }

 private:
  TXlsErr FErrorCode;
};

// Stateless: class-level operations only.
class XlsMessages {
 public:
  XlsMessages() = delete;

  // The text as stored, placeholders untouched (also what an empty argument list gives).
  static u16 GetString(TXlsErr code);
  // The text with its {n} placeholders filled from args through StringFormat, with the
  // machine's current format settings.
  template <typename... A>
  static u16 GetString(TXlsErr code, const A&... args);

  // Raises EVevoZedXlsAdapterException with GetString (code, args...) and code as its
  // ErrorCode.
  template <typename... A>
  [[noreturn]] static void ThrowException(TXlsErr code, const A&... args) {
    Raise(code, GetString(code, args...));
  }

 private:
  [[noreturn]] static void Raise(TXlsErr code, u16v text);
};

template <typename... A>
u16 XlsMessages::GetString(TXlsErr code, const A&... args) {
  if constexpr (sizeof...(A) == 0)
    return GetString(code);
  else
    return StringFormat(GetString(code), {TFormatArg(args)...});
}

}  // namespace moravex
