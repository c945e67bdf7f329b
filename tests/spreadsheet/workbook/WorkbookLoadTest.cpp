// The BIFF loading frame: how a record stream is cut into substreams and which section
// loads each, what happens to records between substreams, to a stream that ends early, and
// to a sheet that is not where the record after the previous one left off.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "spreadsheet/workbook/ScriptedLoader.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

using testing::TBiffStream;
using testing::TScriptedLoader;

// Wraps the bytes in a scripted loader and returns the error code that testing::LoadError reports
// for it, so a failure case needs no workbook of its own.
TXlsErr LoadError(const TBytes& bytes) {
  TScriptedLoader loader(bytes);
  return testing::LoadError(loader);
}

// Looks the cell up through the sheet's cell store and returns only its number; the format index
// written to xf is thrown away.
double NumberAt(const TSheet& sheet, int32_t row, int32_t col) {
  TCellValue value;
  int32_t xf = 0;
  sheet.Cells().GetValue(row, col, -1, value, xf);
  return value.AsNumber();
}

// Each Worksheet(n) call writes a sheet substream whose cell A1 holds n and returns where it
// starts, and SetSheetOffset stores that start in the directory entry of the given index.
TEST(WorkbookLoadTest, LoadsGlobalsAndSheetsInDirectoryOrder) {
  TBiffStream s;
  s.Globals({u"First", u"Second"});
  s.SetSheetOffset(0, s.Worksheet(1));
  s.SetSheetOffset(1, s.Worksheet(2));
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);

  EXPECT_TRUE(workbook.Get_Loaded());
  ASSERT_EQ(workbook.Sheets().Get_Count(), 2);
  EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(0), 0, 0), 1);
  EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(1), 0, 0), 2);
  EXPECT_EQ(loader.SheetIndexes, (std::vector<int32_t>{0, 0, 1}));  // globals, then each sheet
  // The sheets follow the globals directly, so the loader never has to seek, and after the load it
  // holds no current section.
  EXPECT_TRUE(loader.Seeks.empty());
  EXPECT_EQ(loader.Current, nullptr);
  // Every section is complete, and the globals have what the export reads.
  const TWorkbookGlobals& globals = workbook.Globals();
  EXPECT_TRUE(globals.Get_Loaded());
  EXPECT_EQ(globals.Get_ActiveSheet(), 0);
  EXPECT_EQ(globals.Fonts().Count(), 1);
  EXPECT_GE(globals.CellXF().Count(), 1);
  for (int32_t k = 0; k < 2; ++k) {
    const TSheet& sheet = workbook.Sheets().Get_Item(k);
    EXPECT_TRUE(sheet.Get_Loaded());
    EXPECT_EQ(sheet.Get_BOF()->Get_BOFType(), BofType::Worksheet);
    EXPECT_EQ(sheet.Get_SheetType(), SheetType::Worksheet);
    EXPECT_EQ(sheet.Get_DefRowHeight(), 255);
  }
  // Sheets read with the same BOF keep one record between them.
  EXPECT_EQ(workbook.Sheets().Get_Item(0).Get_BOF(), workbook.Sheets().Get_Item(1).Get_BOF());
  // "second" finds "Second", so the lookup ignores case; a miss sets index back to -1 instead of
  // leaving the last match.
  int32_t index = -1;
  EXPECT_TRUE(workbook.FindSheet(u"second", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(workbook.FindSheet(u"Third", index));
  EXPECT_EQ(index, -1);
}

// Stray EOF records before the globals, after them and doubled between the sheets are skipped
// without a seek, and both sheets still load.
TEST(WorkbookLoadTest, EofBetweenSubstreamsIsPassedOver) {
  TBiffStream s;
  s.Eof();
  s.Globals({u"A", u"B"});
  s.Eof();
  s.SetSheetOffset(0, s.Worksheet(1));
  s.Eof();
  s.Eof();
  s.SetSheetOffset(1, s.Worksheet(2));
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);
  ASSERT_EQ(workbook.Sheets().Get_Count(), 2);
  EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(1), 0, 0), 2);
  EXPECT_TRUE(loader.Seeks.empty());
}

TEST(WorkbookLoadTest, SubstreamsBeyondTheDirectoryAreNotRead) {
  TBiffStream s;
  s.Globals({u"A", u"B"});
  s.SetSheetOffset(0, s.Worksheet(1));
  s.SetSheetOffset(1, s.Worksheet(2));
  // A third worksheet follows the two the directory names; its start is kept to check where
  // reading stopped.
  const int64_t third = s.Worksheet(3);
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);
  EXPECT_EQ(workbook.Sheets().Get_Count(), 2);
  // The third BOF is the record in hand: its header was read ahead, nothing of it consumed.
  EXPECT_EQ(loader.ReadPosition(), third);
  EXPECT_EQ(loader.Get_HeaderId(), testing::kBofId);
}

// Globals with an empty directory: then substreams are read one after another until the stream
// ends or a record of id zero comes.
TEST(WorkbookLoadTest, WithoutDirectoryEverySubstreamLoadsUntilEndOrIdZero) {
  TBiffStream s;
  s.Globals({});
  s.Worksheet(1);
  s.Worksheet(2);
  // The zero id ends the load here, so the worksheet after it is never read and the count stays at
  // two.
  s.Record(0x0000, {});
  s.Worksheet(3);
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);
  EXPECT_EQ(workbook.Sheets().Get_Count(), 2);

  TBiffStream all;
  all.Globals({});
  // The same layout without the zero record loads all three sheets.
  for (int k = 0; k < 3; ++k) all.Worksheet(k);
  TWorkbook three(nullptr);
  TScriptedLoader loader3(all.Bytes());
  three.LoadFromStream(loader3);
  EXPECT_EQ(three.Sheets().Get_Count(), 3);
}

TEST(WorkbookLoadTest, EachBofTypeMakesItsKindOfSheetAndKeepsTheIndexes) {
  TBiffStream s;
  s.Globals({u"Module", u"Chart", u"Macro", u"Data"});
  s.SetSheetOffset(0, s.Bof(0x0006));  // a module, with a nested substream
  s.Bof(0x0020);
  s.Record(0x1002, {1, 2});
  s.Eof();
  s.Record(0x00AA, {3});
  s.Eof();
  // The chart and macro BOF types give Chart and Macro sheets, while the module's type gives
  // Other.
  s.SetSheetOffset(1, s.Bof(BofType::Chart));
  s.Record(0x1002, {1, 2});
  s.Eof();
  s.SetSheetOffset(2, s.Bof(BofType::MacroSheet));
  // Writes 7 at row 2, column 1 of the macro sheet; it is read back below.
  s.Number(2, 1, 7);
  s.Eof();
  s.SetSheetOffset(3, s.Worksheet(9));
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);

  ASSERT_EQ(workbook.Sheets().Get_Count(), 4);
  const TSheet& module = workbook.Sheets().Get_Item(0);
  EXPECT_EQ(module.Get_SheetType(), SheetType::Other);
  EXPECT_EQ(module.Get_BOF()->Get_BOFType(), 0x0006);
  EXPECT_EQ(module.MiscRecords().Count(), 5);  // nested BOF .. its EOF, a record, the EOF
  EXPECT_EQ(workbook.Sheets().Get_Item(1).Get_SheetType(), SheetType::Chart);
  EXPECT_EQ(workbook.Sheets().Get_Item(2).Get_SheetType(), SheetType::Macro);
  // Each keeps the BOF it was read with, not its neighbour's.
  const std::vector<uint16_t> types{0x0006, BofType::Chart, BofType::MacroSheet, BofType::Worksheet};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(workbook.Sheets().Get_Item(k).Get_BOF()->Get_BOFType(), types[static_cast<size_t>(k)]) << k;
    EXPECT_TRUE(workbook.Sheets().Get_Item(k).Get_Loaded()) << k;
  }
  EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(2), 2, 1), 7);
  EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(3), 0, 0), 9);
  // One index for the globals, then one for each of the four sheets in directory order.
  EXPECT_EQ(loader.SheetIndexes, (std::vector<int32_t>{0, 0, 1, 2, 3}));
}

TEST(WorkbookLoadTest, StreamEndingInsideASheetEndsItThere) {
  TBiffStream s;
  // Three sheets declared; B's substream is cut before its EOF and C's is never written.
  s.Globals({u"A", u"B", u"C"});
  s.SetSheetOffset(0, s.Worksheet(1));
  s.SetSheetOffset(1, s.Bof(BofType::Worksheet));
  s.Number(4, 0, 5);  // no EOF: the stream is cut here
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);

  // A stream that ends early still finishes the load rather than raising an error.
  EXPECT_TRUE(workbook.Get_Loaded());
  // The cut sheet keeps what it read; the sheet the stream never reached is added empty, so
  // every directory entry has its sheet.
  ASSERT_EQ(workbook.Sheets().Get_Count(), 3);
  const TSheet& cut = workbook.Sheets().Get_Item(1);
  EXPECT_TRUE(cut.Get_Loaded());
  EXPECT_EQ(NumberAt(cut, 4, 0), 5);
  const TSheet& added = workbook.Sheets().Get_Item(2);
  EXPECT_TRUE(added.Get_Loaded());
  EXPECT_EQ(added.Cells().Get_Count(), 0);
  EXPECT_EQ(added.Get_SheetType(), SheetType::Worksheet);
}

TEST(WorkbookLoadTest, StreamEndingInsideTheGlobalsOrAnUnsupportedSheetStillEnds) {
  TBiffStream globalsCut;
  // A BOUNDSHEET with no EOF and no sheet after it.
  globalsCut.Bof(BofType::Globals);
  globalsCut.BoundSheet(u"A");
  EXPECT_EQ(LoadError(globalsCut.Bytes()), TXlsErr::ExcelInvalid);  // no sheet at all

  TBiffStream moduleCut;
  moduleCut.Globals({u"A"});
  moduleCut.SetSheetOffset(0, moduleCut.Bof(0x0006));
  // A second module BOF with no EOF, so the stream ends two substreams deep, yet one Other sheet
  // is still made.
  moduleCut.Bof(0x0006);
  moduleCut.Record(0x00AA, {1});
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(moduleCut.Bytes());
  workbook.LoadFromStream(loader);
  ASSERT_EQ(workbook.Sheets().Get_Count(), 1);
  EXPECT_EQ(workbook.Sheets().Get_Item(0).Get_SheetType(), SheetType::Other);
}

// Every stream below must fail with ExcelInvalid; the case name is printed with any failure.
TEST(WorkbookLoadTest, InvalidStreamsRaiseMessage4) {
  struct TCase {
    const char* Name;
    std::function<TBytes()> Build;
  };
  const TCase cases[] = {
      {"globals only, with sheets declared",
       [] {
         TBiffStream s;
         s.Globals({u"A", u"B"});
         return s.Bytes();
       }},
      {"globals only, no sheets declared",
       [] {
         TBiffStream s;
         s.Globals({});
         return s.Bytes();
       }},
      {"empty stream", [] { return TBytes(); }},
      {"a record before the globals",
       [] {
         TBiffStream s;
         s.Record(testing::kJunkId, {1});
         s.Globals({u"A"});
         s.SetSheetOffset(0, s.Worksheet(1));
         return s.Bytes();
       }},
      {"no BOF where the directory places the sheet",
       [] {
         TBiffStream s;
         s.Globals({u"A"});
         s.Record(testing::kJunkId, {1});
         // The directory offset points at a junk record, not at a BOF.
         s.SetSheetOffset(0, s.Record(testing::kJunkId, {2}));
         return s.Bytes();
       }},
      {"a record after the globals and no directory",
       [] {
         TBiffStream s;
         s.Globals({});
         // A junk record between the globals and the first sheet fails, while stray EOFs in the
         // same place are passed over.
         s.Record(testing::kJunkId, {1});
         s.Worksheet(1);
         return s.Bytes();
       }},
  };
  for (const TCase& c : cases) EXPECT_EQ(LoadError(c.Build()), TXlsErr::ExcelInvalid) << c.Name;
}

// After the globals, a record that opens no substream sends the loader to the position the
// sheet's directory entry gives: forward only, and never past the stream.
TEST(WorkbookLoadTest, SeekToTheSheetsStoredPosition) {
  TBiffStream s;
  const int64_t globalsStart = s.Position();
  s.Globals({u"A", u"B"});
  const int64_t first = s.Worksheet(1);
  s.SetSheetOffset(0, first);
  // Two junk records lie between the sheets; the first of them triggers the seek to entry 1's
  // stored offset.
  const int64_t junk = s.Record(testing::kJunkId, {1, 2, 3});
  s.Record(testing::kJunkId, {4});
  const int64_t second = s.Worksheet(2);
  const int64_t end = s.Position();

  s.SetSheetOffset(1, second);
  {
    TWorkbook workbook(nullptr);
    TScriptedLoader loader(s.Bytes());
    workbook.LoadFromStream(loader);
    ASSERT_EQ(workbook.Sheets().Get_Count(), 2);
    EXPECT_EQ(NumberAt(workbook.Sheets().Get_Item(1), 0, 0), 2);
    // Exactly one seek, to the second sheet's start.
    EXPECT_EQ(loader.Seeks, (std::vector<int64_t>{second}));
  }

  // Each target is refused: at or before the record that triggered the seek, at the end of the
  // stream, too close to the end for a record header, or past the end.
  const struct {
    const char* Name;
    int64_t Target;
  } refused[] = {
      {"the refused record itself", junk},      {"the first sheet, read already", first},
      {"inside the globals", globalsStart + 4}, {"the start of the stream", 0},
      {"the end of the stream", end},           {"less than a header before the end", end - 3},
      {"far past the end", 0xFFFFFFF0LL},
  };
  for (const auto& c : refused) {
    // Only entry 1 is rewritten, so each load sees the same stream with one new target.
    s.SetSheetOffset(1, c.Target);
    EXPECT_EQ(LoadError(s.Bytes()), TXlsErr::ExcelInvalid) << c.Name;
  }
}

TEST(WorkbookLoadTest, DamagedBofRaisesItsOwnMessage) {
  TBiffStream s;
  TBytes oldBof(16, 0);
  oldBof[1] = 0x05;  // a BIFF5 version word in a BIFF8 stream
  s.Record(testing::kBofId, oldBof);
  // A damaged BOF reports FileTooOld, not the ExcelInvalid of the other broken streams.
  EXPECT_EQ(LoadError(s.Bytes()), TXlsErr::FileTooOld);
}

TEST(WorkbookLoadTest, ActiveSheetOutsideTheSheetsIsReset) {
  TBiffStream s;
  s.Bof(BofType::Globals);
  for (const char16_t* name : {u"A", u"B", u"C"}) s.BoundSheet(name);
  // The first WINDOW1 names active sheet 5 although only three sheets exist; the second, naming 1,
  // is stored but does not change the active sheet.
  s.Window1(5);
  s.Window1(1);
  s.Eof();
  // Each sheet gets a WINDOW2 with its selected flag set, so all three start selected.
  for (size_t k = 0; k < 3; ++k) {
    s.SetSheetOffset(k, s.Bof(BofType::Worksheet));
    TWindow2Record window;
    window.Set_Selected(true);
    s.Record(TWindow2Record::RecordId, window.Data());
    s.Eof();
  }
  TWorkbook workbook(nullptr);
  TScriptedLoader loader(s.Bytes());
  workbook.LoadFromStream(loader);
  ASSERT_EQ(workbook.Globals().Windows().size(), 2u);
  EXPECT_EQ(workbook.Get_ActiveSheet(), 5);  // the first WINDOW1 counts

  // What the opener does with a stored active sheet that names no sheet.
  workbook.Set_ActiveSheet(0);
  EXPECT_EQ(workbook.Get_ActiveSheet(), 0);
  EXPECT_EQ(workbook.Globals().GetFirstSheetVisible(), 0);
  // After the reset, sheet 0 is the only selected sheet.
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(workbook.Sheets().Get_Item(k).Get_Selected(), k == 0) << k;
}

TEST(WorkbookLoadTest, AddEmptySheetsAndNewFile) {
  TWorkbook workbook(nullptr);
  // The second call asks for fewer sheets than exist and leaves the count at two.
  workbook.AddEmptySheets(2);
  workbook.AddEmptySheets(1);
  ASSERT_EQ(workbook.Sheets().Get_Count(), 2);
  const TSheet& first = workbook.Sheets().Get_Item(0);
  EXPECT_TRUE(first.Get_Loaded());
  // Each new sheet gets its own id, and FindSheetID maps an id back to its index.
  EXPECT_FALSE(first.SheetId() == workbook.Sheets().Get_Item(1).SheetId());
  EXPECT_EQ(workbook.Sheets().FindSheetID(workbook.Sheets().Get_Item(1).SheetId()), 1);

  // NewFile empties the sheets, clears the loaded flag and sets the globals' sheet count to zero.
  workbook.NewFile();
  EXPECT_EQ(workbook.Sheets().Get_Count(), 0);
  EXPECT_FALSE(workbook.Get_Loaded());
  EXPECT_EQ(workbook.Globals().Get_SheetCount(), 0);
}

}  // namespace
}  // namespace moravex
