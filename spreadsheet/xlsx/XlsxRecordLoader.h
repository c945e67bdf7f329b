// Reads the parts of an XLSX or XLSM package into the workbook model. The workbook calls the
// operations below in its own fixed order (TWorkbook::LoadXlsxWorkbook); each selects its
// part through the package reader and hands it to the reader of that part: the workbook
// part here (XlsxWorkbookReader), styles, shared strings and worksheets to theirs.
//
// Only what the delimited-text export can show, and the settings the workbook object
// answers for (protection, page setup, sheet views, hyperlinks and the like), are read.
// Themes, document properties, custom XML, drawings, comments, pivots, slicers,
// timelines, XML maps, connections, external links, the parts no reader knows and the
// macro project are never opened: their elements in the workbook part are passed over
// with the reader's Skip and their parts are left in the archive, so none of them costs
// memory or time, and none can fail the open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/workbook/XlsxRecordLoader.h"
#include "spreadsheet/xlsx/XlsxWorkbookReader.h"

namespace moravex {

class TOpenXmlReader;
class TPendingStructRefList;
class IFormulaWorkbook;

class TXlsxRecordLoader : public IXlsxRecordLoader {
 public:
  // reader: an opened package whose workbook part has been found; not owned, it must
  // outlive the loader. errorActions and recoveryMode decide whether a defined name whose
  // formula cannot be parsed fails the open or is traced and becomes #REF!.
  explicit TXlsxRecordLoader(TOpenXmlReader& reader, TExcelFileErrorActions errorActions = DefaultErrorActions,
                             bool recoveryMode = DefaultRecoveryMode);
  ~TXlsxRecordLoader() override;
  TXlsxRecordLoader(const TXlsxRecordLoader&) = delete;
  TXlsxRecordLoader& operator=(const TXlsxRecordLoader&) = delete;

  // After ReadWorkbook: the workbook part's content type is a macro-enabled workbook or
  // template.
  bool HasMacros() const { return FMacroEnabled; }
  // The password holder the package reader owns (null when it has none).
  TVevoZedObject* Get_Encryption() const;
  // Completes the table references met in formulas, once every part has loaded. A table
  // that no part defines leaves its reference as it is; a malformed one raises.
  void FixStructRefs(IFormulaWorkbook& workbook);

  void ReadTheme(TWorkbookGlobals& globals) override;
  // Selects the workbook part and reads its "workbook" root: the sheets in file order,
  // the windows (the first one's activeTab is the active sheet), the 1904 date system and
  // the calculation settings (fullCalcOnLoad) into the globals, the defined names into
  // nameDefinitions and the loader. No sheet at all is left for the workbook to refuse.
  void ReadWorkbook(TWorkbookGlobals& globals, TStringList& externalLinkIds, TStringList& nameDefinitions) override;
  void ReadCoreFileProperties(TFileProps* fileProps) override;
  void ReadExtendedFileProperties(TFileProps* fileProps) override;
  void ReadCustomFileProperties(TFileProps* fileProps) override;
  void ReadCustomXMLData(TWorkbookGlobals& globals) override;
  void ReadCustomData(TWorkbookGlobals& globals) override;
  void ReadUserCustomization(TWorkbookGlobals& globals) override;
  void ReadWebAddinTaskPanes(TWorkbookGlobals& globals) override;
  void ReadUnknownParts(TWorkbookGlobals& globals) override;
  void ReadExternalLink(TWorkbookGlobals& globals, u16v relationshipId) override;
  // Adds the names ReadWorkbook found, in file order, each with its text parsed as a
  // formula in the scope of its sheet (the first sheet for a workbook-wide name). A text
  // that does not parse gives the name the formula #REF!; the problem is traced, and
  // raised only when the error actions ask for it. A name whose text is no valid name, or
  // whose sheet does not exist, is traced and left out: nothing of the export needs it,
  // and a formula naming it still parses (to a name without formula).
  void LoadNameDefinitions(TWorkbookGlobals& globals, const TStringList& nameDefinitions) override;
  void ReadStyles(TWorkbookGlobals& globals) override;
  void ReadConnections(TWorkbookGlobals& globals) override;
  void ReadXmlMap(TWorkbookGlobals& globals) override;
  void ReadSST(TWorkbookGlobals& globals) override;
  void SwitchSheets() override;
  void ReadSheet(u16v relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) override;
  void ReadMacros(TWorkbookGlobals& globals) override;

 private:
  // Hands the entry's texts over to the record.
  void AddDefinedName(TWorkbookGlobals& globals, TXlsxDefinedName& name, u16v text);
  // Selects a part and fails (reader message 4) when it holds no root element.
  void RequireRoot(void (TOpenXmlReader::*select)());

  TOpenXmlReader& FReader;
  TExcelFileErrorActions FErrorActions;
  bool FRecoveryMode;
  std::unique_ptr<TPendingStructRefList> FPendingStructRefs;
  std::vector<TXlsxDefinedName> FNames;  // in the order of the texts ReadWorkbook listed
  bool FMacroEnabled = false;
  bool FHasStyles = false;  // the workbook part relates a styles part
  bool FHasSST = false;     // ... a shared-strings part
};

}  // namespace moravex
