/*
 * Tests the package reader over ZIP archives built in memory. Parts are found by part name
 * whatever their letter case or slash direction, take their types from the content-type table, and
 * are linked through relationship parts. Most tests share the archive from Package and wrap it in
 * TPackage, which keeps the byte stream alive for the reader. A damaged content-type or
 * relationship part fails when a part is first fetched, not when the reader is built, while a
 * stream that is no ZIP fails in the constructor. Failures are compared by exception message
 * through MessageOf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestText.h"
#include "spreadsheet/xlsx/PackageReader.h"
#include "spreadsheet/xlsx/zip/ZipBuilder.h"

namespace moravex {
namespace {

using testing::U8;
using ziptest::TZipBuilder;

// One override names its part with a leading "/" and one without, and one is closed by an end tag
// instead of "/>". The test below expects both to match.
constexpr const char* kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="wb-type"></Override>)"
    R"(<Override PartName="xl/styles.xml" ContentType="styles-type"/>)"
    R"(</Types>)";

// The package-level relationships that point at the workbook. Only one test uses them, through
// GetRelationshipByType.
constexpr const char* kPackageRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// Relationships in another namespace and prefix: only local names count.
constexpr const char* kWorkbookRels =
    R"(<p:Relationships xmlns:p="urn:anything-at-all">)"
    R"(<p:Relationship Id="rId10" Type="sheet" Target="worksheets/sheet2.xml"/>)"
    R"(<p:Relationship Id="rId2" Type="styles" Target="styles.xml"></p:Relationship>)"
    R"(<p:Relationship Id="rId1" Type="sheet" Target="worksheets/sheet1.xml"/>)"
    R"(<p:Relationship Id="" Type="sheet" Target="dropped.xml"/>)"
    R"(<p:Relationship Id="rId3" Type="link" Target="http://example.com/a%20b" TargetMode="External"/>)"
    R"(<p:Relationship Id="rId4" Type="link" Target="file.xlsx" TargetMode="external"/>)"
    R"(</p:Relationships>)";

// The entry XL\WORKBOOK.XML is written with backslashes and upper case, yet must open as
// /xl/workbook.xml. The image entry has no content type, because no default or override covers
// "png". more may add further entries before the archive is built.
std::string Package(const std::function<void(TZipBuilder&)>& more = {}) {
  TZipBuilder b;
  b.Add("[Content_Types].xml", kTypes).Add("_rels/.rels", kPackageRels);
  b.Add("XL\\WORKBOOK.XML", "<workbook/>").Add("xl/_rels/workbook.xml.rels", kWorkbookRels);
  b.Add("xl/styles.xml", "<styleSheet/>", 0).Add("docProps/app.xml", "<Properties/>");
  b.Add("xl/media/image1.png", "png");
  if (more) more(b);
  return b.Build();
}

// Returns the what() text of a std::exception thrown by f, or "" when f returns normally.
// Exceptions of any other type pass through to the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Sizes the result to Size() and asks ReadBuffer for exactly that many bytes.
std::string ReadAll(TStream& s) {
  std::string out(size_t(s.Size()), '\0');
  s.ReadBuffer(out.data(), s.Size());
  return out;
}

// Bytes is declared before Reader, so it is constructed first and outlives the reader that reads
// from it. Swapping the two fields would hand the reader an unbuilt stream.
struct TPackage {
  TMemoryStream Bytes;
  TPackageReader Reader;
  explicit TPackage(const std::string& archive) : Bytes(archive), Reader(Bytes) {}
};

TEST(PackageReaderTest, PartsOpenWithTheirContentTypes) {
  TPackage p(Package());
  struct Case {
    const char16_t* part;
    const char* type;  // "" when no type covers it
  } cases[] = {
      {u"/xl/workbook.xml", "wb-type"},  // the entry is XL\WORKBOOK.XML
      {u"/XL/Workbook.xml", "wb-type"},
      {u"/xl/styles.xml", "styles-type"},  // override written without its "/"
      {u"/docProps/app.xml", "application/xml"},
      {u"/DOCPROPS/APP.XML", "application/xml"},
      {u"/xl/media/image1.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.part));
    ASSERT_TRUE(p.Reader.PartExists(c.part));
    // An empty type marks a part that exists but that no content type covers. Fetching it must
    // fail rather than return a part.
    if (*c.type == 0) {
      EXPECT_EQ(MessageOf([&] { p.Reader.GetPart(c.part); }), "File doesn't have a valid content-type");
      continue;
    }
    auto part = p.Reader.GetPart(c.part);
    EXPECT_EQ(U8(part->ContentType()), c.type);
    EXPECT_EQ(U8(part->PartName()), U8(c.part));
  }
  auto wb = p.Reader.GetPart(u"/xl/workbook.xml");
  EXPECT_EQ(ReadAll(wb->GetStream()), "<workbook/>");
  // kWorkbookRels lists six relationships, but the one with Id="" is dropped, leaving 5.
  EXPECT_EQ(wb->Relations().Items().size(), 5u);
  EXPECT_FALSE(p.Reader.PartExists(u"/xl/missing.xml"));
  // An absent part fails with the dictionary's lookup message, not with a content-type message.
  EXPECT_EQ(MessageOf([&] { p.Reader.GetPart(u"/xl/missing.xml"); }), "Key not found in uDictionary");
}

TEST(PackageReaderTest, RelationshipsKeepTheirOrderTargetsAndModes) {
  TPackage p(Package());
  EXPECT_EQ(U8(p.Reader.GetRelationshipByType(
                u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument")),
            "/xl/workbook.xml");
  EXPECT_EQ(U8(p.Reader.GetRelationshipByType(u"none")), "");

  auto wb = p.Reader.GetPart(u"/xl/workbook.xml");
  std::string ids;
  for (const TRelationship& r : wb->Relations().Items()) ids += U8(r.Id) + " ";
  // Items() keeps the order of the relationship part.
  EXPECT_EQ(ids, "rId10 rId2 rId1 rId3 rId4 ");  // the one without an Id is dropped
  ids.clear();
  for (const TRelationship& r : wb->GetAllRelations()) ids += U8(r.Id) + " ";
  // GetAllRelations orders by Id compared as text, so "rId1" < "rId10" < "rId2".
  EXPECT_EQ(ids, "rId1 rId10 rId2 rId3 rId4 ");
  const auto sheets = wb->GetRelationshipsByType(u"sheet");
  ASSERT_EQ(sheets.size(), 2u);
  // The first "sheet" in file order is rId10, whose target is sheet2.
  EXPECT_EQ(U8(sheets[0].Target), "worksheets/sheet2.xml");
  EXPECT_EQ(U8(wb->GetRelationship(u"rId3").Target), "http://example.com/a%20b");
  EXPECT_EQ(wb->GetRelationship(u"rId3").TargetMode, TRelationship::TTargetMode::External);
  // TargetMode is compared with exact case: "external" is not "External", so rId4 stays Internal.
  EXPECT_EQ(wb->GetRelationship(u"rId4").TargetMode, TRelationship::TTargetMode::Internal);
  // Ids are looked up with exact case, so "RID1" does not find "rId1".
  EXPECT_EQ(MessageOf([&] { wb->GetRelationship(u"RID1"); }), "Key not found in uDictionary");

  // A part without a relationship part has none.
  auto styles = p.Reader.GetPart(u"/xl/styles.xml");
  EXPECT_TRUE(styles->Relations().Items().empty());
  EXPECT_EQ(MessageOf([&] { styles->GetRelationship(u"rId1"); }), "Key not found in uDictionary");
}

// Content-type and relationship parts of the wrong shape, including parts cut before their
// closing tag, which must end the reading rather than loop on the last tag.
TEST(PackageReaderTest, DamagedTypesAndRelationshipsFail) {
  // Every cut case keeps the text only up to a tag, so the part ends before its root closes.
  const std::string types(kTypes), rels(kWorkbookRels);
  struct Case {
    const char* label;
    std::string types;
    std::string workbookRels;
    const char* message;
  } cases[] = {
      {"typesWrongRoot", "<Typo/>", rels, "Invalid file."},
      {"typesWrongChild", "<Types><Default Extension=\"xml\" ContentType=\"a\"/><Other/></Types>", rels,
       "Invalid file."},
      {"typesCutAfterChild", types.substr(0, types.find("<Override")), rels, "Invalid file."},
      {"typesCutInsideOpenChild", types.substr(0, types.find("</Override>")), rels, "Invalid file."},
      {"typesEmpty", "", rels, "Invalid file."},
      {"typesDuplicateExtension",
       "<Types><Default Extension=\"xml\" ContentType=\"a\"/>"
       "<Default Extension=\"XML\" ContentType=\"b\"/></Types>",
       rels, "Duplicated key in uDictionary"},
      {"relsWrongRoot", types, "<Relations/>", "Invalid file."},
      {"relsWrongChild", types, "<Relationships><Rel Id=\"a\"/></Relationships>", "Invalid file."},
      {"relsCutAfterChild", types, rels.substr(0, rels.find("<p:Relationship Id=\"rId2\"")), "Invalid file."},
      {"relsCutInsideOpenChild", types, rels.substr(0, rels.find("</p:Relationship>")), "Invalid file."},
      {"relsDuplicateId", types,
       "<Relationships><Relationship Id=\"a\"/><Relationship Id=\"a\"/></Relationships>",
       "Duplicated key in uDictionary"},
  };
  // Each case builds a fresh archive with only three entries and no package relationship part.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TZipBuilder b;
    b.Add("[Content_Types].xml", c.types).Add("xl/workbook.xml", "<workbook/>");
    b.Add("xl/_rels/workbook.xml.rels", c.workbookRels);
    TPackage p(b.Build());
    // The damage is reported by GetPart. TPackage is built outside MessageOf, so the constructor
    // must not throw for these cases.
    EXPECT_EQ(MessageOf([&] { p.Reader.GetPart(u"/xl/workbook.xml"); }), c.message);
  }
}

TEST(PackageReaderTest, EmptyRootsAreValidAndMissingContentTypesFail) {
  {
    TZipBuilder b;
    b.Add("[Content_Types].xml", "<Types/>").Add("a.xml", "a");
    b.Add("_rels/.rels", "<Relationships/>");
    TPackage p(b.Build());
    // An empty part name asks for the package's own relationships, which come from _rels/.rels
    // (see GetRelationsPath below). An empty root gives none.
    EXPECT_TRUE(p.Reader.GetRelations(u"").Items().empty());
    EXPECT_EQ(MessageOf([&] { p.Reader.GetPart(u"/a.xml"); }), "File doesn't have a valid content-type");
  }
  // Without a [Content_Types].xml entry, typing a part fails as a missing key.
  TPackage p(TZipBuilder().Add("a.xml", "a").Build());
  EXPECT_EQ(MessageOf([&] { p.Reader.GetPart(u"/a.xml"); }), "Key not found in uDictionary");
  // 100 bytes of 'x' are no ZIP archive, so the reader's constructor itself throws.
  TMemoryStream notZip(std::string(100, 'x'));
  EXPECT_EQ(MessageOf([&] { TPackageReader r(notZip); }), "Invalid zip file.");
}

TEST(PackageReaderTest, PartNameHelpers) {
  struct Case {
    const char16_t* name;
    const char* zipName;
    const char* relsPath;
    const char* extension;
  } cases[] = {
      {u"/xl/workbook.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xml"},
      {u"", "", "_rels/.rels", ""},
      {u"book.xml", "book.xml", "_rels/book.xml.rels", "xml"},
      {u"/a.b/noext", "a.b/noext", "a.b/_rels/noext.rels", "b/noext"},
      {u"/x/y/z", "x/y/z", "x/y/_rels/z.rels", "/x/y/z"},
  };
  // The extension is whatever follows the last "." in the whole name, even across a "/". For
  // "/a.b/noext" that gives "b/noext". A name with no "." at all, such as "/x/y/z", gives the
  // whole name back.
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(U8(TPackageReader::Uri2ZipFileName(c.name)), c.zipName);
    EXPECT_EQ(U8(TPackageReader::GetRelationsPath(c.name)), c.relsPath);
    EXPECT_EQ(U8(TPackageReader::GetExtension(c.name)), c.extension);
  }
  // An empty name becomes the root "/".
  EXPECT_EQ(U8(TPackageReader::MakeAbsolute(u"")), "/");
  EXPECT_EQ(U8(TPackageReader::MakeAbsolute(u"xl/a.xml")), "/xl/a.xml");
  EXPECT_EQ(U8(TPackageReader::MakeAbsolute(u"/xl/a.xml")), "/xl/a.xml");
}

// Two parts open at once read in turns over the one package stream.
TEST(PackageReaderTest, OpenPartsReadInTurns) {
  // Every seventh character is set to a digit or letter that depends on its position, so a chunk
  // read at the wrong offset shows up in the comparison.
  std::string big1(40000, 'a'), big2(40000, 'b');
  for (size_t i = 0; i < big1.size(); i += 7) big1[i] = char('0' + i % 10), big2[i] = char('A' + i % 26);
  TPackage p(Package([&](TZipBuilder& b) { b.Add("xl/one.xml", big1).Add("xl/two.xml", big2); }));
  auto one = p.Reader.GetPart(u"/xl/one.xml");
  auto two = p.Reader.GetPart(u"/xl/two.xml");
  std::string r1, r2;
  char buf[999];
  // The parts are read turn by turn, 999 bytes at a time from one and 500 from the other. The loop
  // ends only when both reads return 0 or less in the same round.
  for (int64_t n1 = 1, n2 = 1; n1 > 0 || n2 > 0;) {
    if ((n1 = one->GetStream().Read(buf, sizeof buf)) > 0) r1.append(buf, size_t(n1));
    if ((n2 = two->GetStream().Read(buf, 500)) > 0) r2.append(buf, size_t(n2));
  }
  EXPECT_EQ(r1, big1);
  EXPECT_EQ(r2, big2);
}

}  // namespace
}  // namespace moravex
