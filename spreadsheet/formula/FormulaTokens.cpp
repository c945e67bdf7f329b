/*
 * Implements token equality, the single program-wide operator objects and the id setters of owned
 * tokens. Each Same override starts with an exact-class test and then compares the fields that
 * tell two tokens of that class apart. SetId on an owned token stores the new code in the token
 * and returns the token itself. A string constant built from text can have its length checked
 * before the token exists.
 */
#include "spreadsheet/formula/FormulaTokens.h"

#include <typeinfo>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

bool TBaseParsedToken::SameClass(const TBaseParsedToken* other) const {
  // Compares dynamic types, so a TTableObjToken is never Same as a TTableToken, and an int
  // constant never equals a number constant of the same value.
  return other != nullptr && typeid(*this) == typeid(*other);
}

bool TBaseParsedToken::Same(const TBaseParsedToken* other) const { return SameClass(other); }

// Program-wide instances, made on first use (thread-safe) and kept until the program ends.
#define MORAVEX_INSTANCE(Name) \
  Name* Name::Instance() {     \
    static Name instance;      \
    return &instance;          \
  }
MORAVEX_INSTANCE(TAddToken)
MORAVEX_INSTANCE(TSubToken)
MORAVEX_INSTANCE(TMulToken)
MORAVEX_INSTANCE(TDivToken)
MORAVEX_INSTANCE(TPowerToken)
MORAVEX_INSTANCE(TNegToken)
MORAVEX_INSTANCE(TPercentToken)
MORAVEX_INSTANCE(TUPlusToken)
MORAVEX_INSTANCE(TConcatToken)
MORAVEX_INSTANCE(TLTToken)
MORAVEX_INSTANCE(TLEToken)
MORAVEX_INSTANCE(TEQToken)
MORAVEX_INSTANCE(TGEToken)
MORAVEX_INSTANCE(TGTToken)
MORAVEX_INSTANCE(TNEToken)
MORAVEX_INSTANCE(TISectToken)
MORAVEX_INSTANCE(TRangeToken)
MORAVEX_INSTANCE(TUnionToken)
MORAVEX_INSTANCE(TMissingArgDataToken)
MORAVEX_INSTANCE(TParenToken)
MORAVEX_INSTANCE(TAttrVolatileToken)
#undef MORAVEX_INSTANCE

bool TExp_Token::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TExp_Token*>(other);
  // Two cells of one shared or array formula carry the same master cell, so their tokens compare
  // Same.
  return Row == o->Row && Col == o->Col;
}

bool TAttrGotoToken::Same(const TBaseParsedToken* other) const {
  return SameClass(other) && JumpTarget == static_cast<const TAttrGotoToken*>(other)->JumpTarget;
}

bool TAttrOptChooseToken::Same(const TBaseParsedToken* other) const {
  // Vector equality requires the same count of targets and equal values at each position.
  return SameClass(other) && JumpTargets == static_cast<const TAttrOptChooseToken*>(other)->JumpTargets;
}

TBaseParsedToken* TSimpleMemToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  // The cache is not used: an owned memory token keeps its own code, so changing it cannot affect
  // another list.
  TokenId = newId;
  return this;
}

bool TSimpleMemToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TSimpleMemToken*>(other);
  return TokenId == o->TokenId && SubExprEnd == o->SubExprEnd;
}

bool TMemAreaToken::Same(const TBaseParsedToken* other) const {
  // Only the number of rectangles is compared, so two area tokens with different rectangles but
  // equal counts compare Same.
  return TSimpleMemToken::Same(other) &&
         Ranges.size() == static_cast<const TMemAreaToken*>(other)->Ranges.size();
}

bool TMemErrToken::Same(const TBaseParsedToken* other) const {
  return TSimpleMemToken::Same(other) && ErrorCode == static_cast<const TMemErrToken*>(other)->ErrorCode;
}

bool TDataToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto& v = static_cast<const TDataToken*>(other)->Value;
  // Two empty values count as equal without operator==, while an empty other against a non-empty
  // value gives false.
  if (v.IsEmpty()) return Value.IsEmpty();
  return Value == v;
}

namespace {

// The value of a text constant, checked first so that the token is made once.
TFormulaValue CheckedText(u16&& text, u16v formulaText, bool checkLength) {
  // This runs in the constructor's initializer, so an over-long text raises before any token is
  // made. With a limit of 255, a 255-unit text passes and a 256-unit text raises. With checkLength
  // false, any length is kept.
  if (checkLength && text.size() > static_cast<size_t>(TVadConsts::Get_Max_FormulaStringConstant()))
    TVadMessages::ThrowException(TVadErr::FormulaStringTooLong, text, u16(formulaText));
  return TFormulaValue(std::move(text));
}

}  // namespace

TStrDataToken::TStrDataToken(u16 text, u16v formulaText, bool checkLength)
    : TDataToken(CheckedText(std::move(text), formulaText, checkLength)) {}

TBaseParsedToken* TNameToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  TokenId = newId;
  return this;
}

bool TNameToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TNameToken*>(other);
  // TokenId carries the token class, so the same name read in reference class and in value class
  // is not Same.
  return NameIndex == o->NameIndex && TokenId == o->TokenId;
}

bool TNameXToken::Same(const TBaseParsedToken* other) const {
  return TNameToken::Same(other) && ExternSheet == static_cast<const TNameXToken*>(other)->ExternSheet;
}

TBaseParsedToken* TUnsupportedToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  TokenId = newId;
  return this;
}

bool TUnsupportedToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TUnsupportedToken*>(other);
  // ArgCount is compared too, because Flush skips that many operands for an unsupported code.
  return ArgCount == o->ArgCount && TokenId == o->TokenId;
}

bool TTableToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TTableToken*>(other);
  // Two cells of one data table name the same master cell and compare Same.
  return Row == o->Row && Col == o->Col;
}

}  // namespace moravex
