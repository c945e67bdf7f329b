/*
 * Holds the formula text writer's operand stack as one text buffer plus each item's start offset.
 * Combining the topmost items therefore means inserting text at item starts and dropping starts.
 * Whitespace from attribute tokens waits in three pending strings until the next push or combine
 * uses it and clears it. Inserting repeatedly at one start puts the last insert first, so the
 * combining methods insert their pieces in reverse of their final order.
 */
#include "spreadsheet/formula/FormulaTextStack.h"

#include "spreadsheet/core/FormulaMessages.h"

namespace moravex {

namespace {

// Room for a typical formula's text and operands, so most formulas never grow the buffers.
constexpr size_t InitialTextCapacity = 128;
constexpr size_t InitialItemCapacity = 16;

}  // namespace

TFormulaStack::TFormulaStack() {
  FText.reserve(InitialTextCapacity);
  FStarts.reserve(InitialItemCapacity);
}

void TFormulaStack::AddWhitespace(int32_t kind, int32_t count) {
  if (count <= 0) return;
  const auto n = static_cast<size_t>(count);
  switch (kind) {
    case 0: FSpaces.append(n, u' '); break;
    case 1: FSpaces.append(n, u'\n'); break;
    case 2: FOpenSpaces.append(n, u' '); break;
    case 3: FOpenSpaces.append(n, u'\n'); break;
    case 4: FCloseSpaces.append(n, u' '); break;
    case 5: FCloseSpaces.append(n, u'\n'); break;
    default: break;  // before the whole formula, or no kind formula text knows
  }
}

void TFormulaStack::ClearPending() {
  FSpaces.clear();
  FOpenSpaces.clear();
  FCloseSpaces.clear();
}

void TFormulaStack::InsertAt(size_t index, u16v text) {
  if (text.empty()) return;
  // The text becomes the front of item index, because the items below it end where it starts. Only
  // the starts above index move.
  FText.insert(FStarts[index], text.data(), text.size());
  for (size_t i = index + 1; i < FStarts.size(); ++i) FStarts[i] += text.size();
}

void TFormulaStack::Merge(int32_t count) {
  // Dropping the upper count - 1 starts leaves their text inside the lowest of them.
  if (count > 1) FStarts.resize(FStarts.size() - static_cast<size_t>(count - 1));
}

void TFormulaStack::Join(int32_t count, u16v separator) {
  // No arguments still makes an item: an empty one at the buffer's end.
  if (count == 0) {
    FStarts.push_back(FText.size());
    return;
  }
  const size_t first = FStarts.size() - static_cast<size_t>(count);
  // Items A1, B1 and C1 with "," become A1,B1,C1 before the merge.
  for (size_t i = first + 1; i < FStarts.size(); ++i) InsertAt(i, separator);
  Merge(count);
}

void TFormulaStack::PushOperand(u16v text) {
  FStarts.push_back(FText.size());
  FText += FSpaces;
  FText += text;
  ClearPending();
}

void TFormulaStack::PushOperand(u16v first, u16v second) {
  FStarts.push_back(FText.size());
  FText += FSpaces;
  FText += first;
  FText += second;
  ClearPending();
}

void TFormulaStack::Binary(u16v op) {
  const size_t right = FStarts.size() - 1;
  // op goes in before the spaces, so the right item reads spaces then op then operand. A1 and B1
  // with a pending space and + give A1 +B1.
  InsertAt(right, op);
  InsertAt(right, FSpaces);
  Merge(2);
  ClearPending();
}

void TFormulaStack::Prefix(u16v op) {
  const size_t top = FStarts.size() - 1;
  InsertAt(top, op);
  InsertAt(top, FSpaces);
  ClearPending();
}

void TFormulaStack::Suffix(u16v op) {
  // The top item ends at the buffer's end, so appending extends it.
  FText += FSpaces;
  FText += op;
  ClearPending();
}

void TFormulaStack::Parens() {
  const size_t top = FStarts.size() - 1;
  InsertAt(top, TFormulaMessages::TokenString(TFormulaToken::OpenParen));
  InsertAt(top, FOpenSpaces);
  FText += FCloseSpaces;
  FText += TFormulaMessages::TokenString(TFormulaToken::CloseParen);
  ClearPending();
}

// The arguments are the top item; the name (with its "(") sits in front of them in it.
void TFormulaStack::WrapCall(int32_t itemsIncludingName) {
  Merge(itemsIncludingName);
  FText += FCloseSpaces;
  FText += TFormulaMessages::TokenString(TFormulaToken::CloseParen);
  ClearPending();
}

void TFormulaStack::Call(u16v name, int32_t argCount, u16v separator) {
  // The arguments first become one item. The pieces are then inserted in reverse, and WrapCall(1)
  // closes the call: SUM over A1 and B1 gives SUM(A1,B1).
  Join(argCount, separator);
  const size_t top = FStarts.size() - 1;
  InsertAt(top, FOpenSpaces);
  InsertAt(top, TFormulaMessages::TokenString(TFormulaToken::OpenParen));
  InsertAt(top, name);
  InsertAt(top, FSpaces);
  WrapCall(1);
}

u16v TFormulaStack::ItemBelow(int32_t argCount) const {
  // Needs more than argCount items. With argCount 0 this is the top item.
  const size_t index = FStarts.size() - 1 - static_cast<size_t>(argCount);
  const size_t end = index + 1 < FStarts.size() ? FStarts[index + 1] : FText.size();
  return u16v(FText).substr(FStarts[index], end - FStarts[index]);
}

void TFormulaStack::CallNamedByItem(const u16* newName, int32_t argCount, u16v separator) {
  Join(argCount, separator);
  const size_t args = FStarts.size() - 1;
  const size_t name = args - 1;
  if (newName != nullptr) {
    // The arguments start right after the name, so their start moves by the difference in length.
    const size_t oldLength = FStarts[args] - FStarts[name];
    FText.replace(FStarts[name], oldLength, *newName);
    FStarts[args] = FStarts[name] + newName->size();
  }
  InsertAt(args, FOpenSpaces);
  InsertAt(args, TFormulaMessages::TokenString(TFormulaToken::OpenParen));
  InsertAt(name, FSpaces);
  WrapCall(2);
}

u16v TFormulaStack::Top() const { return u16v(FText).substr(FStarts.back()); }

}  // namespace moravex
