// The operand stack of the formula text writer. Tokens come in reverse Polish order; each
// operand's text is pushed, and each operator or function pops its operands and pushes the
// combined text.
//
// All items live back to back in one buffer: item i runs from its start to the next item's
// start (the top item to the end of the buffer). Since an operator always combines the
// topmost items, which sit next to each other in the buffer, combining them means inserting
// the operator's text between them and forgetting a start; nothing is allocated per token
// once the buffer has grown to the formula's size.
//
// The stack also keeps the whitespace that attribute tokens record: it belongs to the very
// next item pushed (or combined) and is forgotten afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TFormulaStack {
 public:
  TFormulaStack();

  int32_t Count() const { return static_cast<int32_t>(FStarts.size()); }

  // Whitespace of kind 0 and 1 (spaces or line breaks before the next token), 2 and 3
  // (before an opening parenthesis) and 4 and 5 (before a closing one); other kinds carry
  // nothing for formula text.
  void AddWhitespace(int32_t kind, int32_t count);

  // The callers check Count first: each of these needs as many items as it combines (the
  // writer raises its own error for a list that has too few).

  // A new item: the pending spaces followed by the parts.
  void PushOperand(u16v text);
  void PushOperand(u16v first, u16v second);
  // The two top items become left + spaces + op + right.
  void Binary(u16v op);
  // The top item becomes spaces + op + operand.
  void Prefix(u16v op);
  // The top item becomes operand + spaces + op.
  void Suffix(u16v op);
  // The top item becomes spaces-before-"(" + "(" + operand + spaces-before-")" + ")".
  void Parens();
  // The top argCount items (argCount >= 0; none gives an empty argument list) become one
  // call: spaces + name + "(" + spaces-before-"(" + arguments joined by separator +
  // spaces-before-")" + ")".
  void Call(u16v name, int32_t argCount, u16v separator);
  // The same for a call whose name is the item just below its arguments; the name item is
  // first replaced by newName when one is given. Needs argCount + 1 items.
  void CallNamedByItem(const u16* newName, int32_t argCount, u16v separator);
  // The text of the item below the top argCount items (for a call named by an item).
  u16v ItemBelow(int32_t argCount) const;

  // The text of the top item (the stack must not be empty).
  u16v Top() const;

 private:
  void ClearPending();
  // Inserts text at the start of item index, moving the items above it.
  void InsertAt(size_t index, u16v text);
  // The top count items become one (their texts already hold their separators).
  void Merge(int32_t count);
  // Joins the top count items with separator between them, making one item (an empty one
  // when count is 0).
  void Join(int32_t count, u16v separator);
  void WrapCall(int32_t itemsIncludingName);

  u16 FText;
  std::vector<size_t> FStarts;
  u16 FSpaces;       // before the next token
  u16 FOpenSpaces;   // before "("
  u16 FCloseSpaces;  // before ")"
};

}  // namespace moravex
