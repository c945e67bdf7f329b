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

namespace {

// Builds one item. The text of an item with a single "t" (nearly every shared string) is
// read straight into the item's own string, so an item costs the allocation of its text
// and nothing more; later pieces go through one reused buffer.
class TItemBuilder {
 public:
  explicit TItemBuilder(TOpenXmlReader& reader) : FReader(reader) {}

  TRichString Build() {
    ForEachChildElement(FReader, [&] {
      switch (FReader.RecordNameChar()) {
        case u't':
          AppendText();
          break;
        case u'r':
          ReadRun();
          break;
        default:  // rPh, phoneticPr and anything longer
          FReader.Skip();
          break;
      }
    });
    return TRichString::CreateWithoutCopy(std::move(FText), std::move(FRuns));
  }

 private:
  void AppendText() {
    if (FText.empty()) {
      FReader.ReadValueAsString(FText);
      return;
    }
    FReader.ReadValueAsString(FPiece);
    FText += FPiece;
  }

  // A run starts where its text starts; its format counts only when it has an "rPr".
  void ReadRun() {
    const size_t start = FText.size();
    if (start > static_cast<size_t>(INT32_MAX)) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    TVadFont font = TVadFont::Null();
    bool formatted = false;
    ForEachChildElement(FReader, [&] {
      const u16v local = FReader.RecordLocalName();
      if (local == u"t") {
        AppendText();
      } else if (local == u"rPr") {
        font = TVadFont::Create();
        TXlsxFontReaderWriter::ReadFont(FReader, font);
        formatted = true;
      } else {
        FReader.Skip();
      }
    });
    if (formatted) FRuns.push_back(TRTFRun{static_cast<int32_t>(start), std::move(font)});
  }

  TOpenXmlReader& FReader;
  u16 FText;
  u16 FPiece;
  std::vector<TRTFRun> FRuns;
};

}  // namespace

TRichString TXlsxSSTReader::LoadRichStringFromXml(TOpenXmlReader& reader) {
  return TItemBuilder(reader).Build();
}

void TXlsxSSTReader::ReadSST(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  TFontSourceQueries fontTable(globals.Fonts());
  TExcelFileQueries* fonts = globals.Owner() != nullptr ? globals.Owner() : &fontTable;
  TSST& sst = globals.SST();
  reader.SelectSST();
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement()) {
    if (reader.RecordName() != u"sst") {
      reader.Skip();
      continue;
    }
    ForEachChildElement(reader, [&] {
      if (XlsAdapterSwitch::HashReadActualSST(reader.RecordLocalName()) == TXlsxName::si)
        sst.LoadXml(fonts, LoadRichStringFromXml(reader));
      else
        reader.Skip();
    });
  }
}

}  // namespace moravex
