/*
 * Builds each vocabulary's namespace names and relationship types by appending fixed suffixes to
 * one of two tables of roots, so the two sets differ only where the roots do. The constructor is
 * private: GetNamespaces makes the objects, one per vocabulary, and hands out references to them.
 */
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"

namespace moravex {
namespace {

// The roots from which one vocabulary's strings are built. The strict vocabulary also
// renamed two property parts (no hyphen) and keeps the thumbnail type under its
// officeDocument root instead of a package root of its own.
struct TNamespaceBases {
  // Views of string literals, so they stay valid for the whole run.
  u16v SpreadsheetMl;
  u16v OfficeDocument;
  u16v DrawingMl;
  // Used only for the thumbnail relationship type below.
  u16v Package;
  // These two are name fragments rather than roots: each is appended both to the relationship
  // prefix and to the officeDocument root.
  u16v ExtendedProperties;
  u16v CustomProperties;
};

constexpr TNamespaceBases kTransitional{
    u"http://schemas.openxmlformats.org/spreadsheetml/2006/",
    u"http://schemas.openxmlformats.org/officeDocument/2006/",
    u"http://schemas.openxmlformats.org/drawingml/2006/",
    u"http://schemas.openxmlformats.org/package/2006/",
    u"extended-properties",
    u"custom-properties",
};

constexpr TNamespaceBases kStrict{
    u"http://purl.oclc.org/ooxml/spreadsheetml/",
    u"http://purl.oclc.org/ooxml/officeDocument/",
    u"http://purl.oclc.org/ooxml/drawingml/",
    u"http://purl.oclc.org/ooxml/officeDocument/",
    u"extendedProperties",
    u"customProperties",
};

// Reserves the summed length so the result grows at most once; c is empty for two-part joins.
u16 Join(u16v a, u16v b, u16v c = {}) {
  u16 s;
  s.reserve(a.size() + b.size() + c.size());
  s.append(a).append(b).append(c);
  return s;
}

}  // namespace

TOpenXmlNamespaces::TOpenXmlNamespaces(bool strict) : IsStrict(strict) {
  const TNamespaceBases& b = strict ? kStrict : kTransitional;
  // The prefix that every relationship type below shares. For example, relType(u"styles") gives
  // the officeDocument root followed by relationships/styles.
  const u16 rel = Join(b.OfficeDocument, u"relationships/");
  auto relType = [&rel](u16v name) { return Join(rel, name); };

  MainNamespace = Join(b.SpreadsheetMl, u"main");
  OfficeDocumentRelType = relType(u"officeDocument");
  SharedStringsRelType = relType(u"sharedStrings");
  StylesRelType = relType(u"styles");
  ExternalLinkPathRelType = relType(u"externalLinkPath");
  ImageRelType = relType(u"image");
  ThemeRelType = relType(u"theme");
  // The same text as rel, without its trailing slash.
  RelationshipsNamespace = Join(b.OfficeDocument, u"relationships");
  DrawingMainNamespace = Join(b.DrawingMl, u"main");
  SpreadsheetDrawingNamespace = Join(b.DrawingMl, u"spreadsheetDrawing");
  ChartNamespace = Join(b.DrawingMl, u"chart");
  ChartDrawingNamespace = Join(b.DrawingMl, u"chartDrawing");
  ChartUserShapesRelType = relType(u"chartUserShapes");
  ConnectionsRelType = relType(u"connections");
  XmlMapsRelType = relType(u"xmlMaps");
  QueryTableRelType = relType(u"queryTable");
  // The fragment differs by vocabulary, so the strict type ends in extendedProperties, with no
  // hyphen; the namespace on the next line uses the same fragment.
  ExtendedPropertiesRelType = relType(b.ExtendedProperties);
  ExtendedPropertiesNamespace = Join(b.OfficeDocument, b.ExtendedProperties);
  DocPropsVTypesNamespace = Join(b.OfficeDocument, u"docPropsVTypes");
  CustomPropertiesRelType = relType(b.CustomProperties);
  CustomPropertiesNamespace = Join(b.OfficeDocument, b.CustomProperties);
  CustomXmlRelType = relType(u"customXml");
  CustomXmlPropsRelType = relType(u"customXmlProps");
  CustomXmlDataPropsNamespace = Join(b.OfficeDocument, u"customXmlDataProps");
  CustomXmlNamespace = Join(b.OfficeDocument, u"customXml");
  PrinterSettingsRelType = relType(u"printerSettings");
  PivotCacheDefinitionRelType = relType(u"pivotCacheDefinition");
  PivotTableRelType = relType(u"pivotTable");
  TableRelType = relType(u"table");
  HyperlinkRelType = relType(u"hyperlink");
  CommentsRelType = relType(u"comments");
  DrawingRelType = relType(u"drawing");
  WorksheetRelType = relType(u"worksheet");
  DialogsheetRelType = relType(u"dialogsheet");
  ChartsheetRelType = relType(u"chartsheet");
  ChartRelType = relType(u"chart");
  ExternalLinkRelType = relType(u"externalLink");
  OleObjectRelType = relType(u"oleObject");
  // Built from the Package root, not from rel. Since the strict Package root equals its
  // officeDocument root, the strict type works out to rel followed by metadata/thumbnail.
  ThumbnailRelType = Join(b.Package, u"relationships/metadata/thumbnail");
}

const TOpenXmlNamespaces& TOpenXmlNamespaces::GetNamespaces(bool strict) {
  // Function-local statics: built once, on the first open, and safe if two threads open
  // workbooks at the same time.
  static const TOpenXmlNamespaces transitional(false);
  // Control passes both declarations before the return, so the first call builds both sets,
  // whichever one it asks for.
  static const TOpenXmlNamespaces strictSet(true);
  return strict ? strictSet : transitional;
}

}  // namespace moravex
