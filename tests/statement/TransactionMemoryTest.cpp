// What a statement's transactions take from the heap: a bank line's rare fields (a reference,
// a check number) live in side records carved from the transactions' pools, so a statement of
// many rows does not grow the heap a small block at a time for them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LargestAllocation.h"
#include "statement/ParsedTransaction.h"

namespace moravex {
namespace {

using testing::gLargeAllocations;
using testing::gLargeFrom;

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

}  // namespace
}  // namespace moravex
