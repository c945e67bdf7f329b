#include "spreadsheet/xlsx/XlsxSSTReader.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/FontSource.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxStyleElements.h"

namespace moravex {

void TXlsxStringItem::Read(TOpenXmlReader& reader) {
  Clear();
  ForEachChildElement(reader, [&] {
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
  });
}

TRichString TXlsxStringItem::Take() {
  return TRichString::CreateWithoutCopy(std::exchange(FText, u16()), std::exchange(FRuns, {}));
}

void TXlsxStringItem::AppendText(TOpenXmlReader& reader) {
  if (FText.empty()) {
    reader.ReadValueAsString(FText);
    return;
  }
  reader.ReadValueAsString(FPiece);
  FText += FPiece;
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
  if (formatted) FRuns.push_back(TRTFRun{static_cast<int32_t>(start), std::move(font)});
}

TRichString TXlsxSSTReader::LoadRichStringFromXml(TOpenXmlReader& reader) {
  TXlsxStringItem item;
  item.Read(reader);
  return item.Take();
}

void TXlsxSSTReader::ReadSST(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  TFontSourceQueries fontTable(globals.Fonts());
  TExcelFileQueries* fonts = globals.Owner() != nullptr ? globals.Owner() : &fontTable;
  TSST& sst = globals.SST();
  // One item's buffers serve every item: the table copies what it keeps.
  TXlsxStringItem item;
  reader.SelectSST();
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement()) {
    if (reader.RecordName() != u"sst") {
      reader.Skip();
      continue;
    }
    ForEachChildElement(reader, [&] {
      if (XlsAdapterSwitch::HashReadActualSST(reader.RecordLocalName()) == TXlsxName::si) {
        item.Read(reader);
        sst.LoadXml(fonts, item.Text(), item.Runs());
      } else {
        reader.Skip();
      }
    });
  }
}

}  // namespace moravex
