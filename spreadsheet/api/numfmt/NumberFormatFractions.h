// Fraction runs of number-format sections ("# ?/?", "?/8", "0 0/16"): a number shown as an
// optional whole part and a fraction whose denominator is either written in the format or
// the best one that fits the denominator's placeholders.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"

namespace moravex::TVadNumberFormat {

// Where the parts of one number run stand in its section, recorded while the run is scanned
// (indexes into the section), and the three numbers the run shows.
class TFraction {
 public:
  TFraction(u16v section, int32_t runStart) : FSection(section), FRunStart(runStart) {}

  // A placeholder before the bar. A gap after the group so far starts a new group, and the
  // earlier one becomes the whole part: the numerator is the last group before the bar.
  void AddToNum(int32_t index);
  // A placeholder after the bar: the first contiguous group is the denominator.
  void AddToDen(int32_t index);
  // A "/": only the first counts.
  void DoDiv(int32_t index) {
    if (FBarPos < 0) FBarPos = index;
  }
  bool HasBar() const { return FBarPos >= 0; }
  // Whether a fixed denominator may start here: after the bar, before any denominator.
  bool AwaitsDenominator() const { return FBarPos >= 0 && FDenStart < 0; }
  // Reads the fixed denominator whose first digit ("1" to "9") stands at position: at most
  // 15 digits, so that it stays an exact double; position moves past them.
  void ParseFixedDen(int32_t& position);
  // A 16th digit followed: no fraction with that denominator can be shown exactly, and
  // showing 15 of its digits as the denominator would state another number.
  bool FixedDenTooLong() const { return FFixedDenTooLong; }

  // The run shows a fraction only when placeholders stand before the bar and a denominator
  // after it; otherwise its "/" is a character like any other.
  bool IsFraction() const { return FBarPos >= 0 && FNumStart >= 0 && FDenStart >= 0; }
  bool HasWhole() const { return FHasWhole; }

  // The three numbers for the magnitude m (>= 0, finite), percent scaling included. A fixed
  // denominator takes the nearest numerator, ties to even; else the continued-fraction
  // convergents within the placeholders' width. A numerator equal to its denominator goes
  // into the whole part when there is one. The parts stay doubles: a numerator of a large
  // number over a long fixed denominator may not be finite (IsShowable).
  void Calc(double m);
  double Whole() const { return FWhole; }
  double Numerator() const { return FNumerator; }
  double Denominator() const { return FDenominator; }
  bool IsShowable() const;

  // The sub-formats each part renders with.
  u16v FormatQuot() const;  // the whole part: run start up to the numerator
  u16v FormatNum() const;   // the numerator, with the literals up to the bar
  u16 FormatDen() const;    // the denominator ("#" and the literals before a fixed one)
  u16v FormatLast() const;  // the tail after the denominator, "" when none

 private:
  u16v FSection;
  int32_t FRunStart;
  int32_t FBarPos = -1;
  int32_t FNumStart = -1, FNumEnd = -1;
  int32_t FDenStart = -1, FDenEnd = -1;
  double FFixedDen = -1;
  bool FFixedDenTooLong = false;
  bool FHasWhole = false;
  double FWhole = 0, FNumerator = 0, FDenominator = 1;
};

// Renders one part of a fraction: the sub-format's number run for value, appended to the
// result. In a denominator, "?" placeholders with no digit are dropped and their spaces go
// to the end of the part, so that denominators line up on the left. Sets noNumber like any
// run (false once a non-zero digit shows).
class TFractionPartRenderer {
 public:
  virtual void Render(u16v subFormat, double value, bool denominator) = 0;

 protected:
  ~TFractionPartRenderer() = default;
};

// Renders a fraction run (fraction.IsFraction(), Calc done) into result through parts.
// noNumber ends true only when the number shown is zero (no whole part and a zero
// numerator), so that the minus sign shows exactly as for digits. A part that cannot be
// shown (a numerator beyond the doubles) makes the run "#NUM!" whole, as an infinite
// number is. Never raises.
void CheckFraction(const TFraction& fraction, u16& result, TAdaptativeFormats& adaptive, bool& noNumber,
                   TFractionPartRenderer& parts);

// Whether text from start on is empty or only white space.
bool IsEmptyNum(u16v text, size_t start);

}  // namespace moravex::TVadNumberFormat
