// The sheet drawing reader: the drawing container walked across the records that carry it,
// the OBJ, TXO and embedded-chart records its shapes own pulled and kept, damaged
// containers refused with reader message 4, and the drawings of real workbooks walked.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/DrawingReader.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/XlsRecordLoader.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;
using testing::TBiffFile;
namespace biff = testing::biff;

constexpr uint16_t kWindow2Id = 0x023E;
constexpr uint16_t kUnitsId = 0x1001;

// ---- drawing data ----

TBytes Header(uint16_t verInstance, uint16_t type, uint32_t length) {
  TBytes h;
  TBiffBuilder::Put16(h, verInstance);
  TBiffBuilder::Put16(h, type);
  TBiffBuilder::Put32(h, length);
  return h;
}

TBytes Atom(uint16_t type, size_t length) {
  TBytes a = Header(0x0002, type, static_cast<uint32_t>(length));
  TBytes body = TBiffBuilder::Filled(length, 0x40);
  a.insert(a.end(), body.begin(), body.end());
  return a;
}

TBytes Container(uint16_t type, const std::vector<TBytes>& children) {
  TBytes inner;
  for (const TBytes& c : children) inner.insert(inner.end(), c.begin(), c.end());
  TBytes c = Header(0x000F, type, static_cast<uint32_t>(inner.size()));
  c.insert(c.end(), inner.begin(), inner.end());
  return c;
}

constexpr uint16_t kDg = 0xF002, kSpgr = 0xF003, kSp = 0xF004;
constexpr uint16_t kFdg = 0xF008, kFspgr = 0xF009, kFsp = 0xF00A, kOpt = 0xF00B, kAnchor = 0xF010;
constexpr uint16_t kClientData = 0xF011, kClientTextbox = 0xF00D;

// A sheet drawing with one shape (the group shape first, as writers put it). withTextbox: the
// shape's text box atom, which writers put in a record of its own after the shape's OBJ.
TBytes SheetDrawing(bool withTextbox) {
  std::vector<TBytes> shape = {Atom(kFsp, 8), Atom(kOpt, 24), Atom(kAnchor, 18), Atom(kClientData, 0)};
  if (withTextbox) shape.push_back(Atom(kClientTextbox, 0));
  return Container(kDg, {Atom(kFdg, 8), Container(kSpgr, {Container(kSp, {Atom(kFspgr, 16), Atom(kFsp, 8)}),
                                                          Container(kSp, shape)})});
}

TBytes Slice(const TBytes& b, size_t from, size_t to) {
  return TBytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// OBJ with its common object data (object type) and the closing sub-record.
TBytes Obj(uint16_t objectType) {
  TBytes body = TBiffBuilder::Words({0x0015, 0x0012, objectType, 1, 0x6011});
  body.resize(22, 0);
  TBytes end = TBiffBuilder::Words({0, 0});
  body.insert(body.end(), end.begin(), end.end());
  return body;
}

// ---- running the reader ----

// The stream begins with the sheet's first MSODRAWING; it is read and handed to the reader
// as the dispatcher does.
struct TDrawingRun {
  explicit TDrawingRun(const TBiffBuilder& stream)
      : File(stream), Loader(File.Ole2(), Globals, std::make_unique<TEncryptionData>(nullptr)) {
    Loader.ReadHeader();
  }
  void Read() { ReadSheetDrawing(Loader, Loader.ReadRecord(nullptr), Into); }
  std::vector<uint16_t> Ids() const {
    std::vector<uint16_t> ids;
    for (int32_t k = 0; k < Into.Count(); ++k) ids.push_back(static_cast<uint16_t>(Into[k]->Get_GetId()));
    return ids;
  }

  TBiffFile File;
  TWorkbookGlobals Globals{nullptr};
  TXlsRecordLoader Loader;
  TMiscRecordList Into;
};

TXlsErr ErrorOf(TDrawingRun& run) {
  try {
    run.Read();
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode();
  }
  ADD_FAILURE() << "the drawing was accepted";
  return TXlsErr::InternalError;
}

// A comment as writers store it: the shape up to its client data, its OBJ, the text box
// atom in a drawing record of its own, then the TXO with its text and runs.
TEST(DrawingReaderTest, CommentShapeTakesItsObjTxoAndContinuations) {
  const TBytes dg = SheetDrawing(true);
  const size_t split = dg.size() - 8;
  TBiffBuilder b;
  b.Record(biff::MsoDrawing, Slice(dg, 0, split))
      .Record(biff::Obj, Obj(0x19))
      .Record(biff::MsoDrawing, Slice(dg, split, dg.size()))
      .Record(biff::Txo, TBiffBuilder::Filled(18))
      .Record(biff::Continue, TBiffBuilder::Filled(6))
      .Record(biff::Continue, TBiffBuilder::Filled(16))
      .Record(biff::Note, TBiffBuilder::Filled(12));
  TDrawingRun run(b);
  run.Read();
  EXPECT_EQ(run.Ids(), (std::vector<uint16_t>{biff::MsoDrawing, biff::Obj, biff::MsoDrawing, biff::Txo}));
  const auto* txo = static_cast<const TxBaseRecord*>(run.Into[3]);
  ASSERT_NE(txo->Continuation(), nullptr);
  ASSERT_NE(txo->Continuation()->Continuation(), nullptr);
  // The note is the sheet's, not the drawing's.
  EXPECT_EQ(run.Loader.Get_HeaderId(), biff::Note);
}

TEST(DrawingReaderTest, ChartShapeTakesTheWholeEmbeddedChart) {
  TBiffBuilder b;
  b.Record(biff::MsoDrawing, SheetDrawing(false))
      .Record(biff::Obj, Obj(5))
      .Bof(biff::ChartType)
      .Record(kUnitsId, TBiffBuilder::Words({0}))
      .Bof(biff::ChartType)  // a nested substream closes before the chart does
      .Eof()
      .Record(biff::Continue, TBiffBuilder::Filled(3))
      .Eof()
      .Record(kWindow2Id, TBiffBuilder::Filled(18));
  TDrawingRun run(b);
  run.Read();
  EXPECT_EQ(run.Ids(), (std::vector<uint16_t>{biff::MsoDrawing, biff::Obj, biff::Bof, kUnitsId, biff::Bof, biff::Eof,
                                              biff::Continue, biff::Eof}));
  EXPECT_EQ(run.Loader.Get_HeaderId(), kWindow2Id);
}

// Writers split the container wherever a record fills up, inside a record header too, and
// may carry it on in CONTINUE records.
TEST(DrawingReaderTest, ContainerSplitAtAnyByteIsJoined) {
  const TBytes dg = SheetDrawing(true);
  const size_t textbox = dg.size() - 8;
  TBiffBuilder b;
  b.Record(biff::MsoDrawing, Slice(dg, 0, 5))
      .Record(biff::Continue, Slice(dg, 5, 21))
      .Record(biff::MsoDrawing, Slice(dg, 21, 22))
      .Record(biff::MsoDrawing, Slice(dg, 22, textbox))
      .Record(biff::Obj, Obj(8))
      .Record(biff::MsoDrawing, Slice(dg, textbox, textbox + 3))
      .Record(biff::MsoDrawing, Slice(dg, textbox + 3, dg.size()))
      .Record(biff::Txo, TBiffBuilder::Filled(18))
      .Record(kWindow2Id, TBiffBuilder::Filled(18));
  TDrawingRun run(b);
  run.Read();
  EXPECT_EQ(run.Ids(), (std::vector<uint16_t>{biff::MsoDrawing, biff::MsoDrawing, biff::MsoDrawing, biff::Obj,
                                              biff::MsoDrawing, biff::MsoDrawing, biff::Txo}));
  EXPECT_EQ(run.Loader.Get_HeaderId(), kWindow2Id);
}

// ---- damaged drawings ----

struct TDamagedDrawing {
  const char* Name;
  TBiffBuilder Stream;
};

TBytes NestedContainers(int depth) {
  TBytes inner;
  for (int k = 0; k < depth; ++k) inner = Container(kSp, {inner});
  return Container(kDg, {inner});
}

std::vector<TDamagedDrawing> DamagedDrawings() {
  const TBytes dg = SheetDrawing(true);
  const size_t textbox = dg.size() - 8;
  const TBytes firstPiece = Slice(dg, 0, textbox);
  std::vector<TDamagedDrawing> cases;
  const auto add = [&](const char* name, TBiffBuilder b) { cases.push_back({name, std::move(b)}); };
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, Slice(dg, 0, 40)).Record(biff::Number, TBiffBuilder::Filled(14)).Eof();
    add("ContainerCutShortByAnotherRecord", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, Slice(dg, 0, 40));
    add("ContainerCutShortAtTheStreamEnd", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, firstPiece).Record(biff::MsoDrawing, Slice(dg, textbox, dg.size()));
    add("ClientDataWithoutObj", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, firstPiece)
        .Record(biff::Obj, Obj(0x19))
        .Record(biff::MsoDrawing, Slice(dg, textbox, dg.size()))
        .Record(biff::Note, TBiffBuilder::Filled(12));
    add("ClientTextboxWithoutTxo", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, SheetDrawing(false)).Record(biff::Obj, Obj(5)).Record(kWindow2Id, TBiffBuilder::Filled(18));
    add("ChartObjWithoutItsSubstream", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, SheetDrawing(false)).Record(biff::Obj, Obj(5)).Bof(biff::ChartType).Bof(biff::ChartType).Eof();
    add("ChartSubstreamNeverClosed", b);
  }
  {
    TBytes bad = Container(kDg, {Atom(kFdg, 8)});
    bad[bad.size() - 12] = 9;  // the atom claims one byte more than its container holds
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, bad).Eof();
    add("AtomPastItsContainer", b);
  }
  {
    TBytes bad = Container(kDg, {Container(kSpgr, {Atom(kFdg, 8)})});
    bad[12] = 17;  // the inner container claims more than the outer one holds
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, bad).Record(biff::MsoDrawing, TBiffBuilder::Filled(40)).Eof();
    add("ContainerPastItsContainer", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, Header(0x000F, kDg, 0xFFFFFFF0));
    for (int k = 0; k < 3; ++k) b.Record(biff::MsoDrawing, Atom(kFdg, 8));
    b.Eof();
    add("ContainerLengthNeverSatisfied", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, Atom(kFdg, 8)).Eof();
    add("FirstRecordIsNoSheetContainer", b);
  }
  {
    TBiffBuilder b;
    b.Record(biff::MsoDrawing, NestedContainers(1000)).Eof();
    add("NestingWithoutEnd", b);
  }
  return cases;
}

class DamagedDrawingTest : public ::testing::TestWithParam<TDamagedDrawing> {};

TEST_P(DamagedDrawingTest, RaisesReaderError4) {
  TDrawingRun run(GetParam().Stream);
  EXPECT_EQ(ErrorOf(run), TXlsErr::ExcelInvalid);
}

INSTANTIATE_TEST_SUITE_P(Drawings, DamagedDrawingTest, ::testing::ValuesIn(DamagedDrawings()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- drawings in a whole load ----

constexpr uint16_t kDrawingGroupId = 0x00EB;

// A workbook whose one worksheet holds sheetRecords; the globals hold a drawing group.
TBiffBuilder WorkbookWithSheet(const TBiffBuilder& sheetRecords) {
  TBiffBuilder b;
  b.Bof(biff::GlobalsType).Record(kDrawingGroupId, Container(0xF000, {Atom(0xF006, 16)})).Eof();
  b.Bof(biff::WorksheetType).Append(sheetRecords).Eof();
  return b;
}

// The reader error of loading the stream into a workbook; none: InternalError.
TXlsErr LoadWorkbook(const TBiffBuilder& stream, TWorkbook& workbook) {
  TBiffFile file(stream);
  workbook.Globals().InitBiff8X();
  TXlsRecordLoader loader(file.Ole2(), workbook.Globals(), std::make_unique<TEncryptionData>(nullptr));
  try {
    workbook.LoadFromStream(loader);
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode();
  }
  return TXlsErr::InternalError;
}

TEST(DrawingReaderTest, SheetWithACommentAndAChartLoads) {
  const TBytes dg = SheetDrawing(true);
  const size_t split = dg.size() - 8;
  TBiffBuilder sheet;
  sheet.Record(biff::MsoDrawing, Slice(dg, 0, split))
      .Record(biff::Obj, Obj(5))
      .Bof(biff::ChartType)
      .Record(kUnitsId, TBiffBuilder::Words({0}))
      .Eof()
      .Record(biff::MsoDrawing, Slice(dg, split, dg.size()))
      .Record(biff::Txo, TBiffBuilder::Filled(18))
      .Record(biff::Continue, TBiffBuilder::Filled(6));
  TWorkbook workbook(nullptr);
  EXPECT_EQ(LoadWorkbook(WorkbookWithSheet(sheet), workbook), TXlsErr::InternalError);
  // The chart's EOF belongs to the drawing; the sheet ends at its own.
  EXPECT_EQ(workbook.Sheets().Get_Count(), 1);
}

TEST(DrawingReaderTest, ObjOutsideADrawingIsRefused) {
  TBiffBuilder sheet;
  sheet.Record(biff::Obj, Obj(0x19));
  TWorkbook workbook(nullptr);
  EXPECT_EQ(LoadWorkbook(WorkbookWithSheet(sheet), workbook), TXlsErr::ExcelInvalid);
}

// ---- real workbooks ----

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TWalked {
  int Drawings = 0;
  int Objs = 0;
  int Charts = 0;  // chart substreams taken by a drawing
  std::vector<uint16_t> Orphans;  // OBJ, TXO or CONTINUE met outside a drawing
};

// Reads a whole workbook stream record by record, handing each sheet drawing to the reader.
TWalked WalkWorkbook(const std::filesystem::path& path) {
  TBiffFile file(ReadFile(path), u"Workbook");
  TWorkbookGlobals globals(nullptr);
  TXlsRecordLoader loader(file.Ole2(), globals, std::make_unique<TEncryptionData>(nullptr));
  TWalked walked;
  loader.ReadHeader();
  while (!loader.Get_Eof() && loader.Get_HeaderId() != 0) {
    const uint16_t id = loader.Get_HeaderId();
    if (id == biff::Obj || id == biff::Txo || id == biff::Continue) walked.Orphans.push_back(id);
    TXlsRecord record = loader.ReadRecord(nullptr);
    if (id != biff::MsoDrawing) continue;
    TMiscRecordList into;
    ReadSheetDrawing(loader, std::move(record), into);
    ++walked.Drawings;
    for (int32_t k = 0; k < into.Count(); ++k) {
      walked.Objs += into[k]->Get_GetId() == biff::Obj;
      walked.Charts += into[k]->Get_GetId() == biff::Bof;
    }
  }
  return walked;
}

TEST(DrawingReaderTest, RealWorkbooksDrawingsAreWalkedWhole) {
  const std::filesystem::path folder = std::filesystem::path(MORAVEX_FIXTURES) / "xlsroad";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".xls") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    TWalked walked;
    ASSERT_NO_THROW(walked = WalkWorkbook(entry.path()));
    EXPECT_TRUE(walked.Orphans.empty());
    if (entry.path().filename() == "libreoffice.xls") {
      // A comment, a chart and a picture.
      EXPECT_GE(walked.Drawings, 1);
      EXPECT_GE(walked.Objs, 3);
      EXPECT_GE(walked.Charts, 1);
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace moravex
