/*
 * Reads string items, a shared-strings "si" or an inline "is", into buffers reused from item to
 * item. A lone plain "t" is kept as raw bytes, narrow when ASCII; any other item is decoded into
 * UTF-16 text plus formatting runs through the child loop. ReadSST walks the "sst" root and hands
 * each item to the table.
 */
#include "spreadsheet/xlsx/XlsxSSTReader.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Pulse.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/FontSource.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxStyleElements.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

void TXlsxStringItem::Read(TOpenXmlReader& reader, bool kept) {
  // Clear keeps the buffers' capacity; FKept decides whether AppendText caps the length.
  Clear();
  FKept = kept;
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return;
  }
  // The loop of ForEachChildElement, with a first "t" of plain text taken as bytes: the
  // commonest item, that "t" alone, in one step where it is written without attributes.
  if (FName != reader.RecordRawName()) FName.assign(reader.RecordRawName());
  // When the item is exactly one plain "t", this leaves the reader on the item's end tag, so the
  // AtEndElement below ends it; otherwise nothing is consumed.
  bool plain = reader.TryReadPlainLeafToEnd("t", FBytes);
  if (!plain) {
    reader.NextTag();
    plain = TryReadPlainText(reader);
  }
  // Bytes taken plainly are either the whole item or, when more children follow, decoded into
  // FText so that later pieces append after them.
  if (plain) {
    if (reader.AtEndElement(FName)) {
      KeepBytes();
      return;
    }
    // More follows (a phonetic reading, a run): the text so far as the loop would have read it.
    AssignUtf8(FBytes, FText);
  }
  while (!reader.AtEndElement(FName)) ReadChild(reader);
}

bool TXlsxStringItem::TryReadPlain(TOpenXmlReader& reader, std::span<const std::string_view> path) {
  Clear();
  if (!reader.TryReadPlainLeafToEnd(path, FBytes)) return false;
  KeepBytes();
  return true;
}

void TXlsxStringItem::AssignPlain(std::string_view bytes) {
  Clear();
  FBytes.assign(bytes);
  KeepBytes();
}

void TXlsxStringItem::KeepBytes() {
  // Only non-ASCII bytes are decoded now; ASCII stays narrow until Text or Take asks.
  FAscii = IsAsciiText(FBytes);
  if (!FAscii) AssignUtf8(FBytes, FText);
}

void TXlsxStringItem::ReadChild(TOpenXmlReader& reader) {
  switch (reader.RecordNameChar()) {
    case u't':
      AppendText(reader);
      break;
    case u'r':
      ReadRun(reader);
      break;
    default:  // rPh, phoneticPr and anything longer
      reader.Skip();
      break;
  }
}

bool TXlsxStringItem::TryReadPlainText(TOpenXmlReader& reader) {
  // False without reading when the first child is not a "t" or the item has no child.
  return !reader.AtEndElement() && reader.RecordNameChar() == u't' && reader.TryReadValueAsBytes(FBytes);
}

void TXlsxStringItem::Widen() {
  // A byte-per-unit copy, exact because FAscii holds only when every byte is below 0x80.
  FText.assign(FBytes.begin(), FBytes.end());
  FAscii = false;
}

TRichString TXlsxStringItem::Take() {
  if (FAscii) Widen();
  return TRichString::CreateWithoutCopy(std::exchange(FText, u16()), std::exchange(FRuns, {}));
}

void TXlsxStringItem::AppendText(TOpenXmlReader& reader) {
  // A kept item throws InvalidString past 65535 units; a dropped item has no limit.
  const TXmlReader::TTextLimit limit =
      FKept ? TXmlReader::TTextLimit{MaxLength, [] { XlsMessages::ThrowException(TXlsErr::InvalidString); }}
            : TXmlReader::TTextLimit{};
  if (FText.empty()) {
    reader.ReadValueAsString(FText, limit);
    return;
  }
  // Later pieces go through FPiece and the sum is checked, so two pieces of 40000 each are refused
  // at 80000.
  reader.ReadValueAsString(FPiece, limit);
  FText += FPiece;
  if (FText.size() > limit.Units) limit.Refuse();
}

// A run starts where its text starts; its format counts only when it has an "rPr".
void TXlsxStringItem::ReadRun(TOpenXmlReader& reader) {
  const size_t start = FText.size();
  if (start > static_cast<size_t>(INT32_MAX)) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  TVadFont font = TVadFont::Null();
  bool formatted = false;
  ForEachChildElement(reader, [&] {
    const u16v local = reader.RecordLocalName();
    if (local == u"t") {
      AppendText(reader);
    } else if (local == u"rPr") {
      font = TVadFont::Create();
      TXlsxFontReaderWriter::ReadFont(reader, font);
      formatted = true;
    } else {
      reader.Skip();
    }
  });
  // The run starts at the text gathered before it: "ab" then a formatted "cd" gives a run at 2.
  if (formatted) FRuns.push_back(TRTFRun{static_cast<int32_t>(start), std::move(font)});
}

TRichString TXlsxSSTReader::LoadRichStringFromXml(TOpenXmlReader& reader) {
  TXlsxStringItem item;
  item.Read(reader);
  return item.Take();
}

void TXlsxSSTReader::ReadSST(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  TFontSourceQueries fontTable(globals.Fonts());
  // Run fonts go through the owner when there is one, else through the local font table.
  TExcelFileQueries* fonts = globals.Owner() != nullptr ? globals.Owner() : &fontTable;
  TSST& sst = globals.SST();
  // One item's buffers serve every item: the table copies what it keeps.
  TXlsxStringItem item;
  reader.SelectSST();
  // A part with no root leaves the table empty.
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement()) {
    if (reader.RecordName() != u"sst") {
      reader.Skip();
      continue;
    }
    ForEachChildElement(reader, [&] {
      if (XlsAdapterSwitch::HashReadActualSST(reader.RecordLocalName()) == TXlsxName::si) {
        Pulse();
        item.Read(reader);
        // ASCII items reach the table narrow, never widened.
        if (item.IsAscii())
          sst.LoadXmlNarrow(item.Ascii());
        else
          sst.LoadXml(fonts, item.Text(), item.Runs());
      } else {
        reader.Skip();
      }
    });
  }
}

}  // namespace moravex
