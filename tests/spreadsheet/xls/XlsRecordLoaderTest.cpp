// The BIFF8 record loader over a compound file: record framing (read-ahead, the made-up
// EOF, the size limit, bodies cut short), continuation chains, the cell context, the
// operations the workbook's sections call, and whole loads that end at the stream's end.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/RecordDispatcher.h"
#include "spreadsheet/xls/XlsRecordLoader.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;
using testing::TBiffFile;
namespace biff = testing::biff;

// A record no part of the program interprets.
constexpr uint16_t kPlainId = 0x0999;

// A loader over bytes built in a test, with the first header read as the workbook does.
struct TLoaderRig {
  // With no engine passed, the rig builds an encryption object over nullptr, so tests that never
  // pass one read every body as stored. The rig then sets up the globals and reads the first
  // header, after which ReadRecord returns the stream's first record.
  explicit TLoaderRig(const TBiffBuilder& b, std::unique_ptr<TEncryptionData> encryption = nullptr)
      : File(b),
        Loader(File.Ole2(), Globals,
               encryption != nullptr ? std::move(encryption) : std::make_unique<TEncryptionData>(nullptr)) {
    Globals.InitBiff8X();
    // The loader reads one header ahead: from here on, Get_HeaderId and Get_HeaderPosition
    // describe the record the next read will return, not the one last returned.
    Loader.ReadHeader();
  }
  // Member order matters: Loader is built from File.Ole2() and a reference to Globals, so File and
  // Globals must be declared, and so constructed, before it.
  TBiffFile File;
  TWorkbookGlobals Globals{nullptr};
  TXlsRecordLoader Loader;
};

// Returns the code of the reader exception that the action raises. If the action raises none, the
// test is marked failed and InternalError is returned, so a comparison with any other expected
// code fails as well; other exception types pass through.
TXlsErr ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode();
  }
  ADD_FAILURE() << "no reader error raised";
  return TXlsErr::InternalError;
}

// The sizes of a record's body and of each of its continuations.
std::vector<size_t> PieceSizes(const TXlsRecord& record) {
  // The first entry is the record's own body, then one per link of Chain. For example, SST 20 with
  // continuations of 7, 0 and 9 bytes gives {20, 7, 0, 9}; an empty continuation still counts as a
  // link.
  std::vector<size_t> sizes{record.Body.size()};
  for (const TxBaseRecord* link = record.Chain.get(); link != nullptr; link = link->Continuation())
    sizes.push_back(link->Data().size());
  return sizes;
}

// ---- framing ----

struct TExpectedRecord {
  uint16_t Id;
  std::vector<size_t> Pieces;  // body size, then each continuation's
};

// One parameter set: a stream, the records expected from it in order, and how the stream should
// end. EndId is checked only when EndsMadeUp is false.
struct TFramingCase {
  const char* Name;
  TBiffBuilder Stream;
  std::vector<TExpectedRecord> Records;
  // After them: the made-up EOF (true), or a real header with EndId.
  bool EndsMadeUp;
  // The id of the header read ahead after the last expected record; 0 here means zero padding was
  // read as a header.
  uint16_t EndId;
};

// A worksheet BOF followed by a 14-byte NUMBER and no EOF. Each case then appends its own tail, or
// none.
TBiffBuilder Begin() {
  TBiffBuilder b;
  b.Bof(biff::WorksheetType).Record(biff::Number, TBiffBuilder::Filled(14));
  return b;
}

std::vector<TFramingCase> FramingCases() {
  // The BOF body is 16 bytes, as TBiffBuilder::Bof writes it.
  const std::vector<TExpectedRecord> begun = {{biff::Bof, {16}}, {biff::Number, {14}}};
  std::vector<TFramingCase> cases;
  // The stream ends exactly after a record, so the loader goes straight to the made-up EOF.
  cases.push_back({"EndsOnRecordBoundaryWithoutEof", Begin(), begun, true, 0});
  // One to three bytes are too few for a 4-byte header, so they are not read as a record, and the
  // stream ends at the made-up EOF as in the case before.
  for (size_t stray : {1, 2, 3}) {
    TBiffBuilder b = Begin();
    b.Raw(TBytes(stray, 0x11));
    cases.push_back({stray == 1 ? "OneStrayByte" : stray == 2 ? "TwoStrayBytes" : "ThreeStrayBytes", b, begun, true,
                     0});
  }
  {
    TBiffBuilder b = Begin();
    // Twelve zero bytes after a real EOF are enough for a header, so the loader reads id 0, is not
    // at its end, and shows 0 as the next header id.
    b.Eof().Raw(TBytes(12, 0));
    auto records = begun;
    records.push_back({biff::Eof, {0}});
    cases.push_back({"ZeroPaddingAfterLastEofShowsIdZero", b, records, false, 0});
  }
  {
    TBiffBuilder b;
    // The CONTINUE joins the BOF's chain, giving pieces {16, 5}; it is not returned as a record of
    // its own.
    b.Bof(biff::GlobalsType).Record(biff::Continue, TBiffBuilder::Filled(5)).Eof();
    cases.push_back({"ContinueAfterBofJoinsTheBof", b, {{biff::Bof, {16, 5}}, {biff::Eof, {0}}}, true, 0});
  }
  {
    TBiffBuilder b;
    b.Record(biff::Sst, TBiffBuilder::Filled(20))
        .Record(biff::Continue, TBiffBuilder::Filled(7))
        .Record(biff::Continue, TBiffBuilder::Filled(0))
        .Record(biff::Continue, TBiffBuilder::Filled(9))
        .Eof();
    cases.push_back({"SstWithThreeContinues", b, {{biff::Sst, {20, 7, 0, 9}}, {biff::Eof, {0}}}, true, 0});
  }
  {
    // Every continuation id joins, whatever the record before it.
    TBiffBuilder b;
    b.Record(kPlainId, TBiffBuilder::Filled(2));
    // Each continuation's size is id & 7, so the pieces come out as 4, 4, 2, 5, 7 and 7 after the
    // plain record's 2. Then 0x023E, which is not a continuation id, starts a new record of 18
    // bytes.
    for (uint16_t id : {0x003C, 0x043C, 0x0812, 0x0875, 0x087F, 0x089F}) b.Record(id, TBiffBuilder::Filled(id & 7));
    b.Record(0x023E, TBiffBuilder::Filled(18));
    cases.push_back({"EveryContinuationIdJoins", b, {{kPlainId, {2, 4, 4, 2, 5, 7, 7}}, {0x023E, {18}}}, true, 0});
  }
  {
    // A continuation id in the first place has no record before it: it stands alone.
    TBiffBuilder b;
    // The first CONTINUE is returned under its own id, and the second joins its chain, giving {3,
    // 1}.
    b.Record(biff::Continue, TBiffBuilder::Filled(3)).Record(biff::Continue, TBiffBuilder::Filled(1));
    cases.push_back({"LeadingContinueCarriesTheOnesAfterIt", b, {{biff::Continue, {3, 1}}}, true, 0});
  }
  {
    TBiffBuilder b;
    // 8233 bytes is read in full; one byte more, as in DamageCases, fails the read.
    b.Record(kPlainId, TBiffBuilder::Filled(8233)).Eof();
    cases.push_back({"BodyOfTheLargestSizeIsRead", b, {{kPlainId, {8233}}, {biff::Eof, {0}}}, true, 0});
  }
  return cases;
}

class FramingTest : public ::testing::TestWithParam<TFramingCase> {};

TEST_P(FramingTest, RecordsComeWithTheirChainsThenTheEnd) {
  const TFramingCase& c = GetParam();
  TLoaderRig rig(c.Stream);
  for (const TExpectedRecord& expected : c.Records) {
    // Before each expected record the loader must not report its end yet.
    ASSERT_FALSE(rig.Loader.Get_Eof());
    TXlsRecord record = rig.Loader.ReadRecord(nullptr);
    EXPECT_EQ(record.Id, expected.Id);
    EXPECT_EQ(PieceSizes(record), expected.Pieces);
  }
  if (!c.EndsMadeUp) {
    EXPECT_FALSE(rig.Loader.Get_Eof());
    EXPECT_EQ(rig.Loader.Get_HeaderId(), c.EndId);
    return;
  }
  // The made-up EOF comes for ever and reads nothing.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(rig.Loader.Get_Eof());
    TXlsRecord record = rig.Loader.ReadRecord(nullptr);
    EXPECT_EQ(record.Id, TBaseRecordLoader::EofRecordId);
    EXPECT_TRUE(record.Body.empty());
    EXPECT_EQ(record.Chain, nullptr);
  }
}

// Each case is named by its Name field, so the names must stay unique and hold only identifier
// characters.
INSTANTIATE_TEST_SUITE_P(Streams, FramingTest, ::testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XlsRecordLoaderTest, ContinuationPiecesKeepTheirBytesInOrder) {
  TBiffBuilder b;
  // Each piece is filled with its own byte, so a swapped or merged piece would show up.
  b.Record(biff::Sst, TBiffBuilder::Filled(4, 0x10))
      .Record(biff::Continue, TBiffBuilder::Filled(3, 0x20))
      .Record(biff::Continue, TBiffBuilder::Filled(2, 0x30));
  TLoaderRig rig(b);
  TXlsRecord record = rig.Loader.ReadRecord(nullptr);
  EXPECT_EQ(record.Body, TBiffBuilder::Filled(4, 0x10));
  ASSERT_NE(record.Chain, nullptr);
  EXPECT_EQ(record.Chain->Data(), TBiffBuilder::Filled(3, 0x20));
  ASSERT_NE(record.Chain->Continuation(), nullptr);
  EXPECT_EQ(record.Chain->Continuation()->Data(), TBiffBuilder::Filled(2, 0x30));
}

struct TDamageCase {
  const char* Name;
  TBiffBuilder Stream;
  // Records read without error before the read that must fail.
  int Reads;  // records read before the one that fails
  TXlsErr Error;
};

std::vector<TDamageCase> DamageCases() {
  std::vector<TDamageCase> cases;
  {
    TBiffBuilder b;
    // The body is one byte over the largest size that reads, so the very first read fails with
    // ExcelInvalid.
    b.Record(kPlainId, TBiffBuilder::Filled(8234)).Eof();
    cases.push_back({"BodyAboveTheLimit", b, 0, TXlsErr::ExcelInvalid});
  }
  {
    TBiffBuilder b;
    // The oversized CONTINUE is read as part of the first record, so that first read fails (Reads
    // is 0).
    b.Record(kPlainId, TBiffBuilder::Filled(10)).Record(biff::Continue, TBiffBuilder::Filled(8234));
    cases.push_back({"ContinuationAboveTheLimit", b, 0, TXlsErr::ExcelInvalid});
  }
  {
    TBiffBuilder b;
    // The header declares 100 bytes but only 10 follow. The BOF reads fine (Reads is 1), and
    // reading the NUMBER runs off the end with EndOfStream.
    b.Bof(biff::WorksheetType).RecordWithSize(biff::Number, 100, TBiffBuilder::Filled(10));
    cases.push_back({"BodyPastTheStreamEnd", b, 1, TXlsErr::EndOfStream});
  }
  {
    TBiffBuilder b;
    // The declared 50 bytes go past the 3 that exist. The failure comes while the first record
    // gathers its chain.
    b.Record(kPlainId, TBiffBuilder::Filled(2)).RecordWithSize(biff::Continue, 50, TBiffBuilder::Filled(3));
    cases.push_back({"ContinuationPastTheStreamEnd", b, 0, TXlsErr::EndOfStream});
  }
  return cases;
}

class DamagedFramingTest : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedFramingTest, FailsWithTheReaderError) {
  const TDamageCase& c = GetParam();
  TLoaderRig rig(c.Stream);
  // The good records are read first, so the failure comes at the intended read.
  for (int k = 0; k < c.Reads; ++k) rig.Loader.ReadRecord(nullptr);
  EXPECT_EQ(ErrorOf([&] { rig.Loader.ReadRecord(nullptr); }), c.Error);
}

INSTANTIATE_TEST_SUITE_P(Streams, DamagedFramingTest, ::testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A quadratic append would walk the chain for every link: 5 x 10^9 steps here.
TEST(XlsRecordLoaderTest, HundredThousandContinuationsLoadInLinearTime) {
  // Each one-byte continuation holds k truncated to a byte, so the order check below repeats its
  // pattern every 256 links.
  constexpr int kLinks = 100000;
  TBiffBuilder b;
  b.Record(biff::Sst, TBiffBuilder::Filled(8));
  for (int k = 0; k < kLinks; ++k) b.Record(biff::Continue, TBytes{static_cast<uint8_t>(k)});
  b.Eof();
  TLoaderRig rig(b);
  const auto start = std::chrono::steady_clock::now();
  TXlsRecord record = rig.Loader.ReadRecord(nullptr);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  int links = 0;
  bool inOrder = true;
  for (const TxBaseRecord* link = record.Chain.get(); link != nullptr; link = link->Continuation()) {
    inOrder = inOrder && link->Data() == TBytes{static_cast<uint8_t>(links)};
    ++links;
  }
  EXPECT_EQ(links, kLinks);
  EXPECT_TRUE(inOrder);
  // After the single read, the header read ahead is the EOF that follows the whole chain.
  EXPECT_EQ(rig.Loader.Get_HeaderId(), biff::Eof);
  // The bound of 10 seconds is loose for a linear walk but far below the quadratic count above.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 10);
}

TEST(XlsRecordLoaderTest, CellContextTakesTheRowAndClearsColumnAndXF) {
  TBiffBuilder b;
  // The NUMBER's first word, 0x1234, is the row. The second record's body is a single word, too
  // short to hold one.
  b.Record(biff::Number, TBiffBuilder::Words({0x1234, 7, 9, 0, 0, 0, 0})).Record(kPlainId, TBiffBuilder::Words({5}));
  TLoaderRig rig(b);
  // Col and XF start nonzero so the test can show that the read clears them.
  TRCX rcx;
  rcx.Col = 3;
  rcx.XF = 4;
  rig.Loader.ReadRecord(&rcx);
  EXPECT_EQ(rcx.Row, 0x1234);
  EXPECT_EQ(rcx.Col, 0);
  EXPECT_EQ(rcx.XF, 0);
  // A body of 2 bytes or fewer holds no row.
  rig.Loader.ReadRecord(&rcx);
  EXPECT_EQ(rcx.Row, 0);
}

// ---- the operations the sections call ----

// A body no record kept is read into by the next record; a record that keeps its body
// (here the globals' opaque records) takes the array with it, so what a later read puts
// into the reused array never shows in a kept record, whatever the sizes.
TEST(XlsRecordLoaderTest, KeptBodiesStayAsReadWhileDroppedOnesAreReused) {
  // A record id that LoadRecord, as this test shows, does not keep in the globals' misc records.
  constexpr uint16_t kDroppedId = 0x0059;
  // The sizes rise and fall, 40 to 30 to 2000 to 9 to 0, so the reused array both grows and
  // shrinks between kept records.
  const std::pair<uint16_t, size_t> records[] = {{kDroppedId, 40},   {kPlainId, 30}, {kDroppedId, 30},
                                                 {kDroppedId, 2000}, {kPlainId, 10}, {kDroppedId, 9},
                                                 {kPlainId, 0},      {kPlainId, 12}};
  // Record k is filled with byte k*50 truncated to 8 bits, so each body differs from its
  // neighbours.
  auto body = [&](size_t k) { return TBiffBuilder::Filled(records[k].second, static_cast<uint8_t>(k * 50)); };
  TBiffBuilder b;
  for (size_t k = 0; k < std::size(records); ++k) b.Record(records[k].first, body(k));
  TLoaderRig rig(b);
  std::vector<TBytes> kept;
  for (size_t k = 0; k < std::size(records); ++k) {
    rig.Loader.LoadRecord(rig.Globals);
    // Only the kPlainId bodies are expected, in the order they were read, including the empty one.
    if (records[k].first == kPlainId) kept.push_back(body(k));
  }
  const TMiscRecordList& misc = rig.Globals.MiscRecords();
  ASSERT_EQ(misc.Count(), static_cast<int32_t>(kept.size()));
  for (int32_t i = 0; i < misc.Count(); ++i) {
    // Each kept entry must be a TxBaseRecord whose bytes can be compared.
    const auto* record = dynamic_cast<const TxBaseRecord*>(misc[i]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Data(), kept[static_cast<size_t>(i)]) << i;
  }
}

TEST(XlsRecordLoaderTest, BofRecordIsReturnedWithItsChainOtherRecordsAreConsumed) {
  TBiffBuilder b;
  b.Record(kPlainId, TBiffBuilder::Filled(2))
      .Bof(biff::GlobalsType)
      .Record(biff::Continue, TBiffBuilder::Filled(3))
      .Bof(biff::WorksheetType, 0x0500);
  TLoaderRig rig(b);
  // The first call consumes the plain record and returns nothing; the dispatcher's last id shows
  // it was read.
  EXPECT_EQ(rig.Loader.LoadBOFRecord(), nullptr);
  EXPECT_EQ(rig.Loader.Dispatcher().LastId(), kPlainId);
  // The second call returns the globals BOF with its CONTINUE already linked.
  std::unique_ptr<TBOFRecord> bof = rig.Loader.LoadBOFRecord();
  ASSERT_NE(bof, nullptr);
  EXPECT_EQ(bof->Get_BOFType(), biff::GlobalsType);
  ASSERT_NE(bof->Continuation(), nullptr);
  EXPECT_EQ(bof->Continuation()->Data().size(), 3u);
  // Anything but a BIFF8 version word is an older format.
  EXPECT_EQ(ErrorOf([&] { rig.Loader.LoadBOFRecord(); }), TXlsErr::FileTooOld);
}

TEST(XlsRecordLoaderTest, UnsupportedRecordsKeepNestingAndContinuationsAsRecords) {
  TBiffBuilder b;
  b.Bof(biff::ChartType)
      .Bof(biff::ChartType)
      .Record(0x1001, TBiffBuilder::Filled(2))
      .Record(biff::Continue, TBiffBuilder::Filled(3))
      .Eof()
      .Eof()
      .Record(kPlainId, {});
  TLoaderRig rig(b);
  TMiscRecordList records;
  int32_t level = 0;
  std::vector<int32_t> levels;
  // The six calls go: BOF (level 1), BOF (level 2), 0x1001, the CONTINUE, EOF (level 1) and EOF
  // (level 0). The CONTINUE is stored as a record of its own, not joined to the one before.
  for (int k = 0; k < 6; ++k) {
    rig.Loader.LoadUnsupportedRecord(records, level);
    levels.push_back(level);
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 2, 2, 2, 1, 0}));
  ASSERT_EQ(records.Count(), 6);
  EXPECT_EQ(records[3]->Get_GetId(), biff::Continue);
  // The plain record after the last EOF is only read ahead, not consumed.
  EXPECT_EQ(rig.Loader.Get_HeaderId(), kPlainId);
}

TEST(XlsRecordLoaderTest, MadeUpEofClosesAnUnsupportedSubstream) {
  TBiffBuilder b;
  // A BOF with nothing after it: the first call raises the level to 1, and the stream ends.
  b.Bof(0x0100);
  TLoaderRig rig(b);
  TMiscRecordList records;
  int32_t level = 0;
  rig.Loader.LoadUnsupportedRecord(records, level);
  ASSERT_TRUE(rig.Loader.Get_Eof());
  // The made-up EOF counts as an EOF and brings the level back to 0.
  rig.Loader.LoadUnsupportedRecord(records, level);
  EXPECT_EQ(level, 0);
}

TEST(XlsRecordLoaderTest, PlainAndDrawingRecordsAreHandedOutWithTheirChains) {
  TBiffBuilder b;
  b.Record(biff::MsoDrawing, TBiffBuilder::Filled(8))
      .Record(biff::Continue, TBiffBuilder::Filled(4))
      .Record(biff::Obj, TBiffBuilder::Filled(6))
      .Record(biff::Txo, TBiffBuilder::Filled(18))
      .Record(biff::Continue, TBiffBuilder::Filled(5))
      .Record(kPlainId, TBiffBuilder::Filled(2));
  TLoaderRig rig(b);
  // LoadxBaseRecord hands out the drawing record with its CONTINUE linked.
  std::unique_ptr<TxBaseRecord> drawing = rig.Loader.LoadxBaseRecord();
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(drawing->Get_GetId(), biff::MsoDrawing);
  ASSERT_NE(drawing->Continuation(), nullptr);
  // LoadDrawingRecord hands out OBJ and TXO; the TXO keeps its 5-byte CONTINUE.
  std::unique_ptr<TxBaseRecord> obj = rig.Loader.LoadDrawingRecord();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->Get_GetId(), biff::Obj);
  std::unique_ptr<TxBaseRecord> txo = rig.Loader.LoadDrawingRecord();
  ASSERT_NE(txo, nullptr);
  EXPECT_EQ(txo->Get_GetId(), biff::Txo);
  ASSERT_NE(txo->Continuation(), nullptr);
  EXPECT_EQ(txo->Continuation()->Data().size(), 5u);
  // Anything else is consumed and dropped; at the end nothing more is handed out.
  EXPECT_EQ(rig.Loader.LoadDrawingRecord(), nullptr);
  EXPECT_EQ(rig.Loader.Dispatcher().LastId(), kPlainId);
  EXPECT_TRUE(rig.Loader.Get_Eof());
  // Once the made-up EOF is reached, LoadxBaseRecord also returns nothing.
  EXPECT_EQ(rig.Loader.LoadxBaseRecord(), nullptr);
}

TEST(XlsRecordLoaderTest, XfRecordsAreCountedAndFoldedIntoTheChecksum) {
  TBytes first = TBiffBuilder::Filled(20, 1);
  TBytes second = TBiffBuilder::Filled(20, 7);
  first[4] = second[4] = 0xF5;  // style XFs: no cell formats needed
  TBiffBuilder b;
  // Four records, so four LoadRecord calls, the last one consuming the EOF.
  b.Record(biff::Xf, first).Record(kPlainId, {}).Record(biff::Xf, second).Eof();
  TLoaderRig rig(b);
  for (int k = 0; k < 4; ++k) rig.Loader.LoadRecord(rig.Globals);
  // The checksum starts at 0 and folds in both XF bodies in stream order; the plain record between
  // them changes neither the count nor the sum.
  uint32_t expected = 0;
  TXFCRCRecord::UpdateCRC(first, expected);
  TXFCRCRecord::UpdateCRC(second, expected);
  EXPECT_EQ(rig.Loader.XFRecordsRead(), 2);
  EXPECT_EQ(rig.Loader.XFChecksum(), expected);
  EXPECT_EQ(rig.Loader.Dispatcher().LastId(), biff::Eof);
}

TEST(XlsRecordLoaderTest, MoveToSheetSeeksToTheSheetsRecord) {
  TBiffBuilder b;
  // The worksheet starts after the globals and a 30-byte filler, so its offset is not the next
  // position the loader would read from.
  b.Bof(biff::GlobalsType).Eof().Record(kPlainId, TBiffBuilder::Filled(30));
  const int64_t sheetAt = b.Position();
  b.Bof(biff::WorksheetType).Eof();
  TLoaderRig rig(b);
  // The bound sheet carries the worksheet's stream offset, which MoveToSheet uses for sheet 0.
  rig.Globals.BoundSheets().AddFromFile(
      std::make_unique<TBoundSheetRecord>(0, u"Sheet1", static_cast<uint32_t>(sheetAt)));
  // Two reads take the loader past the globals' BOF and EOF before the move.
  rig.Loader.ReadRecord(nullptr);
  rig.Loader.ReadRecord(nullptr);
  rig.Loader.MoveToSheet(0, rig.Globals);
  // After MoveToSheet the test reads the header itself, and that header is the worksheet's BOF at
  // sheetAt.
  rig.Loader.ReadHeader();
  EXPECT_EQ(rig.Loader.Get_HeaderPosition(), sheetAt);
  EXPECT_EQ(rig.Loader.Get_HeaderId(), biff::Bof);
}

// An engine that inverts every byte and notes where each body lay.
class TInvertingEngine : public TEncryptionEngine {
 public:
  // Seen is held by reference, so the vector must outlive the engine.
  explicit TInvertingEngine(std::vector<std::pair<int64_t, size_t>>& seen) : Seen(seen) {}
  // Every password check passes, so only Decode affects the bodies.
  bool CheckHash(u16v) override { return true; }
  // Each call records the body's stream offset and length, then inverts it in place, so a decoded
  // body is easy to tell from a clear one.
  void Decode(std::span<uint8_t> body, int64_t streamOffset) override {
    Seen.emplace_back(streamOffset, body.size());
    for (uint8_t& b : body) b = static_cast<uint8_t>(~b);
  }
  std::vector<std::pair<int64_t, size_t>>& Seen;
};

TEST(XlsRecordLoaderTest, AnEncryptedWorkbooksBodiesAreDecodedWhereTheyLieButTheClearOnes) {
  const TBytes body = TBiffBuilder::Filled(6, 0x40);
  TBytes inverted = body;
  for (uint8_t& b : inverted) b = static_cast<uint8_t>(~b);
  TBiffBuilder b;
  b.Bof(biff::GlobalsType);
  // INTERFACEHDR, FILEPASS and the shared-workbook records USREXCL, FILELOCK, RRDINFO, RRDHEAD.
  const uint16_t clearIds[] = {0x00E1, 0x002F, 0x0194, 0x0195, 0x0196, 0x0138};
  // Each of these records carries the same 6-byte body and must come back unchanged, without
  // reaching the engine.
  for (uint16_t id : clearIds) b.Record(id, body);
  // The BOUNDSHEET's body begins 4 bytes after its header. The next two bodies lie at +10 and +20,
  // since each record is 4 header bytes plus 6 body bytes.
  const int64_t boundSheetAt = b.Position() + 4;
  b.Record(biff::BoundSheet, body).Record(kPlainId, body).Record(biff::Continue, body);
  std::vector<std::pair<int64_t, size_t>> seen;
  auto encryption = std::make_unique<TEncryptionData>(nullptr);
  encryption->SetEngine(std::make_unique<TInvertingEngine>(seen));
  TLoaderRig rig(b, std::move(encryption));
  // The BOF is not passed to the engine either.
  EXPECT_EQ(rig.Loader.ReadRecord(nullptr).Body.size(), 16u);  // the BOF, as stored
  for (uint16_t id : clearIds) EXPECT_EQ(rig.Loader.ReadRecord(nullptr).Body, body) << id;
  // The sheet offset stays clear; the rest of the body is decoded, all of it handed over.
  TBytes boundSheet = inverted;
  // The engine sees all six bytes of the BOUNDSHEET, as the offsets below show, yet its first four
  // come back as stored and only the last two inverted.
  std::copy_n(body.begin(), 4, boundSheet.begin());
  EXPECT_EQ(rig.Loader.ReadRecord(nullptr).Body, boundSheet);
  const TXlsRecord plain = rig.Loader.ReadRecord(nullptr);
  EXPECT_EQ(plain.Body, inverted);
  ASSERT_NE(plain.Chain, nullptr);
  // A continuation is decoded at its own offset, like any other body.
  EXPECT_EQ(plain.Chain->Data(), inverted);
  const std::vector<std::pair<int64_t, size_t>> expected = {
      {boundSheetAt, 6}, {boundSheetAt + 10, 6}, {boundSheetAt + 20, 6}};
  EXPECT_EQ(seen, expected);
}

// ---- whole loads through the workbook ----

// A workbook of globals and one worksheet, each closed by its EOF, then what follows.
TBiffBuilder GlobalsAndSheet() {
  // Globals and one worksheet with a 2-byte plain record, each closed by its EOF; tests append
  // what follows.
  TBiffBuilder b;
  b.Bof(biff::GlobalsType).Eof().Bof(biff::WorksheetType).Record(kPlainId, TBiffBuilder::Filled(2)).Eof();
  return b;
}

TEST(XlsRecordLoaderTest, WorkbookStopsAtZeroPaddingAfterTheLastEof) {
  TBiffBuilder b = GlobalsAndSheet();
  // The 64 zero bytes can be read as headers, but the load stops after the one sheet; the
  // read-ahead header id of 0 shows the padding was reached.
  b.Raw(TBytes(64, 0));
  TBiffFile file(b);
  TWorkbook workbook(nullptr);
  workbook.Globals().InitBiff8X();
  // The loader works on the workbook's own globals, set up before the load as the rig does.
  TXlsRecordLoader loader(file.Ole2(), workbook.Globals(), std::make_unique<TEncryptionData>(nullptr));
  workbook.LoadFromStream(loader);
  EXPECT_EQ(workbook.Sheets().Get_Count(), 1);
  EXPECT_EQ(loader.Get_HeaderId(), 0);
}

TEST(XlsRecordLoaderTest, SheetCutShortOnARecordBoundaryEndsAtTheMadeUpEof) {
  TBiffBuilder b;
  // The sheet has no EOF and ends with two stray bytes, too few for a header.
  b.Bof(biff::GlobalsType).Eof().Bof(biff::WorksheetType).Record(kPlainId, TBiffBuilder::Filled(2)).Raw({1, 2});
  TBiffFile file(b);
  TWorkbook workbook(nullptr);
  workbook.Globals().InitBiff8X();
  TXlsRecordLoader loader(file.Ole2(), workbook.Globals(), std::make_unique<TEncryptionData>(nullptr));
  workbook.LoadFromStream(loader);
  ASSERT_EQ(workbook.Sheets().Get_Count(), 1);
  // The made-up EOF is stored as the sheet's EOF, so the sheet still ends with one.
  EXPECT_NE(workbook.Sheets().Get_Item(0).Get_EOF(), nullptr);
}

}  // namespace
}  // namespace moravex
