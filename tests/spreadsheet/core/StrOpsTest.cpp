// The BIFF byte and string readers: strings that run on into CONTINUE records, bytes
// pulled through the record source, the BIFF8 limits, and damaged records, which must give
// a value or the readers' error and never a read past the data.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <random>
#include <string>

#include "BiffChainBuilder.h"
#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {
namespace {

using testing::MakeChain;
using testing::ReadStored;
using testing::TChainWriter;
using testing::TListLoader;
using testing::TStoredString;

using testing::ReaderErrorCode;

// Each test builds a record chain with MakeChain from byte pieces, the pieces after the first
// becoming continuations, then runs one reader with the current record and position passed by
// reference and checks both the value and where that cursor ends. Reader failures are compared as
// error numbers through ReaderErrorCode, with -1 for no error, while out-of-bounds access on a
// plain array is expected as ERangeError. TChainWriter lays strings over records with a byte cap
// per record and ReadStored reads them back, so the random tests check writer and reader against
// each other. Repeat gives n copies of one byte.
TBytes Repeat(uint8_t b, size_t n) { return TBytes(n, b); }

TEST(ReadStrTest, EightBitStringGoesOnSixteenBitAfterTheContinueOptionByte) {
  // 300 characters: 200 8-bit ones fill the record, the CONTINUE starts with 0x01 and
  // holds the other 100 as UTF-16.
  TBytes rest{0x01};
  for (int k = 0; k < 100; ++k) rest.insert(rest.end(), {0x3A, 0x04});  // U+043A
  auto rec = MakeChain(0xFC, {Repeat('a', 200), rest});
  TxBaseRecord* cur = rec.get();
  int32_t pos = 0;
  u16 text;
  uint8_t flags = 0;
  // With flags 0 the first 200 characters are read one byte each; at the record end the reader
  // moves to the continuation, whose option byte 0x01 makes the remaining 100 two bytes each.
  StrOps::ReadStr(cur, pos, text, 300, flags, 0);
  EXPECT_EQ(text, u16(200, u'a') + u16(100, u'\u043A'));
  EXPECT_EQ(flags, 0x01);
  // The cursor stays in the continuation at 1 + 100 * 2 = 201, just past the last unit, so a
  // following read starts there.
  EXPECT_EQ(cur, rec->Continuation());
  EXPECT_EQ(pos, 201);
}

TEST(ReadStrTest, PiecesAcrossContinueRecords) {
  struct Case {
    const char* what;
    std::vector<TBytes> pieces;
    int32_t count;
    uint8_t flags, optionByte;  // the string's flags and the first piece's option byte
    u16 text;
    uint8_t flagsAfter;
  };
  const Case cases[] = {
      // Flags 0x08 (runs), pieces starting 0x00 then 0x0D: the flags become 0x09, never a
      // piece's own byte.
      {"flags gain only the wide bit", {{'a'}, {0x00, 'b'}, {0x0D, 'c', 0x00}}, 3, 0x08, 0x08, u"abc", 0x09},
      // A 16-bit piece whose record ends one byte into a character: the whole units are
      // read, the stray byte passed over, and the string goes on in the next record.
      {"half a code unit at a record end", {{'A', 0, 'B', 0, 0x7F}, {0x01, 'C', 0}}, 3, 1, 1, u"ABC", 1},
      {"16-bit back to 8-bit", {{'A', 0}, {0x00, 'b'}}, 2, 1, 1, u"Ab", 1},
      {"nothing to read", {{}}, 0, 0, 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rec = MakeChain(0xFC, c.pieces);
    TxBaseRecord* cur = rec.get();
    int32_t pos = 0;
    u16 text;
    uint8_t flags = c.flags;
    // The last argument acts as the option byte of the first piece, which has none in its data; it
    // decides that piece's width, as in "16-bit back to 8-bit", where 1 makes {'A', 0} one
    // character. Later pieces open with their own option byte.
    StrOps::ReadStr(cur, pos, text, c.count, flags, c.optionByte);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(flags, c.flagsAfter);
  }
}

TEST(ReadStrTest, HeaderEndingAtTheRecordEndStartsTheCharactersAfterTheOptionByte) {
  // A cap of 3 for record 0 holds exactly the header, two count bytes and the flags byte, so the
  // characters must open the next record behind an option byte of their own.
  TChainWriter w([](size_t k) { return k == 0 ? size_t{3} : size_t{100}; });
  w.Write({u"xyz", 0, {}, {}});
  ASSERT_EQ(w.Pieces().size(), 2u);
  EXPECT_EQ(w.Pieces()[1], (TBytes{0x00, 'x', 'y', 'z'}));
  auto rec = MakeChain(0xFC, w.Pieces());
  TxBaseRecord* cur = rec.get();
  int32_t pos = 0;
  const TStoredString s = ReadStored(cur, pos);
  EXPECT_EQ(s.Text, u"xyz");
  EXPECT_EQ(s.Flags, 0x00);
}

TEST(ReadStrTest, DamagedChainsRaiseErrorReadingRecord) {
  struct Case {
    const char* what;
    std::vector<TBytes> pieces;
    int32_t pos;
    int32_t count;
  };
  const Case cases[] = {
      {"no continuation", {{'a', 'b'}}, 0, 3},
      {"empty CONTINUE record", {{'a'}, {}}, 0, 2},
      {"position past the data", {{'a'}}, 2, 1},
      {"negative position", {{'a'}}, -1, 1},
      {"16-bit characters cut short", {{'a'}, {0x01, 'b'}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rec = MakeChain(0xFC, c.pieces);
    TxBaseRecord* cur = rec.get();
    int32_t pos = c.pos;
    u16 text;
    uint8_t flags = 0;
    // Each case asks for more bytes than the chain holds or starts outside it, so the reader must
    // stop with ErrorReadingRecord rather than read on.
    EXPECT_EQ(ReaderErrorCode([&] { StrOps::ReadStr(cur, pos, text, c.count, flags, 0); }),
              static_cast<int>(TXlsErr::ErrorReadingRecord));
  }
}

TEST(ReadMemTest, FollowsTheChainAndPullsFurtherRecordsThroughTheSource) {
  auto rec = MakeChain(0x3C, {{1, 2}, {3}});
  TListLoader loader;
  // The record offered by the loader has the chain's own id; a different id is refused in
  // ShortDataRaisesErrorReadingRecord.
  loader.Push(0x3C, {4, 5});
  TxBaseRecord* cur = rec.get();
  int32_t pos = 1;
  TBytes dest(6, 0);
  // Four bytes from position 1 go to dest[1..4]: 2 from the first record, 3 from its continuation,
  // then 4 and 5 from a record taken from the loader once the chain ran out, leaving dest[0] and
  // dest[5] untouched.
  BitOpsXls::ReadMem(cur, pos, dest, 1, 4, &loader);
  EXPECT_EQ(dest, (TBytes{0, 2, 3, 4, 5, 0}));
  EXPECT_EQ(loader.Taken(), 1u);
  // The pulled record is now part of the chain, as a continuation with its id.
  ASSERT_NE(rec->Continuation()->Continuation(), nullptr);
  EXPECT_EQ(rec->Continuation()->Continuation()->Get_GetId(), 0x3C);
  // 2 + 1 + 2 bytes over the three records.
  EXPECT_EQ(rec->TotalSizeNoHeaders(), 5);
}

TEST(ReadMemTest, PulledHeaderedRecordIsReadFromByteFourteen) {
  auto rec = MakeChain(0x0866, {{9}});
  TListLoader loader;
  TBytes pulled(14, 0xEE);
  pulled.insert(pulled.end(), {7, 8});
  loader.Push(0x0866, pulled);
  TxBaseRecord* cur = rec.get();
  int32_t pos = 0;
  TBytes dest(3);
  // The 14 filler bytes at the start of the pulled record are passed over, so after the 9 from the
  // chain the reader takes 7 and 8.
  BitOpsXls::ReadMem(cur, pos, dest, 0, 3, &loader);
  EXPECT_EQ(dest, (TBytes{9, 7, 8}));
}

TEST(ReadMemTest, ShortDataRaisesErrorReadingRecord) {
  struct Case {
    const char* what;
    int32_t nextId;  // -1: the source is empty
  };
  // -2 passes no loader at all, -1 an empty one, and 0x0A offers a record whose id differs from
  // the chain's; in each case the second byte cannot be found.
  for (const Case& c : {Case{"another id", 0x0A}, Case{"end of stream", -1}, Case{"no source", -2}}) {
    SCOPED_TRACE(c.what);
    auto rec = MakeChain(0x3C, {{1}});
    TListLoader loader;
    if (c.nextId >= 0) loader.Push(c.nextId, {2});
    TxBaseRecord* cur = rec.get();
    int32_t pos = 0;
    TBytes dest(2);
    EXPECT_EQ(ReaderErrorCode([&] { BitOpsXls::ReadMem(cur, pos, dest, 0, 2, c.nextId == -2 ? nullptr : &loader); }),
              static_cast<int>(TXlsErr::ErrorReadingRecord));
  }
  // A pulled 0x0866 record shorter than its header.
  auto rec = MakeChain(0x0866, {{1}});
  TListLoader loader;
  // Ten bytes are fewer than the 14 skipped at the start of such a record.
  loader.Push(0x0866, TBytes(10, 0));
  TxBaseRecord* cur = rec.get();
  int32_t pos = 0;
  TBytes dest(2);
  EXPECT_EQ(ReaderErrorCode([&] { BitOpsXls::ReadMem(cur, pos, dest, 0, 2, &loader); }),
            static_cast<int>(TXlsErr::ErrorReadingRecord));
}

TEST(ReadMemTest, DestinationOutsideItsArrayIsARangeErrorBeforeAnyRead) {
  auto rec = MakeChain(0x3C, {{1, 2, 3}});
  TxBaseRecord* cur = rec.get();
  int32_t pos = 0;
  TBytes dest(2);
  // Offset 1 plus 2 bytes needs dest[2], outside a 2-byte array; pos staying 0 shows the check
  // runs before anything is read.
  EXPECT_THROW(BitOpsXls::ReadMem(cur, pos, dest, 1, 2), ERangeError);
  EXPECT_EQ(pos, 0);
}

TEST(GetSimpleStringTest, TolerancesAndErrors) {
  struct Case {
    const char* what;
    TBytes data;
    bool length16;
    u16 text;     // expected when error is -1
    int64_t size;
    int error;    // reader message, or -1
  };
  const Case cases[] = {
      {"stops after the count", {3, 0}, true, u"", 2, -1},
      {"8-bit", {2, 0, 0, 'h', 0xE9}, true, u"h\u00E9", 5, -1},
      {"8-bit cut to the bytes present", {5, 0, 'a', 'b'}, false, u"ab", 7, -1},
      {"16-bit", {1, 1, 0x3A, 0x04}, false, u"\u043A", 4, -1},
      {"runs and far-east size outside the data", {1, 0x0C}, false, u"", 2 + 6 + 1, -1},
      {"runs counted in the size", {1, 0x08, 2, 0, 'q'}, false, u"q", 5 + 8, -1},
      {"16-bit past the data", {2, 1, 'a', 0, 'b'}, false, u"", 0, static_cast<int>(TXlsErr::ErrorReadingRecord)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u16 text;
    int64_t size = -1;
    // size is the full stored length taken from the header even where the data stops early: {5, 0,
    // 'a', 'b'} gives 1 count byte + 1 flags byte + 5 characters = 7, while the text holds only
    // the two characters present.
    const int err = ReaderErrorCode([&] { StrOps::GetSimpleString(c.length16, c.data, 0, false, 0, text, size); });
    EXPECT_EQ(err, c.error);
    if (c.error == -1) {
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(size, c.size);
    }
  }
  u16 text;
  int64_t size = 0;
  // With a 2-byte count, a single byte cannot even hold the count.
  EXPECT_THROW(StrOps::GetSimpleString(true, TBytes{1}, 0, false, 0, text, size), ERangeError);
}

TEST(GetStrLenTest, CountsHeaderCharactersRunsAndFarEastBlock) {
  // 2-byte count 3, flags 0x0D, 2 runs, far-east 5 bytes: 2 + 1 + 2 + 4 + 6 + 8 + 5.
  const TBytes data{3, 0, 0x0D, 2, 0, 5, 0, 0, 0};
  EXPECT_EQ(StrOps::GetStrLen(true, data, 0, false, 0), 28);
  EXPECT_EQ(StrOps::GetStrLen(true, TBytes{0x00}, 0, true, 4), 5);
  // A header cut short is a range error, not a read past the array.
  EXPECT_THROW(StrOps::GetStrLen(true, TBytes{3, 0, 0x04, 1, 0}, 0, false, 0), ERangeError);
}

TEST(Biff5StringTest, DecodesInTheWorkbookCodePage) {
  const TVadEncoding cyrillic{1251};
  u16 text;
  StrOps::GetBiff5String(false, TBytes{2, 0xC0, 0xE1}, 0, &cyrillic, text);
  EXPECT_EQ(text, u"\u0410\u0431");
  StrOps::GetBiff5String(true, TBytes{9, 0xC0}, 1, &cyrillic, 1, text);
  EXPECT_EQ(text, u"\u0410");
  // Without an encoding it is a BIFF8 string, whose 8-bit characters are Latin-1.
  StrOps::GetBiff5String(false, TBytes{1, 0, 0xC0}, 0, nullptr, text);
  EXPECT_EQ(text, u"\u00C0");
  // The count says 3 but only one character byte follows.
  EXPECT_EQ(ReaderErrorCode([&] { StrOps::GetBiff5String(false, TBytes{3, 'a'}, 0, &cyrillic, text); }),
            static_cast<int>(TXlsErr::ErrorReadingRecord));
}

TEST(Biff5StringTest, RecordBodyRewrittenInBiff8Layout) {
  const TVadEncoding cyrillic{1251};
  TBytes out;
  // Prefix of 2 bytes, then a 1-byte-length string; the trailing byte is not kept.
  StrOps::GetBiff8StringFromBiff5(false, TBytes{7, 8, 2, 'h', 'i', 0xFF}, 2, &cyrillic, out);
  // The 1-byte count 2 is widened to the two bytes 2, 0 and a flags byte 0 is inserted before the
  // characters.
  EXPECT_EQ(out, (TBytes{7, 8, 2, 0, 0, 'h', 'i'}));
  StrOps::GetBiff8StringFromBiff5(false, TBytes{7, 1, 0xC0}, 1, &cyrillic, out);
  // Here the output goes 16-bit: 0xC0 decodes to U+0410, written with flags 0x01 as the bytes
  // 0x10, 0x04.
  EXPECT_EQ(out, (TBytes{7, 1, 0, 1, 0x10, 0x04}));
  StrOps::GetBiff8StringFromBiff5(false, TBytes{}, 0, &cyrillic, out);
  EXPECT_TRUE(out.empty());
}

TEST(CompressTest, WholeDestinationIsCheckedAndWideCharactersReported) {
  TBytes dest(4, 0);
  EXPECT_TRUE(StrOps::CompressUnicode(u"ab", dest, 2));
  EXPECT_EQ(dest, (TBytes{0, 0, 'a', 'b'}));
  // false reports a character that does not fit in one byte; CompressBestUnicode below writes '?'
  // in its place and also returns false.
  EXPECT_FALSE(StrOps::CompressUnicode(u"c\u0100", dest, 0));
  EXPECT_FALSE(StrOps::CompressBestUnicode(u"x\u0100y", dest, 1));
  EXPECT_EQ(dest, (TBytes{'c', 'x', '?', 'y'}));
  // "abc" from offset 2 would need 5 bytes of a 4-byte array, so nothing is written.
  EXPECT_THROW(StrOps::CompressUnicode(u"abc", dest, 2), ERangeError);
  EXPECT_THROW(StrOps::CompressBestUnicode(u"a", dest, 4 + 1), ERangeError);
}

TEST(BitOpsTest, WholeValuesInsideTheArrayOnly) {
  TBytes d{0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80};
  EXPECT_EQ(BitOps::GetWord(d, 0), 0xFFFF);
  // Values are little-endian: bytes 01 00 00 80 read as 0x80000001, and as an int32 the same bits
  // are negative.
  EXPECT_EQ(BitOps::GetCardinal(d, 2), 0x80000001LL);
  EXPECT_EQ(BitOps::GetInt32(d, 2), static_cast<int32_t>(0x80000001u));
  EXPECT_THROW(BitOps::GetWord(d, 5), ERangeError);
  EXPECT_THROW(BitOps::GetCardinal(d, 3), ERangeError);
  EXPECT_THROW(BitOps::SetWord(d, 5, 1), ERangeError);
  EXPECT_THROW(BitOps::SetCardinal(d, -1, 1), ERangeError);
  // 0x80000001 + 0xFF = 0x80000100, carried into the second byte.
  BitOps::IncCardinal(d, 2, 0xFF);
  EXPECT_EQ(BitOps::GetCardinal(d, 2), 0x80000100LL);
  // 5 + 10 = 15 is clamped to the maximum 12, and 5 - 10 = -5 to the minimum 0.
  EXPECT_EQ(BitOps::GetIncMaxMin(5, 10, 12, 0), 12);
  EXPECT_EQ(BitOps::GetIncMaxMin(5, -10, 12, 0), 0);
  // Each true sets the bit of its position: bits 0 and 2 give 5.
  EXPECT_EQ(BitOps::GetBool({true, false, true}), 5);
}

TEST(BitOpsTest, ByteComparisons) {
  const TBytes a{1, 2}, b{0, 1, 2};
  // The third argument is where b starts: from 1, b reads {1, 2}, equal to a; from 2 only {2} is
  // left.
  EXPECT_TRUE(BitOps::CompareMem(a, b, 1));
  EXPECT_FALSE(BitOps::CompareMem(a, b, 2));  // b too short from there
  EXPECT_FALSE(BitOps::CompareMem(a, b, -1));
  EXPECT_TRUE(BitOps::CompareMem(nullptr, 0, nullptr, 0));
  const uint8_t five[] = {5}, oneOne[] = {1, 1}, oneTwo[] = {1, 2}, oneThree[] = {1, 3};
  // Length decides before content: {5} sorts before {1, 1} although 5 > 1; equal lengths then
  // compare byte by byte, so {1, 2} comes before {1, 3}.
  EXPECT_EQ(BitOps::CompareMemOrdinal(five, 1, oneOne, 2), -1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(oneTwo, 2, oneThree, 2), -1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(nullptr, 0, five, 0), 0);
  EXPECT_EQ(BitOps::CompareMemOrdinal(five, 1, nullptr, 0), 1);
}

TEST(IncWordTest, SumOutsideTheLimitRaisesTheGivenMessage) {
  TBytes d{0xFE, 0xFF};
  // 0xFFFE + 1 reaches the limit 0xFFFF exactly, which is allowed; the next increment goes past
  // it.
  BitOpsXls::IncWord(d, 0, 1, 0xFFFF, TXlsErr::TooManyRows);
  EXPECT_EQ(BitOps::GetWord(d, 0), 0xFFFF);
  try {
    BitOpsXls::IncWord(d, 0, 1, 0xFFFF, TXlsErr::TooManyRows);
    FAIL();
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::TooManyRows);
    EXPECT_EQ(u16(e.Message()), XlsMessages::GetString(TXlsErr::TooManyRows, 65537, 65536));
  }
  int32_t v = 0;
  // A sum below zero also raises the message given.
  EXPECT_THROW(BitOpsXls::IncWord(v, -1, 10, TXlsErr::TooManyColumns), EVevoZedXlsAdapterException);
}

TEST(Biff8UtilsTest, LimitsAndTheirMessages) {
  // The last BIFF8 row and column expand to the grid's last row and column, and contracting maps
  // those limits back.
  EXPECT_EQ(Biff8Utils::ExpandBiff8Row(0xFFFF), TVadConsts::Get_Max_Rows());
  EXPECT_EQ(Biff8Utils::ExpandBiff8Col(0xFF), TVadConsts::Get_Max_Columns());
  EXPECT_EQ(Biff8Utils::ExpandBiff8Row(0xFFFE), 0xFFFE);
  EXPECT_EQ(Biff8Utils::CheckAndContractBiff8Row(0xFFFFF), 0xFFFF);
  EXPECT_EQ(Biff8Utils::CheckAndContractBiff8Col(0x3FFF), 0xFF);
  // A relative row of -1 is kept in 16 bits as 0xFFFF.
  EXPECT_EQ(Biff8Utils::CheckAndContractRelativeBiff8Row(-1), 0xFFFF);
  EXPECT_EQ(Biff8Utils::CheckAndContractRelativeBiff8Col(126), 126);
  struct Case {
    const char* what;
    std::function<void()> f;
    TXlsErr code;
    u16 message;
  };
  const Case cases[] = {
      {"row 65536", [] { Biff8Utils::CheckRow(65536); }, TXlsErr::TooManyRows,
       XlsMessages::GetString(TXlsErr::TooManyRows, 65537, 65536)},
      {"column 256", [] { Biff8Utils::CheckCol(256); }, TXlsErr::TooManyColumns,
       XlsMessages::GetString(TXlsErr::TooManyColumns, 257, 256)},
      {"format 4001", [] { Biff8Utils::CheckXF(4001); }, TXlsErr::TooManyCellFormats,
       XlsMessages::GetString(TXlsErr::TooManyCellFormats)},
      {"relative row 32767", [] { Biff8Utils::CheckAndContractRelativeBiff8Row(32767); }, TXlsErr::TooManyRows,
       XlsMessages::GetString(TXlsErr::TooManyRows, 32767, 65536)},
      {"relative column -129", [] { Biff8Utils::CheckAndContractRelativeBiff8Col(-129); }, TXlsErr::TooManyColumns,
       XlsMessages::GetString(TXlsErr::TooManyColumns, -129, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.f();
      ADD_FAILURE() << "no error";
    } catch (const EVevoZedXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(u16(e.Message()), c.message);
    }
  }
  EXPECT_EQ(static_cast<int>(TXlsErr::TooManyRows), 0x31);
  int32_t a = 5000, b = 7;
  // Both values are clamped in place: 5000 comes back as 4000 and 7 as 0.
  Biff8Utils::CheckChart(a, b);
  EXPECT_EQ(a, 4000);
  EXPECT_EQ(b, 0);
}

// Random strings laid out over records of random sizes, with random 8-bit pieces stored
// 16-bit: every string reads back whole, with the flags the writer stored.
TEST(RandomChainsTest, StringsSplitAtRandomReadBackWhole) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<size_t> caps;
    for (int k = 0; k < 400; ++k) caps.push_back(1 + rng() % 40);
    // Records get caps of 1 to 40 bytes, reused in turn; the second function, true about one call
    // in three, makes the writer store a piece 16-bit, so the flags Write returns can differ from
    // str.Flags and are the ones compared.
    TChainWriter w([&caps](size_t k) { return caps[k % caps.size()]; }, [&rng](size_t) { return rng() % 3 == 0; });
    std::vector<TStoredString> strings;
    std::vector<uint8_t> flags;
    for (int s = 0; s < 12; ++s) {
      TStoredString str;
      const int len = static_cast<int>(rng() % 30);
      const bool wide = rng() % 4 == 0;
      // Wide strings take units from 0x100 up to 0xD0FF, never one byte and never a surrogate; the
      // others take 0 to 255.
      for (int c = 0; c < len; ++c) str.Text.push_back(static_cast<char16_t>(wide ? 0x100 + rng() % 0xD000 : rng() % 256));
      str.Flags = static_cast<uint8_t>((rng() % 2 ? 0x08 : 0) | (rng() % 2 ? 0x04 : 0));
      // Zero to two runs of four bytes each, and a far-east block of 0 to 8 bytes.
      if (str.Flags & 0x08) str.Runs = TBytes(4 * (rng() % 3), 0x5A);
      if (str.Flags & 0x04) str.FarEast = TBytes(rng() % 9, 0xA5);
      flags.push_back(w.Write(str));
      strings.push_back(str);
    }
    auto rec = MakeChain(0xFC, w.Pieces());
    TxBaseRecord* cur = rec.get();
    int32_t pos = 0;
    for (size_t s = 0; s < strings.size(); ++s) {
      const TStoredString got = ReadStored(cur, pos);
      ASSERT_EQ(got.Text, strings[s].Text) << s;
      ASSERT_EQ(got.Flags, flags[s]) << s;
      ASSERT_EQ(got.Runs, strings[s].Runs) << s;
    }
  }
}

TBytes FromHex(const std::string& hex) {
  TBytes b;
  // Two hex digits per byte; a trailing odd digit is dropped, and a pair from_chars cannot read
  // leaves v at 0.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    uint8_t v = 0;
    std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
    b.push_back(v);
  }
  return b;
}

// Shared-string tables cut at random places, as xlrd reads them (tests/fixtures/biff, with
// the script that made them): the same texts, stray bytes after 16-bit pieces passed over.
TEST(RandomChainsTest, SharedStringTablesReadAsXlrdReadsThem) {
  std::ifstream in(MORAVEX_FIXTURES "/biff/sst_chains.txt");
  ASSERT_TRUE(in) << "missing fixture";
  std::vector<TBytes> pieces;
  std::vector<u16> expected;
  int tables = 0;
  // Fixture lines are "P " and a record piece in hex, "S " and an expected string as UTF-16 hex,
  // and "E", which ends one table and runs the check on it.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("P ", 0) == 0) {
      pieces.push_back(FromHex(line.substr(2)));
    } else if (line.rfind("S ", 0) == 0) {
      const TBytes b = FromHex(line.substr(2));
      u16 t;
      // Low byte first in each code unit.
      for (size_t i = 0; i + 1 < b.size(); i += 2) t.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
      expected.push_back(t);
    } else if (line == "E") {
      SCOPED_TRACE(tables);
      auto rec = MakeChain(0xFC, pieces);
      TxBaseRecord* cur = rec.get();
      // Reading starts at byte 8 of the first piece, where the strings begin.
      int32_t pos = 8;
      for (const u16& e : expected) ASSERT_EQ(ReadStored(cur, pos).Text, e);
      pieces.clear();
      expected.clear();
      ++tables;
    }
  }
  EXPECT_GT(tables, 0);
}

// Random bytes cut into random records: each reader gives a value or its error.
TEST(RandomChainsTest, GarbageGivesAValueOrTheReadersError) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<TBytes> pieces;
    const int n = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) {
      TBytes p(rng() % 12);
      // One byte in four is 0 or 1, so counts and flags are often small enough to get past the
      // header and into the readers' deeper paths.
      for (auto& b : p) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 2 : rng());
      pieces.push_back(p);
    }
    // ERangeError is also accepted; any other exception escapes and fails the test.
    const auto expectReaderError = [](auto&& f) {
      try {
        f();
      } catch (const EVevoZedXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), TXlsErr::ErrorReadingRecord);
      } catch (const ERangeError&) {
      }
    };
    auto rec = MakeChain(0xFC, pieces);
    expectReaderError([&] {
      TxBaseRecord* cur = rec.get();
      int32_t pos = 0;
      ReadStored(cur, pos);
    });
    expectReaderError([&] {
      TListLoader loader;
      loader.Push(0xFC, pieces[0]);
      TxBaseRecord* cur = rec.get();
      int32_t pos = static_cast<int32_t>(rng() % 6);
      // SkipMem starts at position 0 to 5 and skips up to 63 bytes, with the loader offering the
      // first piece again under the chain's id.
      BitOpsXls::SkipMem(cur, pos, rng() % 64, &loader);
    });
    expectReaderError([&] {
      u16 text;
      int64_t size = 0;
      StrOps::GetSimpleString(rng() % 2 == 0, pieces[0], 0, false, 0, text, size);
      // Each character takes at least one byte, so the text can never be longer than the data.
      EXPECT_LE(text.size(), pieces[0].size());
    });
    expectReaderError([&] {
      const TVadEncoding latin{1252};
      u16 text;
      StrOps::GetBiff5String(rng() % 2 == 0, pieces[0], 0, rng() % 2 ? &latin : nullptr, text);
    });
  }
}

}  // namespace
}  // namespace moravex
