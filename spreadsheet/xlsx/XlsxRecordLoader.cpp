#include "spreadsheet/xlsx/XlsxRecordLoader.h"

#include <algorithm>
#include <utility>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/StructRef.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsxSSTReader.h"
#include "spreadsheet/xlsx/XlsxStylesReader.h"
#include "spreadsheet/xlsx/XlsxWorksheetReader.h"

namespace moravex {

namespace {

std::unique_ptr<TParsedTokenList> RefError() {
  return std::make_unique<TParsedTokenList>(
      std::vector<TBaseParsedToken*>{new TErrDataToken(TVadFormulaErrorValue::ErrRef)});
}

// The formula of a defined name; null when the text does not parse (the parser's error
// flag, or its exception, which is passed on in error).
std::unique_ptr<TParsedTokenList> ParseName(TWorkbookGlobals& globals, int32_t sheetIndex, u16v text) {
  u16 formula(text);
  if (formula.empty() || formula[0] != u'=') formula.insert(formula.begin(), u'=');
  // A workbook-wide name is read in the context of the first sheet.
  const int32_t sheet = sheetIndex < 0 ? 1 : sheetIndex + 1;
  TFormulaConvertTextToInternal parser(&globals.FormulaServices(), sheet, formula, false);
  parser.SetReadingXlsx(nullptr);
  parser.Parse();
  if (parser.ErrorSeen()) return nullptr;
  return parser.GetTokens();
}

}  // namespace

TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TExcelFileErrorActions errorActions,
                                     bool recoveryMode)
    : FReader(reader),
      FErrorActions(errorActions),
      FRecoveryMode(recoveryMode),
      FPendingStructRefs(std::make_unique<TPendingStructRefList>()) {}

TXlsxRecordLoader::~TXlsxRecordLoader() = default;

TVevoZedObject* TXlsxRecordLoader::Get_Encryption() const { return FReader.Get_Encryption(); }

void TXlsxRecordLoader::FixStructRefs(IFormulaWorkbook& workbook) { FPendingStructRefs->FixAll(workbook); }

// ---- the parts the export never reads: left unopened ----

void TXlsxRecordLoader::ReadTheme(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadCoreFileProperties(TFileProps*) {}
void TXlsxRecordLoader::ReadExtendedFileProperties(TFileProps*) {}
void TXlsxRecordLoader::ReadCustomFileProperties(TFileProps*) {}
void TXlsxRecordLoader::ReadCustomXMLData(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadCustomData(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadUserCustomization(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadWebAddinTaskPanes(TWorkbookGlobals&) {}
// Listing every part would walk the relationships of the whole package only to keep them
// for a save this program never makes.
void TXlsxRecordLoader::ReadUnknownParts(TWorkbookGlobals&) {}
// The workbook part's external references are passed over, so no id ever arrives here.
void TXlsxRecordLoader::ReadExternalLink(TWorkbookGlobals&, u16v) {}
void TXlsxRecordLoader::ReadConnections(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadXmlMap(TWorkbookGlobals&) {}
void TXlsxRecordLoader::ReadMacros(TWorkbookGlobals&) {}
// Only a streaming reader keeps state per sheet, and this program reads every sheet whole.
void TXlsxRecordLoader::SwitchSheets() {}

// ---- the parts that make the exported text ----

void TXlsxRecordLoader::ReadWorkbook(TWorkbookGlobals& globals, TStringList&, TStringList& nameDefinitions) {
  FNames.clear();
  TXlsxWorkbookReader::Read(FReader, globals, FNames, nameDefinitions, FMacroEnabled);
  // Still on the workbook part, whose relationships tell a styles or shared-strings part
  // the package lacks from one it holds with nothing in it.
  const TOpenXmlNamespaces& ns = FReader.Namespaces();
  FHasStyles = !FReader.GetUrisForCurrentPartRelationship(ns.StylesRelType).empty();
  FHasSST = !FReader.GetUrisForCurrentPartRelationship(ns.SharedStringsRelType).empty();
}

// A part the workbook names must hold a root element. The part readers read a part with
// none as no part at all, which is right for a part the package does not have; for one cut
// down to its declaration or to nothing, it would open the workbook with every cell format
// or text silently gone.
void TXlsxRecordLoader::RequireRoot(void (TOpenXmlReader::*select)()) {
  // Looked at in a selection of its own, dropped afterwards: the part reader then starts
  // on a fresh one, with no element counted open by this look.
  FReader.PushPart();
  (FReader.*select)();
  const bool hasRoot = FReader.NextTag();
  FReader.PopPart();
  if (!hasRoot) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

void TXlsxRecordLoader::LoadNameDefinitions(TWorkbookGlobals& globals, const TStringList& nameDefinitions) {
  const size_t count = std::min(FNames.size(), static_cast<size_t>(nameDefinitions.Count()));
  for (size_t i = 0; i < count; ++i) AddDefinedName(globals, FNames[i], nameDefinitions[static_cast<int>(i)]);
  // Every entry is in its record now: the room goes with them, not with the loader.
  std::vector<TXlsxDefinedName>().swap(FNames);
}

void TXlsxRecordLoader::AddDefinedName(TWorkbookGlobals& globals, TXlsxDefinedName& name, u16v text) {
  const bool raise = RaiseOnProblem(FErrorActions, FRecoveryMode, TExcelFileErrorAction::RaiseOnXlsxInvalidName);
  auto trace = [&](u16v formulaText) {
    TVevoZedTrace::Write(std::make_unique<TXlsxInvalidNameError>(
        XlsMessages::GetString(TXlsErr::WorksheetNameError, name.Name, formulaText), u"", name.Name, formulaText));
  };
  if (name.SheetIndex < -1 || name.SheetIndex >= globals.Get_SheetCount()) {
    trace(text);
    return;
  }
  std::unique_ptr<TParsedTokenList> tokens;
  try {
    tokens = ParseName(globals, name.SheetIndex, text);
  } catch (const ERunTimeError&) {
    trace(text);
    if (raise) throw;
    tokens = RefError();
  }
  if (tokens == nullptr) {
    trace(text);
    tokens = RefError();
  }
  auto record = std::make_unique<TNameRecord>(TNameRecord::NameRecordId, std::move(*tokens), name.OptionFlags,
                                              name.Name, name.SheetIndex, std::move(name.Texts));
  try {
    globals.Names().AddName(std::move(record), (name.OptionFlags & 0x0004) != 0);
  } catch (const EVevoZedXlsAdapterException& e) {
    if (e.ErrorCode() != TXlsErr::InvalidNamedRange) throw;
    trace(text);
  }
}

void TXlsxRecordLoader::ReadStyles(TWorkbookGlobals& globals) {
  if (FHasStyles) RequireRoot(&TOpenXmlReader::SelectStyles);
  TXlsxStylesReader::ReadStyles(FReader, globals);
}

void TXlsxRecordLoader::ReadSST(TWorkbookGlobals& globals) {
  if (FHasSST) RequireRoot(&TOpenXmlReader::SelectSST);
  TXlsxSSTReader::ReadSST(FReader, globals);
}

void TXlsxRecordLoader::ReadSheet(u16v relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) {
  TXlsxWorksheetReader::ReadSheet(FReader, relationshipId, sheets, globals, FPendingStructRefs.get());
}

}  // namespace moravex
