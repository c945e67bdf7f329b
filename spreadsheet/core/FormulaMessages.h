// The error values that cells and formula results can hold, and the words and punctuation
// of formula text: the token texts the formula parser reads and the formula writer
// produces, the texts of the error values, and numbers in formula text (always the
// invariant "." form, whatever the machine's locale).
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

// A cell error value: the byte is the code under which the binary formats store it. Only
// these eight values are error values.
enum class TVadFormulaErrorValue : uint8_t {
  ErrNull = 0x00,         // "#NULL!"
  ErrDiv0 = 0x07,         // "#DIV/0!"
  ErrValue = 0x0F,        // "#VALUE!"
  ErrRef = 0x17,          // "#REF!"
  ErrName = 0x1D,         // "#NAME?"
  ErrNum = 0x24,          // "#NUM!"
  ErrNA = 0x2A,           // "#N/A"
  ErrGettingData = 0x2B,  // "#GETTING_DATA"
};

// True exactly for the eight error codes.
bool TVadFormulaErrorValueRTTI(uint8_t value);
// The text of an error code; "" for any other byte.
u16 TVadFormulaErrorValueMap(uint8_t value);

// Formula tokens, by the number under which their texts are stored.
enum class TFormulaToken : int32_t {
  ErrorStart = 0,       // "#"
  True = 1,             // "TRUE" (also the text of a true Boolean cell)
  False = 2,            // "FALSE"
  FormulaStart = 3,     // "="
  DecimalSep = 4,       // "."
  ThousandsSep = 5,     // ","
  FunctionSep = 6,      // ","
  Union = 7,            // ","
  Intersect = 8,        // " "
  OpenArray = 9,        // "{"
  CloseArray = 10,      // "}"
  OpenParen = 11,       // "("
  CloseParen = 12,      // ")"
  ArrayRowSep = 13,     // ";"
  ArrayColSep = 14,     // ","
  AbsoluteRef = 15,     // "$"
  RangeSep = 16,        // ":"
  SheetQuote = 17,      // "'"
  ExternalRef = 18,     // "!"
  WorkbookOpen = 19,    // "["
  WorkbookClose = 20,   // "]"
  TableText = 21,       // "TABLE"
  Plus = 22,            // "+"
  Minus = 23,           // "-"
  Mul = 24,             // "*"
  Div = 25,             // "/"
  Power = 26,           // "^"
  Percent = 27,         // "%"
  Concat = 28,          // "&"
  LT = 29,              // "<"
  LE = 30,              // "<="
  EQ = 31,              // "="
  GE = 32,              // ">="
  GT = 33,              // ">"
  NE = 34,              // "<>"
  R1C1Row = 35,         // "R"
  R1C1Col = 36,         // "C"
  R1C1RelativeOpen = 37,   // "["
  R1C1RelativeClose = 38,  // "]"
};
constexpr int32_t FormulaTokenCount = 39;

// Stateless: its tables are built on first use and never change.
class TFormulaMessages {
 public:
  TFormulaMessages() = delete;

  // The text of error code 0..43 ("" where the code is no error value); outside 0..43 the
  // text of #N/A.
  static u16v ErrString(int32_t code);
  // The token's text and its first character; a number outside 0..38 raises ERangeError.
  static u16v TokenString(int32_t token);
  static char16_t TokenChar(int32_t token);
  static u16v TokenString(TFormulaToken token) { return TokenString(static_cast<int32_t>(token)); }
  static char16_t TokenChar(TFormulaToken token) { return TokenChar(static_cast<int32_t>(token)); }

  // The code of an error text, compared exactly (case counts). A text that is none of them
  // raises core message 104 when raiseOnError, and gives #N/A's code 42 otherwise.
  static uint8_t StringToErrCode(u16v text, bool raiseOnError);

  // Numbers in formula text, with the invariant settings ("." decimal point).
  static u16 FloatToString(double value);
  // A text that is no number raises EConvertError.
  static double StringToFloat(u16v text);
};

}  // namespace moravex
