/*
 * Tests Sh::Read, which fills a byte array from a stream at a given offset. It either accepts a
 * short read or, by default, gathers pieces until the count is met, and a bad range throws
 * ERangeError before anything is read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/xlsx/xml/ShRead.h"
#include "ChunkedStream.h"

namespace moravex {
namespace {

using testing::TChunkedStream;

TEST(ShRead, CountZeroReadsNothing) {
  TMemoryStream stream(std::string("abc"));
  TBytes data(2);
  EXPECT_EQ(Sh::Read(stream, data, 5, 0), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(ShRead, WithoutReadAllAShortReadIsAccepted) {
  TChunkedStream stream("abcdefghij", 4);
  TBytes data(12, 0);
  // The chunk of 4 caps the single read, so 4 comes back and "abcd" lands at offsets 2 to 5, with
  // the bytes either side left zero.
  EXPECT_EQ(Sh::Read(stream, data, 2, 10, false), 4);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 7), std::string("\0\0abcd\0", 7));
}

TEST(ShRead, WithoutReadAllAStreamAtItsEndFailsNamingTheCount) {
  TMemoryStream stream(std::string("ab"));
  stream.SetPosition(2);
  TBytes data(10);
  try {
    Sh::Read(stream, data, 0, 10, false);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "End of stream reached with 10 bytes left to read");
  }
}

TEST(ShRead, ReadAllGathersPiecesAndFailsWhenTheStreamEndsFirst) {
  TChunkedStream stream("abcdefghij", 3);
  TBytes data(10);
  EXPECT_EQ(Sh::Read(stream, data, 0, 10), 10);
  EXPECT_EQ(std::string(data.begin(), data.end()), "abcdefghij");
  // Five bytes remain of the ten asked, so gathering fails partway with the generic message rather
  // than the count.
  stream.SetPosition(5);
  try {
    Sh::Read(stream, data, 0, 10);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

TEST(ShRead, RunOutsideTheArrayFailsBeforeReading) {
  TMemoryStream stream(std::string("abcdefghij"));
  TBytes data(8);
  // Offset 8 equals the array's size of 8, so even a one-byte run already lies outside.
  EXPECT_THROW(Sh::Read(stream, data, 8, 1), ERangeError);
  EXPECT_THROW(Sh::Read(stream, data, -1, 1), ERangeError);
  EXPECT_THROW(Sh::Read(stream, data, 4, 5, false), ERangeError);  // starts inside, runs past
  EXPECT_EQ(stream.Position(), 0);
}

}  // namespace
}  // namespace moravex
