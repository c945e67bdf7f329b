// The workbook's code names, writer, change-history protection, macros and the sheets' tab
// colours and enhanced protection: as the binary records give them (built byte by byte
// here, in the forms writers use), and as callers set them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;
namespace biff = testing::biff;

constexpr uint16_t WriteAccess = 0x005C, CodeName = 0x01BA, Prot4Rev = 0x01AF, Prot4RevPass = 0x01BC,
                   ObProj = 0x00D3, Protect = 0x0012, SheetExt = 0x0862, FeatHdr = 0x0867;

// A BIFF8 string with a 16-bit count, 8-bit characters.
TBytes String16(const std::string& text) {
  TBytes b;
  TBiffBuilder::Put16(b, static_cast<uint16_t>(text.size()));
  b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// The 12-byte header of the records added in later versions, with the record's own id.
TBytes FutureHeader(uint16_t id) {
  TBytes b;
  TBiffBuilder::Put16(b, id);
  b.resize(12, 0);
  return b;
}

TBytes SheetExtIndexed(uint8_t colorIndex) {
  TBytes b = FutureHeader(SheetExt);
  TBiffBuilder::Put32(b, 0x14);
  TBiffBuilder::Put32(b, colorIndex);
  return b;
}

// The long form: a palette index and an exact RGB colour beside it.
TBytes SheetExtRgb(uint8_t colorIndex, uint8_t r, uint8_t g, uint8_t bl) {
  TBytes b = FutureHeader(SheetExt);
  TBiffBuilder::Put32(b, 0x28);
  TBiffBuilder::Put32(b, colorIndex);
  TBiffBuilder::Put32(b, colorIndex);
  TBiffBuilder::Put32(b, 2);  // RGB
  b.insert(b.end(), {r, g, bl, 0});
  b.resize(b.size() + 8, 0);  // tint
  return b;
}

TBytes FeatHdrProtection(uint32_t size, uint32_t flags) {
  TBytes b = FutureHeader(FeatHdr);
  TBiffBuilder::Put16(b, 2);  // sheet protection
  b.push_back(1);
  TBiffBuilder::Put32(b, size);
  TBiffBuilder::Put32(b, flags);
  return b;
}

TBytes BoundSheet(uint32_t offset, const std::string& name) {
  TBytes b;
  TBiffBuilder::Put32(b, offset);
  b.push_back(0);
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(name.size()));
  b.push_back(0);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// A workbook of as many sheets as records lists, each sheet holding its records.
std::unique_ptr<TXlsFile> Open(const std::vector<std::pair<uint16_t, TBytes>>& globalRecords,
                               const std::vector<std::vector<std::pair<uint16_t, TBytes>>>& sheetRecords) {
  auto globals = [&](const std::vector<uint32_t>& offsets) {
    TBiffBuilder g;
    g.Bof(biff::GlobalsType);
    for (size_t k = 0; k < sheetRecords.size(); ++k)
      g.Record(biff::BoundSheet, BoundSheet(offsets[k], "S" + std::to_string(k + 1)));
    for (const auto& [id, body] : globalRecords) g.Record(id, body);
    return g.Eof();
  };
  std::vector<TBiffBuilder> sheets;
  for (const auto& records : sheetRecords) {
    TBiffBuilder s;
    s.Bof(biff::WorksheetType);
    for (const auto& [id, body] : records) s.Record(id, body);
    sheets.push_back(s.Eof());
  }
  std::vector<uint32_t> offsets(sheets.size(), 0);
  uint32_t at = static_cast<uint32_t>(globals(offsets).Position());
  for (size_t k = 0; k < sheets.size(); ++k) {
    offsets[k] = at;
    at += static_cast<uint32_t>(sheets[k].Position());
  }
  TBiffBuilder all = globals(offsets);
  for (const auto& s : sheets) all.Append(s);
  const std::string bytes = all.Compound();
  TMemoryStream stream{std::string_view(bytes)};
  auto book = std::make_unique<TXlsFile>();
  book->Open(stream);
  return book;
}

TEST(WorkbookRecords, TheGlobalsGiveWriterCodeNameChangeProtectionAndMacros) {
  TBytes access = String16("Jane Doe");
  access.resize(112, ' ');
  auto opened = Open({{WriteAccess, access},
                        {CodeName, String16("ThisWorkbook")},
                        {Prot4Rev, TBiffBuilder::Words({1})},
                        {Prot4RevPass, TBiffBuilder::Words({0xCC1A})},
                        {ObProj, {}}},
                       {{{CodeName, String16("Sheet1Code")}}});
  TXlsFile& book = *opened;
  EXPECT_EQ(Utf16ToUtf8(book.Get_WriteAccess()), "Jane Doe");
  EXPECT_EQ(Utf16ToUtf8(book.Get_SheetCodeName()), "Sheet1Code");
  EXPECT_TRUE(book.Get_SharedWorkbookProtectionOptions().SharingWithTrackChanges);
  EXPECT_TRUE(book.Get_HasSharedWorkbookPassword());
  EXPECT_TRUE(book.HasMacros());
  try {
    book.Set_SheetCodeName(u"Other");
    FAIL();
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(std::string(e.what()), "Can't rename a sheet code name on files containing macros.");
  }
  EXPECT_EQ(Utf16ToUtf8(book.Get_SheetCodeName()), "Sheet1Code");
}

TEST(WorkbookRecords, TabColoursComeExactWhenTheRecordHasRgbElseFromThePalette) {
  struct Case {
    const char* Name;
    TBytes Record;
    const char* Color;
  };
  const Case cases[] = {
      {"fixed colour index", SheetExtIndexed(2), "FFFF0000"},
      {"palette index", SheetExtIndexed(8 + 17), "FF993366"},  // default palette entry 17
      {"no colour", SheetExtIndexed(0x7F), "-"},
      {"rgb beside an index", SheetExtRgb(10, 0x1F, 0x4E, 0x79), "FF1F4E79"},
      {"too short", TBytes(14, 0), "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(testing::ViewColor(Open({}, {{{SheetExt, c.Record}}})->Get_SheetTabColor()), c.Color);
  }
}

// The records of a binary file answer the settings an XML file gives in its workbookPr,
// calcPr, fileSharing, sheetPr, sheetView, printOptions, headerFooter and breaks.
TEST(WorkbookRecords, TheWriterAndPrinterSettingsAnswerAsFromAnXmlFile) {
  constexpr uint16_t WriteProt = 0x0086, RecalcId = 0x01C1, BookExt = 0x0863, GridSet = 0x0082,
                     FilterMode = 0x009B, Sync = 0x0097, Plv = 0x088B, HeaderFooter = 0x089C, HBreaks = 0x001B,
                     Window2 = 0x023E;
  TBytes recalc = TBiffBuilder::Words({0x01C1, 0});
  TBiffBuilder::Put32(recalc, 191029);
  TBytes bookExt = FutureHeader(BookExt);
  TBiffBuilder::Put32(bookExt, 22);
  TBiffBuilder::Put32(bookExt, 4 | 2);  // filter privacy, pivot field list hidden
  bookExt.push_back(1);                 // prompted about solutions; no ink annotations
  bookExt.push_back(2 | 4);             // items published, pivot chart filter shown
  TBytes plv = FutureHeader(Plv);
  TBiffBuilder::Put16(plv, 85);
  TBiffBuilder::Put16(plv, 1 | 4);  // page layout, ruler hidden, white space hidden
  TBytes headerFooter = FutureHeader(HeaderFooter);
  headerFooter.resize(28, 0);            // the sheet's own, not a custom view's
  TBiffBuilder::Put16(headerFooter, 1 | 2);  // different odd and even, first page; not scaled nor aligned
  for (const uint16_t length : {4, 0, 5, 0}) TBiffBuilder::Put16(headerFooter, length);
  for (const char* text : {"&CEv", "&LFst"}) {
    const TBytes string = String16(text);
    headerFooter.insert(headerFooter.end(), string.begin(), string.end());
  }
  TBytes sheetExt = SheetExtRgb(10, 1, 2, 3);
  sheetExt[20] = 0x00;  // conditional formats not calculated
  sheetExt[21] = 0x01;  // not published
  TBytes window = TBiffBuilder::Words({0x06B6, 0, 0, 64, 0, 70, 90, 0, 0});
  auto opened = Open({{WriteProt, {}}, {RecalcId, recalc}, {BookExt, bookExt}},
                     {{{GridSet, TBiffBuilder::Words({0})},
                       {FilterMode, {}},
                       {Sync, TBiffBuilder::Words({4, 2})},
                       {Plv, plv},
                       {HeaderFooter, headerFooter},
                       {SheetExt, sheetExt},
                       {HBreaks, TBiffBuilder::Words({2, 6, 0, 255, 12, 1, 9})},
                       {Window2, window}}});
  TXlsFile& book = *opened;
  EXPECT_TRUE(book.Get_WriteProtected());
  EXPECT_EQ(book.Get_RecalcId(), 191029);
  TBookExtension ext;
  ext.FilterPrivacy = ext.HidePivotFieldList = ext.PromptedSolutions = ext.PublishItems = true;
  ext.ShowInkAnnotation = false;
  ext.ShowPivotChartFilter = true;
  EXPECT_EQ(book.Get_BookExtension(), ext);
  const TSheetSettings& s = book.Get_SheetSettings();
  EXPECT_FALSE(s.PrintGridLinesSet);
  EXPECT_TRUE(s.FilterMode);
  EXPECT_EQ(s.Sync, (TSheetSync{4, 2}));
  EXPECT_EQ(book.Get_SheetView().ViewType, TSheetViewType::PageLayout);
  const TPageLayoutView layout = s.PageLayoutView.value_or(TPageLayoutView());
  EXPECT_EQ(layout.Zoom, 85);
  EXPECT_FALSE(layout.ShowRuler);
  EXPECT_FALSE(layout.ShowWhiteSpace);
  EXPECT_TRUE(s.HeaderFooter.DifferentOddEven && s.HeaderFooter.DifferentFirst);
  EXPECT_FALSE(s.HeaderFooter.ScaleWithDoc || s.HeaderFooter.AlignWithMargins);
  EXPECT_EQ(s.HeaderFooter.EvenHeader, u"&CEv");
  EXPECT_EQ(s.HeaderFooter.EvenFooter, u"");
  EXPECT_EQ(s.HeaderFooter.FirstHeader, u"&LFst");
  EXPECT_FALSE(s.Published);
  EXPECT_FALSE(s.EnableFormatConditionsCalculation);
  EXPECT_EQ(s.HPageBreaks, (std::vector<TPageBreak>{{6, 0, 255}, {12, 1, 9}}));
  EXPECT_EQ(s.ZoomPageBreakPreview, 70);
  EXPECT_EQ(s.ZoomNormal, 90);
  // Without the records, the defaults an XML file without the attributes has.
  auto plain = Open({}, {{}});
  EXPECT_FALSE(plain->Get_WriteProtected());
  EXPECT_EQ(plain->Get_RecalcId(), 0);
  EXPECT_FALSE(plain->Get_BookExtension().has_value());
  const TSheetSettings& d = plain->Get_SheetSettings();
  EXPECT_TRUE(d.PrintGridLinesSet && d.Published && d.EnableFormatConditionsCalculation);
  EXPECT_FALSE(d.FilterMode || d.Sync.has_value() || d.PageLayoutView.has_value());
  EXPECT_EQ(plain->Get_SheetView().ViewType, TSheetViewType::Normal);
}

TEST(WorkbookRecords, EnhancedProtectionTellsWhatAProtectedSheetStillAllows) {
  namespace B = TSheetProtectionBits;
  // Allowed: format cells (bit 2), insert rows (6), sort (11), select unlocked cells (14).
  const uint32_t flags = 1u << 2 | 1u << 6 | 1u << 11 | 1u << 14;
  const int32_t allowed = B::FormatCells | B::InsertRows | B::Sort | B::SelectUnlockedCells;
  const int32_t actions = 0xFFF8 & ~(B::Objects | B::Scenarios);
  struct Case {
    const char* Name;
    bool Protected;
    uint32_t Size;
    int32_t Expected;
  };
  const int32_t unchanged = B::SelectLockedCells | B::SelectUnlockedCells;
  for (const Case& c : {Case{"size 4", true, 4, allowed}, Case{"size all", true, 0xFFFFFFFF, allowed},
                        Case{"other size", true, 7, unchanged}, Case{"unprotected sheet", false, 4, unchanged}}) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<uint16_t, TBytes>> records;
    if (c.Protected) records.push_back({Protect, TBiffBuilder::Words({1})});
    records.push_back({FeatHdr, FeatHdrProtection(c.Size, flags)});
    EXPECT_EQ(Open({}, {records})->Get_SheetProtectionOptions() & actions, c.Expected & actions);
  }
}

TEST(WorkbookProperties, SettersStoreTheirValuesAndNeedAnOpenFile) {
  TXlsFile book;
  EXPECT_THROW(book.Get_WriteAccess(), EVevoZedCoreException);
  EXPECT_THROW(book.Set_SheetCodeName(u"x"), EVevoZedCoreException);
  EXPECT_THROW(book.Get_SharedWorkbookProtectionOptions(), EVevoZedCoreException);
  book.Set_PreserveCreationDate(true);  // file properties need no file
  EXPECT_TRUE(book.Get_PreserveCreationDate());
  book.NewFile(2);
  EXPECT_FALSE(book.Get_PreserveCreationDate());  // an open brings its own properties
  EXPECT_FALSE(book.HasMacros());
  book.Set_SheetCodeName(u"Front");
  book.Set_ActiveSheet(2);
  EXPECT_EQ(book.Get_SheetCodeName(), u"");
  book.Set_ActiveSheet(1);
  EXPECT_EQ(book.Get_SheetCodeName(), u"Front");
  book.Set_WriteAccess(u"Somebody");
  EXPECT_EQ(book.Get_WriteAccess(), u"Somebody");
  book.Set_SharedWorkbookProtectionOptions({true, 0x1234});
  EXPECT_TRUE(book.Get_HasSharedWorkbookPassword());
  book.Set_PreserveModifiedDate(true);
  EXPECT_TRUE(book.Get_PreserveModifiedDate());
  // A copied sheet does not take the code name with it: a code name names one sheet.
  book.InsertAndCopySheets(1, 3, 1);
  book.Set_ActiveSheet(3);
  EXPECT_EQ(book.Get_SheetCodeName(), u"");
}

// The palette record: 56 entries, all black but entry 17 (1-based).
TBytes PaletteWithEntry17(uint8_t r, uint8_t g, uint8_t bl) {
  TBytes b;
  TBiffBuilder::Put16(b, 56);
  for (int k = 1; k <= 56; ++k)
    b.insert(b.end(), {k == 17 ? r : uint8_t{0}, k == 17 ? g : uint8_t{0}, k == 17 ? bl : uint8_t{0}, 0});
  return b;
}

int32_t CoreError(const std::function<void()>& action) {
  try {
    action();
  } catch (const EVevoZedCoreException& e) {
    return static_cast<int32_t>(e.ErrorCode());
  }
  return -1;
}

// Whatever tab colour a file brought, the one set is what the getter reads: as an opaque
// RGB colour, a palette entry through this workbook's own palette; the automatic colour
// removes it. Colours the workbook cannot keep are refused and leave the tab as it was.
TEST(WorkbookRecords, TabColourSetHoldsForBinaryAndXmlFiles) {
  std::vector<std::pair<std::string, std::unique_ptr<TXlsFile>>> books;
  books.emplace_back("binary, record with rgb", Open({{0x0092, PaletteWithEntry17(0x12, 0x34, 0x56)}},
                                                     {{{SheetExt, SheetExtRgb(10, 1, 2, 3)}}}));
  books.emplace_back("binary, no record", Open({{0x0092, PaletteWithEntry17(0x12, 0x34, 0x56)}}, {{}}));
  for (const char* file : {"settings.lo.xls", "settings.lo.xlsx"}) {
    auto book = std::make_unique<TXlsFile>();
    book->Open(Utf8ToUtf16(std::string(MORAVEX_FIXTURES) + "/settings/" + file));
    book->Set_ActiveSheet(2);  // the sheet with a tab colour
    ASSERT_EQ(testing::ViewColor(book->Get_SheetTabColor()), "FF1F4E79");
    books.emplace_back(file, std::move(book));
  }
  for (auto& [name, book] : books) {
    SCOPED_TRACE(name);
    // Entry 17 of each workbook's own palette: the record's, the default one, the one the
    // XML file lists (its indexedColors, item 8 + 16).
    const std::string entry17 = name.starts_with("binary") ? "FF123456"
                                : name.ends_with(".xls")   ? "FF9999FF"
                                                           : "FF000080";
    struct Case {
      TExcelColor Color;
      std::string Read;
    };
    const Case cases[] = {
        {TExcelColor::FromRgb(0xA0B0C0), "FFA0B0C0"},
        {TExcelColor::FromArgb(0x10203040), "FF203040"},  // a tab has no transparency
        {TExcelColor::FromIndex(17), entry17},
        {TExcelColor::Get_Automatic(), "-"},
        {TExcelColor::FromRgb(0x0000FF), "FF0000FF"},
    };
    for (const Case& c : cases) {
      book->Set_SheetTabColor(c.Color);
      EXPECT_EQ(testing::ViewColor(book->Get_SheetTabColor()), c.Read);
    }
    EXPECT_EQ(CoreError([&] { book->Set_SheetTabColor(TExcelColor::FromIndex(0)); }), 5);
    EXPECT_EQ(CoreError([&] { book->Set_SheetTabColor(TExcelColor::FromIndex(57)); }), 5);
    EXPECT_EQ(CoreError([&] { book->Set_SheetTabColor(TExcelColor::FromTheme(4)); }), 6);
    EXPECT_EQ(testing::ViewColor(book->Get_SheetTabColor()), "FF0000FF");
  }
  TXlsFile closed;
  EXPECT_EQ(CoreError([&] { closed.Set_SheetTabColor(TExcelColor::FromRgb(1)); }), 2);
}

}  // namespace
}  // namespace moravex
