// The shared strings of a workbook package, and the reader of one string item: an "si"
// of the shared-strings part or the "is" of an inline-string cell.
//
// An item's text is its "t" elements and the "t" of its runs ("r"), in document order,
// exactly as the XML reader delivers element content (references and _xHHHH_ escapes
// decoded, line ends made line feeds) and never trimmed: the xml:space of "t" is not
// consulted, so leading and trailing blanks always stay. Phonetic readings ("rPh",
// "phoneticPr") and every other child are passed over whole with Skip and never reach the
// text. A run with a run format ("rPr") adds a formatting run starting where its text
// starts; a run without one adds its text only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/core/RichString.h"

namespace moravex {

class TOpenXmlReader;
class TWorkbookGlobals;

// Reads string items one after another into buffers kept from item to item: a sheet may
// hold an inline string in every row, and the table copies only the strings it does not
// hold yet.
class TXlsxStringItem {
 public:
  // The item the reader stands on (an "si" or "is" start or empty tag); the reader is left
  // on the tag after the item. Text and runs hold until the next Read or Take.
  //
  // The commonest item, a single "t" of plain ASCII text (no reference, escape, line end,
  // CDATA or comment in it), is kept as its bytes: IsAscii, with the text in Ascii, which
  // the table keys without widening. Text widens it when asked.
  //
  // A kept item (an item of the table, or the inline string a cell shows) is refused with
  // reader message 15 as soon as its text passes the table's 65535 characters, so no more
  // than that is ever held; an item the caller drops is read whole.
  void Read(TOpenXmlReader& reader, bool kept = true);
  // On the start tag of an element whose whole content is the item written plainly, path
  // naming its tags ({"is", "t"} for an inline string's "<is><t>text</t></is>"): the item,
  // as Read would give it, and the reader on the element's end tag
  // (TOpenXmlReader::TryReadPlainLeafToEnd). False, with nothing consumed, otherwise.
  bool TryReadPlain(TOpenXmlReader& reader, std::span<const std::string_view> path);
  // The item of one "t" whose plain text (as TryReadPlain takes it) is bytes.
  void AssignPlain(std::string_view bytes);
  bool IsAscii() const { return FAscii; }
  std::string_view Ascii() const { return FBytes; }
  u16v Text() {
    if (FAscii) Widen();
    return FText;
  }
  std::span<const TRTFRun> Runs() const { return FRuns; }
  // An empty item, the buffers kept.
  void Clear() {
    FText.clear();
    FRuns.clear();
    FAscii = false;
  }
  // Hands the text and runs over, leaving the buffers empty.
  TRichString Take();

 private:
  void ReadChild(TOpenXmlReader& reader);
  // On the item's first child: takes a "t" of plain text as bytes, false when it is none.
  bool TryReadPlainText(TOpenXmlReader& reader);
  void Widen();
  // Keeps the text read as bytes: as they are when ASCII, else decoded.
  void KeepBytes();
  void AppendText(TOpenXmlReader& reader);
  void ReadRun(TOpenXmlReader& reader);

  // A text gathered for a kept item is refused past this.
  static constexpr size_t MaxLength = 0xFFFF;

  u16 FName;  // of the item's element, to wait for its end tag
  bool FKept = true;
  u16 FText;
  u16 FPiece;
  std::vector<TRTFRun> FRuns;
  std::string FBytes;
  bool FAscii = false;
};

class TXlsxSSTReader {
 public:
  // Selects the shared-strings part and appends each "si" of its "sst" root to the
  // globals' shared-string table in document order, so item n (from 0) is what an "s"
  // cell with value n shows; an empty item still takes its place. Run fonts enter the
  // workbook's font table (through the globals' owner, or the font table itself when
  // there is none). A package without the part leaves the table empty. "count" and
  // "uniqueCount" are not read. A part that ends inside an element raises reader
  // message 4; a "t" holding an element "Invalid XML file.".
  static void ReadSST(TOpenXmlReader& reader, TWorkbookGlobals& globals);

  // The item the reader stands on (an "si" or "is" start or empty tag) as text and runs;
  // the reader is left on the tag after the item.
  static TRichString LoadRichStringFromXml(TOpenXmlReader& reader);
};

}  // namespace moravex
