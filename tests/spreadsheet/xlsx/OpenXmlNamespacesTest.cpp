/*
 * Tests the two program-wide sets of package vocabulary strings, the transitional one and the
 * strict one, and the resolution of a relationship target against the part name of its source. The
 * member-pointer table kAllFields lets a single loop read the same field from both sets with `.*`,
 * while Transitional and Strict fetch the shared sets through GetNamespaces. The namespace tests
 * check that each set is one object, that a sample of strings match their full published text, and
 * that every strict string follows from its transitional twin by replacing roots. The
 * ResolvePartUri tests fix which segments are collapsed, how climbing above the root behaves, and
 * that very long targets still resolve.
 */
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"

#include <gtest/gtest.h>

#include <set>

#include "spreadsheet/xlsx/OpenXmlManager.h"

namespace moravex {
namespace {

using TField = u16 TOpenXmlNamespaces::*;

// Only the members listed here go through SetsDifferOnlyInTheirRoots, so a field missing from this
// table is never checked for its strict form or for a duplicate value.
const TField kAllFields[] = {
    &TOpenXmlNamespaces::MainNamespace,
    &TOpenXmlNamespaces::OfficeDocumentRelType,
    &TOpenXmlNamespaces::SharedStringsRelType,
    &TOpenXmlNamespaces::StylesRelType,
    &TOpenXmlNamespaces::ExternalLinkPathRelType,
    &TOpenXmlNamespaces::ImageRelType,
    &TOpenXmlNamespaces::ThemeRelType,
    &TOpenXmlNamespaces::RelationshipsNamespace,
    &TOpenXmlNamespaces::DrawingMainNamespace,
    &TOpenXmlNamespaces::SpreadsheetDrawingNamespace,
    &TOpenXmlNamespaces::ChartNamespace,
    &TOpenXmlNamespaces::ChartDrawingNamespace,
    &TOpenXmlNamespaces::ChartUserShapesRelType,
    &TOpenXmlNamespaces::ConnectionsRelType,
    &TOpenXmlNamespaces::XmlMapsRelType,
    &TOpenXmlNamespaces::QueryTableRelType,
    &TOpenXmlNamespaces::ExtendedPropertiesRelType,
    &TOpenXmlNamespaces::ExtendedPropertiesNamespace,
    &TOpenXmlNamespaces::DocPropsVTypesNamespace,
    &TOpenXmlNamespaces::CustomPropertiesRelType,
    &TOpenXmlNamespaces::CustomPropertiesNamespace,
    &TOpenXmlNamespaces::CustomXmlRelType,
    &TOpenXmlNamespaces::CustomXmlPropsRelType,
    &TOpenXmlNamespaces::CustomXmlDataPropsNamespace,
    &TOpenXmlNamespaces::CustomXmlNamespace,
    &TOpenXmlNamespaces::PrinterSettingsRelType,
    &TOpenXmlNamespaces::PivotCacheDefinitionRelType,
    &TOpenXmlNamespaces::PivotTableRelType,
    &TOpenXmlNamespaces::TableRelType,
    &TOpenXmlNamespaces::HyperlinkRelType,
    &TOpenXmlNamespaces::CommentsRelType,
    &TOpenXmlNamespaces::DrawingRelType,
    &TOpenXmlNamespaces::WorksheetRelType,
    &TOpenXmlNamespaces::DialogsheetRelType,
    &TOpenXmlNamespaces::ChartsheetRelType,
    &TOpenXmlNamespaces::ChartRelType,
    &TOpenXmlNamespaces::ExternalLinkRelType,
    &TOpenXmlNamespaces::OleObjectRelType,
    &TOpenXmlNamespaces::ThumbnailRelType,
};

// Both helpers return references, not copies, so the identity test below can compare the addresses
// of the shared sets.
const TOpenXmlNamespaces& Transitional() { return TOpenXmlNamespaces::GetNamespaces(false); }
const TOpenXmlNamespaces& Strict() { return TOpenXmlNamespaces::GetNamespaces(true); }

// Addresses, not contents, are compared here: each call with the same flag must hand back the very
// same object rather than build a new set.
TEST(OpenXmlNamespacesTest, TheProgramWideSetsAreBuiltOnce) {
  EXPECT_FALSE(Transitional().IsStrict);
  EXPECT_TRUE(Strict().IsStrict);
  EXPECT_EQ(&Transitional(), &TOpenXmlNamespaces::GetNamespaces(false));
  EXPECT_EQ(&Strict(), &TOpenXmlNamespaces::GetNamespaces(true));
}

// The strings that writers put into real packages, written out in full: a wrong letter in
// any of them makes every package of that vocabulary unreadable.
TEST(OpenXmlNamespacesTest, PublishedNames) {
  // Each case pairs one member pointer with its full expected text in both vocabularies, so a
  // single field is read from each set in the loop below.
  struct Case {
    TField Field;
    const char16_t* TransitionalText;
    const char16_t* StrictText;
  };
  const Case cases[] = {
      {&TOpenXmlNamespaces::MainNamespace, u"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
       u"http://purl.oclc.org/ooxml/spreadsheetml/main"},
      {&TOpenXmlNamespaces::RelationshipsNamespace,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships"},
      {&TOpenXmlNamespaces::OfficeDocumentRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"},
      {&TOpenXmlNamespaces::WorksheetRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet"},
      {&TOpenXmlNamespaces::SharedStringsRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings"},
      {&TOpenXmlNamespaces::StylesRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/styles"},
      {&TOpenXmlNamespaces::DrawingMainNamespace, u"http://schemas.openxmlformats.org/drawingml/2006/main",
       u"http://purl.oclc.org/ooxml/drawingml/main"},
      {&TOpenXmlNamespaces::ExtendedPropertiesRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"},
      {&TOpenXmlNamespaces::ExtendedPropertiesNamespace,
       u"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
       u"http://purl.oclc.org/ooxml/officeDocument/extendedProperties"},
      {&TOpenXmlNamespaces::CustomPropertiesRelType,
       u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties"},
      {&TOpenXmlNamespaces::ThumbnailRelType,
       u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
       u"http://purl.oclc.org/ooxml/officeDocument/relationships/metadata/thumbnail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Transitional().*c.Field, c.TransitionalText);
    EXPECT_EQ(Strict().*c.Field, c.StrictText);
  }
}

u16 ReplaceFirst(u16 s, u16v from, u16v to) {
  const size_t at = s.find(from);
  if (at != u16::npos) s.replace(at, from.size(), to);
  return s;
}

// Every string of the strict set is its transitional twin with the strict roots: the two
// vocabularies name the same things, and no field is left empty or given another field's
// value.
TEST(OpenXmlNamespacesTest, SetsDifferOnlyInTheirRoots) {
  // The pairs are applied in this order to the same string, each at most once. The package root
  // maps onto the strict officeDocument root, as the thumbnail case above shows. The last two
  // pairs rename the hyphenated words that survive a root change, so the extended-properties
  // relationship type first becomes ".../officeDocument/relationships/extended-properties" and
  // then ends in "extendedProperties".
  const std::pair<u16v, u16v> roots[] = {
      {u"http://schemas.openxmlformats.org/spreadsheetml/2006/", u"http://purl.oclc.org/ooxml/spreadsheetml/"},
      {u"http://schemas.openxmlformats.org/officeDocument/2006/", u"http://purl.oclc.org/ooxml/officeDocument/"},
      {u"http://schemas.openxmlformats.org/drawingml/2006/", u"http://purl.oclc.org/ooxml/drawingml/"},
      {u"http://schemas.openxmlformats.org/package/2006/", u"http://purl.oclc.org/ooxml/officeDocument/"},
      {u"extended-properties", u"extendedProperties"},
      {u"custom-properties", u"customProperties"},
  };
  // insert reports false for a string already seen, which catches two fields sharing one value in
  // either vocabulary.
  std::set<u16> transitionalSeen, strictSeen;
  for (TField field : kAllFields) {
    u16 expected = Transitional().*field;
    for (const auto& [from, to] : roots) expected = ReplaceFirst(expected, from, to);
    EXPECT_EQ(Strict().*field, expected) << Utf16ToUtf8(Transitional().*field);
    // A field that no root matched would pass the equality check above with the strict set holding
    // the transitional text, so this check rejects it.
    EXPECT_NE(Strict().*field, Transitional().*field);
    EXPECT_TRUE(transitionalSeen.insert(Transitional().*field).second) << Utf16ToUtf8(Transitional().*field);
    EXPECT_TRUE(strictSeen.insert(Strict().*field).second) << Utf16ToUtf8(Strict().*field);
  }
}

TEST(OpenXmlManagerTest, ResolvePartUri) {
  struct Case {
    const char16_t* Source;
    const char16_t* Target;
    const char16_t* Expected;
  };
  // Worked case: "/xl/drawings/drawing1.xml" with "../media/image1.png" joins the source's folder
  // to the target as "/xl/drawings/../media/image1.png", and "/drawings/../" then collapses to
  // "/". Above the root, "/a.xml" with "../b.xml" gives "/../b.xml", which loses the slash and
  // becomes "b.xml".
  const Case cases[] = {
      {u"/xl/workbook.xml", u"worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml"},
      {u"/xl/drawings/drawing1.xml", u"../media/image1.png", u"/xl/media/image1.png"},
      // Package-level relationships have no source part.
      {u"", u"xl/workbook.xml", u"/xl/workbook.xml"},
      // A target that is a part name already stays as written, ".." included.
      {u"/xl/workbook.xml", u"/xl/styles.xml", u"/xl/styles.xml"},
      {u"/xl/workbook.xml", u"/xl/../x.xml", u"/xl/../x.xml"},
      // Only "/../" is resolved: "./", escapes, backslashes and case stay and name no part.
      {u"/xl/workbook.xml", u"./styles.xml", u"/xl/./styles.xml"},
      {u"/xl/workbook.xml", u"Sheets\\Sheet%201.XML", u"/xl/Sheets\\Sheet%201.XML"},
      {u"/xl/workbook.xml", u".../x.xml", u"/xl/.../x.xml"},
      {u"/xl/workbook.xml", u"a/..", u"/xl/a/.."},
      // Each "/../" takes the segment before it, also inside the target and one after another.
      {u"/xl/workbook.xml", u"a/../b.xml", u"/xl/b.xml"},
      {u"/xl/worksheets/sub/sheet.xml", u"../../media/i.png", u"/xl/media/i.png"},
      {u"/xl/a/../b/part.xml", u"c.xml", u"/xl/b/c.xml"},
      // Climbing above the root loses the leading "/".
      {u"/a.xml", u"../b.xml", u"b.xml"},
      {u"/xl/a/b.xml", u"../../../c.xml", u"c.xml"},
      {u"/xl/workbook.xml", u"../../x/../y.xml", u"y.xml"},
      // A source without any folder.
      {u"workbook.xml", u"s.xml", u"/s.xml"},
  };
  // The failure message names both inputs, because the expected value alone does not show which
  // pair failed.
  for (const Case& c : cases)
    EXPECT_EQ(TOpenXmlManager::ResolvePartUri(c.Source, c.Target), c.Expected)
        << Utf16ToUtf8(c.Source) << " + " << Utf16ToUtf8(c.Target);
}

// A relationship target is file data of any length: many "../" are resolved in one pass.
TEST(OpenXmlManagerTest, ResolvePartUriWithManyParentSteps) {
  // Each "a/../" cancels itself, leaving "/xl/" followed by "x.xml". The target is a million
  // characters long, so the resolver has to finish it in a single pass.
  u16 target;
  for (int k = 0; k < 200000; ++k) target += u"a/../";
  EXPECT_EQ(TOpenXmlManager::ResolvePartUri(u"/xl/workbook.xml", target + u"x.xml"), u"/xl/x.xml");

  // The first "../" removes "xl/", and the rest climb above the root. As with the short cases, the
  // leading "/" is lost and only "x.xml" remains, whatever the number of extra steps.
  u16 climb;
  for (int k = 0; k < 200000; ++k) climb += u"../";
  EXPECT_EQ(TOpenXmlManager::ResolvePartUri(u"/xl/workbook.xml", climb + u"x.xml"), u"x.xml");
}

}  // namespace
}  // namespace moravex
