// Record roots, the owning record list with its sorted mark and hooks, and BIFF8 strings
// built from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {
namespace {

// A record of a sorted table: ordered by its key.
class TKeyRecord : public TxBaseRecord {
 public:
  // The data is Key zero bytes under id 0x31, so each record's size shows its key: TKeyRecord(4)
  // takes a 4-byte header plus 4 data bytes.
  explicit TKeyRecord(int key) : TxBaseRecord(0x31, TBytes(static_cast<size_t>(key), 0)), Key(key) {}
  int CompareTo(const TBaseRecord& other) const override {
    // This assumes the other record is also a TKeyRecord, and every list in these tests holds only
    // these.
    const int o = static_cast<const TKeyRecord&>(other).Key;
    return Key < o ? -1 : (Key > o ? 1 : 0);
  }
  int Key;

 protected:
  // The id and data passed in are ignored and the record is rebuilt from Key, so a clone keeps the
  // same key and data length.
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t, TBytes) const override { return std::make_unique<TKeyRecord>(Key); }
};

// Logs every hook call as "+key@index" / "-key@index" ("-nil@index" for an emptied slot).
class TLoggingList : public TBaseRecordList<TKeyRecord> {
 public:
  std::vector<std::string> Log;

 protected:
  void OnAdd(TKeyRecord* r, int32_t i) override { Log.push_back("+" + Name(r) + "@" + std::to_string(i)); }
  void OnDelete(TKeyRecord* r, int32_t i) override { Log.push_back("-" + Name(r) + "@" + std::to_string(i)); }

 private:
  // An emptied slot reaches the hooks as null and is logged as nil.
  static std::string Name(const TKeyRecord* r) { return r ? std::to_string(r->Key) : "nil"; }
};

// Empty slots come out as -1, so a test can see where Sort put them.
std::vector<int> Keys(const TBaseRecordList<TKeyRecord>& l) {
  std::vector<int> k;
  for (int32_t i = 0; i < l.Count(); ++i) k.push_back(l[i] ? l[i]->Key : -1);
  return k;
}

TEST(BaseRecordListTest, SortedMarkAndLowerBoundFind) {
  TLoggingList l;
  EXPECT_TRUE(l.Sorted());
  for (int k : {5, 3, 1, 3}) l.Add(std::make_unique<TKeyRecord>(k));
  EXPECT_FALSE(l.Sorted());
  int32_t index = -1;
  const TKeyRecord three(3), four(4);
  // Find sorts the list first and then gives the lower bound: with keys 1,3,3,5 the first 3 is at
  // index 1.
  EXPECT_TRUE(l.Find(&three, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(l.Sorted());
  EXPECT_EQ(Keys(l), (std::vector<int>{1, 3, 3, 5}));
  // A miss still sets index to where the key belongs: 4 goes before 5, at index 3.
  EXPECT_FALSE(l.Find(&four, index));
  EXPECT_EQ(index, 3);
  l.Insert(index, std::make_unique<TKeyRecord>(4));
  EXPECT_TRUE(l.Sorted());  // inserting at the sorted place keeps the mark
  // SetThis clears the mark even though 0 at index 0 keeps the order.
  l.SetThis(0, std::make_unique<TKeyRecord>(0));
  EXPECT_FALSE(l.Sorted());
}

TEST(BaseRecordListTest, EmptiedSlotsAreSkippedAndSortLast) {
  TBaseRecordList<TKeyRecord> l;
  for (int k : {2, 7, 4}) l.Add(std::make_unique<TKeyRecord>(k));
  // NilRecord hands the record out but keeps its slot, so Count stays 3.
  std::unique_ptr<TKeyRecord> taken = l.NilRecord(1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Key, 7);
  EXPECT_EQ(l.Count(), 3);
  // Only the two filled slots count: 4+2 and 4+4 bytes with headers, 2+4 without.
  EXPECT_EQ(l.Get_TotalSize(), 4 + 2 + 4 + 4);
  EXPECT_EQ(l.Get_TotalSizeNoHeaders(), 6);
  l.Sort();
  // Sort puts the emptied slot after every record.
  EXPECT_EQ(Keys(l), (std::vector<int>{2, 4, -1}));
  TMemoryStream out;
  l.SaveToStream(out, nullptr, nullptr);
  // Only the two records are written, 14 bytes, matching Get_TotalSize.
  EXPECT_EQ(out.Size(), 14);
}

TEST(BaseRecordListTest, HooksSeeEveryRecordComingAndGoing) {
  TLoggingList l;
  for (int k : {1, 2, 3}) l.Add(std::make_unique<TKeyRecord>(k));
  // SetThis reports the old record leaving before the new one arrives at the same index.
  l.SetThis(1, std::make_unique<TKeyRecord>(9));
  l.Delete(0);
  // NilRecord fires no hook, and the record it returns is dropped and freed here.
  l.NilRecord(0);
  // Clear works from the last slot down, reporting 3 at index 1 and then the emptied slot at 0.
  l.Clear();
  EXPECT_EQ(l.Log, (std::vector<std::string>{"+1@0", "+2@1", "+3@2", "-2@1", "+9@1", "-1@0", "-3@1", "-nil@0"}));
  EXPECT_EQ(l.Count(), 0);
}

TEST(BaseRecordListTest, CopyFromClonesAndRefusesItself) {
  TLoggingList src;
  for (int k : {4, 8}) src.Add(std::make_unique<TKeyRecord>(k));
  TLoggingList dst;
  dst.CopyFrom(&src, nullptr);
  EXPECT_EQ(Keys(dst), (std::vector<int>{4, 8}));
  // Each record is cloned, not shared between the lists.
  EXPECT_NE(dst[0], src[0]);
  EXPECT_EQ(dst.Log, (std::vector<std::string>{"+4@0", "+8@1"}));
  try {
    // Copying a list into itself raises the internal error instead of copying.
    dst.CopyFrom(&dst, nullptr);
    FAIL();
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::InternalError);
    EXPECT_EQ(u16(e.Message()), u"VevoZed: Internal Error");
  }
  // A null source leaves the list as it was.
  dst.CopyFrom(nullptr, nullptr);
  EXPECT_EQ(dst.Count(), 2);
  EXPECT_THROW(dst[2], EArgumentOutOfRangeException);
  // Copied into a list that already holds records: each copy is told its own index.
  dst.Log.clear();
  dst.CopyFrom(&src, nullptr);
  EXPECT_EQ(dst.Log, (std::vector<std::string>{"+4@2", "+8@3"}));
}

TEST(TxBaseRecordTest, ChainSizesCopiesAndOneContinuationPerRecord) {
  auto rec = std::make_unique<TxBaseRecord>(0xFC, TBytes(10, 1));
  rec->AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes(3, 2)));
  rec->Continuation()->AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes(5, 3)));
  // Each of the three records adds a 4-byte header: 12 + 10 + 3 + 5 = 30.
  EXPECT_EQ(rec->TotalSize(), 12 + 10 + 3 + 5);
  EXPECT_EQ(rec->TotalSizeNoHeaders(), 18);
  // Get_DataSize counts only the first record's own 10 bytes.
  EXPECT_EQ(rec->Get_DataSize(), 10);
  try {
    // rec already has a continuation, so a second one is refused; further pieces must go on the
    // end of the chain.
    rec->AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes{}));
    FAIL();
  } catch (const EVevoZedException& e) {
    EXPECT_EQ(u16(e.Message()), TVadMessages::GetString(TVadErr::InternalError));
  }
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::Clone(rec.get(), nullptr);
  auto* x = dynamic_cast<TxBaseRecord*>(copy.get());
  ASSERT_NE(x, nullptr);
  rec->Continuation()->Continuation()->Data()[0] = 99;  // the copy owns its own chain
  EXPECT_EQ(x->Continuation()->Continuation()->Data()[0], 3);
  EXPECT_EQ(x->TotalSize(), rec->TotalSize());
  EXPECT_EQ(TBaseRecord::Clone(nullptr, nullptr), nullptr);
  TMemoryStream out;
  rec->SaveToStream(out, nullptr, nullptr);
  EXPECT_EQ(out.Size(), rec->TotalSize());
  // The stream starts with the record's header: id 0x00FC, then data length 10, each as two
  // little-endian bytes.
  EXPECT_EQ(out.Bytes().substr(0, 4), std::string_view("\xFC\x00\x0A\x00", 4));
}

TEST(TxBaseRecordTest, LongChainIsFreedAndCopiedWithoutDeepRecursion) {
  // A damaged file may hold hundreds of thousands of CONTINUE records after one record.
  auto rec = std::make_unique<TxBaseRecord>(0xFC, TBytes{});
  // last walks to the tail, because each record holds only one continuation.
  TxBaseRecord* last = rec.get();
  for (int k = 0; k < 300000; ++k) {
    last->AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes{}));
    last = last->Continuation();
  }
  // Every piece is empty, so only the 300001 headers count.
  EXPECT_EQ(rec->TotalSize(), 4 * 300001);
  auto copy = TBaseRecord::Clone(rec.get(), nullptr);
  EXPECT_EQ(copy->TotalSize(), 4 * 300001);
  // Both chains are freed here; with 300001 links, freeing that nested once per record could
  // exhaust the stack.
  copy.reset();
  rec.reset();
}

TEST(ExcelStringTest, BuiltFromTextAndWrittenInStoredLayout) {
  // é fits in 8 bits, so flags stay 0 and the size is 2 count bytes + 1 flag byte + 2 characters =
  // 5.
  const TExcelString narrow = TExcelString::Create(2, u"h\u00E9", false);
  EXPECT_EQ(narrow.OptionFlags, 0);
  EXPECT_EQ(narrow.TotalSize(), 5);
  TBytes out(6, 0xAA);
  // Writing at offset 1 leaves out[0] untouched.
  narrow.CopyToPtr(out, 1);
  EXPECT_EQ(out, (TBytes{0xAA, 2, 0, 0, 'h', 0xE9}));
  // к is past 8 bits, so the string is stored 16-bit: 1 count byte, flag 1, then the character low
  // byte first.
  const TExcelString wide = TExcelString::Create(1, u"\u043A", false);
  EXPECT_EQ(wide.OptionFlags, 1);
  TBytes w(wide.TotalSize());
  wide.CopyToPtr(w, 0);
  EXPECT_EQ(w, (TBytes{1, 1, 0x3A, 0x04}));
  // The last argument forces 16-bit storage even for plain text.
  EXPECT_EQ(TExcelString::Create(2, u"a", true).OptionFlags, 1);
  // Equality compares the flags as well as the text, and case matters.
  EXPECT_FALSE(TExcelString::Create(2, u"abc", false) == TExcelString::Create(2, u"abc", true));
  EXPECT_FALSE(TExcelString::Create(2, u"abc", false) == TExcelString::Create(2, u"ABC", false));
  // The destination must hold the whole string.
  EXPECT_THROW(narrow.CopyToPtr(out, 2), ERangeError);
}

TEST(ExcelStringTest, CountThatDoesNotFitItsFieldRaisesInvalidString) {
  // A 1-byte count holds at most 255 and a 2-byte count at most 65535, so each length is one past
  // its field.
  for (const auto& [lenSize, length] : {std::pair{1, 256}, std::pair{2, 65536}}) {
    SCOPED_TRACE(lenSize);
    try {
      TExcelString::Create(lenSize, u16(static_cast<size_t>(length), u'x'), false);
      FAIL();
    } catch (const EVevoZedXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode(), TXlsErr::InvalidString);
    }
  }
  // At the limit, the size is 1 count byte + 1 flag byte + 255 characters.
  EXPECT_EQ(TExcelString::Create(1, u16(255, u'x'), false).TotalSize(), 257);
}

}  // namespace
}  // namespace moravex
