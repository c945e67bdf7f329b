// The run-time error classes that the spreadsheet code raises besides its own numbered
// messages: conversion of text to numbers and dates, values outside a range, integer
// overflow, indexes outside a list, and short stream transfers.
//
// Every class derives from std::runtime_error, so a caller that only shows a message can
// catch that; what() is UTF-8. The constructors taking UTF-16 text convert it once, so a
// message that quotes a cell's text keeps its characters.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/TextUtils.h"

namespace moravex {

// Base of the classes below, so that a caller can catch "any run-time error of ours"
// without also catching std::logic_error from the standard library.
class ERunTimeError : public std::runtime_error {
 public:
  explicit ERunTimeError(const std::string& utf8) : std::runtime_error(utf8) {}
  explicit ERunTimeError(const char* utf8) : std::runtime_error(utf8) {}
  explicit ERunTimeError(u16v text) : std::runtime_error(Utf16ToUtf8(text)) {}
  // The message as UTF-16, for callers that show it beside other UTF-16 text.
  u16 Message() const { return Utf8ToUtf16(what()); }
};

// A text that is not a number, an integer or a date of the expected shape
// ("'1,000' is not a valid floating point value", a failed date text, a bad hex digit).
class EConvertError : public ERunTimeError {
 public:
  using ERunTimeError::ERunTimeError;
};

// A value outside the range an operation accepts (a double that does not fit a 32-bit
// integer, a digit count outside -20..20, a token number outside its table).
class ERangeError : public ERunTimeError {
 public:
  using ERunTimeError::ERunTimeError;
};

// Integer arithmetic that would leave its type (capacities beyond the signed 32-bit range,
// 64-bit products and sums).
class EIntOverflow : public ERunTimeError {
 public:
  using ERunTimeError::ERunTimeError;
};

// An index or a range of indexes outside a list or an array. Its message is always
// "Index out of bounds"; RaiseArgEx raises it.
class EArgumentOutOfRangeException : public ERunTimeError {
 public:
  EArgumentOutOfRangeException() : ERunTimeError("Index out of bounds") {}
};

// A stream transfer that stopped short: "Stream read error" / "Stream write Error".
class EStreamError : public ERunTimeError {
 public:
  using ERunTimeError::ERunTimeError;
};
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
 public:
  // The capital E is the message's own spelling; callers compare it.
  EWriteError() : EStreamError("Stream write Error") {}
};

// Raisers kept out of line so that the hot paths that check an index stay small.
[[noreturn]] void RaiseArgEx();
[[noreturn]] void RaiseIntOverflow();

// Checks that start..start+count lies within 0..size (count >= 0), without overflow, in
// every build; raises "Index out of bounds" otherwise. Used by every list and array copy.
inline void CheckRange(long long start, long long count, long long size) {
  if (start < 0 || count < 0 || start > size || count > size - start) RaiseArgEx();
}

// Checks 0 <= index < size; raises "Index out of bounds" otherwise.
inline void CheckIndex(long long index, long long size) {
  if (index < 0 || index >= size) RaiseArgEx();
}

}  // namespace moravex
