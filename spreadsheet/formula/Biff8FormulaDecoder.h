// The BIFF8 formula decoder: the token bytes that FORMULA, ARRAY, SHRFMLA and NAME records
// (and the converted formulas of the older formats) store become a token list.
//
// A stored formula is a run of token bytes in reverse Polish order, each followed by a fixed
// number of operand bytes; array constants and the range lists of memory-area tokens follow
// the last token (the extra data), in the order of the tokens that need them. The decoder
// makes one token object per token byte, settles what the bytes leave implicit (absolute or
// relative references, whole rows and columns, function-table entries, future functions
// stored as calls of function 255, jump targets as token positions) and fails the whole
// formula on anything it cannot read: one bad token never leaves part of a formula behind.
//
// Every operand and extra-data read is checked against the bytes left in the record body
// before it is read or anything is sized from it, so a damaged body fails the formula
// (reader message 8, or an empty formula and a traced problem when the workbook tolerates
// damage) instead of reading past the data or allocating from a count it cannot hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

class IFormulaWorkbook;

// What one decoding gives besides the tokens.
struct TBiff8DecodeResult {
  std::unique_ptr<TParsedTokenList> Tokens;  // never null after a successful call
  bool HasSubtotal = false;                  // the formula calls SUBTOTAL
  bool HasAggregate = false;                 // the formula calls AGGREGATE (stored as _xlfn.)
  // The position just past the last extra-data byte the formula used (start + length when
  // it has none; 0 when it failed while tolerated). A NAME record's texts follow there.
  int32_t ExtraDataEnd = 0;
};

// The same with the tokens held in place: a formula record takes them over without one more
// list object to make and free per formula cell.
struct TBiff8DecodedTokens {
  TParsedTokenList Tokens;
  bool HasSubtotal = false;
  bool HasAggregate = false;
  int32_t ExtraDataEnd = 0;
};

// Maps the byte position of each token to the number of token objects made before it, so
// that jump distances and memory-token lengths become token positions. Positions are those
// of the record body; only positions from the first token on are mapped.
class TTokenOffset {
 public:
  // first: the position of the first token; the map grows as positions are added.
  explicit TTokenOffset(int32_t first) : FFirst(first) {}
  // Room for positions up to first + span at once: a formula knows its token length, and
  // growing one position at a time would reallocate the map several times per formula.
  // Formulas of usual length fit in the map's own room and need no heap block.
  void Reserve(int32_t span) {
    if (span > 0 && static_cast<size_t>(span) + 1 > FInline.size()) MoveToHeap(static_cast<size_t>(span) + 1);
  }

  void Add(int32_t position, int32_t tokenIndex);
  // A token object at tokenIndex was removed: every mapped index above it goes down by one.
  void RemovedToken(int32_t tokenIndex);
  // The token index at a position; false when no token starts there.
  bool TryGetValue(int64_t position, int32_t& tokenIndex) const;

 private:
  void MoveToHeap(size_t capacity);

  int32_t FFirst;
  // By position - FFirst; -1 where no token starts. FSize entries of FInline, or of FHeap once
  // a formula needs more.
  size_t FSize = 0;
  bool FOnHeap = false;
  std::array<int32_t, 64> FInline;
  std::vector<int32_t> FHeap;
  int32_t* Data() { return FOnHeap ? FHeap.data() : FInline.data(); }
  const int32_t* Data() const { return FOnHeap ? FHeap.data() : FInline.data(); }
};

class TFormulaConvertBiff8ToInternal {
 public:
  // The full form. row and col are the 0-based cell that owns the formula (-1 when none) and
  // appear only in the failure message. data is the whole record body; the token bytes are
  // data[start, start + length) and their extra data begin at start + length.
  // relative3dRefs: 3-D references hold offsets from the cell that uses the formula (shared
  // formulas and defined names). A formula that cannot be decoded raises reader message 8
  // "Formula at Row {0}, column {1}  is not supported. ..." with row + 1 and col + 1, unless
  // the workbook tolerates damage: then the tokens are an empty list and problem 0x601 is
  // traced. An array value of an unknown type raises reader message 10 and a jump off a token
  // boundary message 4 whatever the workbook tolerates. Every failure is an
  // EVevoZedException.
  static TBiff8DecodeResult ParseRPN(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                     std::span<const uint8_t> data, int32_t start, int32_t length,
                                     bool relative3dRefs, bool isObjectFormula);
  // Lends the room the decoded list's block goes into: called at most once, before the first
  // token is made, with the bytes the token bytes were found to need (none is asked for a
  // formula without tokens, nor for bytes that cannot be decoded). The room must outlive the
  // list.
  using TTokenRoom = void* (*)(size_t bytes, void* context);
  // The full form with the tokens held in place (an empty list where ParseRPN gives one);
  // without room the list's block is its own.
  static TBiff8DecodedTokens Decode(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                    std::span<const uint8_t> data, int32_t start, int32_t length,
                                    bool relative3dRefs, bool isObjectFormula, TTokenRoom room = nullptr,
                                    void* roomContext = nullptr);
  // The short form: not an object formula, flags dropped.
  static std::unique_ptr<TParsedTokenList> ParseRPN(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                                    std::span<const uint8_t> data, int32_t start,
                                                    int32_t length, bool relative3dRefs);
};

class TTokenManipulator {
 public:
  // Formula cells, array formulas and defined names (not an object formula).
  static TBiff8DecodeResult CreateFromBiff8(IFormulaWorkbook& workbook, int32_t row, int32_t col,
                                            std::span<const uint8_t> data, int32_t start, int32_t length,
                                            bool relative3dRefs);
  // Drawing-object formulas: a tTbl token becomes the object form.
  static std::unique_ptr<TParsedTokenList> CreateObjFmlaFromBiff8(IFormulaWorkbook& workbook, int32_t row,
                                                                  int32_t col, std::span<const uint8_t> data,
                                                                  int32_t start, int32_t length,
                                                                  bool relative3dRefs);
  // Makes the relative cell and area references of a shared formula (tRefN, tAreaN) absolute
  // for the cell at row, col, wrapping on grid; 3-D references stay as they are. Reference
  // tokens that cannot be made absolute raise reader message 8 with row + 1 and col + 1.
  static void ArrangeSharedFormulas(TParsedTokenList& tokens, int32_t row, int32_t col, int32_t grid);
};

}  // namespace moravex
