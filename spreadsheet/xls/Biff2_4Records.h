// The record layouts of Excel 2, 3 and 4 worksheet files rewritten into the layouts the
// model's record objects read: cells with inline 3-byte attributes, 4-byte (Excel 2) and
// 12-byte (Excel 3/4) XF records, fonts without a weight, rows, column widths, windows, page
// setup and data tables. Each takes the old body and gives the new one; none decodes text.
//
// Every field is checked against the old body before it is read: a body too short for what
// it announces raises reader message 14, never reads past its end and never sizes anything
// by a length it does not hold.
#pragma once

#include <cstdint>
#include <span>

#include "spreadsheet/core/ByteArray.h"

namespace moravex::Biff2_4 {

// The 16-byte Excel 5 XF body of an Excel 2 XF (0x0043). style: the workbook's style XF;
// defaults: no number format, no borders and no shading (the default cell XF).
TBytes XF2(std::span<const uint8_t> body, bool style, bool defaults);
// Of an Excel 3 XF (0x0243) and an Excel 4 XF (0x0443).
TBytes XF3(std::span<const uint8_t> body);
TBytes XF4(std::span<const uint8_t> body);

// The Excel 5 FONT body of an Excel 2 FONT (0x0031, biff2 true) or Excel 3/4 FONT (0x0231):
// a weight from the bold bit, an underline byte from the underline bit, the colour of an
// Excel 2 font the automatic one (index 8 until a FONTCOLOR says more).
TBytes Font(std::span<const uint8_t> body, bool biff2);

// The palette index the model uses for an Excel 2-4 colour: 24 and 25 are the automatic
// colours 64 and 65.
int32_t ConvertColor(int32_t color);

// The BIFF8 ROW body of an Excel 2 ROW (0x0008), into row (its bytes replaced).
void Row2(std::span<const uint8_t> body, TBytes& row);
// The BIFF8 COLINFO body of an Excel 2 COLWIDTH (0x0024), its width set by the user.
TBytes ColWidth2(std::span<const uint8_t> body);
// A COLINFO body with the "width set by the user" option bit, as Excel 3/4 columns have it.
TBytes ColInfo34(std::span<const uint8_t> body);
// The BIFF8 DEFAULTROWHEIGHT body of an Excel 2 DEFAULTROWHEIGHT (0x0025).
TBytes DefaultRowHeight2(std::span<const uint8_t> body);
// The BIFF8 WINDOW1 body: position and size, the hidden flag, scroll bars and tabs shown.
TBytes Window1(std::span<const uint8_t> body);
// The BIFF8 WINDOW2 body of an Excel 2 WINDOW2 (0x003E: one byte per option) and of an
// Excel 3/4 WINDOW2 (0x023E: an option word).
TBytes Window2For2(std::span<const uint8_t> body);
TBytes Window2For34(std::span<const uint8_t> body);
// The BIFF8 SETUP body: paper, scale, first page, fit sizes and the first four options.
TBytes Setup(std::span<const uint8_t> body);
// The BIFF8 page-break body: each break a row (or column) across the whole sheet.
TBytes PageBreaks(std::span<const uint8_t> body);
// The BIFF8 TABLE body of an Excel 2 one-input (0x0036) or two-input (0x0037) data table.
TBytes Table2(std::span<const uint8_t> body, bool twoInputs);

// The BIFF8 cell body (row, column, XF, then size - 6 zero bytes) of an Excel 2 cell whose
// attribute bytes are at 4, into cell (its bytes replaced, its room kept: the loader builds
// every cell in one array); xf is the file XF number the attributes name.
void Cell2(std::span<const uint8_t> body, int32_t xf, size_t size, TBytes& cell);

// The file XF number of an Excel 2 cell's first attribute byte: a file's first XF record
// makes three model XFs, so file XF k is XF k + 2, and 63 stands for the IXFE value.
int32_t XFOfAttributes(uint8_t attribute, int32_t ixfe);

}  // namespace moravex::Biff2_4
