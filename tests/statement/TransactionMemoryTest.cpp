// What a statement's transactions and their identifiers take from the heap: a bank line's rare
// fields (a reference, a check number) live in side records carved from the transactions'
// pools, so a statement of many rows does not grow the heap a small block at a time for them;
// the references an account reserves fill room made for them ahead; the identifiers the writer
// makes from the clock keep nothing, and a file's texts go once it is written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LargestAllocation.h"
#include "OFXTestFixture.h"
#include "platform/Encoding.h"
#include "statement/FileIdentifiers.h"
#include "statement/OFXParser.h"
#include "statement/OFXWriterShared.h"
#include "statement/ParsedTransaction.h"

namespace moravex {
namespace {

using testing::gLargeAllocations;
using testing::gLargeFrom;
using testing::gLiveBytes;

// Short enough to live inside the text object itself: the row then needs no block of its own
// for the characters, and every block it takes is one of its records.
u16 ShortText(char16_t lead, int number) {
  u16 text(1, lead);
  for (int n = number % 100000;; n /= 10) {
    text.insert(text.begin() + 1, static_cast<char16_t>(u'0' + n % 10));
    if (n < 10) break;
  }
  return text;
}

TEST(TransactionMemory, SideRecordsOfManyRowsComeFromThePoolsAndKeepTheirTexts) {
  constexpr int kRows = 20000;
  std::vector<std::unique_ptr<TParsedTransaction>> rows;
  rows.reserve(kRows);

  gLargeFrom = 1;  // every request counts
  gLargeAllocations = 0;
  for (int i = 0; i < kRows; ++i) {
    auto t = std::make_unique<TParsedTransaction>();
    t->SetReference(ShortText(u'R', i));
    t->SetCheckNum(ShortText(u'C', i));
    rows.push_back(std::move(t));
  }
  const size_t taken = gLargeAllocations.load();
  gLargeFrom = SIZE_MAX;
  // An extension and two text nodes a row came from the heap one by one before; the pools
  // take a block per few thousand rows.
  EXPECT_LT(taken, static_cast<size_t>(kRows / 100));

  // Replaced, emptied and freed out of order, every text still reads as set: a slot handed
  // out twice or freed into the wrong store would show here (and to the sanitizer).
  for (int i = 0; i < kRows; i += 3) rows[static_cast<size_t>(i)]->SetReference(ShortText(u'S', i));
  for (int i = 1; i < kRows; i += 3) rows[static_cast<size_t>(i)]->SetCheckNum(u"");
  for (int i = 2; i < kRows; i += 2) rows[static_cast<size_t>(i)].reset();
  for (int i = 0; i < kRows; ++i) {
    const TParsedTransaction* t = rows[static_cast<size_t>(i)].get();
    if (t == nullptr) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(t->Reference(), ShortText(i % 3 == 0 ? u'S' : u'R', i));
    EXPECT_EQ(t->CheckNum(), i % 3 == 1 ? u16() : ShortText(u'C', i));
  }
}

// Room reserved for the texts to come is filled without the units' array growing step by
// step (each step a fresh array the size of all before); the texts are found as added.
TEST(TransactionMemory, ReservedTextsFillTheirRoomWithoutGrowingIt) {
  constexpr int kTexts = 20000;
  constexpr size_t kUnits = 24;
  TTextSet set;
  set.Reserve(kTexts, kUnits);
  u16 text(kUnits, u'0');
  const auto nth = [&text](int i) -> u16v {
    for (size_t k = 0, n = static_cast<size_t>(i); k < 6; ++k, n /= 10)
      text[kUnits - 1 - k] = static_cast<char16_t>(u'0' + n % 10);
    return text;
  };
  // Above the lookup's slots, which still grow as entries come (half a megabyte at most
  // here), and below the units' array grown to its last step (a megabyte).
  gLargeFrom = 600 * 1024;
  gLargeAllocations = 0;
  for (int i = 0; i < kTexts; ++i) ASSERT_EQ(set.Add(nth(i)), static_cast<uint32_t>(i));
  const size_t grown = gLargeAllocations.load();
  gLargeFrom = SIZE_MAX;
  EXPECT_EQ(grown, 0u);
  for (int i = 0; i < kTexts; i += 7) EXPECT_EQ(set.Find(nth(i)), i);
  EXPECT_EQ(set.Find(u"absent"), -1);
}

// The statement of the tests below: kLines lines of one account, dated across a month, with a
// reference each when given one.
class TIdentifierMemory : public ::testing::Test {
 protected:
  static constexpr int kLines = 20000;
  void SetUp() override {
    SetFixedClock(TFixedClock{EncodeDate(2024, 2, 1), 0});
    FAccount = testing::MakeAccount(ACCOUNT_TYPE_CHEQUING, u"1234");
  }
  void TearDown() override {
    FRows.clear();
    testing::ResetProgramState();
    SetFixedClock(std::nullopt);
  }
  void AddLines(bool References) {
    for (int i = 0; i < kLines; ++i) {
      TParsedTransaction* t = testing::AddRow(FRows, FAccount, EncodeDate(2024, 1, 1 + i % 28), -1 - i % 7, u"CORNER DELI");
      if (References) t->SetReference(u"REF-" + IntToStr(i));
    }
  }

  TParsedTransactionList FRows;
  TParsedAccount* FAccount = nullptr;
  // The file's bytes, dropped after each record: only the writer's own memory is watched.
  TOFXByteBuffer FBytes;
  TOFXLineSink FSink{FBytes, CP_ANSI};
};

// The window's default road (deterministic identifiers off) makes each line's FITID from the
// clock: "R", the time and the record counter, distinct by construction. They are checked
// against the account's references, and writing a statement of them keeps nothing per line.
TEST_F(TIdentifierMemory, ClockMadeIdentifiersKeepNothingPerLine) {
  AddLines(false);
  // One reference, so that every made identifier is looked up among the account's texts.
  FRows.front()->SetReference(u"REF-0");
  TOFXParser::AddOFXHeader(FSink, u"3000");
  TOFXParser::ExpectRecords(kLines);
  TOFXParser::AddAccountHeader(FSink, FAccount);
  // The first records make the writer's work texts, which serve every record after them.
  TOFXParser::AddTransaction(FSink, FRows[0].get());
  TOFXParser::AddTransaction(FSink, FRows[1].get());
  FBytes.Clear();
  testing::ResetPeak();
  for (size_t i = 2; i < FRows.size(); ++i) {
    TOFXParser::AddTransaction(FSink, FRows[i].get());
    FBytes.Clear();
  }
  // Some 20 units a line kept would be near a megabyte.
  EXPECT_LT(testing::PeakSinceReset(), size_t{16} << 10);
  EXPECT_EQ(ofx_writer::FileIdentifiers().KeptTexts(), 1u);
}

// The references of a statement are kept while its file is written, to tell its identifiers
// apart, and go with the file's footer: not held until the next save.
TEST_F(TIdentifierMemory, AFilesTextsGoWhenItIsWritten) {
  AddLines(true);
  TOFXParser::AddOFXHeader(FSink, u"3000");
  const size_t before = gLiveBytes.load();
  TOFXParser::AddAccountHeader(FSink, FAccount);
  for (const auto& row : FRows) {
    TOFXParser::AddTransaction(FSink, row.get());
    FBytes.Clear();
  }
  TOFXParser::AddAccountFooter(FSink, FAccount);
  EXPECT_EQ(ofx_writer::FileIdentifiers().KeptTexts(), static_cast<size_t>(kLines));
  // The references' units alone are some 200 kB.
  EXPECT_GT(gLiveBytes.load() - before, size_t{200} << 10);
  TOFXParser::AddOFXFooter(FSink);
  EXPECT_EQ(ofx_writer::FileIdentifiers().KeptTexts(), 0u);
  // What stays is the writer's work texts for the sink.
  EXPECT_LT(gLiveBytes.load() - before, size_t{16} << 10);
}

}  // namespace
}  // namespace moravex
