// The parsed tokens of a formula: operators, constants, names, attributes and memory
// tokens, in reverse Polish order inside a TParsedTokenList, with the token base class that
// the reference tokens (RefTokens.h) and the workbook-shared tokens (FunctionCache.h) derive
// from. Token codes are the BIFF8 formula token codes, so the BIFF8 decoder and the text
// parser build the same objects and the text writer can turn either back into text.
//
// Ownership comes in three kinds, told apart by IsStatic and IsCached:
// - program-wide tokens (IsStatic, not IsCached): operators, parentheses, the missing
//   argument and the volatile and sum attributes exist once for the whole program and are
//   reached through their class's Instance();
// - workbook-shared tokens (IsStatic and IsCached): function tokens, array constants and
//   whitespace attributes belong to one workbook's TFunctionCache and live as long as it;
//   they are declared with the cache, which makes, finds and frees them;
// - owned tokens (neither): every other token belongs to the one list that holds it.
// Lists hold plain pointers and release tokens only through FreeToken, which leaves the
// first two kinds alone. A shared token is never changed in place: SetId hands back another
// token, and callers put that one in their list instead.
//
// Evaluation belongs to the calculation engine, which this reader does not have: tokens
// carry no calculation entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/FormulaValue.h"

namespace moravex {

class TFunctionCache;
class TParsedTokenList;

// Token codes. Classed codes are given in their reference class (0x20-0x3F); the value
// class adds 0x20 and the array class 0x40.
namespace ptg {
constexpr int32_t Exp = 0x01, Tbl = 0x02, Add = 0x03, Sub = 0x04, Mul = 0x05, Div = 0x06, Power = 0x07,
                  Concat = 0x08, LT = 0x09, LE = 0x0A, EQ = 0x0B, GE = 0x0C, GT = 0x0D, NE = 0x0E,
                  Isect = 0x0F, Union = 0x10, Range = 0x11, Uplus = 0x12, Uminus = 0x13, Percent = 0x14,
                  Paren = 0x15, MissArg = 0x16, Str = 0x17, Attr = 0x19, Err = 0x1C, Bool = 0x1D, Int = 0x1E,
                  Num = 0x1F;
constexpr int32_t Array = 0x20, Func = 0x21, FuncVar = 0x22, Name = 0x23, Ref = 0x24, Area = 0x25,
                  MemArea = 0x26, MemErr = 0x27, MemNoMem = 0x28, MemFunc = 0x29, RefErr = 0x2A,
                  AreaErr = 0x2B, RefN = 0x2C, AreaN = 0x2D, MemAreaN = 0x2E, MemNoMemN = 0x2F, NameX = 0x39,
                  Ref3d = 0x3A, Area3d = 0x3B, RefErr3d = 0x3C, AreaErr3d = 0x3D;
}  // namespace ptg

// One rectangle of a memory-area token: first row, first column, last row, last column.
struct TRefRange {
  int32_t Row1 = 0;
  int32_t Col1 = 0;
  int32_t Row2 = 0;
  int32_t Col2 = 0;
  bool operator==(const TRefRange&) const = default;
};

class TBaseParsedToken {
 public:
  explicit TBaseParsedToken(int32_t argCount) : ArgCount(argCount) {}
  virtual ~TBaseParsedToken() = default;

  // The base code of a code: value- and array-class codes map to their reference-class
  // code (0x44 and 0x64 to 0x24); codes below 0x20 are their own base.
  static int32_t CalcBaseToken(int32_t code) {
    if ((code & 0x40) != 0) return (code | 0x20) & 0x3F;
    return code & 0x3F;
  }
  // Frees the token unless it is program-wide or workbook-shared; null is allowed. A token
  // that lives in its list's own block is only destroyed: the block goes with the list.
  static void FreeToken(TBaseParsedToken* token) {
    if (token == nullptr) return;
    // Checked first: only owned tokens are ever made in place, and formulas read from a file,
    // where most tokens come from, hold theirs so.
    if (token->FInPlace)
      token->~TBaseParsedToken();
    else if (!token->IsStatic())
      delete token;
  }

  virtual int32_t GetId() const = 0;
  virtual int32_t GetBaseId() const { return CalcBaseToken(GetId()); }
  virtual int32_t GetIdEx() const { return GetId(); }
  virtual int32_t GetExternSheet() const { return -1; }
  virtual void SetExternSheet([[maybe_unused]] int32_t value) {}

  // Skips this token's operands while its list is walked backwards: on entry the list's
  // position is at this token; on success it is at the first token of the operand run.
  // False when the list starts before all operands are found. Iterative: the depth of a
  // formula read from a file does not reach the stack. Written with the list it walks
  // (ParsedTokenList.cpp), which knows the tokens; the tokens need not know the list.
  bool Flush(TParsedTokenList& list) const;
  // How many operands before this token Flush skips: ArgCount (never below 0); tokens that
  // evaluation steps over wrap the one operand before them.
  virtual int32_t FlushCount() const { return ArgCount > 0 ? ArgCount : 0; }

  // The copy used when a formula is copied within its workbook: the token itself for
  // program-wide and shared tokens, a new owned copy otherwise.
  virtual TBaseParsedToken* Clone() { return MemberwiseClone(); }
  // The copy used when a formula is copied into the workbook of the given cache.
  virtual TBaseParsedToken* FullClone([[maybe_unused]] TFunctionCache& cache) { return MemberwiseClone(); }
  virtual bool IsCached() const { return false; }
  virtual bool IsStatic() const { return false; }
  // The token that carries newId: owned tokens store it and return themselves; shared ones
  // return another token (from or registered in the cache); the rest return themselves.
  virtual TBaseParsedToken* SetId([[maybe_unused]] int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
    return this;
  }
  // Same kind of token with the same contents; the base test is the exact class.
  virtual bool Same(const TBaseParsedToken* other) const;

  int32_t ArgCount;

 protected:
  // A copy is a token of its own, wherever the original lives.
  TBaseParsedToken(const TBaseParsedToken& other) : ArgCount(other.ArgCount) {}
  TBaseParsedToken& operator=(const TBaseParsedToken&) = delete;
  // A new token of the same class with the same fields.
  virtual TBaseParsedToken* MemberwiseClone() const = 0;
  bool SameClass(const TBaseParsedToken* other) const;

 private:
  friend class TInPlaceTokenBuilder;
  // Made inside a token list's block: FreeToken destroys it without freeing its memory.
  bool FInPlace = false;
};

// Program-wide tokens without fields: each class has one instance, and copying a formula
// reuses it.
class TStaticToken : public TBaseParsedToken {
 public:
  using TBaseParsedToken::TBaseParsedToken;
  TBaseParsedToken* Clone() override { return this; }
  TBaseParsedToken* FullClone([[maybe_unused]] TFunctionCache& cache) override { return this; }
  bool IsStatic() const override { return true; }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return const_cast<TStaticToken*>(this); }
};

class TBaseArithOpToken : public TStaticToken {
 public:
  using TStaticToken::TStaticToken;
};
class TEqualityToken : public TStaticToken {
 public:
  TEqualityToken() : TStaticToken(2) {}
};
class TBaseRefOpToken : public TStaticToken {
 public:
  TBaseRefOpToken() : TStaticToken(2) {}
};

// One program-wide class per fixed code; Instance() is the single object.
#define MORAVEX_STATIC_TOKEN(Name, Base, Ctor, Code) \
  class Name : public Base {                         \
   public:                                           \
    static Name* Instance();                         \
    int32_t GetId() const override { return Code; }  \
                                                     \
   private:                                          \
    Name() : Base Ctor {}                            \
  };
MORAVEX_STATIC_TOKEN(TAddToken, TBaseArithOpToken, (2), ptg::Add)
MORAVEX_STATIC_TOKEN(TSubToken, TBaseArithOpToken, (2), ptg::Sub)
MORAVEX_STATIC_TOKEN(TMulToken, TBaseArithOpToken, (2), ptg::Mul)
MORAVEX_STATIC_TOKEN(TDivToken, TBaseArithOpToken, (2), ptg::Div)
MORAVEX_STATIC_TOKEN(TPowerToken, TBaseArithOpToken, (2), ptg::Power)
MORAVEX_STATIC_TOKEN(TNegToken, TBaseArithOpToken, (1), ptg::Uminus)
MORAVEX_STATIC_TOKEN(TPercentToken, TBaseArithOpToken, (1), ptg::Percent)
MORAVEX_STATIC_TOKEN(TUPlusToken, TStaticToken, (1), ptg::Uplus)
MORAVEX_STATIC_TOKEN(TConcatToken, TStaticToken, (2), ptg::Concat)
MORAVEX_STATIC_TOKEN(TLTToken, TEqualityToken, (), ptg::LT)
MORAVEX_STATIC_TOKEN(TLEToken, TEqualityToken, (), ptg::LE)
MORAVEX_STATIC_TOKEN(TEQToken, TEqualityToken, (), ptg::EQ)
MORAVEX_STATIC_TOKEN(TGEToken, TEqualityToken, (), ptg::GE)
MORAVEX_STATIC_TOKEN(TGTToken, TEqualityToken, (), ptg::GT)
MORAVEX_STATIC_TOKEN(TNEToken, TEqualityToken, (), ptg::NE)
MORAVEX_STATIC_TOKEN(TISectToken, TBaseRefOpToken, (), ptg::Isect)
MORAVEX_STATIC_TOKEN(TRangeToken, TBaseRefOpToken, (), ptg::Range)
MORAVEX_STATIC_TOKEN(TUnionToken, TStaticToken, (2), ptg::Union)
MORAVEX_STATIC_TOKEN(TMissingArgDataToken, TStaticToken, (0), ptg::MissArg)
#undef MORAVEX_STATIC_TOKEN

// Tokens that evaluation steps over; they count as part of the operand before them.
class TIgnoreInCalcToken : public TBaseParsedToken {
 public:
  TIgnoreInCalcToken() : TBaseParsedToken(0) {}
  int32_t FlushCount() const override { return 1; }
};

class TParenToken : public TIgnoreInCalcToken {
 public:
  static TParenToken* Instance();
  int32_t GetId() const override { return ptg::Paren; }
  TBaseParsedToken* Clone() override { return this; }
  TBaseParsedToken* FullClone([[maybe_unused]] TFunctionCache& cache) override { return this; }
  bool IsStatic() const override { return true; }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return const_cast<TParenToken*>(this); }

 private:
  TParenToken() = default;
};

// A cell inside a shared or array formula: Row and Col name the master cell.
class TExp_Token : public TIgnoreInCalcToken {
 public:
  TExp_Token(int32_t row, int32_t col) : Row(row), Col(col) {}
  int32_t GetId() const override { return ptg::Exp; }
  bool Same(const TBaseParsedToken* other) const override;
  int32_t Row;
  int32_t Col;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TExp_Token(*this); }
};

class TAttrToken : public TIgnoreInCalcToken {
 public:
  int32_t GetId() const override { return ptg::Attr; }
};

class TAttrVolatileToken : public TAttrToken {
 public:
  static TAttrVolatileToken* Instance();
  TBaseParsedToken* Clone() override { return this; }
  TBaseParsedToken* FullClone([[maybe_unused]] TFunctionCache& cache) override { return this; }
  bool IsStatic() const override { return true; }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return const_cast<TAttrVolatileToken*>(this); }

 private:
  TAttrVolatileToken() = default;
};

// JumpTarget is a position in the token list (not a byte distance).
class TAttrGotoToken : public TAttrToken {
 public:
  explicit TAttrGotoToken(int32_t jumpTarget) : JumpTarget(jumpTarget) {}
  bool Same(const TBaseParsedToken* other) const override;
  int32_t JumpTarget;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAttrGotoToken(*this); }
};

class TAttrOptIfToken : public TAttrGotoToken {
 public:
  using TAttrGotoToken::TAttrGotoToken;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAttrOptIfToken(*this); }
};

// One position per choice plus the final one.
class TAttrOptChooseToken : public TAttrToken {
 public:
  explicit TAttrOptChooseToken(std::vector<int32_t> jumpTargets) : JumpTargets(std::move(jumpTargets)) {}
  bool Same(const TBaseParsedToken* other) const override;
  std::vector<int32_t> JumpTargets;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAttrOptChooseToken(*this); }
};

// Memory tokens: SubExprEnd is the list position where the announced sub-expression ends.
class TSimpleMemToken : public TIgnoreInCalcToken {
 public:
  TSimpleMemToken(int32_t tokenId, int32_t subExprEnd) : TokenId(tokenId), SubExprEnd(subExprEnd) {}
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  bool Same(const TBaseParsedToken* other) const override;
  int32_t TokenId;
  int32_t SubExprEnd;
};

class TMemAreaToken : public TSimpleMemToken {
 public:
  TMemAreaToken(int32_t tokenId, std::vector<TRefRange> ranges, int32_t subExprEnd)
      : TSimpleMemToken(tokenId, subExprEnd), Ranges(std::move(ranges)) {}
  bool Same(const TBaseParsedToken* other) const override;  // range counts only
  std::vector<TRefRange> Ranges;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TMemAreaToken(*this); }
};

class TMemErrToken : public TSimpleMemToken {
 public:
  TMemErrToken(int32_t tokenId, int32_t errorCode, int32_t subExprEnd)
      : TSimpleMemToken(tokenId, subExprEnd), ErrorCode(errorCode) {}
  bool Same(const TBaseParsedToken* other) const override;
  int32_t ErrorCode;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TMemErrToken(*this); }
};

#define MORAVEX_MEM_TOKEN(Name)                                                    \
  class Name : public TSimpleMemToken {                                            \
   public:                                                                         \
    using TSimpleMemToken::TSimpleMemToken;                                        \
                                                                                   \
   protected:                                                                      \
    TBaseParsedToken* MemberwiseClone() const override { return new Name(*this); } \
  };
MORAVEX_MEM_TOKEN(TMemNoMemToken)
MORAVEX_MEM_TOKEN(TMemFuncToken)
MORAVEX_MEM_TOKEN(TMemAreaNToken)
MORAVEX_MEM_TOKEN(TMemNoMemNToken)
#undef MORAVEX_MEM_TOKEN

// Constants. Same: same class and equal values (two empty values are equal).
class TDataToken : public TBaseParsedToken {
 public:
  explicit TDataToken(TFormulaValue value) : TBaseParsedToken(0), Value(std::move(value)) {}
  bool Same(const TBaseParsedToken* other) const override;
  TFormulaValue Value;
};

class TIntDataToken : public TDataToken {
 public:
  explicit TIntDataToken(int32_t value) : TDataToken(TFormulaValue(value)) {}
  int32_t GetId() const override { return ptg::Int; }
  double GetData() const { return Value.NumberValue(); }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TIntDataToken(*this); }
};

class TNumDataToken : public TDataToken {
 public:
  explicit TNumDataToken(double value) : TDataToken(TFormulaValue(value)) {}
  int32_t GetId() const override { return ptg::Num; }
  double GetData() const { return Value.NumberValue(); }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TNumDataToken(*this); }
};

class TStrDataToken : public TDataToken {
 public:
  // With checkLength, a text longer than 255 UTF-16 code units raises core error 0xA5
  // naming the text and formulaText.
  TStrDataToken(u16 text, u16v formulaText, bool checkLength);
  // Any length: a text read from a file has the length it has.
  explicit TStrDataToken(u16 text) : TDataToken(TFormulaValue(std::move(text))) {}
  int32_t GetId() const override { return ptg::Str; }
  u16 GetData() const { return Value.AsString(); }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TStrDataToken(*this); }
};

class TBoolDataToken : public TDataToken {
 public:
  explicit TBoolDataToken(bool value) : TDataToken(TFormulaValue(value)) {}
  int32_t GetId() const override { return ptg::Bool; }
  bool GetData() const { return Value.AsBoolean(); }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TBoolDataToken(*this); }
};

class TErrDataToken : public TDataToken {
 public:
  explicit TErrDataToken(TVadFormulaErrorValue value) : TDataToken(TFormulaValue(value)) {}
  int32_t GetId() const override { return ptg::Err; }
  TVadFormulaErrorValue GetData() const { return Value.AsError(); }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TErrDataToken(*this); }
};

// A defined name of this workbook; NameIndex is 1-based, as BIFF8 stores it.
class TNameToken : public TBaseParsedToken {
 public:
  TNameToken(int32_t tokenId, int32_t nameIndex)
      : TBaseParsedToken(0), TokenId(tokenId), NameIndex(nameIndex) {}
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  bool Same(const TBaseParsedToken* other) const override;
  int32_t TokenId;
  int32_t NameIndex;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TNameToken(*this); }
};

// A name of another workbook or an add-in function name; ExternSheet indexes the
// workbook's external-reference table.
class TNameXToken : public TNameToken {
 public:
  TNameXToken(int32_t tokenId, int32_t externSheet, int32_t nameIndex)
      : TNameToken(tokenId, nameIndex), ExternSheet(externSheet) {}
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t value) override { ExternSheet = value; }
  bool Same(const TBaseParsedToken* other) const override;
  int32_t ExternSheet;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TNameXToken(*this); }
};

// Any code without a class of its own.
class TUnsupportedToken : public TBaseParsedToken {
 public:
  TUnsupportedToken(int32_t argCount, int32_t tokenId) : TBaseParsedToken(argCount), TokenId(tokenId) {}
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  bool Same(const TBaseParsedToken* other) const override;
  int32_t TokenId;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TUnsupportedToken(*this); }
};

// A cell inside a data table: Row and Col name the table's master cell. TTableObjToken is
// the same token read from an object (picture) formula.
class TTableToken : public TBaseParsedToken {
 public:
  TTableToken(int32_t row, int32_t col) : TBaseParsedToken(0), Row(row), Col(col) {}
  int32_t GetId() const override { return ptg::Tbl; }
  bool Same(const TBaseParsedToken* other) const override;
  int32_t Row;
  int32_t Col;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TTableToken(*this); }
};

class TTableObjToken : public TTableToken {
 public:
  using TTableToken::TTableToken;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TTableObjToken(*this); }
};

}  // namespace moravex
