// The namespace names and relationship types of SpreadsheetML packages.
//
// Packages come in two vocabularies, transitional and strict, that differ only in these
// strings: the same element and relationship names hang off other roots. One set per
// vocabulary exists for the whole run, shared read-only by every reader; a reader picks one
// when it finds which vocabulary the package's main relationship uses.
#pragma once

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class TOpenXmlNamespaces : public TVevoZedObject {
 public:
  // The program-wide strict set when strict is true, else the transitional set. Built on
  // first use (thread-safe) and never changed, so readers may hold references for the run.
  static const TOpenXmlNamespaces& GetNamespaces(bool strict);

  TOpenXmlNamespaces(const TOpenXmlNamespaces&) = delete;
  TOpenXmlNamespaces& operator=(const TOpenXmlNamespaces&) = delete;

  // Namespaces that both vocabularies share: markup compatibility, the extension schemas of
  // later spreadsheet versions (their elements are named with these as "namespace:local"),
  // and the main namespace of macro sheets.
  static constexpr u16v MarkupCompatibilityNamespace = u"http://schemas.openxmlformats.org/markup-compatibility/2006";
  static constexpr u16v Spreadsheet2010Namespace = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  static constexpr u16v Spreadsheet2013Namespace = u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
  static constexpr u16v Drawing2010Namespace = u"http://schemas.microsoft.com/office/drawing/2010/main";
  static constexpr u16v TimeSlicerDrawingNamespace = u"http://schemas.microsoft.com/office/drawing/2012/timeslicer";
  static constexpr u16v SlicerDrawingNamespace = u"http://schemas.microsoft.com/office/drawing/2012/slicer";
  static constexpr u16v WebExtensionNamespace =
      u"http://schemas.microsoft.com/office/webextensions/webextension/2010/11";
  static constexpr u16v ExcelMainNamespace = u"http://schemas.microsoft.com/office/excel/2006/main";

  const bool IsStrict;

  u16 MainNamespace;
  u16 OfficeDocumentRelType;
  u16 SharedStringsRelType;
  u16 StylesRelType;
  u16 ExternalLinkPathRelType;
  u16 ImageRelType;
  u16 ThemeRelType;
  u16 RelationshipsNamespace;  // of attributes such as r:id
  u16 DrawingMainNamespace;
  u16 SpreadsheetDrawingNamespace;
  u16 ChartNamespace;
  u16 ChartDrawingNamespace;
  u16 ChartUserShapesRelType;
  u16 ConnectionsRelType;
  u16 XmlMapsRelType;
  u16 QueryTableRelType;
  u16 ExtendedPropertiesRelType;
  u16 ExtendedPropertiesNamespace;
  u16 DocPropsVTypesNamespace;
  u16 CustomPropertiesRelType;
  u16 CustomPropertiesNamespace;
  u16 CustomXmlRelType;
  u16 CustomXmlPropsRelType;
  u16 CustomXmlDataPropsNamespace;
  u16 CustomXmlNamespace;
  u16 PrinterSettingsRelType;
  u16 PivotCacheDefinitionRelType;
  u16 PivotTableRelType;
  u16 TableRelType;
  u16 HyperlinkRelType;
  u16 CommentsRelType;
  u16 DrawingRelType;
  u16 WorksheetRelType;
  u16 DialogsheetRelType;
  u16 ChartsheetRelType;
  u16 ChartRelType;
  u16 ExternalLinkRelType;
  u16 OleObjectRelType;
  u16 ThumbnailRelType;

 private:
  explicit TOpenXmlNamespaces(bool strict);
};

}  // namespace moravex
