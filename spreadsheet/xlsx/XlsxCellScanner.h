// The commonest cell element of a sheet part read straight from the part's bytes, for the
// cell reader's hot path: a start tag "c" whose attributes are only r, s and t (each at most
// once, written name="value" with no reference or escape in the value), holding nothing, or
// a value "<v>text</v>", or an inline string "<is><t>text</t></is>" (the leaf may say
// xml:space="preserve"), or a formula "<f>text</f>" without attributes, alone or before a
// value; the text plain (no reference, escape, carriage return, comment or CDATA; a
// formula's ASCII and not empty), with no blank between the tags inside the cell; or the
// empty tag "<c .../>".
// Blanks may stand before the cell and between its attributes.
//
// It reads what the general XML reader reads there and no more: anything else (another
// attribute, a prefix, a namespace declaration, single quotes, blanks around "=", a
// formula with attributes or after the value, entities, CDATA, comments, a cell cut by the end of the bytes at hand) is
// refused with false, and the cell reader reads that cell through the general reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace moravex {

struct TXlsxScannedCell {
  enum class TContent { EmptyTag, Nothing, Value, InlineString };
  // Views into the bytes scanned; an absent attribute is empty.
  std::string_view Ref, Style, Type;
  TContent Content = TContent::Nothing;
  std::string_view Text;     // the value's or the inline string's text
  std::string_view Formula;  // the formula's text; empty: the cell has none
  size_t Length = 0;         // bytes from the start of the input through the cell's end
  int Depth = 0;             // levels of elements the cell opens: 1 to 3
};

namespace XlsxCellScanner {

// A cell written plainly at the start of bytes (after blanks): true with cell filled in.
bool Scan(std::string_view bytes, TXlsxScannedCell& cell);

}  // namespace XlsxCellScanner

}  // namespace moravex
