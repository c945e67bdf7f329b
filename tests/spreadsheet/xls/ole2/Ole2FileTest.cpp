#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Ole2Builder.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Stream.h"
#include "spreadsheet/core/BufferedReadStream.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;
using testing::TOle2Builder;

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + size_t(seed) * 31 + i / 251) & 0xFF);
  return s;
}

std::string ReadAll(TOle2File& f) {
  std::string s(size_t(f.Get_Length()), '\0');
  f.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(s.data()), s.size()));
  return s;
}

std::string ReadSome(TOle2File& f, size_t n) {
  std::string s(n, '\0');
  f.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(s.data()), n));
  return s;
}

// A workbook-like file: a large "Workbook" stream, small streams in the mini stream on
// both sides of the cutoff.
struct TSample {
  TOle2Builder B;
  int32_t Workbook, Small, Crossing, AtCutoff, BelowCutoff;
  std::string Bytes;
  explicit TSample(int32_t shift) : B(shift) {
    Workbook = B.AddStream(u"Workbook", Pattern(9000, 1));
    Small = B.AddStream(u"\x05SummaryInformation", Pattern(100, 2));
    Crossing = B.AddStream(u"Small", Pattern(1000, 3));
    AtCutoff = B.AddStream(u"AtCutoff", Pattern(TOle2Builder::Cutoff, 4));
    BelowCutoff = B.AddStream(u"BelowCutoff", Pattern(TOle2Builder::Cutoff - 1, 5));
    Bytes = B.Build();
  }
};

class Ole2ReadBackTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(Ole2ReadBackTest, EveryStreamReadsBackAsWritten) {
  TSample s(GetParam());
  // The compound file need not begin at the start of the stream it is read from.
  TMemoryStream input("prefix!" + s.Bytes);
  input.SetPosition(7);
  TOle2File f(input);
  ASSERT_FALSE(f.NotOle2File());
  for (int32_t e : {s.Workbook, s.Small, s.Crossing, s.AtCutoff, s.BelowCutoff}) {
    const std::u16string& name = s.B.Entry(e).Name;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_TRUE(f.SelectStream(name));
    EXPECT_EQ(f.Get_Length(), int64_t(s.B.Entry(e).Data.size()));
    EXPECT_EQ(ReadAll(f), s.B.Entry(e).Data);
    EXPECT_TRUE(f.NextEof(0));
  }
}

TEST_P(Ole2ReadBackTest, PositionSkipAndPiecewiseReadsFollowTheStream) {
  TSample s(GetParam());
  TMemoryStream input(s.Bytes);
  TOle2File f(input);
  for (int32_t e : {s.Workbook, s.Crossing}) {
    const std::string& data = s.B.Entry(e).Data;
    ASSERT_TRUE(f.SelectStream(s.B.Entry(e).Name));
    // Pieces that cross sector and mini-sector boundaries, with skips in between.
    EXPECT_EQ(ReadSome(f, 70), data.substr(0, 70));
    f.SeekForward(130);
    EXPECT_EQ(ReadSome(f, 100), data.substr(130, 100));
    f.Read(nullptr, 20);
    EXPECT_EQ(f.Get_Position(), 250);
    f.Set_Position(5);
    EXPECT_EQ(ReadSome(f, 60), data.substr(5, 60));
    f.Set_Position(f.Get_Length() - 2);
    EXPECT_TRUE(f.NextEof(3));
    EXPECT_FALSE(f.NextEof(1));
    // Past the end: error 13, the position kept.
    EXPECT_EQ(ReaderErrorCode([&] { ReadSome(f, 3); }), int(TXlsErr::EndOfStream));
    EXPECT_EQ(f.Get_Position(), f.Get_Length() - 2);
    EXPECT_EQ(ReadSome(f, 2), data.substr(data.size() - 2));
    EXPECT_EQ(ReaderErrorCode([&] { f.SeekForward(3); }), int(TXlsErr::ExcelInvalid));
    EXPECT_EQ(ReaderErrorCode([&] { f.Set_Position(f.Get_Length() + 1); }), int(TXlsErr::InvalidOleStream));
    f.Set_Position(f.Get_Length());
  }
}

TEST_P(Ole2ReadBackTest, OverWriteReplacesBytesInPlaceAcrossSectors) {
  TSample s(GetParam());
  TMemoryStream input(s.Bytes);
  const std::string patch(150, 'P');
  for (int32_t e : {s.Workbook, s.Crossing}) {
    input.SetPosition(0);  // the reader moves its input's position
    TOle2File f(input);
    ASSERT_TRUE(f.SelectStream(s.B.Entry(e).Name));
    // Across a mini-sector boundary (64) and, for the large stream, a 512-byte one.
    f.Set_Position(500);
    f.OverWrite({reinterpret_cast<const uint8_t*>(patch.data()), patch.size()});
    EXPECT_EQ(f.Get_Position(), 500);
    f.Set_Position(f.Get_Length() - 10);
    EXPECT_EQ(ReaderErrorCode([&] { f.OverWrite({reinterpret_cast<const uint8_t*>(patch.data()), 11}); }),
              int(TXlsErr::EndOfStream));
  }
  EXPECT_EQ(input.Size(), int64_t(s.Bytes.size()));
  input.SetPosition(0);
  TOle2File again(input);
  for (int32_t e : {s.Workbook, s.Crossing, s.Small}) {
    std::string want = s.B.Entry(e).Data;
    if (e != s.Small) want.replace(500, patch.size(), patch);
    ASSERT_TRUE(again.SelectStream(s.B.Entry(e).Name));
    EXPECT_EQ(ReadAll(again), want);
  }
}

// Record-like reading: a 4-byte header then a body, sizes that keep landing inside and
// across sector ends, while the selection flips between streams that start at the same
// positions and bytes are overwritten under the reader. A read served from the sector held
// for another stream, or from before an overwrite, shows up as wrong bytes. Bodies go
// alternately through Read and through ReadInto into one array used again and again, as
// the record loader reads them: its bytes of the body before must not show through.
TEST_P(Ole2ReadBackTest, ShortReadsStayTrueAcrossStreamSwitchesAndOverWrites) {
  TSample s(GetParam());
  TMemoryStream input(s.Bytes);
  TOle2File f(input);
  TBytes reused;
  for (int32_t e : {s.Workbook, s.Crossing}) {
    const std::string& data = s.B.Entry(e).Data;
    SCOPED_TRACE(int(data.size()));
    ASSERT_TRUE(f.SelectStream(s.B.Entry(e).Name));
    size_t pos = 0;
    bool into = false;
    for (size_t body = 0; pos + 4 + body <= data.size(); body = (body * 5 + 13) % 97, into = !into) {
      ASSERT_EQ(ReadSome(f, 4), data.substr(pos, 4));
      if (into) {
        f.ReadInto(reused, body);
        ASSERT_EQ(std::string(reused.begin(), reused.end()), data.substr(pos + 4, body));
      } else {
        ASSERT_EQ(ReadSome(f, body), data.substr(pos + 4, body));
      }
      pos += 4 + body;
    }
    // Past the end ReadInto fails as Read does, the position kept.
    EXPECT_EQ(ReaderErrorCode([&] { f.ReadInto(reused, data.size() - pos + 1); }), int(TXlsErr::EndOfStream));
    EXPECT_EQ(f.Get_Position(), int64_t(pos));
    EXPECT_EQ(ReadSome(f, data.size() - pos), data.substr(pos));
    // The other streams hold other bytes at the same positions.
    ASSERT_TRUE(f.SelectStream(s.B.Entry(s.Small).Name));
    EXPECT_EQ(ReadSome(f, 10), s.B.Entry(s.Small).Data.substr(0, 10));
    ASSERT_TRUE(f.SelectStream(s.B.Entry(e).Name));
    EXPECT_EQ(ReadSome(f, 10), data.substr(0, 10));
    const std::string patch(6, 'Q');
    f.Set_Position(2);
    f.OverWrite({reinterpret_cast<const uint8_t*>(patch.data()), patch.size()});
    f.Set_Position(0);
    EXPECT_EQ(ReadSome(f, 10), data.substr(0, 2) + patch + data.substr(8, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, Ole2ReadBackTest, ::testing::Values(9, 12),
                         [](const auto& info) { return info.param == 9 ? "512" : "4096"; });

TEST(Ole2SelectTest, NamesMatchAsciiCaseOnlyAndPathsStartAtTheRoot) {
  TOle2Builder b;
  b.AddStream(u"Workbook", Pattern(5000, 1));
  b.AddStream(u"\u00C9t\u00E9", "abc");
  const int32_t storage = b.AddStream(u"Storage", "");
  b.Entry(storage).Type = 1;
  TMemoryStream input(b.Build());
  TOle2File f(input);
  EXPECT_TRUE(f.SelectStream(u"WORKBOOK"));
  EXPECT_TRUE(f.SelectStream(u"\u00C9T\u00C9", true) == false);
  EXPECT_TRUE(f.SelectStream(u"\u00C9t\u00E9"));
  EXPECT_EQ(ReadAll(f), "abc");
  EXPECT_TRUE(f.SelectStream(std::u16string(u"\0Root Entry\0workbook", 20)));
  EXPECT_EQ(f.Get_Length(), 5000);
  EXPECT_FALSE(f.SelectStream(std::u16string(u"\0Other\0Workbook", 15), true));
  EXPECT_EQ(ReaderErrorCode([&] { f.SelectStream(u"Missing"); }), int(TXlsErr::FileIsNotXls));
  ASSERT_TRUE(f.SelectStream(u"Storage"));
  EXPECT_EQ(f.Get_Length(), 0);
}

TEST(Ole2OpenTest, OtherBytesAreNotACompoundFileAndTheStreamIsPutBack) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  for (const std::string& bytes : {std::string("ID;P\r\nC;Y1;X1;K1\r\n"), signature + std::string(60, '\0'),
                                   std::string()}) {
    TMemoryStream input("xx" + bytes);
    input.SetPosition(2);
    TOle2File f(input, true);
    EXPECT_TRUE(f.NotOle2File());
    EXPECT_EQ(input.Position(), 2);
    EXPECT_FALSE(f.SelectStream(u"Workbook", true));
    input.SetPosition(2);
    EXPECT_THROW(TOle2File{input}, EVevoZedException);
  }
}

// The damaged files: each built from a good one with one structure broken, then opened,
// the named stream selected and read whole. None may crash, hang or allocate by a count
// it cannot back with bytes.
enum class TFails { Core100, Reader4, Index, Nothing };

struct TDamage {
  const char* Name;
  std::function<void(TSample&)> Break;
  std::u16string_view Select;
  TFails Expected;
};

TFails Outcome(TStream& input, std::u16string_view name) {
  auto run = [&] {
    TOle2File f(input);
    if (f.SelectStream(name, true)) ReadAll(f);
  };
  try {
    run();
  } catch (const EVevoZedCoreException& e) {
    return e.ErrorCode() == TVadErr::EndOfStream ? TFails::Core100 : throw;
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode() == TXlsErr::ExcelInvalid ? TFails::Reader4 : throw;
  } catch (const EArgumentOutOfRangeException&) {
    return TFails::Index;
  }
  return TFails::Nothing;
}

void Put32(TSample& s, int64_t pos, uint32_t v) { TOle2Builder::Put32(s.Bytes, pos, v); }
uint32_t WorkbookStart(TSample& s) { return s.B.Entry(s.Workbook).Start; }

constexpr std::u16string_view kCyclicPath(u"\0Root Entry\0Nothing", 19);

const TDamage kDamages[] = {
    {"CutAfterTheHeader", [](TSample& s) { s.Bytes.resize(512); }, u"Workbook", TFails::Core100},
    {"CutInsideTheHeader", [](TSample& s) { s.Bytes.resize(300); }, u"Workbook", TFails::Core100},
    {"CutAtASectorBoundaryInsideTheStream",
     [](TSample& s) { s.Bytes.resize(size_t(s.B.SectorPos(WorkbookStart(s) + 3))); }, u"Workbook", TFails::Core100},
    {"CutAtASectorBoundaryInsideASmallStream",
     [](TSample& s) { s.Bytes.resize(size_t(s.B.SectorPos(s.B.Entry(0).Start))); }, u"Small", TFails::Core100},
    {"StreamChainLoopsToItsFirstSector",
     [](TSample& s) { Put32(s, s.B.FatEntryPos(WorkbookStart(s) + 1), WorkbookStart(s)); }, u"Workbook",
     TFails::Reader4},
    {"StreamChainEndsBeforeItsSize",
     [](TSample& s) { Put32(s, s.B.FatEntryPos(WorkbookStart(s) + 1), 0xFFFFFFFE); }, u"Workbook", TFails::Reader4},
    {"StreamChainMeetsAFreeSector",
     [](TSample& s) { Put32(s, s.B.FatEntryPos(WorkbookStart(s) + 2), 0xFFFFFFFF); }, u"Workbook", TFails::Reader4},
    {"MiniChainLoops", [](TSample& s) { Put32(s, s.B.MiniFatEntryPos(s.B.Entry(s.Crossing).Start + 2), s.B.Entry(s.Crossing).Start); },
     u"Small", TFails::Reader4},
    {"DirectoryChainLoops", [](TSample& s) { Put32(s, s.B.FatEntryPos(s.B.DirStart()), s.B.DirStart()); },
     u"Nothing", TFails::Reader4},
    {"DifatFullOfFreeSectors",
     [](TSample& s) {
       for (int64_t p = 76; p < 512; p += 4) Put32(s, p, 0xFFFFFFFF);
     },
     u"Workbook", TFails::Reader4},
    {"SectorShift0", [](TSample& s) { TOle2Builder::Put16(s.Bytes, 30, 0); }, u"Workbook", TFails::Reader4},
    {"SectorShift31", [](TSample& s) { TOle2Builder::Put16(s.Bytes, 30, 31); }, u"Workbook", TFails::Reader4},
    {"MiniSectorShift7", [](TSample& s) { TOle2Builder::Put16(s.Bytes, 32, 7); }, u"Workbook", TFails::Reader4},
    {"HugeFatCountIn2KB",
     [](TSample& s) {
       s.Bytes.resize(2048);
       Put32(s, 44, 0x7FFFFFFF);
     },
     u"Workbook", TFails::Reader4},
    {"HugeMiniFatCount", [](TSample& s) { Put32(s, 64, 0xFFFFFFF0); }, u"Workbook", TFails::Reader4},
    {"HugeDifCount", [](TSample& s) { Put32(s, 72, 0x10000000); }, u"Workbook", TFails::Reader4},
    {"DirectoryStartPastTheInput", [](TSample& s) { Put32(s, 48, 0x00100000); }, u"Workbook", TFails::Reader4},
    {"DifChainMeetsASectorTwice",
     [](TSample& s) {
       // Two DIF sectors announced, the first (the last sector, all FREESECT but its link)
       // linking to itself.
       const uint32_t last = s.B.SectorCount() - 1;
       Put32(s, 68, last);
       Put32(s, 72, 2);
       for (int64_t p = 0; p < s.B.SectorSize() - 4; p += 4) Put32(s, s.B.SectorPos(last) + p, 0xFFFFFFFF);
       Put32(s, s.B.SectorPos(last) + s.B.SectorSize() - 4, last);
     },
     u"Workbook", TFails::Reader4},
    // Past the loaded table but within the room the header announces: the table's index
    // error; far past it, the entry is poisoned while the table loads.
    // A later entry pointing into another chain is poisoned: the chain it ends fails, the
    // chain it points into still reads.
    {"SharedSectorReadsTheFirstChain",
     [](TSample& s) { Put32(s, s.B.FatEntryPos(s.B.Entry(s.AtCutoff).Start + 7), WorkbookStart(s) + 2); },
     u"Workbook", TFails::Nothing},
    {"SharedSectorFailsTheLaterChain",
     [](TSample& s) { Put32(s, s.B.FatEntryPos(s.B.Entry(s.AtCutoff).Start + 7), WorkbookStart(s) + 2); },
     u"AtCutoff", TFails::Reader4},
    {"FatEntryPastTheTable", [](TSample& s) { Put32(s, s.B.FatEntryPos(WorkbookStart(s) + 1), 128 + 50); },
     u"Workbook", TFails::Index},
    {"FatEntryFarPastTheTable", [](TSample& s) { Put32(s, s.B.FatEntryPos(WorkbookStart(s) + 1), 50000); },
     u"Workbook", TFails::Reader4},
    {"PathThroughACyclicTree", [](TSample& s) { Put32(s, s.B.DirSlotPos(s.BelowCutoff) + 72, uint32_t(s.Small)); },
     kCyclicPath, TFails::Reader4},
    {"PathLinkOutsideTheDirectory", [](TSample& s) { Put32(s, s.B.DirSlotPos(s.Crossing) + 68, 999); },
     kCyclicPath, TFails::Reader4},
};

class Ole2DamagedFileTest : public ::testing::TestWithParam<TDamage> {};

TEST_P(Ole2DamagedFileTest, FailsWithItsError) {
  const TDamage& d = GetParam();
  TSample s(9);
  d.Break(s);
  // A memory input lends its sectors; any other input is read a run of sectors at a time
  // into a buffer of the reader's own, and must fail alike (a sector past the input's end
  // is no run of zeros).
  TMemoryStream lending(s.Bytes);
  EXPECT_EQ(Outcome(lending, d.Select), d.Expected);
  TMemoryStream behind(s.Bytes);
  TBufferedReadStream notLending(behind);
  EXPECT_EQ(Outcome(notLending, d.Select), d.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ole2DamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Ole2DirSlotTest, NameSizeOutsideItsFieldGivesNoNameAndSizeIsItsLow32Bits) {
  std::vector<uint8_t> slot(Ole2DirEntrySize, 0);
  slot[0] = 'A';
  for (const auto& [size, name] : {std::pair<int, std::u16string>{1, u""}, {66, u""}, {4, u"A"}, {5, u"A"}}) {
    slot[64] = uint8_t(size);
    slot[65] = 0x7F;  // the high byte is not part of the size
    EXPECT_EQ(Ole2DirSlot::GetName(slot, 0), name) << size;
  }
  slot[120] = 0x10;
  slot[124] = 0x01;
  EXPECT_EQ(TOle2Directory(slot, 0).GetSize(), 0x10u);
}

TEST(Ole2DamagedFileTest, ALastSectorCutShortReadsZerosNotStaleBytes) {
  TOle2Builder b;
  const std::string data = Pattern(5000, 9);
  const uint32_t wb = uint32_t(b.AddStream(u"Workbook", data));
  std::string bytes = b.Build();
  const uint32_t start = b.Entry(int32_t(wb)).Start;
  const uint32_t last = start + uint32_t((data.size() - 1) / 512);
  ASSERT_EQ(bytes.size(), size_t(b.SectorPos(last) + 512));  // the stream ends the file
  bytes.resize(size_t(b.SectorPos(last) + 10));
  TMemoryStream input(bytes);
  TOle2File f(input);
  ASSERT_TRUE(f.SelectStream(u"Workbook"));
  const std::string got = ReadAll(f);
  const size_t kept = size_t(last - start) * 512 + 10;
  EXPECT_EQ(got.substr(0, kept), data.substr(0, kept));
  EXPECT_EQ(got.substr(kept), std::string(data.size() - kept, '\0'));
}

// Runs of sectors that follow each other in the chain and in the input are read where they
// lie when a memory input lends its bytes, and with one read into the reader's run buffer
// from any other input; a sector cut short goes through the sector buffer. All must give
// the stream's bytes and errors alike: a long stream (runs longer than the reader takes at
// once), its chain in order, broken into pieces that run backwards, and with its last
// sector cut short; read record by record, and across the breaks.
TEST(Ole2DamagedFileTest, LentRunsReadRunsAndTheSectorBufferReadAlike) {
  TOle2Builder b;
  const std::string data = Pattern(150 * 512 + 100, 6);
  const int32_t wb = b.AddStream(u"Workbook", data);
  const std::string built = b.Build();
  const uint32_t start = b.Entry(wb).Start;
  const uint32_t n = uint32_t((data.size() + 511) / 512);
  ASSERT_EQ(built.size(), size_t(b.SectorPos(start + n - 1) + 512));  // the stream ends the file
  // Logical sector i of the stream at physical sector start + Place(i): the first `inOrder`
  // in order, the rest backwards.
  const auto shuffled = [&](uint32_t inOrder) {
    const auto place = [&](uint32_t i) { return i < inOrder ? i : n - 1 - (i - inOrder); };
    std::string bytes = built;
    for (uint32_t i = 0; i < n; ++i) {
      bytes.replace(size_t(b.SectorPos(start + place(i))), 512, built, size_t(b.SectorPos(start + i)), 512);
      TOle2Builder::Put32(bytes, b.FatEntryPos(start + place(i)), i + 1 < n ? start + place(i + 1) : 0xFFFFFFFE);
    }
    return bytes;
  };
  std::string cut = built;
  cut.resize(cut.size() - 500);
  std::string expectedCut = data;
  std::fill(expectedCut.begin() + (n - 1) * 512 + 12, expectedCut.end(), '\0');
  const struct {
    const char* Name;
    std::string Bytes;
    const std::string& Expected;
  } layouts[] = {{"InOrder", built, data}, {"Reversed", shuffled(1), data}, {"HalfReversed", shuffled(n / 2), data},
                 {"LastSectorCutShort", cut, expectedCut}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    TMemoryStream lending(layout.Bytes);
    TMemoryStream behind(layout.Bytes);
    TBufferedReadStream notLending(behind);  // a stream of another kind: read into the run buffer
    for (TStream* input : {static_cast<TStream*>(&lending), static_cast<TStream*>(&notLending)}) {
      SCOPED_TRACE(input == &lending ? "lent" : "read");
      TOle2File f(*input);
      ASSERT_TRUE(f.SelectStream(u"Workbook"));
      TBytes body;
      size_t pos = 0;
      for (size_t size = 0; pos + 4 + size <= layout.Expected.size(); size = (size * 7 + 29) % 301) {
        const uint8_t* head = f.ReadInPlace(4);
        ASSERT_EQ(head != nullptr ? std::string(reinterpret_cast<const char*>(head), 4) : ReadSome(f, 4),
                  layout.Expected.substr(pos, 4));
        f.ReadInto(body, size);
        ASSERT_EQ(std::string(body.begin(), body.end()), layout.Expected.substr(pos + 4, size));
        pos += 4 + size;
      }
      EXPECT_EQ(ReaderErrorCode([&] { ReadSome(f, layout.Expected.size() - pos + 1); }), int(TXlsErr::EndOfStream));
      EXPECT_EQ(ReadSome(f, layout.Expected.size() - pos), layout.Expected.substr(pos));
      f.Set_Position(3);
      EXPECT_EQ(ReadSome(f, 40000), layout.Expected.substr(3, 40000));
    }
  }
}

}  // namespace
}  // namespace moravex
