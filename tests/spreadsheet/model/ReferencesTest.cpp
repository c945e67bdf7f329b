/*
 * Tests the external-reference model. It covers SUPBOOK bodies (kind, book name, sheet names,
 * cached values), EXTERNNAME bodies, and EXTERNSHEET entry lists, including lists split over
 * CONTINUE records. It also covers the sheet and name text that TReferences gives formulas, the
 * references created while parsing, and IsValidRangeName. Bodies are built by hand in the
 * little-endian layout a file stores. The fixture's workbook has four sheets, with SUPBOOK 0 as
 * its own book and SUPBOOK 1 as an external book, so each entry {supbook, first sheet, last sheet}
 * resolves against those two. Damaged input is checked through the numbered reader errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/model/SheetDirectory.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// ---- bodies as a file stores them, built by hand ----

void Word(TBytes& b, int v) {
  // Little-endian: the low byte goes first, then the high byte.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A BIFF8 string with a 2-byte count and 8-bit characters.
void Str16(TBytes& b, u16v s) {
  Word(b, static_cast<int>(s.size()));
  // An option byte of 0 stores the characters as 8-bit, so each char16_t is cut to its low byte.
  // Only names within that range come back unchanged.
  b.push_back(0);
  for (char16_t c : s) b.push_back(static_cast<uint8_t>(c));
}

// Builds an external book's SUPBOOK body: the sheet count, the encoded book name, then each sheet
// name. A non-negative ctab replaces the stored count, so a body can announce more sheets than it
// holds, or with 0 announce none.
TBytes ExternalBookBody(u16v encodedName, const std::vector<u16v>& sheets, int ctab = -1) {
  TBytes b;
  Word(b, ctab < 0 ? static_cast<int>(sheets.size()) : ctab);
  Str16(b, encodedName);
  for (u16v s : sheets) Str16(b, s);
  return b;
}

std::unique_ptr<TSupBookRecord> SupBook(TBytes body) {
  return std::make_unique<TSupBookRecord>(TSupBookRecord::RecordId, std::move(body));
}

// Builds an EXTERNSHEET body: the entry count, then six bytes per entry (SUPBOOK index, first
// sheet, last sheet), which is the order the TExternRef fields are checked in below.
TBytes EntriesBody(const std::vector<std::array<int, 3>>& entries) {
  TBytes b;
  Word(b, static_cast<int>(entries.size()));
  for (const auto& e : entries)
    for (int v : e) Word(b, v);
  return b;
}

// The defined names of a workbook, as the name list answers.
struct TFakeNames : INameQueries {
  struct TName {
    u16 Text, Xlsx;
    int32_t Sheet;
  };
  // Each query's index i is the position in Names. A Sheet of -1 gives a name with no sheet, and a
  // sheet index past the workbook reads #REF!, as LocalDefinedNames checks.
  std::vector<TName> Names;
  int32_t DefinedNameCount() const override { return static_cast<int32_t>(Names.size()); }
  u16 DefinedNameText(int32_t i) const override { return Names[static_cast<size_t>(i)].Text; }
  u16 DefinedNameXlsxInternalText(int32_t i) const override { return Names[static_cast<size_t>(i)].Xlsx; }
  int32_t DefinedNameSheet(int32_t i) const override { return Names[static_cast<size_t>(i)].Sheet; }
};

// A workbook of four sheets with a local SUPBOOK and an external book C:\dir\Book.xls
// holding one sheet Data.
class ReferencesTest : public ::testing::Test {
 protected:
  // The sheets go in as BOUNDSHEET records so that sheet indexes resolve to these names. The
  // SUPBOOKs are added in the order the entries' first word relies on: the own book, whose first
  // word is the sheet count 4, then the external book.
  ReferencesTest() {
    for (u16v name : {u"Sheet1", u"Sheet2", u"Sheet3", u"Data"})
      Sheets.AddFromFile(std::make_unique<TBoundSheetRecord>(0, name, 0u));
    Globals.Sheets = &Sheets;
    Globals.Names = &Names;
    Globals.FileName = u"book.xls";
    Refs.AddSupBook(SupBook({4, 0, 1, 4}));
    Refs.AddSupBook(SupBook(ExternalBookBody(u"\x01\x01" u"Cdir\x03" u"Book.xls", {u"Data"})));
  }

  // Adds an EXTERNSHEET of these entries and gives the index of the first of them.
  int32_t AddEntries(const std::vector<std::array<int, 3>>& entries) {
    // Entries from all EXTERNSHEET records are appended to one list, so the new ones start at the
    // count taken before the add.
    const int32_t first = Refs.Get_ExternRefsCount();
    Refs.AddExternRef(TExternSheetRecord(TExternSheetRecord::RecordId, EntriesBody(entries)));
    return first;
  }

  u16 SheetText(const std::array<int, 3>& entry, bool xlsx = false, bool keepFileNames = false) {
    return Refs.GetSheetName(AddEntries({entry}), Globals, xlsx, keepFileNames, true);
  }

  TBoundSheetList Sheets;
  TFakeNames Names;
  TReferenceGlobals Globals;
  TReferences Refs;
};

// ---- SUPBOOK kinds and file names ----

TEST(SupBookRecordTest, KindsAndBookNamesFromBodies) {
  struct TCase {
    TBytes Body;
    bool Local, Addin;
    u16 Book;
  };
  // Local and add-in books have no book name. An encoded name decodes to its path, a name without
  // the encoded mark is kept as stored, and a DDE name stored with a count of 0 keeps its
  // separator character.
  const TCase cases[] = {
      {{2, 0, 1, 4}, true, false, u""},
      {{1, 0, 1, 0x3A}, false, true, u""},
      {ExternalBookBody(u"\x01\x01" u"Cdir\x03" u"Book.xls", {u"Data"}), false, false, u"C:\\dir\\Book.xls"},
      {ExternalBookBody(u"\x01" u"Book.xls", {}), false, false, u"Book.xls"},
      {ExternalBookBody(u"\x02", {u"Data"}), false, false, u""},  // this workbook
      {ExternalBookBody(u16v(u"\0x", 2), {}), false, false, u""},
      {ExternalBookBody(u"Book.xls", {}), false, false, u"Book.xls"},  // stored unencoded
      {ExternalBookBody(u"calc\x03" u"topic", {}, 0), false, false, u"calc\x03topic"},  // a DDE link
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TSupBookRecord book(TSupBookRecord::RecordId, cases[i].Body);
    EXPECT_EQ(book.IsLocal(), cases[i].Local) << i;
    EXPECT_EQ(book.IsAddin(), cases[i].Addin) << i;
    EXPECT_EQ(book.BookName(), cases[i].Book) << i;
    // NeedsSavingXlsx is expected to follow exactly whether the book has a name.
    EXPECT_EQ(book.NeedsSavingXlsx(), !cases[i].Book.empty()) << i;
  }
  // Five bytes are no own-workbook marker, whatever the word at 2.
  EXPECT_FALSE(TSupBookRecord(TSupBookRecord::RecordId, TBytes{2, 0, 1, 4, 0}).IsLocal());
  // For the own-workbook body, SheetCount reads the first word.
  EXPECT_EQ(TSupBookRecord(TSupBookRecord::RecordId, TBytes{2, 0, 1, 4}).SheetCount(), 2);
}

TEST(SupBookRecordTest, FileNamesEncodeAndDecode) {
  struct TCase {
    u16 Name, Encoded;
  };
  const TCase cases[] = {
      {u"Book.xls", u"\x01" u"Book.xls"},
      {u"C:\\dir\\Book.xls", u"\x01\x01" u"Cdir\x03" u"Book.xls"},
      {u"\\\\server\\share\\Book.xls", u"\x01\x01@server\x03share\x03" u"Book.xls"},
      {u"\\dir\\Book.xls", u"\x01\x02" u"dir\x03" u"Book.xls"},
      {u"..\\..\\up\\Book.xls", u"\x01\x04\x04" u"up\x03" u"Book.xls"},
      {u"dir\\..\\Book.xls", u"\x01" u"dir\x03\x04" u"Book.xls"},
  };
  for (const TCase& c : cases) {
    const u16 encoded = TSupBookRecord::EncodeFileName(c.Name);
    EXPECT_EQ(encoded, c.Encoded) << Utf16ToUtf8(c.Name);
    // The first character only says "encoded"; the rest decodes to the name.
    EXPECT_EQ(TSupBookRecord::DecodeFileName(u16v(encoded).substr(1)), c.Name) << Utf16ToUtf8(c.Name);
  }
  // Forward slashes encode the same way as backslashes.
  EXPECT_EQ(TSupBookRecord::EncodeFileName(u"C:/dir/Book.xls"), TSupBookRecord::EncodeFileName(u"C:\\dir\\Book.xls"));
  // An empty name encodes to a single zero character.
  EXPECT_EQ(TSupBookRecord::EncodeFileName(u""), u16(1, u'\0'));
  EXPECT_EQ(TSupBookRecord::DecodeFileName(u"\x05" u"a\x1F" u"b"), u"ab");  // other control characters vanish
}

// The handler collects each recovery error reported while the sheet names are read. The earlier
// enabled state is put back at the end, so later tests run as before.
TEST(SupBookRecordTest, UnreadableSheetNamesReadInvalidAndAreReported) {
  std::vector<int32_t> problems;
  std::vector<u16> files;
  const bool wasEnabled = TVevoZedTrace::Enabled();
  TVevoZedTrace::SetEnabled(true);
  TVevoZedTrace::SetHandler([&](const TVevoZedErrorInfo& info) {
    // The reference cast throws std::bad_cast out of the handler if any other error type is
    // reported.
    const auto& invalid = dynamic_cast<const TRecoveryInvalidNameError&>(info);
    problems.push_back(static_cast<int32_t>(info.Error));
    problems.push_back(invalid.SheetNumber);
    files.push_back(invalid.FileName);
  });
  // Two sheets announced, one stored.
  const TSupBookRecord book(TSupBookRecord::RecordId, ExternalBookBody(u"\x01" u"b.xls", {u"One"}, 2));
  TReferenceGlobals globals;
  globals.FileName = u"mine.xls";
  EXPECT_EQ(book.SheetName(0, globals), u"One");
  EXPECT_EQ(book.SheetName(1, globals), u"INVALID");
  EXPECT_EQ(book.SheetName(2, globals), u"#REF!");
  EXPECT_EQ(book.SheetName(-1, globals), u"#REF!");
  TVevoZedTrace::SetHandler(nullptr);
  TVevoZedTrace::SetEnabled(wasEnabled);
  // Only the announced but missing sheet 1 was reported, with the one-based sheet number 2 and the
  // name of the reading workbook rather than the linked book's. The #REF! reads report nothing.
  EXPECT_EQ(problems, (std::vector<int32_t>{0x600, 2}));
  EXPECT_EQ(files, std::vector<u16>{u"mine.xls"});
}

TEST(SupBookRecordTest, BuiltBodiesAndSheetLimit) {
  // The '/' in the sheet name is stored as '_'. EnsureExternalSheet matches without regard to
  // case, so MY_DATA finds sheet 0 while a new name is appended as sheet 1, and an empty name
  // gives BookItself.
  const auto book = TSupBookRecord::CreateExternalRef(u"C:\\dir\\Book.xls", u"My/Data");
  EXPECT_EQ(book->Data(), ExternalBookBody(u"\x01\x01" u"Cdir\x03" u"Book.xls", {u"My_Data"}));
  EXPECT_EQ(book->EnsureExternalSheet(u"MY_DATA"), 0);
  EXPECT_EQ(book->EnsureExternalSheet(u"Other"), 1);
  EXPECT_EQ(book->SheetCount(), 2);
  EXPECT_EQ(book->EnsureExternalSheet(u""), TSupBookRecord::BookItself);
  EXPECT_EQ(TSupBookRecord::CreateLocal(3)->Data(), (TBytes{3, 0, 1, 4}));
  EXPECT_TRUE(TSupBookRecord::CreateAddin()->IsAddin());
  EXPECT_EQ(TSupBookRecord::CreateOleOrDdeLink(u"calc", u"x.ods")->BookName(), u"calc\x03\x01x.ods");

  const auto many = TSupBookRecord::CreateExternalRef(u"b.xls", u"");
  EXPECT_EQ(many->SheetCount(), 0);
  // Filling the book up to MaxSheets is accepted; one sheet more raises reader error 51.
  std::vector<u16> names(TSupBookRecord::MaxSheets, u"s");
  many->AddExternalSheets(names);
  EXPECT_EQ(many->SheetCount(), TSupBookRecord::MaxSheets);
  EXPECT_EQ(ReaderErrorCode([&] { many->AddExternalSheets({u"one more"}); }), 51);
}

TEST(SupBookRecordTest, CachedValuesPerSheet) {
  TSupBookRecord book(TSupBookRecord::RecordId, ExternalBookBody(u"\x01" u"b.xls", {}));
  EXPECT_EQ(book.SheetData(), nullptr);
  // A sheet's cache is created on the first GetSheet for an index from 0 to MaxSheet, and the same
  // object comes back afterwards. Outside that range the answer is null.
  TExternalSheetData* last = book.GetSheet(TSheetDataSet::MaxSheet);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(book.GetSheet(TSheetDataSet::MaxSheet), last);
  EXPECT_EQ(book.GetSheet(TSheetDataSet::MaxSheet + 1), nullptr);
  EXPECT_EQ(book.GetSheet(-1), nullptr);
  last->Add(3, 4, std::make_unique<TNumberRecord>(1.5));
  last->Add(3, 4, std::make_unique<TNumberRecord>(2.5));  // the same cell: replaced
  last->Add(4, 3, std::make_unique<TNumberRecord>(7.0));
  // Cells are keyed by row and column, so (3,4) and (4,3) are separate cells, and the replaced one
  // still counts once.
  EXPECT_EQ(last->Count(), 2);
  EXPECT_EQ(dynamic_cast<const TNumberRecord&>(*last->Get(3, 4)).Value(), 2.5);
  EXPECT_EQ(last->Get(0, 0), nullptr);
}

// ---- EXTERNNAME ----

TEST(ExternNameRecordTest, BuiltBodiesAndShortBodies) {
  const auto addin = TExternNameRecord::CreateAddin(u"MYFUNC");
  EXPECT_EQ(addin->Data(), (TBytes{0, 0, 0, 0, 0, 0, 6, 0, 'M', 'Y', 'F', 'U', 'N', 'C', 2, 0, 0x1C, 0x17}));
  const auto name = TExternNameRecord::CreateExternName(3, u"Rate");
  EXPECT_EQ(name->Get_SheetIndexInOtherFile(), 3);
  EXPECT_EQ(name->Get_Name(), u"Rate");
  EXPECT_EQ(name->Data().size(), 7u + 5u + 2u);  // fixed part, name, empty formula

  const auto ole = TExternNameRecord::CreateOleLink(u"item", true, true, false);
  EXPECT_EQ(ole->Get_OptionFlags(), 0xFFF2);
  EXPECT_FALSE(ole->Get_IsDdeLink());
  const auto dde = TExternNameRecord::CreateDdeLink(u"item", true, false, true);
  EXPECT_EQ(dde->Get_OptionFlags(), 0x7FEC);
  EXPECT_TRUE(dde->Get_IsDdeLink());

  // Bodies of 0 and 6 bytes are shorter than the 7-byte fixed part, so reading the name fails with
  // error 14.
  for (const TBytes& body : {TBytes{}, TBytes{0, 0, 0, 0, 0, 0}})
    EXPECT_EQ(ReaderErrorCode([&] { TExternNameRecord(0x23, body).Get_Name(); }), 14);
  // A 16-bit name running past the body.
  EXPECT_EQ(ReaderErrorCode([] { TExternNameRecord(0x23, TBytes{0, 0, 0, 0, 0, 0, 3, 1, 'a', 0}).Get_Name(); }), 14);
}

// ---- EXTERNSHEET loading ----

TEST_F(ReferencesTest, EntriesRunAcrossContinueRecords) {
  // Three entries; the second is split 4 bytes / 2 bytes across the CONTINUE boundary.
  const TBytes all = EntriesBody({{0, 1, 2}, {1, 0, 0}, {0, 3, 3}});
  // The 12 bytes hold the count (2), the first entry (6) and the first 4 bytes of the second
  // entry. The rest of that entry sits in the CONTINUE record, and AddExternRef must read across
  // the boundary.
  TExternSheetRecord record(TExternSheetRecord::RecordId, TBytes(all.begin(), all.begin() + 12));
  record.AddContinue(std::make_unique<TContinueRecord>(0x003C, TBytes(all.begin() + 12, all.end())));
  Refs.AddExternRef(record);
  ASSERT_EQ(Refs.Get_ExternRefsCount(), 3);
  // Entry 1 points at SUPBOOK 1, the external book, and entry 2 at sheet 3 of this workbook.
  EXPECT_EQ(Refs.GetSheetName(1, Globals, false, false, false), u"'C:\\dir\\[Book.xls]Data'!");
  EXPECT_EQ(Refs.GetSheetName(2, Globals, false, false, false), u"Data!");
}

TEST_F(ReferencesTest, ALongEntryListSpansRecords) {
  // As a writer splits 1,400 entries: 1,370 fill the first record (8,222 bytes).
  std::vector<std::array<int, 3>> entries;
  for (int i = 0; i < 1400; ++i) entries.push_back({i % 2, i, i + 1});
  const TBytes all = EntriesBody(entries);
  // 2 + 1370 * 6 = 8222 bytes, so the split falls on an entry boundary. The checked entries 1369
  // and 1370 sit on either side of it, and 1399 is the last entry.
  const size_t firstSize = 2 + 1370 * 6;
  TExternSheetRecord record(TExternSheetRecord::RecordId, TBytes(all.begin(), all.begin() + firstSize));
  record.AddContinue(std::make_unique<TContinueRecord>(0x003C, TBytes(all.begin() + firstSize, all.end())));
  Refs.AddExternRef(record);
  ASSERT_EQ(Refs.Get_ExternRefsCount(), 1400);
  for (int i : {0, 1369, 1370, 1399}) {
    const TExternRef& e = Refs.ExternRefs().Get_Item(i);
    EXPECT_EQ(e.SupBook, i % 2) << i;
    EXPECT_EQ(e.FirstSheet, i) << i;
    EXPECT_EQ(e.LastSheet, i + 1) << i;
  }
}

TEST_F(ReferencesTest, DamagedEntryListsAndNamesBeforeAnyBook) {
  TBytes shortBody = EntriesBody({{0, 1, 1}, {0, 2, 2}});
  // Dropping one byte leaves the second entry five bytes long.
  shortBody.pop_back();
  EXPECT_EQ(ReaderErrorCode([&] { Refs.AddExternRef(TExternSheetRecord(0x17, shortBody)); }), 14);
  // A single byte cannot even hold the count.
  EXPECT_EQ(ReaderErrorCode([&] { Refs.AddExternRef(TExternSheetRecord(0x17, TBytes{5})); }), 14);
  EXPECT_EQ(Refs.Get_ExternRefsCount(), 0);  // nothing of a damaged record is kept

  TReferences empty;
  // With no SUPBOOK loaded, adding an EXTERNNAME fails with reader error 4.
  EXPECT_EQ(ReaderErrorCode([&] { empty.AddExternName(TExternNameRecord::CreateExternName(0, u"x")); }), 4);
}

// ---- sheet part of a reference as formula text ----

TEST_F(ReferencesTest, SheetTextOfEntries) {
  struct TCase {
    std::array<int, 3> Entry;
    bool Xlsx;
    u16 Text;
  };
  // Sheet ranges are quoted, and an index past the workbook's sheets becomes a quoted #REF!. Sheet
  // 0xFFFE in XLSX text leaves only "!". An external book appears with its full path in the normal
  // form but as a bracketed number in XLSX text.
  const TCase cases[] = {
      {{0, 1, 2}, false, u"'Sheet2:Sheet3'!"},
      {{0, 3, 3}, false, u"Data!"},
      {{0, 3, 3}, true, u"Data!"},
      {{0, 4, 4}, false, u"'#REF!'!"},  // past the workbook's sheets
      {{0, 0xFFFF, 0xFFFF}, false, u"'#REF!'!"},
      {{0, 0xFFFE, 0xFFFE}, true, u"!"},  // the book itself
      {{1, 0, 0}, false, u"'C:\\dir\\[Book.xls]Data'!"},
      {{1, 0, 0}, true, u"[1]Data!"},
      {{1, 5, 5}, false, u"'C:\\dir\\[Book.xls]#REF!'!"},
      // A SUPBOOK the file does not have: no book part at all.
      {{7, 0, 0}, false, u"'#REF!'!"},
      {{7, 0, 0}, true, u"'#REF!'!"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SheetText(c.Entry, c.Xlsx), c.Text) << c.Entry[0] << " " << c.Entry[1] << " " << c.Xlsx;
  // Keeping file names gives the normal form also when XLSX text is asked for.
  EXPECT_EQ(SheetText({1, 0, 0}, true, true), u"'C:\\dir\\[Book.xls]Data'!");

  u16 first = u"x", last = u"y";
  // When the entry's SUPBOOK is missing, both names are set to #REF!. A local range gives its
  // first and last sheet names separately.
  Refs.GetSheetNames(AddEntries({{7, 0, 1}}), Globals, first, last);
  EXPECT_EQ(first, u"#REF!");
  EXPECT_EQ(last, u"#REF!");
  Refs.GetSheetNames(AddEntries({{0, 0, 3}}), Globals, first, last);
  EXPECT_EQ(first, u"Sheet1");
  EXPECT_EQ(last, u"Data");
}

TEST_F(ReferencesTest, XlsxBookNumbersCountOnlySavedLinks) {
  // SUPBOOK 2 is an add-in and SUPBOOK 3 a second external book. Neither the add-in nor the own
  // book counts toward XLSX book numbers, so SUPBOOK 3 is written as [2].
  Refs.AddSupBook(TSupBookRecord::CreateAddin());
  Refs.AddSupBook(SupBook(ExternalBookBody(u"\x01" u"Two.xls", {u"S"})));
  EXPECT_EQ(SheetText({3, 0, 0}, true), u"[2]S!");
  EXPECT_EQ(SheetText({3, 0, 0}, false), u"[Two.xls]S!");
  EXPECT_EQ(Refs.GetSheetName(0, u"", Globals, true), u"[0]!");
}

TEST_F(ReferencesTest, IndexErrorsAndDamagedBooks) {
  // The list has one entry, so index e + 1 = 1 is past it, and the message quotes that index with
  // the valid range 0-0.
  const int32_t e = AddEntries({{0, 0, 0}});
  try {
    Refs.GetSheetName(e + 1, Globals, false, false, false);
    FAIL();
  } catch (const EVevoZedXlsAdapterException& ex) {
    EXPECT_EQ(ex.ErrorCode(), TXlsErr::PropertyIndexOutOfRange);
    EXPECT_STREQ(ex.what(), "The index \"1\" of the property \"Sheet Reference\" is not in the range 0-0");
  }
  u16 a, b;
  // The other lookups also reject indexes with no entry, with reader error 31, and GetSupBook(-1)
  // throws a std::exception.
  EXPECT_EQ(ReaderErrorCode([&] { Refs.GetSheetNames(5, Globals, a, b); }), 31);
  EXPECT_EQ(ReaderErrorCode([&] { Refs.IsLocalSheet(1); }), 31);
  EXPECT_EQ(ReaderErrorCode([&] { Refs.IsAddinSheet(1); }), 31);
  EXPECT_THROW(Refs.GetSupBook(-1), std::exception);

  // A SUPBOOK under 2 bytes and an EXTERNNAME under 7 bytes fail the formula text that reads
  // them with "Error reading record".
  Refs.AddSupBook(SupBook({1}));
  Refs.AddExternName(std::make_unique<TExternNameRecord>(0x23, TBytes{0, 0, 1, 0}));
  // Entry {2,0,0} points at the one-byte SUPBOOK 2, and name 0 is the four-byte EXTERNNAME, so
  // both the sheet text and the name read short data.
  const int32_t damaged = AddEntries({{2, 0, 0}});
  EXPECT_EQ(ReaderErrorCode([&] { Refs.GetSheetName(damaged, Globals, false, false, false); }), 14);
  EXPECT_EQ(ReaderErrorCode([&] { Refs.GetName(damaged, 0, Globals, false); }), 14);
}

TEST_F(ReferencesTest, ExternalSheetsOfEntries) {
  int32_t first = 0, last = 0;
  bool external = false;
  u16 book;
  // An entry on SUPBOOK 1 is external and gives the decoded path as its book. A local entry gives
  // no book, only its first and last sheet.
  Refs.GetSheetsFromExternSheet(AddEntries({{1, 0, 0}}), first, last, external, book);
  EXPECT_TRUE(external);
  EXPECT_EQ(book, u"C:\\dir\\Book.xls");
  Refs.GetSheetsFromExternSheet(AddEntries({{0, 1, 2}}), first, last, external, book);
  EXPECT_FALSE(external);
  EXPECT_EQ(book, u"");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  // IsLocal answers true for -1 and false for an index that has no entry.
  EXPECT_TRUE(Refs.IsLocal(-1));
  EXPECT_FALSE(Refs.IsLocal(9));
}

// ---- references made while parsing ----

TEST(ReferencesParsingTest, LocalSheetRangesAreReused) {
  TReferences refs;
  // The first local reference creates SUPBOOK 0 for 4 sheets. Adding the same range again gives
  // the same entry. AddSheet(4, 1) is the single sheet 1, so a later (4, 1, 1) matches it while
  // (4, 1, 2) does not, and both share the one SUPBOOK.
  const int32_t a = refs.AddSheet(4, 1, 2);
  EXPECT_EQ(refs.SupBookCount(), 1);
  EXPECT_EQ(refs.SupBook(0).Data(), (TBytes{4, 0, 1, 4}));
  EXPECT_EQ(refs.AddSheet(4, 1, 2), a);
  const int32_t b = refs.AddSheet(4, 1);
  EXPECT_NE(b, a);
  EXPECT_EQ(refs.AddSheet(4, 1, 1), b);
  EXPECT_EQ(refs.Get_ExternRefsCount(), 2);
  EXPECT_EQ(refs.SupBookCount(), 1);
}

TEST_F(ReferencesTest, ExternalFilesAreMatchedIgnoringCase) {
  // Path, sheet and range names are matched without regard to case, so this call reuses SUPBOOK 1
  // and its sheet Data, and the text shows the stored spelling, not the one passed in.
  const int32_t a = Refs.AddSheetFromExternalFile(u"c:\\DIR\\book.xls", u"data", u"data");
  EXPECT_EQ(Refs.SupBookCount(), 2);  // the book the file already had
  EXPECT_EQ(Refs.GetSheetName(a, Globals, false, false, false), u"'C:\\dir\\[Book.xls]Data'!");
  // A range ending on the new sheet Other appends that sheet to SUPBOOK 1, which then has two
  // sheets.
  const int32_t b = Refs.AddSheetFromExternalFile(u"C:\\dir\\Book.xls", u"Data", u"Other");
  EXPECT_EQ(Refs.GetSheetName(b, Globals, false, false, false), u"'C:\\dir\\[Book.xls]Data:Other'!");
  EXPECT_EQ(Refs.SupBook(1).SheetCount(), 2);

  // A path not seen before becomes SUPBOOK 2. Later calls match it in any case, and in XLSX text
  // it is book [2].
  const int32_t c = Refs.AddSheetFromExternalFile(u"D:\\New.xls", u"S", u"S");
  EXPECT_EQ(Refs.SupBookCount(), 3);
  EXPECT_EQ(Refs.AddSheetFromExternalFile(u"d:\\new.XLS", u"s", u"s"), c);
  EXPECT_EQ(Refs.GetSheetName(c, Globals, true, false, false), u"[2]S!");

  // Book 1 with sheet Data gives the existing entry. Book 9 does not exist: it gives -1 when the
  // first argument is false and raises reader error 4 when it is true.
  EXPECT_EQ(Refs.AddSheetFromXlsxFile(false, 1, u"Data", u"Data"), a);
  EXPECT_EQ(Refs.AddSheetFromXlsxFile(false, 9, u"Data", u"Data"), -1);
  EXPECT_EQ(ReaderErrorCode([&] { Refs.AddSheetFromXlsxFile(true, 9, u"Data", u"Data"); }), 4);
}

TEST_F(ReferencesTest, ExternalNamesAreSharedIgnoringCase) {
  // Sheet 0xFFFE makes this entry the book-level scope of SUPBOOK 1; the other entry is sheet 0 of
  // the same book.
  const int32_t book = AddEntries({{1, 0xFFFE, 0xFFFE}});
  const int32_t sheet = AddEntries({{1, 0, 0}});
  // Within one scope, names are matched without regard to case, so Rate and rate share index 0.
  EXPECT_EQ(Refs.EnsureExternName(book, u"Rate"), 0);
  EXPECT_EQ(Refs.EnsureExternName(book, u"rate"), 0);
  EXPECT_EQ(Refs.EnsureExternName(sheet, u"RATE"), 1);  // another scope, another name
  EXPECT_EQ(Refs.SupBook(1).ExternNames().Count(), 2);
  EXPECT_EQ(Refs.EnsureExternName(AddEntries({{1, 0, 1}}), u"x"), -1);  // a sheet range has none

  EXPECT_EQ(Refs.GetName(book, 0, Globals, false), u"RATE");
  EXPECT_EQ(Refs.GetSheetFromName(book, 0, Globals), u"");
  EXPECT_EQ(Refs.GetSheetFromName(sheet, 1, Globals), u"Data");
  u16 bookName, name;
  int32_t sheetIndex = -1;
  // Name 2 of the sheet entry gives the external book's path, sheet index 1 and the name. Name 3
  // does not exist and fails with reader error 31, as does a name on an entry whose SUPBOOK is
  // missing.
  Refs.GetExternName(sheet, 2, bookName, sheetIndex, name);
  EXPECT_EQ(bookName, u"C:\\dir\\Book.xls");
  EXPECT_EQ(sheetIndex, 1);
  EXPECT_EQ(name, u"RATE");
  EXPECT_EQ(ReaderErrorCode([&] { Refs.GetExternName(sheet, 3, bookName, sheetIndex, name); }), 31);
  EXPECT_EQ(ReaderErrorCode([&] { Refs.GetName(AddEntries({{8, 0, 0}}), 0, Globals, false); }), 31);
}

TEST_F(ReferencesTest, AddinNamesHaveOneBookAndOneEntry) {
  int32_t e1 = -1, n1 = -1, e2 = -1, n2 = -1, e3 = -1, n3 = -1;
  // All add-in names share one add-in SUPBOOK and one entry. Names that differ only in case get
  // the same name index, and a new name gets the next index, 1.
  Refs.AddAddinExternalName(u"myFunc", e1, n1);
  Refs.AddAddinExternalName(u"MYFUNC", e2, n2);
  Refs.AddAddinExternalName(u"other", e3, n3);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(e1, e3);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(n3, 1);
  EXPECT_TRUE(Refs.IsAddinSheet(e1));
  EXPECT_EQ(Refs.SupBookCount(), 3);
  EXPECT_EQ(Refs.GetName(e1, 0, Globals, false), u"MYFUNC");
  // An add-in entry takes no names through EnsureExternName and answers -1.
  EXPECT_EQ(Refs.EnsureExternName(e1, u"x"), -1);
}

TEST_F(ReferencesTest, LocalDefinedNames) {
  Names.Names = {{u"Rate", u"Rate", -1}, {u"My Name", u"_xlnm.x", 2}, {u"Far", u"Far", 9}};
  // Entry -1 and an entry on SUPBOOK 0 with sheet 0xFFFE both reach the workbook's own defined
  // names, and the loop checks that they answer alike.
  const int32_t local = AddEntries({{0, 0xFFFE, 0xFFFE}});
  for (int32_t e : {-1, local}) {
    EXPECT_EQ(Refs.GetName(e, 0, Globals, false), u"Rate");
    EXPECT_EQ(Refs.GetName(e, 1, Globals, false), u"'My Name'");  // no valid name: quoted
    EXPECT_EQ(Refs.GetName(e, 1, Globals, true), u"_xlnm.x");
    EXPECT_EQ(Refs.GetSheetFromName(e, 0, Globals), u"");
    // The name's sheet 2 is the third sheet, Sheet3. Sheet 9 is past the four sheets and reads
    // #REF!.
    EXPECT_EQ(Refs.GetSheetFromName(e, 1, Globals), u"Sheet3");
    EXPECT_EQ(Refs.GetSheetFromName(e, 2, Globals), u"#REF!");
  }
  try {
    Refs.GetName(-1, 3, Globals, false);
    FAIL();
  } catch (const EVevoZedXlsAdapterException& ex) {
    // Index 3 is past the three names, so the message gives the range 0-2.
    EXPECT_STREQ(ex.what(), "The index \"3\" of the property \"NameIndex\" is not in the range 0-2");
  }
}

// ---- valid names ----

TEST(ValidRangeNameTest, Cases) {
  struct TCase {
    u16 Name;
    bool Valid;
  };
  // Rejected here: names shaped like cell references (A1, r1c1), TRUE, a leading digit or dot,
  // spaces, and the punctuation shown. The length limit lies between 254 characters, which pass,
  // and 255, which fail.
  const TCase cases[] = {
      {u"Rate", true},        {u"_total", true},  {u"\\path", true},   {u"Tax.2024", true},
      {u"a?b", true},         {u"", false},       {u"A1", false},      {u"r1c1", false},
      {u"TRUE", false},       {u"1abc", false},   {u".a", false},      {u"My Name", false},
      {u"a:b", false},        {u"a-b", false},    {u"x'y", false},     {u"\u061Fa", false},
      {u16(254, u'x'), true}, {u16(255, u'x'), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsValidRangeName(c.Name), c.Valid) << Utf16ToUtf8(c.Name);
  bool builtIn = false;
  // The one-character name \x06 is accepted and reported as built-in through the second argument,
  // while \x0E is rejected.
  EXPECT_TRUE(IsValidRangeName(u"\x06", builtIn));
  EXPECT_TRUE(builtIn);
  EXPECT_FALSE(IsValidRangeName(u"\x0E", builtIn));
}

}  // namespace
}  // namespace moravex
