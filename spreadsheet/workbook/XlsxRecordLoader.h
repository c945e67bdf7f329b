// What the workbook asks of the XLSX reader: one operation per part of the package, which
// the workbook calls in a fixed order (TWorkbook::LoadXlsxWorkbook) so that every part finds
// what it refers to already loaded: styles before cells, shared strings before the sheets,
// external links and sheet names before the defined names that point into them.
#pragma once

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

class TFileProps;
class TSheetList;
class TWorkbookGlobals;

class IXlsxRecordLoader {
 public:
  virtual ~IXlsxRecordLoader() = default;

  virtual void ReadTheme(TWorkbookGlobals& globals) = 0;
  // The workbook part: sheet entries (TWorkbookGlobals::AddBoundSheetFromFile), views,
  // workbook and calculation properties into the globals; the relationship ids of external
  // links and the defined-name definitions into the two lists.
  virtual void ReadWorkbook(TWorkbookGlobals& globals, TStringList& externalLinkIds,
                            TStringList& nameDefinitions) = 0;
  // The document properties; fileProps is the workbook object's holder and may be null.
  virtual void ReadCoreFileProperties(TFileProps* fileProps) = 0;
  virtual void ReadExtendedFileProperties(TFileProps* fileProps) = 0;
  virtual void ReadCustomFileProperties(TFileProps* fileProps) = 0;
  // Parts kept only to be written back.
  virtual void ReadCustomXMLData(TWorkbookGlobals& globals) = 0;
  virtual void ReadCustomData(TWorkbookGlobals& globals) = 0;
  virtual void ReadUserCustomization(TWorkbookGlobals& globals) = 0;
  virtual void ReadWebAddinTaskPanes(TWorkbookGlobals& globals) = 0;
  virtual void ReadUnknownParts(TWorkbookGlobals& globals) = 0;
  virtual void ReadExternalLink(TWorkbookGlobals& globals, u16v relationshipId) = 0;
  virtual void LoadNameDefinitions(TWorkbookGlobals& globals, const TStringList& nameDefinitions) = 0;
  virtual void ReadStyles(TWorkbookGlobals& globals) = 0;
  virtual void ReadConnections(TWorkbookGlobals& globals) = 0;
  virtual void ReadXmlMap(TWorkbookGlobals& globals) = 0;
  virtual void ReadSST(TWorkbookGlobals& globals) = 0;
  // Before each sheet part.
  virtual void SwitchSheets() = 0;
  // The sheet part of that relationship id; appends exactly one sheet to sheets.
  virtual void ReadSheet(u16v relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) = 0;
  virtual void ReadMacros(TWorkbookGlobals& globals) = 0;
};

}  // namespace moravex
