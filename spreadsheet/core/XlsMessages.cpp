/*
 * Holds the reader texts as a compile-time table keyed by message number, and turns a number into
 * its text or into a thrown reader exception. The sparse list of numbered entries is laid into a
 * table of TXlsErrCount places once. GetString looks the number up there and passes the entry
 * through the resource loader. Raise is the single place that throws, carrying both the finished
 * text and the number, so a catcher can branch on ErrorCode instead of parsing the text. The
 * header's formatting templates build their text through GetString before they reach Raise.
 */
#include "spreadsheet/core/XlsMessages.h"

#include <array>

#include "spreadsheet/core/NumberedTexts.h"

namespace moravex {

namespace {

// Each text stands exactly as the program shows it, trailing blanks and stray quotes
// included (several reader texts end in a quote and a space); callers compare them.
constexpr TNumberedText ReaderTexts[] = {
    {0, u"VevoZed: Internal Error"},
    {1, u"Too many entries for this kind of record ({0} out of a maximum of {1})"},
    {4, u"Error reading Excel records. File invalid"},
    {5, u"File \"{0}\" is password protected"},
    {7, u"The file format is not xls 2 or up."},
    {8, u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{0:X2}"},
    {9, u"Error in Worksheet name: \"{0}\". Token Id: 0x{1:X2}"},
    {10, u"Error reading formula, Token Id: 0x{0:X2} is not supported"},
    {12, u"Invalid OLE Stream operation on stream: \"{0}\""},
    {13, u"End of stream reached with {0} bytes left to read"},
    {14, u"Error reading record"},
    {15, u"Invalid String. Probably too long."},
    {16, u"File is saved on an old and unsupported Excel version."},
    {29, u"A section of the workbook is not loaded"},
    {31, u"The index \"{0}\" of the property \"{1}\" is not in the range {2}-{3}"},
    {33, u"Invalid conditional format record."},
    {34, u"Sheet number \"{0}\" invalid. Must be between {1} and {2}"},
    {35, u"Sheet name already exists: \"{0}\""},
    {37, u"Invalid Row ({0})"},
    {38, u"Invalid Column ({0})"},
    {40, u"Can't find Shared Formula"},
    {41, u"To save this file, you must select a visible sheet"},
    {42, u"There are not visible sheets on the file"},
    {43, u"Invalid number of rows. Verify you are not trying to insert more than {0} rows."},
    {44, u"Invalid number of columns. Verify you are not trying to insert more than {0} columns."},
    {45, u"Invalid arguments to call MoveRange"},
    {46, u"Sheet"},
    {47, u"Can't delete sheets on files containing macros."},
    {48, u"Can't rename a sheet code name on files containing macros."},
    {49, u"Too many rows ({0}): The maximum number of rows supported by this file format is {1}."},
    {50, u"Too many columns ({0}): The maximum number of columns supported by this file format is {1}."},
    {51, u"Too many sheets in the file ({0}): Maximum is {1}."},
    {52, u"Invalid password to open or create a file."},
    {53, u"Password is too long. It must be less than 16 characters."},
    {54, u"This encryption method is not currently supported by VevoZed."},
    {55, u"The name \"{0}\" is not valid for a named range. It should have no more than 255 characters, must no start with a number, and must not contain special characters."},
    {56, u"The name \"{0}\" already exists in the file at index \"{1}\" and you are trying to define it again at index \"{2}\"."},
    {57, u"The name \"{0}\" references an existing table in Excel. Defined names can't have the same name as a table."},
    {60, u"The Pocket Excel file (pxl) is not on a format VevoZed can understand. "},
    {61, u"The Pocket Excel file (pxl) is not on a format VevoZed can understand. Unknown Token: \"0x{0:X}\" "},
    {62, u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" "},
    {63, u"The string in method \"{0}\" can't be null or empty\" "},
    {65, u"The file is not on any on the formats supported by VevoZed (Excel 2 or newer, pxl, text or xlsx).\" "},
    {70, u"Cannot change part of a table.\" "},
    {74, u"There are too many cell formats in this file. "},
    {79, u"There is an invalid hyperlink in the file."},
    {81, u"The format string is longer than 255 characters: \"{0}\"."},
    {82, u"There are too many custom numeric formats in this file."},
    {84, u"The file has zero bytes."},
    {85, u"The stream you are trying to open is at the end, with no bytes left to read. Try setting Stream.Position = 0 before opening the stream."},
    {86, u"If you specify a Gradient pattern style, then you need to ensure Pattern.Gradient property is not null."},
    {88, u"The file \"{0}\" doesn't contain the part \"{1}\"."},
    {90, u"Sheet \"{0}\" has already been processed and can't be read again."},
    {91, u"The file has an invalid name."},
    {92, u"The file has an invalid formula."},
    {93, u"The file has an invalid format."},};

// Built during compilation with TXlsErrCount (100) places; the largest number used, 93, stays
// below it. Numbers left out of ReaderTexts, such as 2, 3 and 6, get no text of their own here.
constexpr auto ReaderTable = NumberedTable<TXlsErrCount>(ReaderTexts);

}  // namespace

u16 XlsMessages::GetString(TXlsErr code) {
  // The enum is cast back to its number, so named and unnamed codes take the same lookup path;
  // e.g. TXlsErr::InvalidRow gives entry 37, "Invalid Row ({0})", with the placeholder intact.
  return LoadResStringTS(NumberedEntry(ReaderTable, static_cast<int32_t>(code)));
}

// The text arrives already formatted and the code is stored apart from it in the exception.
// ThrowException is declared [[noreturn]] and relies on this function never returning.
void XlsMessages::Raise(TXlsErr code, u16v text) { throw EVevoZedXlsAdapterException(text, code); }

}  // namespace moravex
