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

// A reader of sectors seeks to each one before it reads it: a seek to where the wrapper
// stands is answered without the stream, and every read still gets the bytes it seeks.
TEST(BufferedReadStreamTest, SeeksToWhereItStandsStayWithTheWrapper) {
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>('A' + i % 26);
  TCountingStream inner(bytes);
  TBufferedReadStream w(inner);
  inner.Seeks = 0;
  const struct {
    int64_t seek;
    int64_t count;
    int64_t got;  // bytes read
    bool passedOn;
  } steps[] = {
      {0, 8, 8, false}, {8, 8, 8, false}, {32, 8, 8, true}, {40, 8, 8, false},
      {16, 8, 8, true}, {24, 50, 40, false}, {64, 4, 0, false}, {60, 4, 4, true},
  };
  for (const auto& s : steps) {
    const int before = inner.Seeks;
    EXPECT_EQ(w.Seek(s.seek, TSeekOrigin::soBeginning), s.seek);
    EXPECT_EQ(inner.Seeks - before, s.passedOn ? 1 : 0) << "seek to " << s.seek;
    std::string buf(static_cast<size_t>(s.count), '\0');
    ASSERT_EQ(w.Read(buf.data(), s.count), s.got) << "seek to " << s.seek;
    EXPECT_EQ(buf.substr(0, static_cast<size_t>(s.got)), bytes.substr(static_cast<size_t>(s.seek), s.got));
    EXPECT_EQ(inner.Position(), s.seek + s.got);
  }
}

}  // namespace
}  // namespace moravex
