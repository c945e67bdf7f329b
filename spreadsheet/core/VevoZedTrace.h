// Recoverable damage in a workbook: the one decision between raising the numbered error
// and going on with a replacement value, and the program-wide trace that hears about the
// problems that were gone past.
//
// Every reporter decides the same way (RaiseOnProblem). When it goes on it hands a
// TVevoZedErrorInfo to TVevoZedTrace::Write, which passes it to the error handler when one
// is installed; the converter installs none, so the decision is what counts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

// The kinds of problem a report can carry.
enum class TVevoZedError : int32_t {
  TooManyPageBreaks = 0x100,  // writers only
  XlsxInvalidName = 0x102,
  XlsxMissingPart = 0x103,
  FontNotFound = 0x300,       // rendering only
  RecoveryInvalidName = 0x600,
  RecoveryInvalidFormulaTokens = 0x601,
  RecoveryInvalidFormat = 0x602,
};

// The members of the workbook object's error-actions set, by bit. A member in the set makes
// its problem raise instead of being traced. None stands for the problems that have no
// member: they raise whenever recovery is off.
enum class TExcelFileErrorAction : uint8_t {
  None = 0,
  RaiseOnTooManyPageBreaks = 0x01,
  RaiseOnLongFormulaString = 0x02,
  RaiseOnXlsxInvalidName = 0x08,
  RaiseOnXlsxMissingPart = 0x10,
  RaiseOnXlsxInvalidChartFormula = 0x20,
  RaiseOnXlsxInvalidHyperlink = 0x40,
};

// The set, one byte as the workbook object holds it.
using TExcelFileErrorActions = uint8_t;

// The converter's fixed settings: only a missing package part raises on its own account,
// and recovery is off.
constexpr TExcelFileErrorActions DefaultErrorActions =
    static_cast<TExcelFileErrorActions>(TExcelFileErrorAction::RaiseOnXlsxMissingPart);
constexpr bool DefaultRecoveryMode = false;

// Whether a recoverable problem raises: never in recovery mode; otherwise when the problem
// has no member, or its member is in the set.
constexpr bool RaiseOnProblem(TExcelFileErrorActions actions, bool recoveryMode, TExcelFileErrorAction member) {
  if (recoveryMode) return false;
  return member == TExcelFileErrorAction::None || (actions & static_cast<uint8_t>(member)) != 0;
}

// One reported problem.
class TVevoZedErrorInfo : public TVevoZedObject {
 public:
  TVevoZedErrorInfo(TVevoZedError error, u16v message) : Error(error), Message(message) {}

  const TVevoZedError Error;
  const u16 Message;  // a formatted reader message
};

// A defined name of an XML workbook whose formula does not parse.
class TXlsxInvalidNameError : public TVevoZedErrorInfo {
 public:
  TXlsxInvalidNameError(u16v message, u16v fileName, u16v name, u16v formulaText)
      : TVevoZedErrorInfo(TVevoZedError::XlsxInvalidName, message),
        FileName(fileName), Name(name), FormulaText(formulaText) {}
  const u16 FileName, Name, FormulaText;
};

// A package part that a relationship names and the package lacks.
class TXlsxMissingPartError : public TVevoZedErrorInfo {
 public:
  TXlsxMissingPartError(u16v message, u16v fileName, u16v partName)
      : TVevoZedErrorInfo(TVevoZedError::XlsxMissingPart, message), FileName(fileName), PartName(partName) {}
  const u16 FileName, PartName;
};

// A sheet name of an external-workbook record that cannot be read.
class TRecoveryInvalidNameError : public TVevoZedErrorInfo {
 public:
  TRecoveryInvalidNameError(u16v message, u16v fileName, int32_t sheetNumber, u16v errorMessage)
      : TVevoZedErrorInfo(TVevoZedError::RecoveryInvalidName, message),
        FileName(fileName), SheetNumber(sheetNumber), ErrorMessage(errorMessage) {}
  const u16 FileName;
  const int32_t SheetNumber;  // 1-based
  const u16 ErrorMessage;     // the message of the error met
};

// Binary formula bytes that cannot be parsed.
class TRecoveryInvalidFormulaTokens : public TVevoZedErrorInfo {
 public:
  TRecoveryInvalidFormulaTokens(u16v message, u16v fileName)
      : TVevoZedErrorInfo(TVevoZedError::RecoveryInvalidFormulaTokens, message), FileName(fileName) {}
  const u16 FileName;
};

// A number-format text longer than 255 characters.
class TRecoveryInvalidFormat : public TVevoZedErrorInfo {
 public:
  TRecoveryInvalidFormat(u16v message, u16v fileName, u16v formatText)
      : TVevoZedErrorInfo(TVevoZedError::RecoveryInvalidFormat, message), FileName(fileName), FormatText(formatText) {}
  const u16 FileName, FormatText;
};

// Program-wide and unguarded: the handler is installed before loading starts and is called
// on the loading thread.
class TVevoZedTrace {
 public:
  using THandler = std::function<void(const TVevoZedErrorInfo&)>;

  TVevoZedTrace() = delete;

  // Takes over info; when enabled and a handler is installed, passes it on. info is freed
  // in every case, also when the handler raises.
  static void Write(std::unique_ptr<TVevoZedErrorInfo> info);
  // True when a report would reach anyone; reporters with a costly message check it first.
  static bool Get_HasListeners();

  static bool Enabled();
  static void SetEnabled(bool enabled);
  static void SetHandler(THandler handler);  // an empty handler removes it
};

}  // namespace moravex
