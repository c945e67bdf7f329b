/*
 * Checks the zip package reader against archives built byte by byte with TZipBuilder, often with
 * one header field overridden to make a damaged archive. Each test builds an archive in memory,
 * opens it through TOpened or a bare TZippyReader over a TMemoryStream, and compares either the
 * bytes an entry reads back or the exact exception text captured by MessageOf. The groups cover,
 * in turn, how entries read back, finding the central directory, name matching, failures raised
 * only when one entry is opened, bounds on inflation, and entry streams read side by side and
 * seeked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestText.h"
#include "spreadsheet/xlsx/zip/ZipBuilder.h"
#include "spreadsheet/xlsx/zip/ZipEntryStreams.h"
#include "spreadsheet/xlsx/zip/ZipReader.h"

namespace moravex {
namespace {

using testing::U8;
using ziptest::TZipBuilder;
using ziptest::TZipEntry;
using ziptest::TZipLayout;

// Exact texts the reader raises; tests compare them as whole strings, so any change to a message
// must change them here too.
constexpr const char* kInvalidZip = "Invalid zip file.";
constexpr const char* kBadLocal = "Invalid local header in the zip file.";
constexpr const char* kLimits = "The zip file expands beyond the reader's limits.";

// The message of what f raises, or "" when it raises nothing.
std::string MessageOf(const std::function<void()>& f) {
  // Only exceptions derived from std::exception are caught, so their text can be compared; any
  // other exception propagates and fails the test.
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string ReadAll(TStream& s, int64_t piece = 4096) {
  std::string out, buf(size_t(piece), '\0');
  // Only the n bytes actually read are appended, so a short last piece adds no stale buffer bytes;
  // the loop ends on the first read that returns zero or less.
  for (int64_t n; (n = s.Read(buf.data(), piece)) > 0;) out.append(buf, 0, size_t(n));
  return out;
}

// Text that deflates to a fraction of its size but is not all one byte.
std::string Sample(size_t n) {
  // Each cell gets a different index, so the text repeats enough to deflate well without being one
  // byte; resize cuts the last cell to give exactly n bytes, e.g. Sample(10) is <c r="A0">.
  std::string s;
  for (size_t i = 0; s.size() < n; ++i)
    s += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7) + "</v></c>";
  s.resize(n);
  return s;
}

// Bytes is declared before Zip, so the memory stream exists before the reader is built; Open runs
// in the body, after both are ready.
struct TOpened {
  TMemoryStream Bytes;
  TZippyReader Zip{true};
  explicit TOpened(const std::string& archive) : Bytes(archive) { Zip.Open(Bytes); }
  // Each call opens the entry anew, so repeated reads of one name start again from its first byte.
  std::string Read(u16v name, int64_t piece = 4096) {
    auto s = Zip.GetFile(name);
    return ReadAll(*s, piece);
  }
};

// ---- what an entry reads back as ----

struct ContentCase {
  const char* label;
  TZipEntry entry;
  const char* listedName;  // UTF-8 of the decoded name
};

TZipEntry Entry(std::string name, std::string data, uint16_t method = 8) {
  TZipEntry e;
  e.Name = std::move(name);
  e.Data = std::move(data);
  e.Method = method;
  return e;
}
// Applies change to a copy, letting a case tweak one field of an Entry inline.
TZipEntry With(TZipEntry e, const std::function<void(TZipEntry&)>& change) {
  change(e);
  return e;
}

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.label; }

class ZipContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ZipContentTest, EntryListsUnderItsNameAndReadsBackItsBytes) {
  const ContentCase& c = GetParam();
  // first.xml comes first so the case entry never starts at offset zero, and reading first.xml
  // afterwards shows the case entry left it intact.
  TOpened z(TZipBuilder().Add(Entry("first.xml", "<a/>")).Add(c.entry).Build());
  ASSERT_EQ(z.Zip.Files().size(), 2u);
  EXPECT_EQ(U8(z.Zip.Files()[1]->FileName), c.listedName);
  // Pieces that end exactly where the data ends, too: the end of the deflate data may
  // still wait in the inflater when the last byte has been handed out.
  const int64_t size = std::max<int64_t>(1, int64_t(c.entry.Data.size()));
  // For an empty entry size becomes 1, so the pieces are 999, 1 and 2 bytes.
  for (const int64_t piece : {int64_t(999), size, size + 1})
    EXPECT_EQ(z.Read(Utf8ToUtf16(c.listedName), piece), c.entry.Data) << "read in pieces of " << piece;
  EXPECT_EQ(z.Read(u"first.xml"), "<a/>");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ZipContentTest,
    ::testing::Values(
        ContentCase{"stored", Entry("xl/styles.xml", Sample(5000), 0), "xl/styles.xml"},
        ContentCase{"deflated", Entry("xl/sheet.xml", Sample(300000)), "xl/sheet.xml"},
        ContentCase{"emptyDeflated", Entry("empty.xml", ""), "empty.xml"},
        ContentCase{"emptyStored", Entry("empty.bin", "", 0), "empty.bin"},
        ContentCase{"dataDescriptor",
                    With(Entry("dd.xml", Sample(20000)), [](TZipEntry& e) { e.DataDescriptor = true; }),
                    "dd.xml"},
        // The local extra field differs in length from the central one: data starts after the local one.
        ContentCase{"localExtraDiffers",
                    With(Entry("x.xml", Sample(3000)),
                         [](TZipEntry& e) {
                           // Extra field id 0x9999 with length 5 and five bytes of payload, nine
                           // bytes in all; the central copy has length 0, so only the local length
                           // places the data.
                           e.LocalExtra = std::string(
                               "\x99\x99\x05\x00"
                               "abcde",
                               9);
                           e.CentralExtra = std::string("\x99\x99\x00\x00", 4);
                         }),
                    "x.xml"},
        ContentCase{"cp437Name",
                    Entry("\x81"
                          "ber.xml",
                          "u"),
                    "\xC3\xBC"
                    "ber.xml"},
        ContentCase{"utf8Name",
                    With(Entry("\xC3\xA9t\xC3\xA9.xml", "e"), [](TZipEntry& e) { e.Flags = 0x0800; }),
                    "\xC3\xA9t\xC3\xA9.xml"},
        ContentCase{"backslashes", Entry("xl\\worksheets\\s.xml", "s"), "xl/worksheets/s.xml"},
        // ZIP64 extra field holding sizes and offset behind all-ones classic fields.
        ContentCase{"zip64Extra", With(Entry("big.xml", Sample(10000)), [](TZipEntry& e) { e.Zip64 = true; }),
                    "big.xml"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- finding the directory ----

TEST(ZipReaderTest, ArchivesOpenOrFailAsInvalid) {
  const std::string one = TZipBuilder().Add("a.xml", "a").Build();
  TZipLayout lay;
  const std::string laid = TZipBuilder().Add("a.xml", "a").Add("b.xml", "b").Build(&lay);
  std::string badCentral = laid;
  // Overwrites the first byte of the second central header's signature.
  badCentral[lay.CentralOffsets[1]] = 'X';
  // cutInTheDirectory removes the 8 bytes just before the 22-byte end record, so the directory is
  // shorter than the end record states; countBeyondHeaders states five entries behind a single
  // header.
  struct Case {
    const char* label;
    std::string bytes;
    bool opens;
  } cases[] = {
      // A long comment puts the end record in the second chunk searched.
      {"comment1500", TZipBuilder().Add("a.xml", "a").Comment(std::string(1500, 'c')).Build(), true},
      {"commentWithEndSignature", TZipBuilder().Add("a.xml", "a").Comment("PK\x05\x06 in a comment").Build(),
       true},
      {"prefixed", TZipBuilder().Prefix(std::string(700, 'p')).Add("a.xml", "a").Build(), true},
      {"commentLongerThanStated", TZipBuilder().Add("a.xml", "a").Comment(std::string(40, 'c'), 10).Build(),
       false},
      {"noEntries", TZipBuilder().Build(), false},
      {"notAZip", std::string(3000, 'x'), false},
      {"empty", "", false},
      {"cutInTheDirectory", one.substr(0, one.size() - 30) + one.substr(one.size() - 22), false},
      {"badCentralSignature", badCentral, false},
      {"countBeyondHeaders", TZipBuilder().Add("a.xml", "a").EntryCount(5).Build(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMemoryStream s(c.bytes);
    TZippyReader zip(true);
    // TryOpen reports failure by returning false; afterwards Open on the same bytes must raise the
    // invalid-zip message and leave no entries listed.
    EXPECT_EQ(zip.TryOpen(s), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(zip.Files().empty());
      EXPECT_EQ(MessageOf([&] { zip.Open(s); }), kInvalidZip);
    }
  }
}

// Without a ZIP64 locator the classic count stands, even when it is the all-ones value.
TEST(ZipReaderTest, Entries65535WithoutZip64AreAnOrdinaryCount) {
  TZipBuilder b;
  // 65535 stored, empty entries named e0 to e65534, so the classic count field holds 0xFFFF
  // without any ZIP64 locator after it.
  for (int i = 0; i < 0xFFFF; ++i) b.Add(std::string("e").append(std::to_string(i)), "", 0);
  TOpened z(b.Build());
  EXPECT_EQ(z.Zip.Files().size(), 0xFFFFu);
  EXPECT_TRUE(z.Zip.FileExists(u"e65534"));
}

TEST(ZipReaderTest, Zip64EndRecordGivesCountAndDirectory) {
  // a.xml gets a ZIP64 extra field behind all-ones classic fields; the trailing comment means the
  // end record is not the last thing in the file.
  TOpened z(TZipBuilder()
                .Add(With(Entry("a.xml", Sample(2000)), [](TZipEntry& e) { e.Zip64 = true; }))
                .Add("b.xml", "bee", 0)
                .Zip64End()
                .Comment("with comment")
                .Build());
  ASSERT_EQ(z.Zip.Files().size(), 2u);
  EXPECT_EQ(z.Read(u"a.xml"), Sample(2000));
  EXPECT_EQ(z.Read(u"b.xml"), "bee");
}

// The ZIP64 extra field holds only the fields whose classic value is all ones, in the order
// uncompressed size, compressed size, offset.
TEST(ZipReaderTest, Zip64ExtraFillsOnlyTheMarkedFields) {
  const std::string second = Sample(3000);
  TZipLayout lay;
  // Built from the same two entries, so LocalOffsets[1] is where b.xml's local header lands in
  // each case's archive: the overrides change only central fields, which come after all local
  // data.
  TZipBuilder().Add("a.xml", "first").Add("b.xml", second).Build(&lay);
  auto extra = [](std::initializer_list<uint64_t> values) {
    // Six bytes: id 0x5555, length 2, then "xy"; the ZIP64 field follows with id 1 and 8 bytes per
    // value, e.g. length 16 for two values.
    std::string e("\x55\x55\x02\x00xy", 6);  // an unrelated field first
    ziptest::PutLE(e, 1, 2);
    ziptest::PutLE(e, 8 * values.size(), 2);
    for (const uint64_t v : values) ziptest::PutLE(e, v, 8);
    return e;
  };
  const uint32_t ones = 0xFFFFFFFF;
  const std::string packed = ziptest::Deflate(second);
  struct Case {
    const char* label;
    std::function<void(TZipEntry&)> change;
  } cases[] = {
      {"offsetOnly",
       [&](TZipEntry& e) { e.CentralLocalOffset = ones, e.CentralExtra = extra({lay.LocalOffsets[1]}); }},
      {"compressedAndOffset",
       [&](TZipEntry& e) {
         // The comma joins two assignments; both fields become all ones.
         e.CentralCompressedSize = ones, e.CentralLocalOffset = ones;
         e.CentralExtra = extra({packed.size(), lay.LocalOffsets[1]});
       }},
      {"uncompressedOnly",
       [&](TZipEntry& e) { e.CentralUncompressedSize = ones, e.CentralExtra = extra({second.size()}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TOpened z(TZipBuilder().Add("a.xml", "first").Add(With(Entry("b.xml", second), c.change)).Build());
    EXPECT_EQ(z.Read(u"b.xml"), second);
    EXPECT_EQ(z.Read(u"a.xml"), "first");
  }
}

TEST(ZipReaderTest, ArchiveOf2GiBRaisesRangeError) {
  struct THuge : TMemoryStream {
    // Reports a 2 GiB size without holding the bytes; TryOpen raises ERangeError here instead of
    // returning false.
    int64_t Size() override { return int64_t(1) << 31; }
  } huge;
  TZippyReader zip(true);
  EXPECT_THROW(zip.TryOpen(huge), ERangeError);
}

// ---- names ----

TEST(ZipReaderTest, NamesMatchIgnoringCaseAndSlashDirection) {
  const std::string bytes = TZipBuilder().Add("XL\\WORKBOOK.XML", "wb").Build();
  TOpened z(bytes);
  EXPECT_TRUE(z.Zip.FileExists(u"xl/workbook.xml"));
  EXPECT_EQ(z.Read(u"xl\\workbook.xml"), "wb");

  TMemoryStream s(bytes);
  // false makes matching exact: the stored case must be given, and the stored backslashes match
  // forward slashes.
  TZippyReader exact(false);
  exact.Open(s);
  EXPECT_FALSE(exact.FileExists(u"xl/workbook.xml"));
  EXPECT_TRUE(exact.FileExists(u"XL/WORKBOOK.XML"));
  // A missing name makes GetFile raise the dictionary's message, not one of the zip messages.
  EXPECT_EQ(MessageOf([&] { exact.GetFile(u"xl/workbook.xml"); }), "Key not found in uDictionary");
}

TEST(ZipReaderTest, DuplicateNamesListBothAndTheLaterAnswers) {
  // The stored DUP.xml comes after the deflated dup.xml, so reading "second" shows the later entry
  // is the one returned.
  TOpened z(TZipBuilder().Add("dup.xml", "first").Add("other", "o").Add("DUP.xml", "second", 0).Build());
  EXPECT_EQ(z.Zip.Files().size(), 3u);
  EXPECT_EQ(z.Read(u"dup.xml"), "second");
}

// ---- opening one entry ----

TEST(ZipReaderTest, DamagedEntriesFailWhenOpenedOnly) {
  TZipLayout lay;
  const std::string good = TZipBuilder().Add("a.xml", Sample(4000)).Add("b.xml", "bbbb", 0).Build(&lay);
  auto damaged = [&](const std::function<void(std::string&)>& change) {
    std::string s = good;
    change(s);
    return s;
  };
  // localSignature changes the third signature byte; localNamePastEnd writes 0xFFFF at offset 26
  // of the local header, its name-length field (4 + 2 + 2 + 2 + 4 + 4 + 4 + 4 bytes in).
  struct Case {
    const char* label;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"bzip2", TZipBuilder().Add(Entry("a.xml", "raw", 12)).Build(), "Compression mode not supported."},
      {"localSignature", damaged([&](std::string& s) { s[lay.LocalOffsets[0] + 2] = 9; }), kBadLocal},
      {"localOffsetPastEnd",
       TZipBuilder()
           .Add(With(Entry("a.xml", "a"), [](TZipEntry& e) { e.CentralLocalOffset = 0x7FFFFFF0; }))
           .Build(),
       kBadLocal},
      // A long local name pushes the data start past the end of the archive.
      {"localNamePastEnd",
       damaged([&](std::string& s) { ziptest::SetLE(s, lay.LocalOffsets[0] + 26, 0xFFFF, 2); }), kBadLocal},
      // Compressed data that would run into the central directory.
      {"dataIntoDirectory",
       TZipBuilder()
           .Add(With(Entry("a.xml", Sample(4000)), [](TZipEntry& e) { e.CentralCompressedSize = 100000; }))
           .Build(),
       kBadLocal},
      {"storedIntoDirectory",
       TZipBuilder()
           .Add(With(Entry("a.xml", "abc", 0), [](TZipEntry& e) { e.CentralCompressedSize = 60; }))
           .Build(),
       kBadLocal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMemoryStream s(c.bytes);
    TZippyReader zip(true);
    // Every case keeps a readable central directory, so Open succeeds and only GetFile for a.xml
    // fails.
    zip.Open(s);  // the directory itself is sound
    EXPECT_EQ(MessageOf([&] { zip.GetFile(u"a.xml"); }), c.message);
  }
}

// ---- bounded inflation ----

TEST(ZipReaderTest, InflationStaysWithinTheDeclaredAndCompressedSizes) {
  const std::string body = Sample(50000);
  auto entry = [&](const std::function<void(TZipEntry&)>& change) {
    // The stored entry z follows a.xml, so bytes past a.xml's stated compressed size are more
    // archive data, not the end of the file.
    return TZipBuilder().Add(With(Entry("a.xml", body), change)).Add("z", "z", 0).Build();
  };
  struct Case {
    // a.xml inflates to 50000 bytes: declaring 1000 or 60000 must fail, as must a compressed size
    // of 100 that stops the deflate data early, or six bytes that are not deflate data.
    const char* label;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"moreThanDeclared", entry([](TZipEntry& e) { e.CentralUncompressedSize = 1000; }), kInvalidZip},
      {"lessThanDeclared", entry([](TZipEntry& e) { e.CentralUncompressedSize = 60000; }), kInvalidZip},
      // The deflate data goes on past the stated compressed size: the rest is never read.
      {"compressedSizeShort", entry([](TZipEntry& e) { e.CentralCompressedSize = 100; }), kInvalidZip},
      {"corruptDeflate", entry([](TZipEntry& e) { e.RawData = std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6); }),
       "Error decompressing data in the zip file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TOpened z(c.bytes);
    EXPECT_EQ(MessageOf([&] { z.Read(u"a.xml"); }), c.message);
  }
}

TEST(ZipReaderTest, ExpansionBeyondRatioAndFloorFails) {
  // Zeros deflate about a thousand to one: past 64 MiB that is past 200 to one.
  const std::string bomb(size_t(65) << 20, '\0');
  // bomb.xml is 65 MiB of zeros and small.xml 8 MiB; both deflate far beyond 200 to one, yet only
  // the one past 64 MiB is refused.
  TOpened z(TZipBuilder().Add("bomb.xml", bomb).Add("small.xml", std::string(size_t(8) << 20, '\0')).Build());
  EXPECT_EQ(MessageOf([&] { z.Read(u"bomb.xml"); }), kLimits);
  // Below the floor a high ratio is fine.
  EXPECT_EQ(z.Read(u"small.xml").size(), size_t(8) << 20);
}

TEST(ZipReaderTest, PackageInflatedInAllStopsAt4GiB) {
  const std::string data = Sample(100000);
  TMemoryStream archive(ziptest::Deflate(data));
  // The running package total starts 50000 bytes short of TZipLimits::PackageTotal, so inflating
  // the 100000-byte sample crosses it partway through.
  int64_t total = TZipLimits::PackageTotal - 50000;
  TXDecompressStream s(archive, 0, archive.Size(), int64_t(data.size()), total);
  EXPECT_EQ(MessageOf([&] { ReadAll(s); }), kLimits);
}

// ---- entry streams ----

TEST(ZipReaderTest, EntryStreamsReadInTurnsAndSeek) {
  // b drops its first 1000 bytes so it does not begin like a.
  const std::string a = Sample(200000), b = Sample(90000).substr(1000), c = Sample(7000);
  TOpened z(TZipBuilder().Add("a", a).Add("b", b).Add("c", c, 0).Build());
  auto sa = z.Zip.GetFile(u"a"), sb = z.Zip.GetFile(u"b"), sc = z.Zip.GetFile(u"c");
  std::string ra, rb, rc;
  char buf[777];
  // Reads 777 bytes from each stream in turn until a whole round reads nothing, so each stream
  // must keep its own position over one shared archive stream.
  for (bool more = true; more;) {
    more = false;
    for (auto [s, r] : {std::pair{sa.get(), &ra}, {sb.get(), &rb}, {sc.get(), &rc}})
      if (const int64_t n = s->Read(buf, sizeof buf); n > 0) r->append(buf, size_t(n)), more = true;
  }
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
  EXPECT_EQ(rc, c);

  // The deflated entry a and the stored entry c are checked alike: Seek returns the new position,
  // and moving past the end or before the start raises the same message.
  for (TStream* s : {sa.get(), sc.get()}) {
    const std::string& whole = s == sa.get() ? a : c;
    EXPECT_EQ(s->Size(), int64_t(whole.size()));
    EXPECT_EQ(s->Seek(100, TSeekOrigin::soBeginning), 100);
    EXPECT_EQ(s->Read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), whole.substr(100, 10));
    EXPECT_EQ(s->Seek(-20, TSeekOrigin::soEnd), int64_t(whole.size()) - 20);
    EXPECT_EQ(ReadAll(*s), whole.substr(whole.size() - 20));
    EXPECT_EQ(MessageOf([&] { s->Seek(1, TSeekOrigin::soCurrent); }),
              "Trying to read after the end of the stream.");
    EXPECT_EQ(MessageOf([&] { s->Seek(-1, TSeekOrigin::soBeginning); }),
              "Trying to read after the end of the stream.");
  }
}

}  // namespace
}  // namespace moravex
