/*
 * Tests the name switches: functions that map an element or attribute text to a TXlsxName, or to
 * Unknown. kSwitches lists each switch with every text it must accept. The tests check that each
 * text maps to a value whose XlsxNameText is that text. They also check that near-miss texts,
 * texts from other switches, prefixed names and a text built to share a known name's SwitchHash
 * all yield Unknown or a different name of the same switch. Names in a namespace are written as
 * the namespace name, a colon and the local name.
 */
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "spreadsheet/core/VevoZedHash.h"
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"

namespace moravex {
namespace {

using namespace XlsAdapterSwitch;
using Switch = TXlsxName (*)(u16v);

// One row of the table: the switch, its name for failure messages, and the texts it must accept.
struct SwitchNames {
  Switch Fn;
  const char* FnName;
  const char16_t* Names;  // separated by single spaces
};

// #fn stringizes the function name, so a failure reports which switch it came from.
#define SW(fn, names) {fn, #fn, names}
// Adjacent literals join, so MC u"Choice" becomes the namespace name, a colon and "Choice". This
// is the qualified form the switches take.
#define MC u"http://schemas.openxmlformats.org/markup-compatibility/2006:"
#define X15 u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main:"

// Every switch with every name it must know, spelled as writers spell them.
const SwitchNames kSwitches[] = {
    SW(HashReadAlternateContent, MC u"Choice " MC u"Fallback"),
    SW(HashReadFont, u"b charset color condense extend family i name outline rFont scheme shadow strike sz u "
                     u"vertAlign none single double singleAccounting doubleAccounting subscript superscript"),
    SW(HashGetFontScheme, u"major minor"),
    SW(HashLoadFromXml, u"patternFill gradientFill left right top bottom diagonal horizontal vertical"),
    SW(HashLoadPattern, u"fgColor bgColor"),
    SW(HashGetPattern, u"solid mediumGray darkGray lightGray darkHorizontal darkVertical darkDown darkUp darkGrid "
                       u"darkTrellis lightHorizontal lightVertical lightDown lightUp lightGrid lightTrellis "
                       u"gray125 gray0625"),
    SW(HashLoadGradient, u"path"),
    SW(HashReadGradientStop, u"color"),
    SW(HashGetBorderStyle, u"thin medium dashed dotted thick double hair mediumDashed dashDot mediumDashDot "
                           u"dashDotDot mediumDashDotDot slantDashDot"),
    SW(HashReadWorkbook, u"workbook"),
    SW(HashReadActualWorkbook,
       u"fileVersion fileSharing workbookPr workbookProtection bookViews sheets functionGroups externalReferences "
       u"definedNames calcPr oleSize customWorkbookViews pivotCaches smartTagPr smartTagTypes webPublishing "
       u"fileRecoveryPr webPublishObjects extLst"),
    SW(HashReadBookViews, u"workbookView"),
    SW(HashReadWindow1, u"hidden veryHidden"),
    SW(HashReadWorkbookPr, u"always never none placeholders"),
    SW(HashReadCalcPr, u"manual autoNoTable"),
    SW(HashReadSheets, u"sheet"),
    SW(HashReadDefinedNames, u"definedName"),
    SW(HashReadExternalReferences, u"externalReference"),
    SW(HashReadExt, u"{46BE6895-7355-4a93-B00E-2C351335B9C9} {79F54976-1DA5-4618-B147-4CDE4B953A38} "
                    u"{841E416B-1EF1-43b6-AB56-02D37102CBD5} {876F7934-8845-4945-9796-88D515C7AA90} "
                    u"{983426D0-5260-488c-9760-48F4B6AC55F4} {A2CB5862-8E78-49c6-8D9D-AF26E26ADB89} "
                    u"{BBE1A952-AA13-448e-AADC-164F8A28A991} {D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}"),
    SW(HashReadPivotCaches, u"pivotCache"),
    SW(HashReadPivotCachesExt, u"pivotCaches"),
    SW(HashReadSlicerCaches, u"slicerCaches " X15 u"slicerCaches"),
    SW(HashReadSlicerCache, u"slicerCache"),
    SW(HashReadTimelineCachePivotCaches, X15 u"timelineCachePivotCaches"),
    SW(HashReadTimelineCacheRefs, u"timelineCacheRefs"),
    SW(HashReadTimelineCacheRef, u"timelineCacheRef"),
    SW(HashReadXmlMap, u"MapInfo"),
    SW(HashReadMapInfo, u"Map Schema"),
    SW(HashReadMap, u"DataBinding"),
    SW(HashReadActualSST, u"si"),
    SW(HashReadStyles, u"styleSheet"),
    SW(HashReadActualStyles,
       u"numFmts fonts fills borders cellStyleXfs cellXfs cellStyles dxfs tableStyles colors"),
    SW(HashReadNumFmts, u"numFmt"),
    SW(HashReadBorders, u"border"),
    SW(HashReadCellStyles, u"cellStyle"),
    SW(HashReadColors, u"indexedColors mruColors"),
    SW(HashReadIndexedColors, u"rgbColor"),
    SW(HashReadXF, u"alignment protection"),
    SW(HashReadAlignment, u"general left center right fill justify centerContinuous distributed top bottom"),
    SW(HashReadDxf, u"font numFmt fill alignment protection border"),
    SW(HashReadTableStyles, u"tableStyle"),
    SW(HashReadTableStyle, u"tableStyleElement"),
    SW(HashGetTableStyleType,
       u"wholeTable headerRow totalRow firstColumn lastColumn firstRowStripe secondRowStripe firstColumnStripe "
       u"secondColumnStripe firstHeaderCell lastHeaderCell firstTotalCell lastTotalCell firstSubtotalColumn "
       u"secondSubtotalColumn thirdSubtotalColumn firstSubtotalRow secondSubtotalRow thirdSubtotalRow blankRow "
       u"firstColumnSubheading secondColumnSubheading thirdColumnSubheading firstRowSubheading "
       u"secondRowSubheading thirdRowSubheading pageFieldLabels pageFieldValues"),
    SW(HashReadSheet,
       u"worksheet chartsheet dialogsheet sheetPr dimension sheetViews sheetFormatPr cols sheetData sheetCalcPr "
       u"sheetProtection protectedRanges scenarios autoFilter sortState dataConsolidate customSheetViews "
       u"mergeCells phoneticPr conditionalFormatting dataValidations hyperlinks printOptions pageMargins "
       u"pageSetup headerFooter rowBreaks colBreaks customProperties cellWatches ignoredErrors smartTags drawing "
       u"legacyDrawing legacyDrawingHF picture oleObjects controls webPublishItems tableParts extLst hidden "
       u"veryHidden"),
    SW(HashReadSheetPr, u"tabColor outlinePr pageSetUpPr"),
    SW(HashReadSheetViews, u"sheetView"),
    SW(HashReadSheetView, u"pane selection pivotSelection"),
    SW(HashReadPane, u"frozen frozenSplit"),
    SW(HashGetPanePosition, u"bottomLeft bottomRight topRight"),
    SW(HashReadMergeCells, u"mergeCell"),
    SW(HashReadHyperlinks, u"hyperlink"),
    SW(HashReadHeaderFooter, u"oddHeader oddFooter evenHeader evenFooter firstHeader firstFooter"),
    SW(HashReadOleObjects, u"oleObject"),
    SW(HashReadProtectedRanges, u"protectedRange"),
    SW(HashGetPrintErrors, u"displayed blank dash NA"),
    SW(HashReadSlicers, u"slicerList"),
    SW(HashReadSlicerList, u"slicer"),
    SW(HashReadTimelines, u"timelineRefs"),
    SW(HashReadTimelineRefs, u"timelineRef"),
    SW(HashReadPivotTablePart, u"pivotTableDefinition"),
    SW(HashGetFormula, u"shared array dataTable"),
    SW(HashSetFormulaValue, u"b d e s str inlineStr"),
    SW(HashCreateHasher, u"SHA256 SHA512"),
    SW(HashReadAgileCipherParams, u"ChainingModeCBC ChainingModeCFB"),
    SW(HashIsNameBuiltIn, u"Consolidate_Area Auto_Open Auto_Close Extract Database Criteria Print_Area "
                          u"Print_Titles Recorder Data_Form"),
    SW(HashGetFileFormat, u".xls .xlt .xlsx .xltx .xlsm .xltm .csv .txt .pxl"),
    SW(HashGetFileIsTemplate, u".xls .xlt .xlsx .xltx .xlsm .xltm"),
};

// Splits on single spaces. For "a b": the first find gives 1 and pushes "a", then start becomes 2.
// The next find fails and is clamped to 3, which pushes "b", and start becomes 4, ending the loop.
// An empty input yields one empty text.
std::vector<u16v> Split(u16v names) {
  std::vector<u16v> out;
  for (size_t start = 0; start <= names.size();) {
    const size_t end = std::min(names.find(u' ', start), names.size());
    out.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Each name gives a case whose text is that name, so the reader's branches tell every name
// apart, and a name shared by two switches (left, hidden, b ...) gives both the same case.
TEST(XlsAdapterSwitchTest, EverySwitchKnowsItsNames) {
  // A name that several switches share must map to the same TXlsxName in each, because the check
  // goes through the one XlsxNameText.
  for (const SwitchNames& sw : kSwitches)
    for (u16v name : Split(sw.Names)) {
      const TXlsxName found = sw.Fn(name);
      EXPECT_NE(found, TXlsxName::Unknown) << sw.FnName << " " << Utf16ToUtf8(name);
      EXPECT_EQ(XlsxNameText(found), name) << sw.FnName;
    }
  // "left" is a name in both the fill-and-border switch and the alignment switch, so both return
  // the same value.
  EXPECT_EQ(HashLoadFromXml(u"left"), HashReadAlignment(u"left"));
  EXPECT_EQ(HashReadWindow1(u"hidden"), TXlsxName::hidden);
  // "double" is a reserved word, so its enumerator carries a trailing underscore while its text
  // stays "double".
  EXPECT_EQ(HashGetBorderStyle(u"double"), TXlsxName::double_);
  EXPECT_EQ(HashReadAlternateContent(MC u"Choice"), TXlsxName::mc_Choice);
}

// Texts a name differs from by one letter, by letter case or by its length: each is either
// Unknown or exactly another name of the same switch, never the name it was made from.
TEST(XlsAdapterSwitchTest, NearMissesNeverMatchTheName) {
  for (const SwitchNames& sw : kSwitches)
    for (u16v name : Split(sw.Names)) {
      // The variants are: the first unit dropped, the last dropped, "x" appended, "x" prepended,
      // and a trailing space. For a one-unit name, the first two variants are empty.
      std::vector<u16> variants = {u16(name.substr(1)), u16(name.substr(0, name.size() - 1)),
                                   u16(name) + u"x", u16(u"x").append(name), u16(name) + u" "};
      for (size_t k = 0; k < name.size(); ++k) {
        u16 changed(name);
        // Raising one unit by 1 can land on another name. For example, "d" becomes "e" in
        // HashSetFormulaValue. That is why a variant may match a different name of the same
        // switch.
        changed[k] = static_cast<char16_t>(changed[k] + 1);
        variants.push_back(changed);
        const char16_t c = name[k];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
          u16 flipped(name);
          // XOR with 0x20 swaps ASCII letter case, so "b" becomes "B". This is done only for
          // letters, so punctuation such as "{", "-" or ":" is never turned into another character
          // this way.
          flipped[k] = static_cast<char16_t>(c ^ 0x20);
          variants.push_back(flipped);
        }
      }
      for (const u16& v : variants) {
        const TXlsxName found = sw.Fn(v);
        // No variant equals the name it came from, so matching the variant's own text is never a
        // match on the original name.
        EXPECT_TRUE(found == TXlsxName::Unknown || XlsxNameText(found) == v)
            << sw.FnName << " took " << Utf16ToUtf8(v) << " for " << Utf16ToUtf8(XlsxNameText(found));
      }
    }
}

TEST(XlsAdapterSwitchTest, UnknownTexts) {
  struct Case {
    Switch Fn;
    const char16_t* Text;
  };
  // Each entry is a text that its switch must reject.
  const Case cases[] = {
      {HashReadActualSST, u"SI"},
      {HashReadDxf, u"Fill"},
      {HashReadSheet, u"sheetdata"},
      {HashSetFormulaValue, u"S"},
      {HashReadExt, u"{46be6895-7355-4a93-b00e-2c351335b9c9}"},
      {HashGetFileFormat, u".XLSX"},  // callers lower-case the extension
      // Extension elements are named by namespace name, never by prefix, and only in the
      // namespace the switch lists.
      {HashReadAlternateContent, u"Choice"},
      {HashReadAlternateContent, u"mc:Choice"},
      {HashReadAlternateContent, u"http://schemas.openxmlformats.org/markup-compatibility/2006/:Choice"},
      {HashReadSlicerCaches, u"x15:slicerCaches"},
      {HashReadSlicerCaches, u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main:slicerCaches"},
      {HashReadTimelineCachePivotCaches, u"timelineCachePivotCaches"},
      // A name of one switch is no name of another.
      {HashReadFont, u"fill"},
      {HashReadSheets, u"sheetData"},
      {HashReadAlignment, u"diagonal"},
      {HashGetFileIsTemplate, u".csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Fn(c.Text), TXlsxName::Unknown) << Utf16ToUtf8(c.Text);

  // The hash of an empty text is 0. Every switch must still map the empty text to Unknown.
  EXPECT_EQ(SwitchHash(u""), 0);
  for (const SwitchNames& sw : kSwitches) EXPECT_EQ(sw.Fn(u""), TXlsxName::Unknown) << sw.FnName;
}

// Modular inverse of an odd number modulo 2^32 (Newton's iteration).
uint32_t Inverse(uint32_t a) {
  // For odd a, a*a ≡ 1 mod 8, so x = a is already right in its low 3 bits. Each step doubles the
  // correct bits: 3, 6, 12, 24, 48. After 5 steps all 32 bits are right. An even a has no inverse.
  uint32_t x = a;
  for (int k = 0; k < 5; ++k) x *= 2 - a * x;
  return x;
}
// r must be from 1 to 31, because a shift by 32 is undefined. The callers pass 13 and 15.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
uint32_t Rotr(uint32_t x, int r) { return (x >> r) | (x << (32 - r)); }

// A 4-unit text "ab??" with the hash of the 4-unit target: the hash of a fixed first block
// is invertible in the second block.
u16 CollidingText(u16v target) {
  // The steps below run the hash backwards, from its result to the mixed second block.
  uint32_t h = static_cast<uint32_t>(SwitchHash(target));
  // For 32-bit values, x ^ (x >> 16) is its own inverse.
  h ^= h >> 16;  // undo the final mix
  h *= Inverse(0xC2B2AE35u);
  // This undoes x ^ (x >> 13): the second shift by 26 removes the bits that the first correction
  // brings back.
  h ^= (h >> 13) ^ (h >> 26);
  h *= Inverse(0x85EBCA6Bu);
  h ^= h >> 16;
  // Four UTF-16 units are 8 bytes, and this undoes the XOR of that length into the state.
  h ^= 8;  // the byte length
  // The first block is "ab" packed as two 16-bit units. It is mixed forward to the state it leaves
  // before the second block.
  const uint32_t firstBlock = (uint32_t(u'a') | uint32_t(u'b') << 16) * 0xCC9E2D51u;
  const uint32_t first = Rotl(Rotl(firstBlock, 15) * 0x1B873593u, 13) * 5 + 0xE6546B64u;
  // Subtracting the added constant, multiplying by the inverse of 5 and rotating back gives the
  // state after the second block was XORed in. XOR with first then leaves the mixed second block.
  const uint32_t m = Rotr((h - 0xE6546B64u) * Inverse(5), 13) ^ first;
  const uint32_t k = Rotr(m * Inverse(0x1B873593u), 15) * Inverse(0xCC9E2D51u);
  // The second block splits into the last two units, low half first, matching how "ab" was packed
  // in the first block.
  return u16{u'a', u'b', static_cast<char16_t>(k & 0xFFFF), static_cast<char16_t>(k >> 16)};
}

// An element whose name merely shares the hash of a known one is passed over, not read as
// that element.
TEST(XlsAdapterSwitchTest, HashCollisionIsNoMatch) {
  // Both names are four units long, the only length CollidingText supports.
  for (u16v name : {u16v(u"fill"), u16v(u"font")}) {
    const u16 fake = CollidingText(name);
    ASSERT_NE(fake, name);
    ASSERT_EQ(SwitchHash(fake), SwitchHash(name));
    EXPECT_EQ(HashReadDxf(fake), TXlsxName::Unknown);
    EXPECT_NE(HashReadDxf(name), TXlsxName::Unknown);
  }
}

// The qualified names in the tables are built from the same namespace names the reader
// resolves prefixes to.
TEST(XlsAdapterSwitchTest, QualifiedNamesUseTheNamespaceNames) {
  // The expected texts are built from the namespace constants, not from literals, so the tables
  // and the namespace resolution must agree.
  EXPECT_EQ(XlsxNameText(TXlsxName::mc_Choice),
            u16(TOpenXmlNamespaces::MarkupCompatibilityNamespace) + u":Choice");
  EXPECT_EQ(XlsxNameText(TXlsxName::mc_Fallback),
            u16(TOpenXmlNamespaces::MarkupCompatibilityNamespace) + u":Fallback");
  EXPECT_EQ(XlsxNameText(TXlsxName::x15_slicerCaches),
            u16(TOpenXmlNamespaces::Spreadsheet2013Namespace) + u":slicerCaches");
  EXPECT_EQ(XlsxNameText(TXlsxName::x15_timelineCachePivotCaches),
            u16(TOpenXmlNamespaces::Spreadsheet2013Namespace) + u":timelineCachePivotCaches");
}

}  // namespace
}  // namespace moravex
