// Sheets holding, after their cells, elements whose content writes the element's own tags
// inside a CDATA section, a comment, a processing instruction or an attribute value: an
// element of the sheet's vocabulary the reader passes over (extLst) and one of a namespace
// of its own, which the sheet keeps for saving. Such packages are well formed: LibreOffice
// reads each of them with the two cells of the first row and nothing else, and so must the
// text export, instead of refusing the file.
#include <gtest/gtest.h>

#include <string>

#include "TestSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

// A one-sheet package whose sheet holds "a" in A1 and 2 in B1, then tail.
std::string Package(const std::string& tail) {
  oxtest::TPackage p;
  p.WorkbookXml = "<workbook xmlns=\"" + oxtest::TransitionalMain + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                  "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  p.WorkbookRels.push_back({"rId1", "worksheet", "worksheets/sheet1.xml"});
  p.Parts.emplace_back("xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"" + oxtest::TransitionalMain +
                           "\" xmlns:y=\"urn:y\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is>"
                           "</c><c r=\"B1\"><v>2</v></c></row></sheetData>" +
                           tail + "</worksheet>");
  return p.Build();
}

std::string ExportedText(const std::string& package) {
  const TVevoZedFormatSettings settings{u"en_US", testing::UsGoldenSettings()};
  const TCurrentSettingsScope scope{settings};
  TMemoryStream in(package);
  TXlsFile file;
  file.Open(in);
  TMemoryStream out;
  file.Save(out, TFileFormats::Text, u',', NoEncoding);
  return std::string(out.Bytes().substr(3));  // after the byte-order mark
}

TEST(XlsxPassedMarkup, ElementsWritingTheirOwnTagsInsideMarkupOpenAsLibreOfficeReadsThem) {
  const char* const tails[] = {
      "<extLst><ext uri=\"u\"><![CDATA[</extLst></ext>]]></ext></extLst>",
      "<y:c><!-- </y:c> --><y:d/></y:c>",
      "<extLst><?pi </extLst> ?></extLst><y:c><?pi </y:c> ?></y:c>",
      "<extLst><extLst a=\"/>\"></extLst></extLst><y:c><y:c a='/>'>t</y:c><y:c b=\">\"/></y:c>",
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(ExportedText(Package(tail)), "a,2\n");
  }
}

}  // namespace
}  // namespace moravex
