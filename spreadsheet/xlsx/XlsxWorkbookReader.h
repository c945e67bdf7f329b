// The workbook part of a package, the part that says which sheets there are and how the
// workbook shows them. What it decides for the exported text: the order of the sheets, the
// active sheet (the first workbookView's activeTab), the date system (date1904 of
// workbookPr) and whether the file asks for a full recalculation when opened
// (fullCalcOnLoad of calcPr).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "spreadsheet/formula/NameRecord.h"

namespace moravex {

class TOpenXmlReader;
class TWorkbookGlobals;

// A definedName element as read; its formula text travels separately, since names are
// added only once every sheet is known. The texts a user typed with it, which nearly every
// name lacks, are made only when present and go to the name record as they are.
struct TXlsxDefinedName {
  u16 Name;             // a built-in name already in its one-character internal form
  int32_t OptionFlags = 0;
  int32_t SheetIndex = -1;  // 0-based scope sheet; -1 for the whole workbook
  std::unique_ptr<TNameTexts> Texts;  // null: none
};

class TXlsxWorkbookReader {
 public:
  // Selects the workbook part and reads its "workbook" root into globals:
  // - each "sheet" appended to the sheet directory in file order with its name, state
  //   (hidden, veryHidden) and relationship id; "sheetId" is its tab id and must be a
  //   decimal integer (EConvertError otherwise, also when absent);
  // - each "workbookView" one more window, the first one's "activeTab" the active sheet (a
  //   number outside 0..65535 reads as 0, the first sheet; a text that is no number fails
  //   the open, as the active sheet is the one exported);
  // - "date1904" of workbookPr, the calculation settings of calcPr (fullCalcOnLoad among
  //   them), the template flag from the part's content type.
  // Defined names go to names, their texts to nameTexts at the same positions.
  // macroEnabled: the part's content type is a macro-enabled workbook or template.
  // Also kept: workbookPr's other options (the book-extension ones made into the globals'
  // book extension), calcPr's calcId where it is not 0, the structure and change-history
  // protection (a hashed password in place of the short hash where the file gives one),
  // file sharing (write-protected where it has a reservation password), and the file
  // version (its code name; its version and build make the globals' BOF).
  // Every other element (external references, pivot caches, extensions, custom views and
  // the like) is passed over with Skip.
  // A value of a setting that decides no cell and that a writer damaged reads as its
  // default (TOpenXmlReader's rule for settings); date1904, fullCalcOnLoad, activeTab, the
  // sheet entries and the defined names stay strict.
  // Failures: a strict value that does not read as its type (date1904, fullCalcOnLoad,
  // activeTab, sheetId, a defined name's options and scope: core message 1 for a Boolean,
  // EConvertError for a number), a sheet name the directory refuses (reader messages 15,
  // 35), a part that ends inside an element (reader message 4).
  static void Read(TOpenXmlReader& reader, TWorkbookGlobals& globals, std::vector<TXlsxDefinedName>& names,
                   TStringList& nameTexts, bool& macroEnabled);
};

}  // namespace moravex
