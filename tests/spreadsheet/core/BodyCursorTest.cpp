// The record converters' body cursor and writer: every read checked against the body and
// raising the caller's message, every write into a built body raising the internal error.
#include <gtest/gtest.h>

#include "spreadsheet/core/BodyCursor.h"
#include "tests/SpreadsheetErrorCodes.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

const TBytes kBody{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};

TEST(BodyCursorTest, ReadsLittleEndianFieldsInOrderAndByOffset) {
  TBodyCursor body(kBody, TXlsErr::ErrorReadingRecord);
  EXPECT_EQ(body.U8(), 0x01);
  EXPECT_EQ(body.U16(), 0x1234);
  EXPECT_EQ(body.U32(), 0x12345678u);
  EXPECT_EQ(body.Position(), 7u);
  EXPECT_EQ(body.Remaining(), 8u);
  EXPECT_EQ(body.F64(), 1.5);
  EXPECT_EQ(body.Remaining(), 0u);
  EXPECT_EQ(body.At(3).U16(), 0x5678);
  EXPECT_EQ(body.At(1).Bytes(2)[1], 0x12);
  body.Skip(1);
  EXPECT_EQ(body.Rest().size(), 11u);
  EXPECT_EQ(body.At(kBody.size()).Remaining(), 0u);  // the end itself is a place
}

// Each read that would pass the body's end, the last byte or beyond, raises the message the
// cursor was made with, and leaves the cursor where it was.
TEST(BodyCursorTest, EveryReadPastTheBodyRaisesTheCallersError) {
  struct Case {
    const char* read;
    size_t at;
    void (*op)(TBodyCursor&);
  };
  const Case cases[] = {
      {"U8 at the end", 15, [](TBodyCursor& c) { c.U8(); }},
      {"U16 one byte short", 14, [](TBodyCursor& c) { c.U16(); }},
      {"U32 one byte short", 12, [](TBodyCursor& c) { c.U32(); }},
      {"F64 one byte short", 8, [](TBodyCursor& c) { c.F64(); }},
      {"Bytes one byte short", 5, [](TBodyCursor& c) { c.Bytes(11); }},
      {"Bytes of a size near the top of the range", 1, [](TBodyCursor& c) { c.Bytes(SIZE_MAX); }},
      {"Skip past the end", 10, [](TBodyCursor& c) { c.Skip(6); }},
      {"At past the end", 0, [](TBodyCursor& c) { c.At(16); }},
      {"Require more than follows", 14, [](TBodyCursor& c) { c.Require(2); }},
  };
  for (const TXlsErr error : {TXlsErr::ErrorReadingRecord, TXlsErr::UnsupportedEncryption, TXlsErr::ExcelInvalid})
    for (const Case& c : cases) {
      TBodyCursor body(kBody, error);
      body.At(c.at);
      EXPECT_EQ(ReaderErrorCode([&] { c.op(body); }), static_cast<int>(error)) << c.read;
      EXPECT_EQ(body.Position(), c.at) << c.read;
    }
  // The same reads that end exactly at the body's end succeed.
  TBodyCursor body(kBody, TXlsErr::ErrorReadingRecord);
  EXPECT_EQ(body.At(14).U8(), 0x3F);
  EXPECT_EQ(body.At(13).U16(), 0x3FF8);
  EXPECT_EQ(body.At(4).Bytes(11).size(), 11u);
  body.At(14).Require(1);
}

TEST(BodyWriterTest, WritesInsideTheBodyAndAppends) {
  TBytes built(6, 0);
  TBodyWriter out(built);
  out.U16At(0, 0x12345);  // the low 16 bits
  out.U8At(2, 0x1FF);
  out.OrU8At(3, 0x81);
  out.BytesAt(4, TBytes{7, 8});
  EXPECT_EQ(built, (TBytes{0x45, 0x23, 0xFF, 0x81, 7, 8}));
  EXPECT_EQ(out.U16Of(4), 0x0807);
  out.PutU16(0xABCD);
  out.PutU8(9);
  EXPECT_EQ(built, (TBytes{0x45, 0x23, 0xFF, 0x81, 7, 8, 0xCD, 0xAB, 9}));
  out.U32At(5, 0x04030201);
  out.F64At(1, 1.5);
  EXPECT_EQ(built, (TBytes{0x45, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

// A write past a body the program sized is the program's fault: the internal error, never
// the damaged-record message, and nothing is written.
TEST(BodyWriterTest, AWritePastTheBodyRaisesTheInternalError) {
  TBytes built(4, 0);
  TBodyWriter out(built);
  const int internal = static_cast<int>(TXlsErr::InternalError);
  EXPECT_EQ(ReaderErrorCode([&] { out.U16At(3, 1); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { out.U32At(1, 1); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { out.U8At(4, 1); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { out.OrU8At(SIZE_MAX, 1); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { out.BytesAt(2, TBytes{1, 2, 3}); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { out.F64At(0, 1.0); }), internal);
  EXPECT_EQ(ReaderErrorCode([&] { (void)out.U16Of(3); }), internal);
  EXPECT_EQ(built, TBytes(4, 0));
}

}  // namespace
}  // namespace moravex
