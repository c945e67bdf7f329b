#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/RegionalFormats.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

TFormatSettings WithPatterns(u16v shortDate, u16v longTime) {
  TFormatSettings s;
  s.ShortDateFormat = u16(shortDate);
  s.LongTimeFormat = u16(longTime);
  return s;
}

TBytes Biff8Body(uint16_t id, const std::string& text) {
  TBytes b{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(text.size()),
           static_cast<uint8_t>(text.size() >> 8), 0x00};
  // Room first: GCC 12 at -O3 misreads a range insert that grows a small vector.
  b.reserve(b.size() + text.size());
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

std::unique_ptr<TFormatRecord> Stored(u16v text, int64_t id) {
  return std::make_unique<TFormatRecord>(text, id, TLoadSettings{});
}

TEST(RegionalFormatsTest, DateAndTimeCodesFollowThePatterns) {
  struct Case {
    const char16_t* shortDate;
    const char16_t* longTime;
    const char16_t* date;
    const char16_t* dateTime;
  };
  const Case cases[] = {
      {u"yyyy-MM-dd", u"HH:mm:ss", u"yyyy\\-mm\\-dd", u"yyyy\\-mm\\-dd hh:mm"},
      {u"dd/MM/yyyy", u"h:mm:ss tt", u"dd/mm/yyyy", u"dd/mm/yyyy h:mm"},
      {u"M/d/yy", u"h.mm", u"m/d/yy", u"m/d/yy h\\.mm"},
      {u"d.M.yyyy", u"", u"d\\.m\\.yyyy", u"d\\.m\\.yyyy hhmm"},
      {u"", u"hmm", u"mm/dd/yyyy", u"mm/dd/yyyy hmm"},
      {u"yyyy", u"tt", u"yyyy/m/d", u"yyyy/m/d hhmm"},
  };
  for (const Case& c : cases) {
    const TFormatSettings s = WithPatterns(c.shortDate, c.longTime);
    EXPECT_EQ(TVadNumberFormat::Get_RegionalDateString(s), c.date);
    EXPECT_EQ(TVadNumberFormat::Get_RegionalDateTimeString(s), c.dateTime);
  }
}

// Formats 14 and 22 follow the settings at each lookup unless the file stores its own.
TEST(FormatRecordListTest, RegionalFormatsFollowTheSettingsUnlessStored) {
  TFormatRecordList list;
  {
    TFormatSettingsScope iso(WithPatterns(u"yyyy-MM-dd", u"HH:mm:ss"));
    EXPECT_EQ(list.Format(14), u"yyyy\\-mm\\-dd");
    EXPECT_EQ(list.Format(22), u"yyyy\\-mm\\-dd hh:mm");
  }
  {
    TFormatSettingsScope dayFirst(WithPatterns(u"dd/MM/yyyy", u"H:mm:ss"));
    EXPECT_EQ(list.Format(14), u"dd/mm/yyyy");
    list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(14, "d mmm")));
    EXPECT_EQ(list.Format(14), u"d mmm");
    EXPECT_EQ(list.Format(22), u"dd/mm/yyyy h:mm");
  }
}

// The ids East Asian workbooks name for dates and times without storing them show as the
// local date, 32-35 as a time; a FORMAT record under such an id still wins.
TEST(FormatRecordListTest, EastAsianDateIdsShowTheRegionalDateOrATime) {
  TFormatSettingsScope dayFirst(WithPatterns(u"dd/MM/yyyy", u"H:mm:ss"));
  TFormatRecordList list;
  for (int64_t id = 27; id <= 58; ++id) {
    if (id > 36 && id < 50) continue;
    EXPECT_EQ(list.Format(id), id >= 32 && id <= 35 ? u"h:mm:ss" : u"dd/mm/yyyy") << id;
  }
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(31, "yyyy\\-mm")));
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(33, "0.0")));
  EXPECT_EQ(list.Format(31), u"yyyy\\-mm");
  EXPECT_EQ(list.Format(33), u"0.0");
}

TEST(FormatRecordListTest, LookupOrder) {
  TFormatRecordList list;
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(200, "0.000")));
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(3, "")));
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(170, "first")));
  list.SetBucket(std::make_unique<TFormatRecord>(Biff8Body(170, "second")));
  struct Case {
    int64_t id;
    const char16_t* text;
  };
  const Case cases[] = {
      {200, u"0.000"}, {170, u"second"}, {3, u""},  // a stored empty text still wins
      {4, u"#,##0.00"}, {13, u"# ?\?/?\?"}, {49, u"@"}, {0, u""}, {5, u""}, {42, u""},
      {164, u""}, {199, u""}, {-1, u""}, {26, u""}, {37, u"#,##0 _$;-#,##0 _$"}, {59, u""}, {1LL << 40, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(list.Format(c.id), c.text) << c.id;
  EXPECT_EQ(list.Get_Count(), 201);
  EXPECT_EQ(list.LowestId(), 3);
  EXPECT_EQ(list.Get_Item(199), nullptr);
  EXPECT_EQ(*list.Get_Item(200), u"0.000");
  EXPECT_THROW(list.Get_Item(201), EArgumentOutOfRangeException);
}

// Writers store formats by rising id, but a file may store one below an id already held, or
// store an id again: every id still answers its last text, the table is written lowest id
// first, and AddFormat asked after the load finds texts wherever they were stored.
TEST(FormatRecordListTest, IdsStoredOutOfOrderResolveAndAreWrittenInIdOrder) {
  TFormatRecordList list;
  const std::pair<int32_t, const char*> stored[] = {{300, "a"}, {170, "b"}, {200, "c"}, {170, "d"},
                                                    {400, "e"}, {250, "f"}, {300, "g"}, {165, "h"}};
  for (const auto& [id, text] : stored) list.SetBucket(TFormatRecord(Biff8Body(id, text)));
  const std::pair<int32_t, const char16_t*> want[] = {{165, u"h"}, {170, u"d"}, {200, u"c"},
                                                      {250, u"f"}, {300, u"g"}, {400, u"e"}};
  TBytes written;
  for (const auto& [id, text] : want) {
    EXPECT_EQ(list.Format(id), text) << id;
    ASSERT_NE(list.Get_Item(id), nullptr) << id;
    EXPECT_EQ(*list.Get_Item(id), text) << id;
    const TBytes body = Biff8Body(static_cast<uint16_t>(id), std::string(1, static_cast<char>(text[0])));
    const TBytes head{0x1E, 0x04, static_cast<uint8_t>(body.size()), 0x00};
    written.insert(written.end(), head.begin(), head.end());
    written.insert(written.end(), body.begin(), body.end());
  }
  EXPECT_EQ(list.Get_Item(260), nullptr);
  EXPECT_EQ(list.Get_Count(), 401);
  EXPECT_EQ(list.LowestId(), 165);
  TMemoryStream out;
  list.SaveToStream(out, nullptr, nullptr);
  EXPECT_EQ(out.Bytes(), std::string_view(reinterpret_cast<const char*>(written.data()), written.size()));
  EXPECT_EQ(list.Get_TotalSize(), static_cast<int64_t>(written.size()));
  EXPECT_EQ(list.AddFormat(u"f"), 250);
  EXPECT_EQ(list.AddFormat(u"h"), 165);
  EXPECT_EQ(list.AddFormat(u"b"), 401);  // replaced at 170, so no longer stored
  list.SetBucket(Stored(u"f", 180));
  EXPECT_EQ(list.AddFormat(u"f"), 180);
}

TEST(FormatRecordListTest, AddFormatReusesStoredAndBuiltInIds) {
  TFormatRecordList list;
  EXPECT_EQ(list.AddFormat(u"0.00"), 2);
  EXPECT_EQ(list.AddFormat(u""), 0);
  EXPECT_EQ(list.AddFormat(u"0.0"), 164);
  EXPECT_EQ(list.AddFormat(u"0.0"), 164);
  EXPECT_EQ(list.AddFormat(u"0.0#"), 165);
  list.SetBucket(Stored(u"x", 300));
  EXPECT_EQ(list.AddFormat(u"new"), 301);
  EXPECT_EQ(list.AddFormat(u"x"), 300);
  // Replacing a record forgets the text it had.
  list.SetBucket(Stored(u"y", 300));
  EXPECT_EQ(list.AddFormat(u"x"), 302);
}

// Files may store one text under several ids: the id stored last wins, and stays the answer
// after the record that first held the text is replaced and freed.
TEST(FormatRecordListTest, AddFormatReusesTheLastIdOfADuplicateText) {
  TFormatRecordList list;
  list.SetBucket(Stored(u"0.0\" kg\"", 170));
  list.SetBucket(Stored(u"0.0\" kg\"", 168));
  EXPECT_EQ(list.AddFormat(u"0.0\" kg\""), 168);
  list.SetBucket(Stored(u"0.000", 170));
  list.SetBucket(Stored(u"0.0000", 171));
  EXPECT_EQ(list.AddFormat(u"0.0\" kg\""), 168);
  EXPECT_EQ(list.AddFormat(u"0.000"), 170);
  EXPECT_EQ(list.Format(168), u"0.0\" kg\"");
}

// An XLSX file may name any 32-bit id: only the ids used take memory, and a new format
// past the last possible id is refused instead of overflowing.
TEST(FormatRecordListTest, HugeIdsTakeNoSlotsAndNewIdsStopAt32Bits) {
  TFormatRecordList list;
  list.SetBucket(Stored(u"big", 2000000000));
  EXPECT_EQ(list.Get_Count(), 2000000001);
  EXPECT_EQ(list.Format(2000000000), u"big");
  EXPECT_EQ(list.AddFormat(u"next"), 2000000001);
  list.SetBucket(Stored(u"top", 2147483647));
  EXPECT_EQ(list.Get_Count(), 2147483648LL);
  EXPECT_EQ(ReaderErrorCode([&] { list.AddFormat(u"one more"); }), 0x52);
  EXPECT_EQ(list.Format(2147483647), u"top");
}

TEST(FormatRecordTest, DecodedAndDamagedBodies) {
  const TFormatRecord r(Biff8Body(0xA4, "0.00%"));
  EXPECT_EQ(r.Id(), 0xA4);
  EXPECT_EQ(r.FormatString(), u"0.00%");
  const TFormatRecord wide(TBytes{0xA5, 0x00, 0x02, 0x00, 0x01, 0x3A, 0x04, 0x30, 0x00});
  EXPECT_EQ(wide.FormatString(), u"\u043A0");
  // A BIFF8 FORMAT record may hold a text of any length.
  EXPECT_EQ(TFormatRecord(Biff8Body(0xA6, std::string(300, '0'))).FormatString().size(), 300u);
  // A text that stops after its count is the empty text.
  EXPECT_EQ(TFormatRecord(TBytes{0xA7, 0x00, 0x05, 0x00}).FormatString(), u"");
  const TBytes damaged[] = {{}, {0xA4}, {0xA4, 0x00}, {0xA4, 0x00, 0x01}, {0xA4, 0x00, 0x02, 0x00, 0x01, 0x30},
                            {0xA4, 0x00, 0x03, 0x00, 0x00, '0', '0'}, {0xA4, 0x00, 0x01, 0x00, 0x08, 0x01, 0x00, '0'}};
  for (const TBytes& body : damaged) EXPECT_EQ(ReaderErrorCode([&] { TFormatRecord{body}; }), 14);
}

TEST(FormatRecordTest, LongTextAndNegativeIdFromDecodedText) {
  const u16 longText(256, u'0');
  EXPECT_EQ(ReaderErrorCode([&] { TFormatRecord(longText, 170, TLoadSettings{}); }), 81);
  EXPECT_EQ(TFormatRecord(u16(255, u'0'), 170, TLoadSettings{}).FormatString().size(), 255u);
  EXPECT_EQ(ReaderErrorCode([] { TFormatRecord(u"0", -1, TLoadSettings{}); }), 0x52);

  std::vector<u16> reported;
  const bool wasEnabled = TVevoZedTrace::Enabled();
  TVevoZedTrace::SetEnabled(true);
  TVevoZedTrace::SetHandler([&](const TVevoZedErrorInfo& info) {
    ASSERT_EQ(info.Error, TVevoZedError::RecoveryInvalidFormat);
    reported.push_back(static_cast<const TRecoveryInvalidFormat&>(info).FileName);
  });
  const TFormatRecord kept(longText, 170, TLoadSettings{true, u"book.xlsx"});
  TVevoZedTrace::SetHandler(nullptr);
  TVevoZedTrace::SetEnabled(wasEnabled);
  EXPECT_EQ(kept.FormatString(), longText);
  EXPECT_EQ(reported, std::vector<u16>{u"book.xlsx"});
}

TEST(FormatRecordListTest, PocketExcelTable) {
  TFormatRecordList list;
  list.SetBucket(Stored(u"0.0", 233));
  EXPECT_EQ(list.FormatFromPxl(233), u"0.0");
  EXPECT_EQ(list.FormatFromPxl(5), u"#,##0");
  EXPECT_EQ(list.FormatFromPxl(13), uR"(_($* #,##0.00_);_($* (#,##0.00);_($* "-"??_);_(@_))");
  EXPECT_EQ(list.FormatFromPxl(71), uR"(d \d\e mmmm \d\e yyyy)");
  EXPECT_EQ(list.FormatFromPxl(157), u"m/d/yyyy h:mm AM/PM");
  EXPECT_EQ(list.FormatFromPxl(100), u"");
  EXPECT_EQ(list.FormatFromPxl(158), u"");
}

}  // namespace
}  // namespace moravex
