#include <gtest/gtest.h>

#include <string>

#include "platform/Stream.h"
#include "spreadsheet/core/BufferedReadStream.h"

namespace moravex {
namespace {

// A memory stream that counts the position and size questions it is asked.
class TCountingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    ++Seeks;
    return TMemoryStream::Seek(offset, origin);
  }
  int64_t Size() override {
    ++Sizes;
    return TMemoryStream::Size();
  }
  int Seeks = 0;
  int Sizes = 0;
};

TEST(BufferedReadStreamTest, AnswersPositionAndSizeWithoutAskingTheStream) {
  TCountingStream inner(std::string(200, 'x'));
  inner.SetPosition(100);
  TBufferedReadStream w(inner);
  inner.Seeks = inner.Sizes = 0;
  EXPECT_EQ(w.Position(), 100);
  EXPECT_EQ(w.Size(), 200);
  EXPECT_EQ(inner.Sizes, 0);
  char buf[10];
  EXPECT_EQ(w.Read(buf, 10), 10);
  EXPECT_EQ(w.Position(), 110);
  EXPECT_EQ(inner.Seeks, 0);
  // A short read moves the position by what arrived; a real seek is passed on.
  w.Seek(195, TSeekOrigin::soBeginning);
  EXPECT_EQ(w.Read(buf, 10), 5);
  EXPECT_EQ(w.Position(), 200);
  EXPECT_EQ(inner.Position(), 200);
  // The size stays what it was when the wrapper was made.
  inner.SetSize(500);
  EXPECT_EQ(w.Size(), 200);
}

}  // namespace
}  // namespace moravex
