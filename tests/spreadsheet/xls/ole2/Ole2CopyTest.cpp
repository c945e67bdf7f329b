// The copy of a compound file without the content of its workbook stream: the copy must
// read back with the reader as a compound file whose other streams and whose directory are
// those of the source, the workbook stream holding only what was written to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Ole2Builder.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using testing::TOle2Builder;

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 13 + size_t(seed) * 17 + i / 509) & 0xFF);
  return s;
}

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ReadAll(TOle2File& f) {
  std::string s(size_t(f.Get_Length()), '\0');
  f.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(s.data()), s.size()));
  return s;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies `source` without "Workbook" into an output that already holds a prefix (a copy
// need not begin at the start of its stream), writing `payload` as the new stream.
std::string CopyWithout(const std::string& source, const std::string& payload = {},
                        const std::string& prefix = "kept:") {
  TMemoryStream input(source);
  TMemoryStream output(prefix);
  output.SetPosition(int64_t(prefix.size()));
  TOle2File f(input);
  f.PrepareForWrite(output, u"Workbook");
  if (!payload.empty()) f.WriteRaw(AsBytes(payload));
  f.FinishStream();
  EXPECT_EQ(output.Position(), output.Size()) << "the position ends after the copy";
  return std::string(output.Bytes().substr(prefix.size()));
}

// Every stream of the copy as in the source, "Workbook" as written (zeros up to the cutoff
// when nothing was), and every directory entry with its name, type and links.
void ExpectFaithfulCopy(const std::string& source, const std::string& copy, const std::string& payload = {}) {
  TMemoryStream in(source), out(copy);
  TOle2File src(in), dst(out);
  ASSERT_FALSE(dst.NotOle2File());
  const TDirEntryList a = src.ListDirectory();
  const TDirEntryList b = dst.ListDirectory();
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    const TOneDirEntry& x = *a[k];
    const TOneDirEntry& y = *b[k];
    SCOPED_TRACE(::testing::Message() << "entry " << k << " " << Utf16ToUtf8(x.Name));
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Entry->GetType(), y.Entry->GetType());
    EXPECT_EQ(x.LeftSid, y.LeftSid);
    EXPECT_EQ(x.RightSid, y.RightSid);
    EXPECT_EQ(x.ChildSid, y.ChildSid);
    if (x.Entry->GetType() != 2 || x.Name.empty()) continue;
    ASSERT_TRUE(dst.SelectStream(x.Name));
    if (x.Name == u"Workbook") {
      std::string expected = payload;
      if (expected.size() < TOle2Builder::Cutoff) expected.resize(TOle2Builder::Cutoff, '\0');
      EXPECT_EQ(ReadAll(dst), expected);
      continue;
    }
    ASSERT_TRUE(src.SelectStream(x.Name));
    EXPECT_EQ(dst.Get_Length(), src.Get_Length());
    EXPECT_TRUE(ReadAll(dst) == ReadAll(src)) << "stream content differs";
  }
  // Whole sectors: the header sector and the sectors the tables describe, nothing more.
  const int32_t ss = 1 << BitConverter::ToUInt16(AsBytes(copy), 30);
  EXPECT_EQ(copy.size() % size_t(ss), 0u);
}

// A workbook-like container: the workbook stream first, large and small streams, and a
// storage holding a stream.
std::string SampleFile(int32_t shift) {
  TOle2Builder b(shift);
  b.AddStream(u"Workbook", Pattern(9000, 1));
  b.AddStream(u"\x05SummaryInformation", Pattern(300, 2));
  b.AddStream(u"\x05" u"DocumentSummaryInformation", Pattern(5000, 3));
  b.AddStream(u"Ctls", Pattern(TOle2Builder::Cutoff, 4));
  const int32_t storage = b.AddStream(u"_VBA_PROJECT_CUR", "");
  b.Entry(storage).Type = 1;
  const int32_t inner = b.AddStream(u"PROJECT", Pattern(700, 5));
  b.Entry(storage + 0).Right = -1;  // the inner stream is the storage's child, not a sibling
  b.Entry(storage).Child = inner;
  return b.Build();
}

TEST(Ole2CopyTest, BuiltFilesCopyWithEveryOtherStreamAndTheDirectoryIntact) {
  for (const int32_t shift : {9, 12}) {
    SCOPED_TRACE(shift);
    const std::string source = SampleFile(shift);
    ExpectFaithfulCopy(source, CopyWithout(source));
    // What is written to the stream is what reads back, padded to the cutoff when short.
    const std::string large = Pattern(20000, 7), small = Pattern(100, 8);
    ExpectFaithfulCopy(source, CopyWithout(source, large), large);
    ExpectFaithfulCopy(source, CopyWithout(source, small), small);
  }
}

TEST(Ole2CopyTest, RealWorkbooksCopyWithEveryOtherStreamAndTheDirectoryIntact) {
  const std::filesystem::path dir = std::filesystem::path(MORAVEX_FIXTURES) / "xlsroad";
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    if (item.path().extension() != ".xls") continue;
    SCOPED_TRACE(item.path().filename().string());
    ++files;
    const std::string source = FileBytes(item.path());
    ExpectFaithfulCopy(source, CopyWithout(source));
  }
  EXPECT_GE(files, 5);
}

TEST(Ole2CopyTest, ACopyNeedingMoreThan109FatSectorsGetsLinkedDifSectors) {
  // 110 FAT sectors of 128 entries describe more than 14,000 sectors (7 MB).
  const std::string source = SampleFile(9);
  const std::string payload = Pattern(110 * 128 * 512, 9);
  const std::string copy = CopyWithout(source, payload);
  EXPECT_GT(BitConverter::ToUInt32(AsBytes(copy), 44), 109u);
  EXPECT_EQ(BitConverter::ToUInt32(AsBytes(copy), 72), 1u);  // csectDif
  ExpectFaithfulCopy(source, copy, payload);
}

TEST(Ole2CopyTest, TheWriterRefusesEveryReadingOperationAndReadingNeverFinishesACopy) {
  const std::string source = SampleFile(9);
  TMemoryStream input(source), output;
  TOle2File f(input);
  EXPECT_EQ(ReaderErrorCode([&] { f.WriteRaw(AsBytes("x")); }), 12) << "not writing yet";
  f.FinishStream();  // nothing to finish
  EXPECT_EQ(output.Size(), 0);
  f.PrepareForWrite(output, u"workbook");  // the name is matched without regard to ASCII case
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"SelectStream", [&] { f.SelectStream(u"Ctls"); }},
      {"Read", [&] { uint8_t b[1]; f.Read(b); }},
      {"Set_Position", [&] { f.Set_Position(0); }},
      {"NextEof", [&] { f.NextEof(1); }},
      {"ListDirectory", [&] { f.ListDirectory(); }},
      {"PrepareForWrite again", [&] { f.PrepareForWrite(output, u"Workbook"); }},
  };
  for (const auto& [name, op] : refused) EXPECT_EQ(ReaderErrorCode(op), 12) << name;
  try {
    f.SelectStream(u"Ctls");
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_STREQ(e.what(), "Invalid OLE Stream operation on stream: \"Ctls\"");
  }
  f.WriteRaw(AsBytes("abc"));
  EXPECT_EQ(f.Get_Position(), 3);
  f.FinishStream();
  const int64_t size = output.Size();
  f.FinishStream();  // once only
  EXPECT_EQ(output.Size(), size);
  EXPECT_EQ(ReaderErrorCode([&] { f.WriteRaw(AsBytes("x")); }), 12) << "finished";
}

// Damaged or unusual containers, each a builder's file changed in one place.
struct TCopyCase {
  const char* Name;
  std::function<std::string()> Make;
  int Code;  // the reader error PrepareForWrite raises
};

TOle2Builder TwoLargeStreams(const char16_t* first) {
  TOle2Builder b;
  b.AddStream(first, Pattern(5000, 1));
  b.AddStream(u"Workbook", Pattern(6000, 2));
  b.AddStream(u"Data", Pattern(5000, 3));
  return b;
}

const TCopyCase kCopyCases[] = {
    {"Workbook under the wrong sibling for its name order: no child of the root by the tree",
     [] { return TwoLargeStreams(u"ZZZZZZZZZZ").Build(); }, 12},
    {"no Workbook at all",
     [] {
       TOle2Builder b;
       b.AddStream(u"Book", Pattern(5000, 1));
       return b.Build();
     },
     12},
    {"a cycle in the tree below the root",
     [] {
       TOle2Builder b = TwoLargeStreams(u"A");  // "A" is shorter: the search goes right
       std::string bytes = b.Build();
       TOle2Builder::Put32(bytes, b.DirSlotPos(1) + 72, 1);
       return bytes;
     },
     4},
    {"a large stream whose chain loops back to its first sector",
     [] {
       TOle2Builder b = TwoLargeStreams(u"Book");
       std::string bytes = b.Build();
       const uint32_t s = b.Entry(3).Start;  // "Data": 10 sectors, looping after 2
       TOle2Builder::Put32(bytes, b.FatEntryPos(s + 1), s);
       return bytes;
     },
     4},
    {"two large streams sharing their sectors",
     [] {
       TOle2Builder b = TwoLargeStreams(u"Book");
       std::string bytes = b.Build();
       TOle2Builder::Put32(bytes, b.DirSlotPos(3) + 116, b.Entry(1).Start);
       return bytes;
     },
     4},
    {"a cutoff above the standard one",
     [] {
       std::string bytes = TwoLargeStreams(u"Book").Build();
       TOle2Builder::Put32(bytes, 56, 0x7FFFFFFF);
       return bytes;
     },
     4},
};

class Ole2CopyFailureTest : public ::testing::TestWithParam<TCopyCase> {};

TEST_P(Ole2CopyFailureTest, RaisesItsErrorAndWritesNoMoreThanTheInputHolds) {
  const std::string source = GetParam().Make();
  TMemoryStream input(source), output;
  TOle2File f(input);
  EXPECT_EQ(ReaderErrorCode([&] { f.PrepareForWrite(output, u"Workbook"); }), GetParam().Code);
  EXPECT_LE(output.Size(), int64_t(source.size()));
  EXPECT_FALSE(f.Writing());
  f.FinishStream();  // nothing pending
}

INSTANTIATE_TEST_SUITE_P(Cases, Ole2CopyFailureTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Ole2CopyTest, FirstLevelChildFollowsTheTreeOrderOfNames) {
  TOle2Builder b;
  // Root child "Data"; "Workbook" (longer) to its right, "Ab" (shorter) to its left.
  b.AddStream(u"Data", Pattern(10, 1));
  b.AddStream(u"Workbook", Pattern(10, 2));
  b.AddStream(u"Ab", Pattern(10, 3));
  b.Entry(2).Right = -1;
  b.Entry(1).Left = 3;
  const std::string bytes = b.Build();
  TMemoryStream input(bytes);
  TOle2File f(input);
  EXPECT_EQ(f.GetFirstLevelChild(u"Data"), 1);
  EXPECT_EQ(f.GetFirstLevelChild(u"WORKBOOK"), 2);
  EXPECT_EQ(f.GetFirstLevelChild(u"ab"), 3);
  EXPECT_EQ(f.GetFirstLevelChild(u"Zz"), -1);
  EXPECT_EQ(f.GetFirstLevelChild(u"Root Entry"), -1);  // the root is no child of itself
}

}  // namespace
}  // namespace moravex
