// Where a rendered number text holds its fill character ("*x") and its width spaces ("_x"),
// so that a renderer that knows the cell width could repeat the one and widen the others.
// This program writes one text per cell and ignores the record; the engine keeps it exact
// because the positions move whenever text is inserted in front (the minus sign, grouping).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

struct TCharAndPos {
  int32_t Pos = 0;  // index in the result of the space
  u16 Text;         // the character whose width the space stands for (a surrogate pair whole)
  friend bool operator==(const TCharAndPos&, const TCharAndPos&) = default;
};

struct TAdaptativeFormats {
  // Where the fill goes: the index in the result before which it would be repeated (the
  // text holds no fill character); -1 when none.
  int32_t FillPos = -1;
  std::vector<TCharAndPos> Separators;  // sorted by Pos

  static TAdaptativeFormats Create() { return {}; }

  // Records a separator keeping the order by position; an entry at the same position
  // takes the new text.
  void AddSeparator(u16v text, int32_t pos);
  // The separator text is the character at index of section (both units of a surrogate
  // pair); nothing when index lies outside the section.
  void AddSeparator(u16v section, int32_t index, int32_t pos);
  // count characters were inserted at pos: everything at or after it moves right.
  void InsertedPosition(int32_t pos, int32_t count = 1);
  // count characters were removed from pos: a separator exactly at pos is dropped, later
  // positions move left (a fill inside the removed stretch moves to pos).
  void RemovedPosition(int32_t pos, int32_t count);
  // Takes other's fill (shifted by offset) when this record has none, and appends other's
  // separators shifted by offset.
  void Mix(const TAdaptativeFormats& other, int32_t offset);
  void Clear() { *this = {}; }
};

}  // namespace moravex
