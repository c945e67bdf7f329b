#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "spreadsheet/core/BiffChainBuilder.h"
#include "spreadsheet/core/FontTableWorkbook.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/SST.h"

namespace moravex {
namespace {

using testing::MakeChain;
using testing::ReaderErrorCode;
using testing::TChainWriter;
using testing::TStoredString;

constexpr int kExcelInvalid = 4;
constexpr int kErrorReadingRecord = 14;
constexpr int kInvalidString = 15;

TStoredString S(u16 text, uint8_t flags = 0, TBytes runs = {}, TBytes farEast = {}) {
  TStoredString s;
  s.Text = std::move(text);
  s.Flags = flags;
  s.Runs = std::move(runs);
  s.FarEast = std::move(farEast);
  return s;
}

TBytes Counts(uint32_t total, uint32_t unique) {
  TBytes b(8);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<uint8_t>(total >> (8 * i));
    b[4 + i] = static_cast<uint8_t>(unique >> (8 * i));
  }
  return b;
}

// An SST record holding the strings, laid out over records of at most capacity bytes the
// way a writer continues them.
std::unique_ptr<TxBaseRecord> MakeSST(const std::vector<TStoredString>& strings, uint32_t unique,
                                      size_t capacity = 8224) {
  TChainWriter writer([capacity](size_t) { return capacity; });
  for (const auto& s : strings) writer.Write(s);
  std::vector<TBytes> pieces = writer.Pieces();
  TBytes first = Counts(static_cast<uint32_t>(strings.size()), unique);
  first.insert(first.end(), pieces[0].begin(), pieces[0].end());
  pieces[0] = first;
  return MakeChain(TSST::RecordId, pieces);
}

TEST(SST, EmptyRecordGivesEmptyTableAndAnyPositionFails) {
  TSST sst;
  auto record = MakeChain(TSST::RecordId, {Counts(0, 0)});
  sst.Load(*record);
  EXPECT_EQ(sst.Get_Count(), 0);
  EXPECT_EQ(ReaderErrorCode([&] { sst.AttachToSST(0); }), kExcelInvalid);
  EXPECT_THROW(sst.AttachToSST(-1), EArgumentOutOfRangeException);
  // Nothing loaded at all: the same error.
  TSST fresh;
  EXPECT_EQ(ReaderErrorCode([&] { fresh.AttachToSST(0); }), kExcelInvalid);
  // A body too short for its counts.
  auto cut = MakeChain(TSST::RecordId, {TBytes{1, 0, 0, 0, 1}});
  EXPECT_EQ(ReaderErrorCode([&] { fresh.Load(*cut); }), kErrorReadingRecord);
}

TEST(SST, EqualStringsShareOneEntryAndWidthsAndCaseDiffer) {
  // abc 8-bit, abc again, ABC, abc stored 16-bit (forced by a wide piece in its record).
  std::vector<TStoredString> strings = {S(u"abc"), S(u"abc"), S(u"ABC")};
  auto sst1 = MakeSST(strings, 3);
  TSST sst;
  sst.Load(*sst1);
  EXPECT_EQ(sst.Get_Count(), 2);
  EXPECT_EQ(sst.StoredCount(), 3);
  const uint32_t a = sst.AttachToSST(0);
  EXPECT_EQ(sst.AttachToSST(1), a);
  EXPECT_EQ(sst.Entry(a).RefCount(), 2);
  EXPECT_NE(sst.AttachToSST(2), a);
  // The same characters stored 16-bit are another string.
  TBytes wide = Counts(1, 1);
  wide.insert(wide.end(), {3, 0, 1, 'a', 0, 'b', 0, 'c', 0});
  auto wideRecord = MakeChain(TSST::RecordId, {wide});
  sst.Load(*wideRecord);
  EXPECT_NE(sst.AttachToSST(0), a);
  EXPECT_EQ(sst.Get_Count(), 3);
}

// A string is kept one byte a character where every character is at most U+00FF, else in
// UTF-16; either way it reads back as it came, joins an equal string and no other, and a
// 16-bit string kept right after an odd-length 8-bit one still reads in place.
TEST(SST, StringsKeptInEitherWidthReadBackAndMatchOnlyThemselves) {
  const u16 longest(0xFFFF, u'z');
  const u16 longestWide = u"\u0416" + u16(0xFFFE, u'z');
  const std::vector<u16> texts = {u"",
                                  u"a",
                                  u"REF 1 CARD 0001",
                                  u"caf\u00E9 \u00FF\u0080",
                                  u"\u0416\u0417",
                                  u"x\U0001F600y",
                                  u16(1, char16_t(0xD83D)),  // a lone surrogate
                                  u"a\u0100",
                                  longest,
                                  longestWide};
  TSST sst;
  std::vector<uint32_t> entries;
  for (const u16& text : texts) entries.push_back(sst.AddString(nullptr, text, {}));
  ASSERT_EQ(sst.Get_Count(), static_cast<int32_t>(texts.size()));
  u16 room;
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const TSSTEntry& entry = sst.Entry(entries[i]);
    EXPECT_EQ(entry.Text(), texts[i]);
    EXPECT_EQ(entry.Text(room), texts[i]);
    EXPECT_EQ(entry.Length(), texts[i].size());
    EXPECT_EQ(entry.GetValue(nullptr), TCellValue(texts[i]));
    // The same characters find the entry again; one character more or changed does not.
    EXPECT_EQ(sst.AddString(nullptr, texts[i], {}), entries[i]);
    EXPECT_EQ(entry.RefCount(), 2);
  }
  EXPECT_EQ(sst.Get_Count(), static_cast<int32_t>(texts.size()));
  // A character past U+00FF where a one-byte string has its own: another string.
  EXPECT_NE(sst.AddString(nullptr, u"caf\u0169 \u00FF\u0080", {}), entries[3]);
  EXPECT_NE(sst.AddString(nullptr, u"a\u0101", {}), entries[7]);
  EXPECT_EQ(ReaderErrorCode([&] { sst.AddString(nullptr, longest + u"z", {}); }), kInvalidString);
}

// A plain text read as bytes is the entry of the same text given in UTF-16, whichever came
// first, with the same count of users; it never joins a string kept in UTF-16 or stored
// with other flags.
TEST(SST, NarrowTextIsTheEntryOfItsWidenedText) {
  const std::string longest(0xFFFF, 'z');
  const std::vector<std::string> texts = {"", "a", "REF 1 CARD 0001", "caf\xE9 \xFF\x80", longest};
  TSST sst;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    u16 wide;
    for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const uint32_t narrowFirst = sst.AddNarrowString(text);
    EXPECT_EQ(sst.Entry(narrowFirst).Text(), wide);
    EXPECT_EQ(sst.AddString(nullptr, wide, {}), narrowFirst);
    EXPECT_EQ(sst.AddNarrowString(text), narrowFirst);
    EXPECT_EQ(sst.Entry(narrowFirst).RefCount(), 3);
  }
  EXPECT_EQ(sst.Get_Count(), static_cast<int32_t>(texts.size()));
  // UTF-16 first, then the bytes.
  const uint32_t wideFirst = sst.AddString(nullptr, u"Wide first", {});
  EXPECT_EQ(sst.AddNarrowString("Wide first"), wideFirst);
  // Bytes that a string kept in UTF-16 holds as the low halves of its characters.
  const uint32_t pastLatin = sst.AddString(nullptr, u"a\u0162", {});
  EXPECT_NE(sst.AddNarrowString("ab"), pastLatin);
  // The same characters stored 16-bit by a binary file are another string, as in UTF-16.
  TBytes stored = Counts(1, 1);
  stored.insert(stored.end(), {3, 0, 1, 'a', 0, 'b', 0, 'c', 0});
  auto record = MakeChain(TSST::RecordId, {stored});
  sst.Load(*record);
  const uint32_t storedWide = sst.AttachToSST(0);
  EXPECT_NE(sst.AddNarrowString("abc"), storedWide);
  EXPECT_EQ(sst.AddNarrowString("abc"), sst.AddString(nullptr, u"abc", {}));
  EXPECT_EQ(ReaderErrorCode([&] { sst.AddNarrowString(longest + "z"); }), kInvalidString);
  // Loaded items take their places as the UTF-16 ones do.
  sst.LoadXmlNarrow("a");
  sst.LoadXml(nullptr, u"a", {});
  EXPECT_EQ(sst.StoredCount(), 3);
  EXPECT_EQ(sst.AttachToSST(1), sst.AttachToSST(2));
  EXPECT_EQ(sst.Entry(sst.AttachToSST(1)).Text(), u"a");
}

TEST(SST, UniqueCountOnlySizesTheTable) {
  const std::vector<TStoredString> strings = {S(u"x"), S(u"y"), S(u"z")};
  for (uint32_t unique : {0u, 1u, 3u, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(unique);
    TSST sst;
    auto record = MakeSST(strings, unique);
    sst.Load(*record);
    EXPECT_EQ(sst.Get_Count(), 3);
    EXPECT_EQ(sst.Entry(sst.AttachToSST(2)).Text(), u"z");
  }
}

TEST(SST, StringsAcrossContinueBoundariesOfBothWidths) {
  // Records of 13 bytes: the first holds the counts and a little, so boundaries fall in
  // headers, in 8-bit and in 16-bit characters and in run bytes.
  std::vector<TStoredString> strings = {
      S(u"hello world"), S(u"\u0416\u0417\u0418\u0419\u041A"), S(u"rich", 0x08, {1, 0, 0, 0, 2, 0, 0, 0}),
      S(u"far", 0x04, {}, {9, 9, 9}), S(u"hello world")};
  auto record = MakeSST(strings, 5, 13);
  ASSERT_NE(record->Continuation(), nullptr);
  TSST sst;
  sst.Load(*record);
  EXPECT_EQ(sst.Get_Count(), 4);
  EXPECT_EQ(sst.Entry(sst.AttachToSST(0)).Text(), u"hello world");
  EXPECT_EQ(sst.Entry(sst.AttachToSST(1)).Text(), u"\u0416\u0417\u0418\u0419\u041A");
  EXPECT_EQ(sst.Entry(sst.AttachToSST(2)).RichRuns().size(), 8u);
  EXPECT_EQ(sst.Entry(sst.AttachToSST(3)).FarEast().size(), 3u);
  EXPECT_EQ(sst.AttachToSST(4), sst.AttachToSST(0));
  // Data that ends inside a string.
  auto cut = MakeSST({S(u"abcdef")}, 1);
  cut->Data().resize(12);
  TSST damaged;
  EXPECT_EQ(ReaderErrorCode([&] { damaged.Load(*cut); }), kErrorReadingRecord);
}

// An 8-bit string that lies whole in its record is read where it lies; the same text cut
// by a CONTINUE boundary is read piece by piece. Both must be one entry, Latin-1 included.
TEST(SST, AStringReadInPlaceIsTheEntryOfTheSameStringAcrossABoundary) {
  const u16 text = u"caf\u00E9 bar";
  // Pieces of 16 bytes: the first string whole, the second cut after two characters, the
  // third cut in its header; the fourth, a shorter one, whole again.
  auto record = MakeSST({S(text), S(text), S(text), S(u"caf")}, 2, 16);
  ASSERT_NE(record->Continuation(), nullptr);
  TSST sst;
  sst.Load(*record);
  EXPECT_EQ(sst.Get_Count(), 2);
  const uint32_t first = sst.AttachToSST(0);
  EXPECT_EQ(sst.Entry(first).Text(), text);
  EXPECT_EQ(sst.AttachToSST(1), first);
  EXPECT_EQ(sst.AttachToSST(2), first);
  EXPECT_EQ(sst.Entry(sst.AttachToSST(3)).Text(), u"caf");
  // The text given in UTF-16 names the same entry.
  EXPECT_EQ(sst.AddString(nullptr, text, {}), first);
}

// Plain strings lying whole in their record are read a batch at a time and looked up once
// the batch is read; a string of another kind, or a record's end, ends a batch. Whatever the
// batches, every position must name the entry that adding the strings one at a time in
// stored order gives (entries numbered as first met, a repeat inside one batch or far
// behind it the same entry), in records long and short, and in a table that must grow
// while it loads because its record declares one string.
TEST(SST, BatchedLoadingNamesTheEntriesThatAddingOneAtATimeGives) {
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  std::vector<TStoredString> strings;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t kind = next(10);
    if (!strings.empty() && kind < 3) {
      // A repeat of one of the last few strings (often inside the same batch), or of any.
      const auto count = static_cast<uint32_t>(strings.size());
      const size_t at = kind < 2 ? count - 1 - next(std::min<uint32_t>(20, count)) : next(count);
      strings.push_back(strings[at]);
      continue;
    }
    u16 text = kind == 3 ? u"\u0417\u0430\u0440 " : kind == 4 ? u"CAF\u00C9 " : u"PAYEE ";
    for (char c : std::to_string(next(700))) text += static_cast<char16_t>(c);
    text += u16(next(40), u'x');
    strings.push_back(S(text));
  }
  TSST oracle;
  std::vector<uint32_t> expected;
  for (const TStoredString& s : strings) expected.push_back(oracle.AddString(nullptr, s.Text, {}));
  for (const size_t capacity : {size_t{8224}, size_t{301}, size_t{37}}) {
    for (const uint32_t unique : {static_cast<uint32_t>(oracle.Get_Count()), 1u}) {
      SCOPED_TRACE(::testing::Message() << "records of " << capacity << ", declared " << unique);
      auto record = MakeSST(strings, unique, capacity);
      TSST loaded;
      loaded.Load(*record);
      ASSERT_EQ(loaded.Get_Count(), oracle.Get_Count());
      ASSERT_EQ(loaded.StoredCount(), static_cast<int64_t>(strings.size()));
      for (size_t i = 0; i < strings.size(); ++i) {
        const uint32_t entry = loaded.AttachToSST(static_cast<int64_t>(i));
        ASSERT_EQ(entry, expected[i]) << "position " << i;
        ASSERT_EQ(loaded.Entry(entry).Text(), strings[i].Text) << "position " << i;
      }
    }
  }
}

TEST(SST, CellsStoredBeforeASecondSSTRecordKeepTheirText) {
  TSST sst;
  TCellList cells(&sst, nullptr);
  auto first = MakeSST({S(u"one"), S(u"two")}, 2);
  sst.Load(*first);
  cells.AddRecord(TCell::CreateSST(0, 0, sst.AttachToSST(1)), 0);
  // A second SST record (as found inside a sheet): new positions, old entries kept.
  auto second = MakeSST({S(u"three"), S(u"two")}, 2);
  sst.Load(*second);
  cells.AddRecord(TCell::CreateSST(1, 0, sst.AttachToSST(0)), 0);
  EXPECT_EQ(ReaderErrorCode([&] { sst.AttachToSST(2); }), kExcelInvalid);
  TCellValue value;
  int32_t xf = 0;
  cells.GetValue(0, 0, -1, value, xf);
  EXPECT_EQ(value, TCellValue(u"two"));
  cells.GetValue(0, 1, -1, value, xf);
  EXPECT_EQ(value, TCellValue(u"three"));
  EXPECT_EQ(sst.Entry(sst.AttachToSST(1)).Text(), u"two");
  EXPECT_EQ(sst.Get_Count(), 3);
  // Inline text equal to a stored string joins its entry.
  EXPECT_EQ(sst.AddString(nullptr, u"three", {}), sst.AttachToSST(0));
}

TEST(SST, AddStringCountsUsersAndReleasedCellsGiveThemBack) {
  testing_support::FontTableWorkbook fonts;
  fonts.Fonts.resize(6);
  fonts.Fonts[5].Name = u"Bold";
  TSST sst;
  {
    TCellList cells(&sst, &fonts);
    const uint32_t plain = sst.AddString(&fonts, u"text", {});
    cells.AddRecord(TCell::CreateSST(0, 0, plain), 0);
    EXPECT_EQ(sst.AddString(TRichString(u"text"), &fonts), plain);
    EXPECT_EQ(sst.Entry(plain).RefCount(), 2);
    // The same characters with runs are another entry, and read back with their runs.
    const TRTFRun run = TRTFRun::Create(2, fonts.Fonts[5]);
    const uint32_t rich = sst.AddString(&fonts, u"text", std::span(&run, 1));
    EXPECT_NE(rich, plain);
    cells.AddRecord(TCell::CreateSST(1, 0, rich), 0);
    TCellValue value;
    int32_t xf = 0;
    cells.GetValue(0, 1, -1, value, xf);
    EXPECT_EQ(value.AsString().ToString(), u"text");
    ASSERT_EQ(value.AsString().GetRuns().size(), 1u);
    EXPECT_EQ(value.AsString().GetRuns()[0].Font.Name, u"Bold");
    // A cell replaced gives its reference back; the entry stays in the table.
    cells.AddRecord(TCell::CreateBlank(0, 0), 0);
    EXPECT_EQ(sst.Entry(plain).RefCount(), 1);
  }
  EXPECT_EQ(sst.Entry(0).RefCount(), 1);  // the store is gone; the AddString caller's remains
  EXPECT_EQ(sst.Get_Count(), 2);
}

// A plain one-byte string of up to 127 characters is kept behind a one-byte header, any other
// behind four: every string reads back whole with its flags and runs on both sides of that
// line, and is found again by its characters.
TEST(SST, StringsOnEitherSideOfTheShortHeaderReadBackWhole) {
  const u16 latin(127, u'\u00E9');
  const std::vector<TStoredString> strings = {
      S(u""),          S(u16(127, u'a')), S(u16(128, u'a')), S(latin),          S(latin + u"\u00E9"),
      S(u"far", 0x04), S(u"rich", 0x08, {1, 0, 0, 0}),       S(u"\u0416\u0417")};
  auto record = MakeSST(strings, static_cast<uint32_t>(strings.size()));
  TSST sst;
  sst.Load(*record);
  ASSERT_EQ(sst.Get_Count(), static_cast<int32_t>(strings.size()));
  for (size_t i = 0; i < strings.size(); ++i) {
    SCOPED_TRACE(i);
    const TSSTEntry& entry = sst.Entry(sst.AttachToSST(static_cast<int64_t>(i)));
    EXPECT_EQ(entry.Text(), strings[i].Text);
    EXPECT_EQ(entry.Length(), strings[i].Text.size());
    EXPECT_EQ(entry.OptionFlags() & 0x0C, strings[i].Flags);
    EXPECT_EQ(entry.RichRuns().size(), strings[i].Runs.size());
    if (strings[i].Flags == 0) {
      EXPECT_EQ(sst.AddString(nullptr, strings[i].Text, {}), sst.AttachToSST(static_cast<int64_t>(i)));
    }
  }
}

// Once loading ends the lookup is given up; the strings that come later (edits) still find
// every entry, those kept before and those added after, in a table grown past its first
// lookup size, and new texts still get entries of their own.
TEST(SST, StringsAddedAfterLoadingEndsFindTheirEntries) {
  TSST sst;
  std::vector<uint32_t> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back(sst.AddNarrowString("text " + std::to_string(i)));
  sst.LoadXmlNarrow("text 7");
  sst.ClearIndexData();
  EXPECT_EQ(sst.StoredCount(), 0);
  for (int i = 0; i < 5000; i += 7) {
    const std::string text = "text " + std::to_string(i);
    u16 wide;
    for (char c : text) wide += static_cast<char16_t>(c);
    ASSERT_EQ(sst.AddNarrowString(text), entries[static_cast<size_t>(i)]) << text;
    ASSERT_EQ(sst.AddString(nullptr, wide, {}), entries[static_cast<size_t>(i)]) << text;
  }
  for (int i = 5000; i < 6000; ++i) EXPECT_EQ(sst.AddNarrowString("text " + std::to_string(i)), static_cast<uint32_t>(i));
  EXPECT_EQ(sst.AddNarrowString("text 5999"), 5999u);
  EXPECT_EQ(sst.AddNarrowString("text 3"), entries[3]);
  EXPECT_EQ(sst.Get_Count(), 6000);
  EXPECT_EQ(sst.Entry(entries[3]).RefCount(), 2);
}

// The lookup made again after loading hashes each entry from the characters it keeps: every
// kind of kept string is found again by the key a later cell gives, and the same characters
// with runs stay an entry of their own.
TEST(SST, EveryKindOfKeptStringIsFoundAgainAfterLoadingEnds) {
  testing_support::FontTableWorkbook fonts;
  fonts.Fonts.resize(6);
  const TRTFRun run = TRTFRun::Create(1, fonts.Fonts[5]);
  struct TCase {
    const char* Name;
    u16 Text;
    bool Rich;
  };
  const TCase cases[] = {
      {"ASCII", u"AMAZON MKTPLACE", false},
      {"Latin-1, kept a byte a character", u"CAF\u00C9 M\u00DCNCHEN \u00A310", false},
      {"past U+00FF, kept in UTF-16", u"\u0417\u0430\u0440\u043F\u043B\u0430\u0442\u0430 \u20AC", false},
      {"empty", u"", false},
      {"with runs", u"AMAZON MKTPLACE", true},
  };
  TSST sst;
  std::vector<uint32_t> entries;
  const auto add = [&](const TCase& c) {
    return sst.AddString(&fonts, c.Text, c.Rich ? std::span(&run, 1) : std::span<const TRTFRun>());
  };
  for (const TCase& c : cases) entries.push_back(add(c));
  sst.ClearIndexData();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(add(cases[i]), entries[i]) << cases[i].Name;
  EXPECT_EQ(sst.AddNarrowString("AMAZON MKTPLACE"), entries[0]);
  EXPECT_EQ(sst.AddNarrowString("CAF\xC9 M\xDCNCHEN \xA3" "10"), entries[1]);
  EXPECT_EQ(sst.Get_Count(), static_cast<int32_t>(std::size(cases)));
}

// A statement may show one payee in many formats: each format is an entry of its own, equal
// ones share it, and a second record read after loading ended finds every one again.
TEST(SST, OneTextInManyFormatsKeepsAnEntryPerFormat) {
  std::vector<TStoredString> strings;
  for (uint8_t k = 0; k < 40; ++k) {
    strings.push_back(S(u"PAYEE", 0x08, {1, 0, k, 0}));
    strings.push_back(S(u"PAYEE", 0x04, {}, {k, 1, 2}));
  }
  strings.push_back(S(u"PAYEE"));
  strings.push_back(S(u"PAYEE", 0x0C, {1, 0, 3, 0}, {3, 1, 2}));
  const size_t kinds = strings.size();
  strings.push_back(S(u"PAYEE", 0x08, {1, 0, 7, 0}));
  strings.push_back(S(u"PAYEE", 0x04, {}, {7, 1, 2}));
  TSST sst;
  sst.Load(*MakeSST(strings, static_cast<uint32_t>(kinds)));
  std::vector<uint32_t> entries;
  for (size_t i = 0; i < strings.size(); ++i) entries.push_back(sst.AttachToSST(static_cast<int64_t>(i)));
  EXPECT_EQ(sst.Get_Count(), static_cast<int32_t>(kinds));
  EXPECT_EQ(entries[kinds], entries[14]);
  EXPECT_EQ(entries[kinds + 1], entries[15]);
  sst.ClearIndexData();
  std::reverse(strings.begin(), strings.end());
  sst.Load(*MakeSST(strings, static_cast<uint32_t>(kinds)));
  for (size_t i = 0; i < strings.size(); ++i)
    EXPECT_EQ(sst.AttachToSST(static_cast<int64_t>(i)), entries[strings.size() - 1 - i]) << i;
  EXPECT_EQ(sst.Get_Count(), static_cast<int32_t>(kinds));
}

}  // namespace
}  // namespace moravex
