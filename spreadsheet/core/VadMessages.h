// The core message table: numbered error texts raised by the values, conversions, addresses
// and formula text of the spreadsheet code, the captions of the number-format engine, and
// the parameter names that range errors quote.
//
// A number selects one text; a number that has no text of its own (the table keeps the
// places of features this program does not have) gives the internal-error text, so a
// raise never fails for want of a message.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

// Core message numbers. Only the numbers are fixed; any value 0..TVadErrCount-1 may be
// passed (static_cast) even where no name is declared.
enum class TVadErr : int32_t {
  InternalError = 0,           // "VevoZed: Internal Error."
  InvalidCellValue = 1,        // {0}: the value
  NoOpenFile = 2,
  InvalidRow = 3,              // {0}: the row
  InvalidColumn = 4,           // {0}: the column
  ParameterOutOfRange = 5,     // {0} name, {1} value, {2} min, {3} max
  ParameterListEmpty = 6,      // {0} name, {1} value
  SheetNotFound = 9,
  FormulaTooLong = 10,
  StringExpectedOnFormula = 11,
  UnterminatedString = 12,
  UnexpectedIdentifier = 13,
  UnexpectedCharacter = 14,
  TableNotFound = 15,
  MissingParenthesis = 17,
  MissingSquareBracket = 18,
  InvalidParameterCount = 19,
  UnexpectedEndOfFormula = 20,
  FormulaMustStartWithEqual = 21,
  FormulaCantBeEvaluated = 22,
  FunctionNotFound = 24,
  InvalidCell = 26,
  InvalidCellOrExternalName = 27,
  InvalidRange = 28,
  FunctionIndexUndefined = 38,
  RecalcModeLocked = 59,
  WorkbookParameterNull = 60,
  EndOfStream = 100,
  ArrayColumnsDiffer = 101,
  InvalidErrorCode = 104,       // {0}: the text that is no error value
  EmptyName = 154,
  NameTooLong = 155,
  StyleNotFound = 156,
  StyleExists = 157,
  BuiltInStyleRename = 158,
  BuiltInStyleDelete = 159,
  StyleFormatInAddFormat = 160,
  StyleFormatReplace = 161,
  FormulaStringTooLong = 165,
  ParameterNull = 168,
  ShapeGeomStart = 196,
  ShapeGeomFirstElement = 197,
  ColumnNotFound = 198,
  StrictXlsxMacros = 202,
  // The hash map's two errors, numbered after the documented table so that they take no
  // place another number already has.
  DuplicatedKey = 204,          // "Duplicated key in uDictionary"
  KeyNotFound = 205,            // "Key not found in uDictionary"
};
constexpr int32_t TVadErrCount = 206;

// Captions without parameters.
enum class TVadMessage : int32_t { Custom = 0, Series = 1, AM = 2, PM = 3 };

// The parameter names that argument errors quote, by ordinal.
enum class TVadParam : int32_t {
  ActiveSheet = 0, SheetFrom, SheetDest, SheetCount, CellMergedIndex, NamedRangeIndex,
  ImageIndex, ObjectIndex, CommentIndex, SourceSheet, HyperLinkIndex, OutlineLevel,
  IgnoreCase, AutoShapeIndex, ChartIndex, SeriesIndex, ConditionalFormatIndex,
  PercentOfUsedSheet, Level, PageScale, DataValidationIndex, FormatIndex, NumberOfThreads,
  Index, FirstSheetVisible, ScreenScaling, Position, SheetTabColor, GridLinesColor,
};

// The name of a parameter; "" for an ordinal outside the list.
u16 TVadParamRTTI(TVadParam param);

// A failure of the core, numbered in this table. Created with a message only, it carries 0.
class EVevoZedCoreException : public EVevoZedException {
 public:
  explicit EVevoZedCoreException(u16v message, TVadErr errorCode = TVadErr::InternalError)
      : EVevoZedException(message), FErrorCode(errorCode) {}
  TVadErr ErrorCode() const { return FErrorCode; }

 private:
  TVadErr FErrorCode;
};

// Stateless: class-level operations only.
class TVadMessages {
 public:
  TVadMessages() = delete;

  // The text as stored, placeholders untouched (also what an empty argument list gives).
  static u16 GetString(TVadErr code);
  // The text with its {n} placeholders filled from args (integers, 64-bit integers,
  // doubles, Booleans, characters, texts) through StringFormat, with the machine's current
  // format settings.
  template <typename... A>
  static u16 GetString(TVadErr code, const A&... args);
  // A caption; never formatted.
  static u16 GetString(TVadMessage msg);

  // Raises EVevoZedCoreException with GetString (code, args...) and code as its ErrorCode.
  template <typename... A>
  [[noreturn]] static void ThrowException(TVadErr code, const A&... args) {
    Raise(code, GetString(code, args...));
  }

 private:
  [[noreturn]] static void Raise(TVadErr code, u16v text);
};

template <typename... A>
u16 TVadMessages::GetString(TVadErr code, const A&... args) {
  if constexpr (sizeof...(A) == 0)
    return GetString(code);
  else
    return StringFormat(GetString(code), {TFormatArg(args)...});
}

}  // namespace moravex
