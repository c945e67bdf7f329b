#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "TestFolders.h"
#include "platform/Stream.h"

namespace moravex {
namespace {

// A stream that hands out at most Chunk bytes per call and then stalls after Limit bytes.
class TTrickleStream : public TMemoryStream {
 public:
  TTrickleStream(std::string_view bytes, int64_t chunk, int64_t limit)
      : TMemoryStream(bytes), Chunk(chunk), Limit(limit) {}
  int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, Allowed(count)); }
  int64_t Write(const void* buffer, int64_t count) override { return TMemoryStream::Write(buffer, Allowed(count)); }

 private:
  int64_t Allowed(int64_t count) {
    const int64_t n = std::min({count, Chunk, Limit - Moved});
    Moved += n;
    return n;
  }
  int64_t Chunk, Limit, Moved = 0;
};

TEST(StreamTest, ReadAllCollectsShortReadsAndFailsOnAStall) {
  TTrickleStream stream("abcdefghij", 3, 100);
  char buffer[10] = {};
  StreamReadAll(stream, buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), "abcdefghij");

  TMemoryStream six("123456");
  char ten[10] = {};
  try {
    TStreamAux::ReadAll(six, ten, 10);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(std::string(ten, 6), "123456");  // the bytes already read stay
  six.SetPosition(0);
  EXPECT_THROW(six.ReadBuffer(ten, 7), EReadError);
}

TEST(StreamTest, WriteAllFailsOnAStallWithItsOwnText) {
  TTrickleStream stream("", 4, 6);
  try {
    StreamWriteAll(stream, "0123456789", 10);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write Error");
  }
  EXPECT_EQ(stream.Bytes(), "012345");
}

TEST(StreamTest, MemoryStreamSeeksAndGrows) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  EXPECT_EQ(stream.Seek(5, TSeekOrigin::soBeginning), 5);
  stream.WriteBuffer("z", 1);  // the gap fills with zero bytes
  EXPECT_EQ(stream.Bytes(), std::string_view("abc\0\0z", 6));
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::soEnd), 4);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  char c;
  stream.SetPosition(10);
  EXPECT_EQ(stream.Read(&c, 1), 0);
}

// The block grows many times while a large text is written piece by piece, from the heap into
// bulk memory and on by remapping (about 4.8 MB); what was written stays, a size set larger
// reads as zero bytes, a cleared stream starts over, and a moved one is left empty and usable.
TEST(StreamTest, MemoryStreamKeepsEveryByteAcrossGrowth) {
  TMemoryStream stream;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    const std::string piece(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
    stream.WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
    expected += piece;
  }
  ASSERT_EQ(stream.Bytes(), expected);
  stream.SetSize(stream.Size() + 3);
  EXPECT_EQ(stream.Bytes().substr(expected.size()), std::string_view("\0\0\0", 3));
  stream.SetSize(2);
  EXPECT_EQ(stream.Bytes(), expected.substr(0, 2));
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  stream.WriteBuffer("xy", 2);
  EXPECT_EQ(stream.Bytes(), "xy");
  TMemoryStream moved(std::move(stream));
  EXPECT_EQ(moved.Bytes(), "xy");
  EXPECT_EQ(stream.Size(), 0);  // NOLINT(bugprone-use-after-move): left empty on purpose
  stream.WriteBuffer("q", 1);
  EXPECT_EQ(stream.Bytes(), "q");
}

TEST(StreamTest, FileStreamRoundTrip) {
  const testing::TTempFolder folder("moravex-stream");
  const auto path = folder / "stream-test.bin";
  {
    TFileStream out(path, TFileStream::TMode::fmCreate);
    StreamWriteAll(out, "hello", 5);
  }
  TFileStream in(path, TFileStream::TMode::fmOpenRead);
  EXPECT_EQ(in.Size(), 5);
  char buffer[5];
  StreamReadAll(in, buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_THROW(StreamReadAll(in, buffer, 1), EReadError);
  std::filesystem::remove(path);
  EXPECT_THROW({ TFileStream gone(path, TFileStream::TMode::fmOpenRead); }, EFileError);
  // A folder or a device is refused before it is opened (a pipe would block the open).
  EXPECT_THROW({ TFileStream folder(std::filesystem::temp_directory_path(), TFileStream::TMode::fmOpenRead); },
               EFileError);
  EXPECT_THROW({ TFileStream device("/dev/zero", TFileStream::TMode::fmOpenRead); }, EFileError);
}

}  // namespace
}  // namespace moravex
