// Which parts of a cell format an edit changes. A caller that wants to make a range bold, or
// give it a border, without touching the number formats, fills and fonts its cells already
// have passes a format together with one of these: only the parts marked here are taken
// from that format, every other part stays as each cell has it.
#pragma once

#include <cstdint>

#include "spreadsheet/core/VadFormat.h"

namespace moravex {

struct TVadApplyFont {
  bool Name = false;
  bool Size = false;
  bool Color = false;
  uint16_t Style = 0;  // the TVadFontStyles bits taken from the source
  bool Underline = false;
  bool Family = false;
  bool CharSet = false;
  bool Scheme = false;

  void SetAllMembers(bool value);
  bool HasValue() const;
  void Apply(const TVadFont& source, TVadFont& target) const;
};

struct TVadApplyBorders {
  bool Left = false;
  bool Right = false;
  bool Top = false;
  bool Bottom = false;
  bool Diagonal = false;
  bool DiagonalStyle = false;

  void SetAllMembers(bool value);
  bool HasValue() const;
  void Apply(const TVadBorders& source, TVadBorders& target) const;
};

struct TVadApplyFormat {
  TVadApplyFont Font;
  TVadApplyBorders Borders;
  bool NumberFormat = false;
  bool FillPattern = false;  // the pattern with both colours and a gradient
  bool HAlignment = false;
  bool VAlignment = false;
  bool Locked = false;
  bool Hidden = false;
  bool WrapText = false;
  bool ShrinkToFit = false;
  bool Rotation = false;
  bool Indent = false;
  bool QuotePrefix = false;
  bool ParentStyle = false;
  bool ReadingOrder = false;

  // Nothing applies until a caller marks a part.
  static TVadApplyFormat Create() { return {}; }
  void SetAllMembers(bool value);
  bool HasValue() const;
  // target with the marked parts of source.
  void Apply(const TVadFormat& source, TVadFormat& target) const;
};

}  // namespace moravex
