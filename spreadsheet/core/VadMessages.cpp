/*
 * Holds the core message texts, the number-format captions and the parameter names as constant
 * tables, and looks them up by enum value. GetString(TVadErr) passes the entry that NumberedEntry
 * finds in CoreTable to LoadResStringTS. GetString(TVadMessage) and TVadParamRTTI index their
 * arrays directly after a bounds check, and give an empty text for an ordinal outside the array.
 * Raise is where the finished text and its code are wrapped in EVevoZedCoreException and thrown.
 */
#include "spreadsheet/core/VadMessages.h"

#include <array>

#include "spreadsheet/core/NumberedTexts.h"

namespace moravex {

namespace {

// Each text stands exactly as the program shows it: the double quotes, apostrophes and
// doubled spaces inside are part of it, and callers (and users comparing messages) rely on
// that.
constexpr TNumberedText CoreTexts[] = {
    {0, u"VevoZed: Internal Error."},
    {1, u"Invalid cell value: \"{0}\""},
    {2, u"There is no open file."},
    {3, u"Invalid row index: \"{0}\""},
    {4, u"Invalid column index: \"{0}\""},
    {5, u"Invalid value for parameter \"{0}\": {1} is not on the range {2} - {3}"},
    {6, u"Invalid value for parameter \"{0}\": {1} There are no elements in the list."},
    {9, u"Sheet does not exist: \"{0}\""},
    {10, u"Formula too long: \"{0}\"'"},
    {11, u"String expected on formula: \"{0}\""},
    {12, u"Unterminated string on formula: \"{0}\""},
    {13, u"Unexpected Identifier: \"{0}\" on formula \"{1}\""},
    {14, u"Unexpected character \"{0}\" at pos {1} on formula: \"{2}\""},
    {15, u"Table \"{0}\" doesn't exist at pos {1} on formula: \"{2}\""},
    {17, u"Missing closing parentheses on formula: \"{0}\""},
    {18, u"Missing closing square bracket on formula: \"{0}\""},
    {19, u"Invalid number of parameters to function \"{0}\": Expected between {1} and {2} parameters and found {3}"},
    {20, u"Unexpected end of formula: \"{0}\""},
    {21, u"Formula must start with \"=\" or \"{{=\": \"{0}\"'"},
    {22, u"Formula can't be evaluated: \"{0}\""},
    {24, u"Function not found: \"{0}\" on formula \"{1}\""},
    {26, u"Invalid Cell: \"{0}\""},
    {27, u"Invalid Cell: \"{0}\". If you are trying to set a named range linked to other file, make sure to create a workspace including all the files first."},
    {28, u"Invalid range: \"{0}\". A valid range is for example A1:A2"},
    {38, u"Function with index {0} is not defined. Verify your localized copy of FunctionNames.resx"},
    {59, u"Property \"RecalcMode\" can only be changed before opening any file."},
    {60, u"\"Workbook\" parameter cannot be null for this method."},
    {100, u"End of stream reached with {0} bytes left to read"},
    {101, u"Error on formula \"{0}\" Arrays must have the same number of columns on each row."},
    {104, u"Invalid error code: \"{0}\"."},
    {154, u"The name cannot be empty."},
    {155, u"The name cannot have more than {0} characters."},
    {156, u"Style \"{0}\" doesn't exist."},
    {157, u"Named style \"{0}\" already exists."},
    {158, u"Style \"{0}\" is a built-in style and can't be renamed."},
    {159, u"Style \"{0}\" is a built-in style and can't be deleted."},
    {160, u"Style formats cannot be added with AddFormat. If you want to create a style, use SetStyle instead. If you want to format a cell, set TVadFormat.IsStyle = false  and TVadFormat.Parent = \"This Style\" before calling AddFormat."},
    {161, u"You can't replace a style format by a cell format or viceversa. When changing XF formats, you need to replace them with formats of the same type."},
    {165, u"String constant \"{0} in formula \"{1}\" is too long. (max 255 chars)"},
    {168, u"The parameter \"{0}\" cannot be null."},
    {196, u"The XML that defines a ShapeGeom must begin with \"shapeGeom\" and it starts with \"{0}\"."},
    {197, u"The first element in a ShapeGeom must be \"prstGeom\" or \"custGeom\" and it is \"{0}\"."},
    {198, u"The column \"{0}\" in formula \"{1}\" doesn't exist."},
    {202, u"Strict xlsx files don't support macros. You must save the file as xlsx (not xlsm), or set ExcelFile.StrictXml = false."},
    {204, u"Duplicated key in uDictionary"},
    {205, u"Key not found in uDictionary"},};

// Built at compile time from CoreTexts with TVadErrCount places. The numbers in CoreTexts run from
// 0 to 205, all below that count, so each has a place; a new text needs a number below the count
// or a larger count.
constexpr auto CoreTable = NumberedTable<TVadErrCount>(CoreTexts);

// Ordered as TVadMessage (Custom 0, Series 1, AM 2, PM 3), because GetString(TVadMessage) uses the
// enum value as the index.
constexpr TResStringRec Captions[] = {{u"Custom"}, {u"Series"}, {u"AM"}, {u"PM"}};

// Ordered exactly as the TVadParam ordinals: 29 names for ordinals 0 to 28. Inserting or
// reordering a name here shifts every name after it, so the enum must change in step.
constexpr u16v ParamNames[] = {
    u"ActiveSheet",       u"SheetFrom",          u"SheetDest",
    u"SheetCount",        u"CellMergedIndex",    u"NamedRangeIndex",
    u"ImageIndex",        u"ObjectIndex",        u"CommentIndex",
    u"SourceSheet",       u"HyperLinkIndex",     u"OutlineLevel",
    u"IgnoreCase",        u"AutoShapeIndex",     u"ChartIndex",
    u"SeriesIndex",       u"ConditionalFormatIndex", u"PercentOfUsedSheet",
    u"Level",             u"PageScale",          u"DataValidationIndex",
    u"FormatIndex",       u"NumberOfThreads",    u"Index",
    u"FirstSheetVisible", u"ScreenScaling",      u"Position",
    u"SheetTabColor",
    u"GridLinesColor",
};

}  // namespace

u16 TVadParamRTTI(TVadParam param) {
  const auto i = static_cast<int32_t>(param);
  // The signed test also rejects negative ordinals produced by a static_cast. For example, ordinal
  // 29 or -1 yields an empty text instead of reading outside the array.
  if (i < 0 || i >= static_cast<int32_t>(std::size(ParamNames))) return u16();
  return u16(ParamNames[i]);
}

u16 TVadMessages::GetString(TVadErr code) {
  // Returns the stored text with its placeholders still in it; the template overload formats it
  // afterwards.
  return LoadResStringTS(NumberedEntry(CoreTable, static_cast<int32_t>(code)));
}

u16 TVadMessages::GetString(TVadMessage msg) {
  const auto i = static_cast<int32_t>(msg);
  // Uses the same bounds rule as TVadParamRTTI: values outside 0..3 give an empty text.
  if (i < 0 || i >= static_cast<int32_t>(std::size(Captions))) return u16();
  return LoadResStringTS(&Captions[i]);
}

// Every ThrowException call ends here. The code travels with the exception as its ErrorCode, so
// handlers can tell errors apart without reading the text.
void TVadMessages::Raise(TVadErr code, u16v text) { throw EVevoZedCoreException(text, code); }

}  // namespace moravex
