/*
 * Copies chosen parts of one cell format onto another. Each Apply walks its flags and, through
 * Take, overwrites only the target fields whose flag is set, leaving the rest as they were. The
 * whole-format Apply hands the font and border slots to their own Apply before it handles the
 * plain fields. SetAllMembers and HasValue set and test every flag, the nested font and border
 * ones included.
 */
#include "spreadsheet/core/VadApplyFormat.h"

namespace moravex {

namespace {

template <class T>
void Take(bool apply, const T& source, T& target) {
  // With apply false the target is left untouched, so every unmarked part keeps the cell's own
  // value.
  if (apply) target = source;
}

}  // namespace

void TVadApplyFont::SetAllMembers(bool value) {
  Name = Size = Color = Underline = Family = CharSet = Scheme = value;
  // Style is a bit mask, not a flag: true marks all 16 style bits.
  Style = value ? 0xFFFF : 0;
}

bool TVadApplyFont::HasValue() const {
  return Name || Size || Color || Style != 0 || Underline || Family || CharSet || Scheme;
}

void TVadApplyFont::Apply(const TVadFont& source, TVadFont& target) const {
  Take(Name, source.Name, target.Name);
  Take(Size, source.Size, target.Size);
  Take(Color, source.Color, target.Color);
  // Only the masked bits come from source and the others stay. For example, target Bold|Italic,
  // source StrikeOut and mask Bold|StrikeOut give Italic|StrikeOut; Bold is cleared because source
  // lacks it.
  target.Style = static_cast<uint16_t>((target.Style & ~Style) | (source.Style & Style));
  Take(Underline, source.Underline, target.Underline);
  Take(Family, source.Family, target.Family);
  Take(CharSet, source.CharSet, target.CharSet);
  Take(Scheme, source.Scheme, target.Scheme);
}

void TVadApplyBorders::SetAllMembers(bool value) { Left = Right = Top = Bottom = Diagonal = DiagonalStyle = value; }

bool TVadApplyBorders::HasValue() const { return Left || Right || Top || Bottom || Diagonal || DiagonalStyle; }

void TVadApplyBorders::Apply(const TVadBorders& source, TVadBorders& target) const {
  // Returning before the null check keeps an unset border slot all-zero when no side is marked.
  if (!HasValue()) return;
  // A format whose borders were never set has the all-zero value; once one side is given
  // the others are real "no line" borders.
  if (target.IsNull()) target = TVadBorders::Create();
  Take(Left, source.Left, target.Left);
  Take(Right, source.Right, target.Right);
  Take(Top, source.Top, target.Top);
  Take(Bottom, source.Bottom, target.Bottom);
  Take(Diagonal, source.Diagonal, target.Diagonal);
  Take(DiagonalStyle, source.DiagonalStyle, target.DiagonalStyle);
}

void TVadApplyFormat::SetAllMembers(bool value) {
  Font.SetAllMembers(value);
  Borders.SetAllMembers(value);
  NumberFormat = FillPattern = HAlignment = VAlignment = Locked = Hidden = WrapText = ShrinkToFit = Rotation =
      Indent = QuotePrefix = ParentStyle = ReadingOrder = value;
}

bool TVadApplyFormat::HasValue() const {
  return Font.HasValue() || Borders.HasValue() || NumberFormat || FillPattern || HAlignment || VAlignment ||
         Locked || Hidden || WrapText || ShrinkToFit || Rotation || Indent || QuotePrefix || ParentStyle ||
         ReadingOrder;
}

void TVadApplyFormat::Apply(const TVadFormat& source, TVadFormat& target) const {
  Font.Apply(source.Font, target.Font);
  Borders.Apply(source.Borders, target.Borders);
  // The NumberFormat flag governs the source's Format field.
  Take(NumberFormat, source.Format, target.Format);
  Take(FillPattern, source.FillPattern, target.FillPattern);
  Take(HAlignment, source.HAlignment, target.HAlignment);
  Take(VAlignment, source.VAlignment, target.VAlignment);
  Take(Locked, source.Locked, target.Locked);
  Take(Hidden, source.Hidden, target.Hidden);
  Take(WrapText, source.WrapText, target.WrapText);
  Take(ShrinkToFit, source.ShrinkToFit, target.ShrinkToFit);
  Take(Rotation, source.Rotation, target.Rotation);
  Take(Indent, source.Indent, target.Indent);
  Take(QuotePrefix, source.QuotePrefix, target.QuotePrefix);
  Take(ParentStyle, source.ParentStyle, target.ParentStyle);
  Take(ReadingOrder, source.ReadingOrder, target.ReadingOrder);
}

}  // namespace moravex
