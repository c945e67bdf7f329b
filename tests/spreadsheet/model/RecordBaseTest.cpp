/*
 * Checks the base record layer: typed field reads against the data bounds, reads that fall back to
 * zero, range-checked writes, the header's size limit, word and Boolean bodies, release of records
 * that another owner keeps, the record that cannot be stored, and the list that keeps records in
 * file order. Short or damaged data is expected to raise a numbered reader error, read back
 * through ReaderErrorCode, while the unstorable record's failures go through CoreErrorCode.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/RecordBase.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;

// The reader error number that a read past the end of record data raises; every short read below
// expects it.
constexpr int kErrorReadingRecord = 14;

// Every typed read of record data checks the whole field against the data: a record cut
// short by a damaged file is reported, and reads that fit still work at the last byte.
TEST(TxBaseRecordFieldsTest, ReadsInsideTheDataAndReportsShortData) {
  // Five little-endian bytes: the word at 0 is 0x8001, which as a signed 16-bit value is 0x8001 -
  // 0x10000 = -32767, and the cardinal at 1 takes bytes 1 to 4 as 0x05040380.
  const TxBaseRecord r(0x0001, TBytes{0x01, 0x80, 0x03, 0x04, 0x05});
  EXPECT_EQ(r.GetWord(0), 0x8001);
  EXPECT_EQ(r.GetInt16(0), -32767);
  EXPECT_EQ(r.GetWord(3), 0x0504);
  EXPECT_EQ(r.GetCardinal(1), 0x05040380u);
  EXPECT_EQ(r.GetByte(4), 0x05);
  EXPECT_EQ(r.GetArray(3, 2), (TBytes{0x04, 0x05}));
  // An empty array at offset 5, one past the last byte, still fits the data.
  EXPECT_TRUE(r.GetArray(5, 0).empty());

  // Each read runs past byte 4 or starts out of range. A word at 4 needs bytes 4 and 5, a cardinal
  // at 2 needs bytes 2 to 5, and a double needs 8 bytes. Negative offsets, a negative length and
  // the huge GetInt32 offset must also report short data rather than wrap.
  const std::function<void()> shortReads[] = {
      [&] { r.GetWord(4); },        [&] { r.GetInt16(5); },     [&] { r.GetWord(-1); },
      [&] { r.GetCardinal(2); },    [&] { r.GetInt32(0x7FFFFFFF); }, [&] { r.GetDouble(0); },
      [&] { r.GetByte(5); },        [&] { r.GetArray(4, 2); },  [&] { r.GetArray(0, -1); },
  };
  for (size_t k = 0; k < std::size(shortReads); ++k)
    EXPECT_EQ(ReaderErrorCode(shortReads[k]), kErrorReadingRecord) << "read " << k;
}

TEST(TxBaseRecordFieldsTest, ZeroTolerantReadsAndCheckedWrites) {
  TxBaseRecord r(0x0001, TBytes{0x01, 0x02, 0x03});
  // Bytes 1 and 2 give 0x0302. A word at 2 would need a fourth byte, so it reads as 0 instead of
  // raising an error, and so does a cardinal on three bytes.
  EXPECT_EQ(r.GetWordOrZero(1), 0x0302);
  EXPECT_EQ(r.GetWordOrZero(2), 0);
  EXPECT_EQ(r.GetCardinalOrZero(0), 0u);
  r.SetWord(1, 0xBEEF);
  EXPECT_EQ(r.Data(), (TBytes{0x01, 0xEF, 0xBE}));
  // A write that would run past the data throws ERangeError, and the check after it shows the
  // bytes are left as they were.
  EXPECT_THROW(r.SetWord(2, 1), ERangeError);
  EXPECT_THROW(r.SetCardinal(0, 1), ERangeError);
  EXPECT_EQ(r.Data(), (TBytes{0x01, 0xEF, 0xBE}));
}

// A size of 8233 is accepted. One more raises reader error 4, and it does so when the size is
// read, not when it is set.
TEST(RecordHeaderTest, SizeAboveTheLargestRecordIsAnInvalidFile) {
  TRecordHeader h;
  h.Set_Size(8233);
  EXPECT_EQ(h.Get_Size(), 8233);
  h.Set_Size(8234);
  EXPECT_EQ(ReaderErrorCode([&] { h.Get_Size(); }), 4);
}

TEST(WordAndBoolRecordTest, ShortBodiesReadAsZeroAndOnlyOneIsTrue) {
  struct Case {
    TBytes body;
    uint16_t word;
    bool flag;
  };
  // Bodies under two bytes read as word 0. The flag is true only when the word is exactly 1, so 2
  // and 0x0101 are false, and bytes after the first two are ignored.
  const Case cases[] = {
      {{}, 0, false},           {{0x01}, 0, false},          {{0x01, 0x00}, 1, true},
      {{0x02, 0x00}, 2, false}, {{0x01, 0x01}, 0x0101, false}, {{0x01, 0x00, 0xFF}, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWordRecord::Value(c.body), c.word);
    EXPECT_EQ(TBoolRecord::Value(c.body), c.flag);
  }
}

// A record owned elsewhere (the shared blank, a counted string entry) survives being
// dropped by a caller that was handed it.
class TSharedRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  // Answering false keeps ReleaseRec from freeing the record. The counter shows each release
  // reached the override.
  bool ReleaseRecVirt() override {
    ++Releases;
    return false;
  }
  int Releases = 0;
};

TEST(ReleaseRecTest, SharedRecordIsGivenBackNotFreed) {
  TSharedRecord shared(0x0201, TBytes{});
  // Both calls hand a stack object over in a unique_ptr, so freeing it would be a fault. The count
  // of 2 shows both releases went through the override instead.
  TBaseRecord::ReleaseRec(std::unique_ptr<TSharedRecord>(&shared));
  TBaseRecord::ReleaseRec(std::unique_ptr<TSharedRecord>(&shared));
  EXPECT_EQ(shared.Releases, 2);
  // An ordinary record is freed (the sanitizer build reports a leak otherwise).
  TBaseRecord::ReleaseRec(std::make_unique<TxBaseRecord>(0x0001, TBytes{1}));
  // An empty pointer is accepted as well.
  TBaseRecord::ReleaseRec(std::unique_ptr<TxBaseRecord>());
}

TEST(NotStorableRecordTest, CannotBeCopiedSizedOrWritten) {
  TNotStorableRecord r;
  // Its id is -1, and cloning or sizing it raises core error 0.
  EXPECT_EQ(r.Get_GetId(), -1);
  EXPECT_EQ(CoreErrorCode([&] { TBaseRecord::Clone(&r, nullptr); }), 0);
  EXPECT_EQ(CoreErrorCode([&] { r.TotalSize(); }), 0);
  EXPECT_EQ(CoreErrorCode([&] { r.TotalSizeNoHeaders(); }), 0);
}

TEST(MiscRecordListTest, KeepsFileOrderAndOwnsItsRecords) {
  TMiscRecordList list;
  list.Add(std::make_unique<TxBaseRecord>(0x0099, TBytes{1}));
  list.Add(std::make_unique<TxBaseRecord>(0x0012, TBytes{2, 3}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->Get_GetId(), 0x0099);
  EXPECT_EQ(list[1]->Get_GetId(), 0x0012);
  // Each record counts a 4-byte header plus its data: 4 + 1 for the first and 4 + 2 for the
  // second.
  EXPECT_EQ(list.Get_TotalSize(), 4 + 1 + 4 + 2);
}

}  // namespace
}  // namespace moravex
