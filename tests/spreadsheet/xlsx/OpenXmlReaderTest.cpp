// The package reader object: recognising a package, finding its workbook part in either
// vocabulary, selecting parts, the part stack, and raw part data with missing parts.
#include "spreadsheet/xlsx/OpenXmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenXmlReaderTestPackage.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedTrace.h"

namespace moravex {
namespace {

using namespace oxtest;

// Converts UTF-16 names and values to UTF-8 for comparison with string literals.
std::string Narrow(u16v s) { return Utf16ToUtf8(s); }

// ---- Creation ----------------------------------------------------------------------------

TEST(OpenXmlReaderCreate, StreamsThatAreNoZipArchiveAreNotAPackageWithoutError) {
  // Empty bytes, a cut-off zip signature and bare XML are none of them a zip archive.
  for (const std::string& bytes : {std::string(), std::string("PK"), std::string("PK\x03"),
                                  std::string("<?xml version=\"1.0\"?><workbook/>")}) {
    TMemoryStream stream(bytes);
    // Starting mid-stream shows that the reader restores the position it found, not position zero.
    stream.SetPosition(bytes.size() / 2);
    const int64_t start = stream.Position();
    bool strict = true;
    // With the second argument true, such streams give NotAPackage and set strict to false; with
    // it false, the test after next shows a thrown error instead.
    TOpenXmlReader reader(stream, true, nullptr, u"", DefaultErrorActions, false, true, strict);
    EXPECT_TRUE(reader.NotAPackage()) << bytes;
    EXPECT_FALSE(strict);
    EXPECT_EQ(stream.Position(), start) << "the next opener starts where this one did";
  }
}

// A zip archive with no package relationships at all is refused with error 4.
TEST(OpenXmlReaderCreate, ZipWithoutOfficeDocumentRelationshipFailsAsInvalidFile) {
  ziptest::TZipBuilder plain;
  plain.Add("readme.txt", "not a workbook");
  EXPECT_EQ(XlsErrorOf([&] { TOpened opened(plain.Build()); }), 4);

  // A package whose main relationship has another type is no workbook either.
  ziptest::TZipBuilder other;
  // The only root relationship is a thumbnail, so no relationship leads to a workbook.
  other.Add("[Content_Types].xml", "<Types/>");
  other.Add("_rels/.rels", Rels({{"rId1", "thumbnail", "docProps/thumbnail.jpeg"}}));
  EXPECT_EQ(XlsErrorOf([&] { TOpened opened(other.Build()); }), 4);
}

TEST(OpenXmlReaderCreate, WithoutSignatureCheckBytesThatAreNoArchiveRaiseTheZipError) {
  TMemoryStream stream(std::string("this is not a zip archive at all, not even close"));
  bool strict = false;
  EXPECT_THROW(TOpenXmlReader(stream, false, nullptr, u"", DefaultErrorActions, false, true, strict),
               EVevoZedException);
}

TEST(OpenXmlReaderCreate, StrictPackageSwitchesToTheStrictVocabulary) {
  TPackage p;
  p.RelsRoot = StrictRels;
  // The workbook uses a prefix, yet RecordName below still gives the bare "workbook", because its
  // namespace is the strict main one.
  p.WorkbookXml = "<x:workbook xmlns:x=\"" + StrictMain + "\"><x:sheets/></x:workbook>";
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "sharedStrings", "sharedStrings.xml"}};
  p.Parts = {{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + StrictMain + "\"><sheetData/></worksheet>"},
             {"xl/sharedStrings.xml", "<sst xmlns=\"" + StrictMain + "\"/>"}};
  TOpened opened(p.Build());
  TOpenXmlReader& r = *opened.Reader;
  EXPECT_TRUE(opened.Strict);
  EXPECT_TRUE(r.Namespaces().IsStrict);
  EXPECT_EQ(Narrow(r.MainPartName()), "/xl/workbook.xml");

  bool macro = true, tmpl = true;
  r.SelectWorkbook(macro, tmpl);
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "workbook");
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "sheets");

  // rId1 is resolved through the workbook's relationships to the sheet part.
  r.SelectSheet(u"rId1");
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "worksheet");

  // The shared strings are found through the strict relationship type.
  r.SelectSST();
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "sst");
}

TEST(OpenXmlReaderCreate, TransitionalPackageKeepsTheTransitionalVocabulary) {
  // The default package has transitional root relationships.
  TPackage p;
  p.WorkbookRels = {{"rId1", "styles", "styles.xml"}};
  p.Parts = {{"xl/styles.xml", "<styleSheet xmlns=\"" + TransitionalMain + "\"/>"}};
  TOpened opened(p.Build());
  EXPECT_FALSE(opened.Strict);
  EXPECT_FALSE(opened.Reader->Namespaces().IsStrict);
  opened.Reader->SelectStyles();
  ASSERT_TRUE(opened.Reader->NextTag());
  EXPECT_EQ(Narrow(opened.Reader->RecordName()), "styleSheet");
}

TEST(OpenXmlReaderCreate, WorkbookContentTypeTellsMacrosAndTemplates) {
  struct Case {
    std::string type;
    bool macro, tmpl;
  };
  const std::vector<Case> cases = {
      {WorkbookType, false, false},
      {"application/vnd.ms-excel.sheet.macroEnabled.main+xml", true, false},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml", false, true},
      {"application/vnd.ms-excel.template.macroEnabled.main+xml", true, true},
      // Exact comparison: another case is another type.
      {"application/vnd.ms-excel.template.macroenabled.main+xml", false, false},
  };
  for (const Case& c : cases) {
    TPackage p;
    p.WorkbookContentType = c.type;
    TOpened opened(p.Build());
    // The flags start opposite to the expected values, so the test sees that SelectWorkbook writes
    // both.
    bool macro = !c.macro, tmpl = !c.tmpl;
    opened.Reader->SelectWorkbook(macro, tmpl);
    EXPECT_EQ(macro, c.macro) << c.type;
    EXPECT_EQ(tmpl, c.tmpl) << c.type;
  }
}

// ---- Selecting parts -----------------------------------------------------------------------

TEST(OpenXmlReaderParts, WorkbookWithoutSharedStringsSelectsNothingAndReadsAsEmpty) {
  // The default package's workbook has no shared-strings relationship.
  TOpened opened(TPackage().Build());
  TOpenXmlReader& r = *opened.Reader;
  bool macro = false, tmpl = false;
  r.SelectWorkbook(macro, tmpl);
  ASSERT_TRUE(r.NextTag());
  r.SelectSST();
  // With no part selected, the reader acts as an empty part: NextTag is false, any end test
  // succeeds, and names and attributes are empty. A loader can therefore read an absent part
  // without a special case.
  EXPECT_FALSE(r.NextTag());
  EXPECT_TRUE(r.Get_Eof());
  EXPECT_TRUE(r.AtEndElement());
  EXPECT_TRUE(r.AtEndElement(u"sst"));
  EXPECT_EQ(Narrow(r.RecordName()), "");
  EXPECT_EQ(Narrow(r.GetAttribute(u"count")), "");
}

TEST(OpenXmlReaderParts, PushedPartReadsInsideAndPopReturnsToWhereTheCallerStood) {
  TPackage p;
  p.WorkbookXml = "<workbook xmlns=\"" + TransitionalMain + "\" xmlns:r=\"" + TransitionalRels +
                  "\"><sheets><sheet r:id=\"rId1\"/></sheets><calcPr/></workbook>";
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
  p.Parts = {{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + TransitionalMain + "\"><sheetData/></worksheet>"},
             {"xl/worksheets/_rels/sheet1.xml.rels", Rels({{"rId7", "drawing", "../drawings/drawing1.xml"}})},
             {"xl/drawings/drawing1.xml", "<wsDr/>"}};
  TOpened opened(p.Build());
  TOpenXmlReader& r = *opened.Reader;
  bool macro = false, tmpl = false;
  r.SelectWorkbook(macro, tmpl);
  ASSERT_TRUE(r.NextTag());  // workbook
  ASSERT_TRUE(r.NextTag());  // sheets
  ASSERT_TRUE(r.NextTag());  // sheet
  // Copied because the reader moves into the pushed part before the id is needed again.
  const std::u16string id(r.GetRelationship(u"id"));
  EXPECT_EQ(Narrow(id), "rId1");

  // The worksheet part is opened on top of the workbook, which keeps its place.
  r.SelectFromCurrentPartAndPush(id, r.Namespaces().MainNamespace);
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "worksheet");
  // A part's own relationships resolve against the part's folder.
  const std::vector<u16> uris = r.GetUrisForCurrentPartRelationship(r.Namespaces().DrawingRelType);
  ASSERT_EQ(uris.size(), 1u);
  // The relative target "../drawings/drawing1.xml", taken from xl/worksheets, becomes
  // /xl/drawings/drawing1.xml.
  EXPECT_EQ(Narrow(uris[0]), "/xl/drawings/drawing1.xml");
  r.PopPart();

  // After the pop the reader stands again on the sheet element, and the workbook reads on to
  // calcPr.
  EXPECT_EQ(Narrow(r.RecordName()), "sheet");
  r.FinishTag();
  EXPECT_TRUE(r.AtEndElement(u"sheets"));
  EXPECT_EQ(Narrow(r.RecordName()), "calcPr");
}

TEST(OpenXmlReaderParts, UnknownRelationshipIdOrMissingSelectedPartFails) {
  TPackage p;
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/missing.xml"}};
  TOpened opened(p.Build());
  // rId9 names no relationship, and rId1 names a part the package lacks; both throw.
  EXPECT_THROW(opened.Reader->SelectSheet(u"rId9"), EVevoZedException);
  EXPECT_THROW(opened.Reader->SelectSheet(u"rId1"), EVevoZedException);
  EXPECT_FALSE(opened.Reader->NextTag()) << "a failed selection leaves nothing selected";
}

// ---- Raw part data and missing parts -----------------------------------------------------

// A sheet whose element <pageSetup r:id="..."/> names a printer-settings part.
TPackage SheetWithPrinterSettings(const std::string& target, bool addPart) {
  // With addPart false the relationship still names the target, but no such part is stored.
  TPackage p;
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
  p.Parts = {{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + TransitionalMain + "\" xmlns:r=\"" +
                                              TransitionalRels + "\"><pageSetup r:id=\"rId3\"/></worksheet>"},
             {"xl/worksheets/_rels/sheet1.xml.rels", Rels({{"rId3", "printerSettings", target}})}};
  if (addPart) p.Parts.push_back({"xl/printerSettings/printerSettings1.bin", std::string("\x01\x00\x02", 3)});
  return p;
}

struct TPageSetupData {
  std::u16string target, contentType;
  TBytes data;
};

// Positions the reader on pageSetup, then fills the target as written, the content type and the
// part's bytes.
TPageSetupData ReadPageSetupData(TOpened& opened) {
  TOpenXmlReader& r = *opened.Reader;
  r.SelectSheet(u"rId1");
  EXPECT_TRUE(r.NextTag());
  EXPECT_TRUE(r.NextTag());
  EXPECT_EQ(Narrow(r.RecordName()), "pageSetup");
  TPageSetupData d;
  // r:id is looked up in the relationships namespace.
  r.GetRelationshipData(u"id", r.Namespaces().RelationshipsNamespace, d.target, d.contentType, d.data);
  return d;
}

TEST(OpenXmlReaderRawData, RelatedPartBytesAndContentType) {
  TOpened opened(SheetWithPrinterSettings("../printerSettings/printerSettings1.bin", true).Build());
  const TPageSetupData d = ReadPageSetupData(opened);
  EXPECT_EQ(Narrow(d.target), "../printerSettings/printerSettings1.bin");
  EXPECT_EQ(d.data, (TBytes{1, 0, 2}));
  EXPECT_EQ(Narrow(d.contentType), "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings");
}

TEST(OpenXmlReaderRawData, NullTargetGivesNoBytesAndNoError) {
  // The part is left out, yet the "NULL" target raises no error and yields empty bytes and an
  // empty type.
  TOpened opened(SheetWithPrinterSettings("NULL", false).Build());
  const TPageSetupData d = ReadPageSetupData(opened);
  EXPECT_EQ(Narrow(d.target), "NULL");
  EXPECT_TRUE(d.data.empty());
  EXPECT_TRUE(d.contentType.empty());
}

TEST(OpenXmlReaderRawData, MissingPartRaisesMessage88OrIsTracedInRecovery) {
  struct Case {
    const char* target;
    std::u16string fileName;
    bool recovery;
    int error;  // -1: no error
  };
  // Only the exact "NULL" is passed over; the lowercase form is resolved like any name and is
  // missing.
  const std::vector<Case> cases = {
      // "null" is no marker: it is a part name like any other, and the package lacks it.
      {"null", u"", false, 88},
      {"../printerSettings/gone.bin", u"book.xlsx", false, 88},
      {"../printerSettings/gone.bin", u"", true, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> traced;
    // Records the part name of every missing-part trace, so the recovery case can check what was
    // reported.
    TVevoZedTrace::SetHandler([&](const TVevoZedErrorInfo& info) {
      if (info.Error == TVevoZedError::XlsxMissingPart)
        traced.push_back(static_cast<const TXlsxMissingPartError&>(info).PartName);
    });
    TOpened opened(SheetWithPrinterSettings(c.target, true).Build(), true, DefaultErrorActions, c.recovery,
                   c.fileName);
    std::u16string message;
    int error = -1;
    try {
      const TPageSetupData d = ReadPageSetupData(opened);
      EXPECT_TRUE(d.data.empty());
    } catch (const EVevoZedXlsAdapterException& e) {
      error = static_cast<int>(e.ErrorCode());
      message = Utf8ToUtf16(e.what());
    }
    // The handler is cleared before any expectation, so it does not stay installed when an
    // assertion stops the loop.
    TVevoZedTrace::SetHandler(nullptr);
    EXPECT_EQ(error, c.error) << c.target;
    if (c.error == 88) {
      // The message quotes the file name, giving just "" when none is set, and names the part's
      // path under /xl/.
      EXPECT_NE(message.find(u"\"" + c.fileName + u"\""), std::u16string::npos) << Narrow(message);
      EXPECT_NE(message.find(u"/xl/"), std::u16string::npos) << Narrow(message);
    } else {
      // In recovery no exception is raised; one trace carries the resolved absolute part name.
      ASSERT_EQ(traced.size(), 1u);
      EXPECT_EQ(Narrow(traced[0]), "/xl/printerSettings/gone.bin");
    }
  }
}

TEST(OpenXmlReaderRawData, PartOfWorkbookByRelationshipType) {
  TPackage p;
  p.WorkbookRels = {{"rId5", "theme", "theme/theme1.xml"}};
  p.Parts = {{"xl/theme/theme1.xml", "<theme/>"}};
  TOpened opened(p.Build());
  std::u16string type;
  TBytes data;
  // The part is found by the workbook's relationship type rather than by an id.
  opened.Reader->GetPartFromWorkbook(opened.Reader->Namespaces().ThemeRelType, type, data);
  EXPECT_EQ(std::string(data.begin(), data.end()), "<theme/>");
  EXPECT_EQ(Narrow(type), "application/xml");
  opened.Reader->GetPartFromWorkbook(opened.Reader->Namespaces().StylesRelType, type, data);
  // No styles relationship exists; data and type are cleared even though they held the theme's
  // bytes and type from the previous call.
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(type.empty());
}

}  // namespace
}  // namespace moravex
