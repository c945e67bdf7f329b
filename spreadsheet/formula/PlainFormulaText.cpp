#include "spreadsheet/formula/PlainFormulaText.h"

#include <cstddef>
#include <cstdint>

#include "spreadsheet/core/VadConsts.h"

namespace moravex {

namespace {

// Longer texts, deeper nesting or longer numbers are left to the parser: its limits then
// decide, and a plain formula is never near them.
constexpr size_t MaxPlainLength = 255;
constexpr int32_t MaxPlainDepth = 8;
constexpr size_t MaxNumberDigits = 15;
// Seven digits hold every row number of the grid.
constexpr size_t MaxRowDigits = 7;

bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsOperator(char16_t c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

class TPlainScanner {
 public:
  explicit TPlainScanner(u16v text) : FText(text) {}

  bool Scan() {
    if (FText.size() < 2 || FText.size() > MaxPlainLength || FText[0] != u'=') return false;
    FPos = 1;
    return Expression() && FPos == FText.size();
  }

 private:
  char16_t Peek() const { return FPos < FText.size() ? FText[FPos] : u'\0'; }

  bool Expression() {
    if (!Term()) return false;
    while (IsOperator(Peek())) {
      ++FPos;
      if (!Term()) return false;
    }
    return true;
  }

  // One leading minus at most: longer chains are rare enough to leave to the parser.
  bool Term() {
    if (Peek() == u'-') ++FPos;
    const char16_t c = Peek();
    if (c == u'(') return Group();
    if (IsDigitChar(c)) return Number();
    return Reference();
  }

  bool Group() {
    if (++FDepth > MaxPlainDepth) return false;
    ++FPos;
    if (!Expression() || Peek() != u')') return false;
    ++FPos;
    --FDepth;
    return true;
  }

  // Digits with an optional fraction; no exponent, no lone point.
  bool Number() {
    const size_t start = FPos;
    while (IsDigitChar(Peek())) ++FPos;
    size_t digits = FPos - start;
    if (Peek() == u'.') {
      ++FPos;
      const size_t fraction = FPos;
      while (IsDigitChar(Peek())) ++FPos;
      if (FPos == fraction) return false;
      digits += FPos - fraction;
    }
    return digits <= MaxNumberDigits && EndsOperand();
  }

  // [$]COLUMN[$]ROW in capitals, inside the grid, the row without leading zeros.
  bool Reference() {
    if (Peek() == u'$') ++FPos;
    const size_t letters = FPos;
    int32_t col = 0;
    while (IsUpper(Peek()) && FPos - letters < 3) col = col * 26 + (FText[FPos++] - u'A' + 1);
    if (FPos == letters || IsUpper(Peek())) return false;
    if (col > TVadConsts::Get_Max_Columns() + 1) return false;
    if (Peek() == u'$') ++FPos;
    if (!IsDigitChar(Peek()) || Peek() == u'0') return false;
    const size_t digits = FPos;
    int32_t row = 0;
    while (IsDigitChar(Peek()) && FPos - digits < MaxRowDigits) row = row * 10 + (FText[FPos++] - u'0');
    if (IsDigitChar(Peek()) || row > TVadConsts::Get_Max_Rows() + 1) return false;
    return EndsOperand();
  }

  // An operand ends at an operator, a closing parenthesis or the end: anything else (a
  // letter, a colon, a point, "!", "(", a space) makes some other kind of text.
  bool EndsOperand() const {
    const char16_t c = Peek();
    return FPos == FText.size() || IsOperator(c) || c == u')';
  }

  u16v FText;
  size_t FPos = 0;
  int32_t FDepth = 0;
};

}  // namespace

bool IsPlainArithmetic(u16v text) { return TPlainScanner(text).Scan(); }

}  // namespace moravex
