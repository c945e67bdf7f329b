#include "spreadsheet/core/FormulaMessages.h"

#include <array>
#include <string>

#include "platform/Errors.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

namespace {

constexpr int32_t ErrTextCount = 44;  // codes 0..43

// The token texts as shipped. A localized build may leave one empty; it is then held as a
// single space, which is what the intersection operator's text is anyway.
constexpr u16v TokenResources[FormulaTokenCount] = {
    u"#", u"TRUE", u"FALSE", u"=", u".", u",", u",", u",", u"", u"{",
    u"}", u"(", u")", u";", u",", u"$", u":", u"'", u"!", u"[",
    u"]", u"TABLE", u"+", u"-", u"*", u"/", u"^", u"%", u"&", u"<",
    u"<=", u"=", u">=", u">", u"<>", u"R", u"C", u"[", u"]",
};

// The first character of each token text: the formula parser asks for one at nearly every
// character it reads, so it is a table fixed at compile time rather than behind the guard of
// a table made on first use.
constexpr std::array<char16_t, FormulaTokenCount> TokenChars = [] {
  std::array<char16_t, FormulaTokenCount> chars{};
  for (size_t i = 0; i < chars.size(); ++i) chars[i] = TokenResources[i].empty() ? u' ' : TokenResources[i][0];
  return chars;
}();

struct TTables {
  std::array<u16, FormulaTokenCount> Tokens;
  std::array<u16, ErrTextCount> ErrTexts;

  TTables() {
    for (int32_t i = 0; i < FormulaTokenCount; ++i)
      Tokens[i] = TokenResources[i].empty() ? u16(u" ") : u16(TokenResources[i]);
    for (int32_t i = 0; i < ErrTextCount; ++i) ErrTexts[i] = TVadFormulaErrorValueMap(static_cast<uint8_t>(i));
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

void CheckToken(int32_t token) {
  if (token < 0 || token >= FormulaTokenCount)
    throw ERangeError("Formula token " + std::to_string(token) + " is outside 0.." +
                      std::to_string(FormulaTokenCount - 1));
}

}  // namespace

bool TVadFormulaErrorValueRTTI(uint8_t value) { return !TVadFormulaErrorValueMap(value).empty(); }

u16 TVadFormulaErrorValueMap(uint8_t value) {
  switch (static_cast<TVadFormulaErrorValue>(value)) {
    case TVadFormulaErrorValue::ErrNull: return u"#NULL!";
    case TVadFormulaErrorValue::ErrDiv0: return u"#DIV/0!";
    case TVadFormulaErrorValue::ErrValue: return u"#VALUE!";
    case TVadFormulaErrorValue::ErrRef: return u"#REF!";
    case TVadFormulaErrorValue::ErrName: return u"#NAME?";
    case TVadFormulaErrorValue::ErrNum: return u"#NUM!";
    case TVadFormulaErrorValue::ErrNA: return u"#N/A";
    case TVadFormulaErrorValue::ErrGettingData: return u"#GETTING_DATA";
  }
  return u16();
}

u16v TFormulaMessages::ErrString(int32_t code) {
  if (code < 0 || code >= ErrTextCount) code = static_cast<int32_t>(TVadFormulaErrorValue::ErrNA);
  return Tables().ErrTexts[code];
}

u16v TFormulaMessages::TokenString(int32_t token) {
  CheckToken(token);
  return Tables().Tokens[token];
}

char16_t TFormulaMessages::TokenChar(int32_t token) {
  CheckToken(token);
  return TokenChars[static_cast<size_t>(token)];
}

uint8_t TFormulaMessages::StringToErrCode(u16v text, bool raiseOnError) {
  // The order in which the texts are tried; with exact comparison it only matters for
  // speed, the commonest errors first.
  static constexpr TVadFormulaErrorValue order[] = {
      TVadFormulaErrorValue::ErrDiv0, TVadFormulaErrorValue::ErrNA,    TVadFormulaErrorValue::ErrName,
      TVadFormulaErrorValue::ErrNull, TVadFormulaErrorValue::ErrNum,   TVadFormulaErrorValue::ErrRef,
      TVadFormulaErrorValue::ErrValue, TVadFormulaErrorValue::ErrGettingData,
  };
  for (TVadFormulaErrorValue e : order) {
    const auto code = static_cast<uint8_t>(e);
    if (text == ErrString(code)) return code;
  }
  if (raiseOnError) TVadMessages::ThrowException(TVadErr::InvalidErrorCode, text);
  return static_cast<uint8_t>(TVadFormulaErrorValue::ErrNA);
}

u16 TFormulaMessages::FloatToString(double value) { return Convert::ToString(false, value); }

double TFormulaMessages::StringToFloat(u16v text) { return Convert::ToDouble(text, false); }

}  // namespace moravex
