/*
 * Reads and writes FORMAT records and keeps the workbook's table of them, taking each record's
 * text into an id-sorted array, or into a map for ids arriving below the highest one held. Format
 * and FormatFromPxl resolve an id through the stored texts before the built-in tables. AddFormat
 * finds or creates the id for a text through two text-to-id maps built on first use, and SetBucket
 * updates the first of them, once made, on every store.
 */
#include "spreadsheet/model/FormatRecord.h"

#include <algorithm>
#include <limits>

#include "platform/Errors.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/RegionalFormats.h"

namespace moravex {

namespace {

struct TIdFormat {
  int32_t Id;
  const char16_t* Text;
};

// Ids 14 and 22 are regional and answered apart; unlisted ids are General.
constexpr TIdFormat kBuiltIn[] = {
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {37, u"#,##0 _$;-#,##0 _$"},
    {38, u"#,##0 _$;[Red]-#,##0 _$"},
    {39, u"#,##0.00 _$;-#,##0.00 _$"},
    {40, u"#,##0.00 _$;[Red]-#,##0.00 _$"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

// Pocket Excel's built-in formats, read only by FormatFromPxl; ids absent from it, such as 0 or 42
// to 49, read as General.
constexpr TIdFormat kPxlBuiltIn[] = {
    {1, u"0.00"},
    {2, u"0.00_);(0.00)"},
    {3, u"#,##0.00"},
    {4, u"#,##0.00_);(#,##0.00)"},
    {5, u"#,##0"},
    {6, u"#,##0_);(#,##0)"},
    {7, u"0"},
    {8, u"0);(0)"},
    {9, u"$#,##0.00"},
    {10, u"$#,##0.00_);($#,##0.00)"},
    {11, u"$#,##0"},
    {12, u"$#,##0_);($#,##0)"},
    {13, uR"x(_($* #,##0.00_);_($* (#,##0.00);_($* "-"??_);_(@_))x"},
    {14, uR"x(_(* #,##0.00_);_(* (#,##0.00);_(* "-"??_);_(@_))x"},
    {15, uR"x(_($* #,##0_);_($* (#,##0);_($* "-"_);_(@_))x"},
    {16, uR"x(_(* #,##0_);_(* (#,##0);_(* "-"_);_(@_))x"},
    {17, u"m/d"},
    {18, u"m/d/yy"},
    {19, u"mm/dd/yy"},
    {20, u"d-mmm"},
    {21, u"d-mmm-yy"},
    {22, u"dd-mmm-yy"},
    {23, u"mmm-yy"},
    {24, u"mmmm-yy"},
    {25, uR"x(mmmm d\, yyyy)x"},
    {26, u"m/d/yy h:mm AM/PM"},
    {27, u"m/d/yy h:mm"},
    {28, u"h:mm AM/PM"},
    {29, u"h:mm"},
    {30, u"h:mm:ss AM/PM"},
    {31, u"h:mm:ss"},
    {32, u"0.00%"},
    {33, u"0%"},
    {34, u"?/?"},
    {35, u"# ?\?/?\?"},
    {36, u"# ?\?\?/?\?\?"},
    {37, u"0.00E+00"},
    {38, u"0.E+00"},
    {39, u"@"},
    {40, u"mm:ss.0"},
    {41, u"[hh]:mm:ss"},
    {50, u"yyyy/m/d"},
    {51, u"yyyy/m/d h:mm AM/PM"},
    {52, u"yy-mm-dd"},
    {53, uR"x(d\.m)x"},
    {54, uR"x(d\.m\.yy)x"},
    {58, uR"x(d\. mmm)x"},
    {59, uR"x(d\. mmm yy)x"},
    {60, u"mmmm yy"},
    {61, uR"x(d\. mmmm yyyy)x"},
    {62, uR"x(d\.m\.yy h:mm AM/PM)x"},
    {63, uR"x(d\.m\.yy h:mm)x"},
    {64, u"dd mm yy"},
    {65, u"d/m"},
    {66, u"d/m/yy"},
    {67, u"dd/mm/yy"},
    {68, u"d mmmm yyyy"},
    {69, u"d/m/yy h:mm AM/PM"},
    {70, u"d/m/yy h:mm"},
    {71, uR"x(d \d\e mmmm \d\e yyyy)x"},
    {155, u"mmmm"},
    {156, u"m/d/yyyy"},
    {157, u"m/d/yyyy h:mm AM/PM"},
};

template <size_t N>
u16 FromTable(const TIdFormat (&table)[N], int32_t id) {
  const auto it = std::find_if(std::begin(table), std::end(table), [id](const TIdFormat& f) { return f.Id == id; });
  return it == std::end(table) ? u16() : u16(it->Text);
}

constexpr int32_t kRegionalDate = 14;
constexpr int32_t kRegionalDateTime = 22;

// Ids that workbooks of East Asian locales use for their dates and times without a FORMAT
// record: their own codes are reserved to those locales, so a reader elsewhere shows them as
// the local date (or, for 32-35, as a time) rather than as bare serial numbers, which would
// reach a statement as numbers where dates belong. Empty for every other id.
u16 EastAsianBuiltIn(int64_t id) {
  // Checked before the date range below, so 32 to 35 read as times although they also fall within
  // 27 to 36.
  if (id >= 32 && id <= 35) return u"h:mm:ss";
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return TVadNumberFormat::Get_RegionalDateString();
  return u16();
}

}  // namespace

TFormatRecord::TFormatRecord(const TBytes& body) {
  TxBaseRecord raw(RecordId, body);
  FId = raw.GetWord(0);
  if (body.size() < 4) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  int64_t size = 0;
  // The check below treats size as the bytes the text spans from offset 2: in a 10-byte body a
  // size of 8 ends at the last byte and passes, while 9 would raise.
  StrOps::GetSimpleString(true, body, 2, false, 0, FFormatString, size);
  // Only a text that stops right after its count is a short form writers use; characters
  // or blocks cut off by the end of the body are damage.
  if (body.size() > 4 && 2 + size > static_cast<int64_t>(body.size()))
    XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
}

TFormatRecord::TFormatRecord(u16v text, int64_t id, const TLoadSettings& settings) {
  // An over-long text is kept only when tolerated, and is reported only while the trace has
  // listeners.
  if (static_cast<int64_t>(text.size()) > MaxFormatLength) {
    if (!settings.Tolerate) XlsMessages::ThrowException(TXlsErr::FormatStringTooLong, u16(text));
    if (TVevoZedTrace::Get_HasListeners())
      TVevoZedTrace::Write(std::make_unique<TRecoveryInvalidFormat>(
          XlsMessages::GetString(TXlsErr::FileHasInvalidFormat), settings.FileName, text));
  }
  if (id < 0 || id > std::numeric_limits<int32_t>::max())
    XlsMessages::ThrowException(TXlsErr::TooManyCustomFormats);
  FId = static_cast<int32_t>(id);
  FFormatString = u16(text);
}

int64_t TFormatRecord::TotalSizeNoHeaders() const {
  return 2 + TExcelString::Create(2, FFormatString, false).TotalSize();
}

void TFormatRecord::SaveToStream(TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                 [[maybe_unused]] TRecordContext* context) const {
  const TExcelString s = TExcelString::Create(2, FFormatString, false);
  TBytes body(static_cast<size_t>(TotalSizeNoHeaders()));
  body[0] = static_cast<uint8_t>(FId);
  body[1] = static_cast<uint8_t>(FId >> 8);
  s.CopyToPtr(body, 2);
  TxBaseRecord(RecordId, std::move(body)).SaveToStream(stream, nullptr, nullptr);
}

std::unique_ptr<TBaseRecord> TFormatRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  return std::unique_ptr<TFormatRecord>(new TFormatRecord(FId, FFormatString));
}

void TFormatRecordList::SetBucket(TFormatRecord&& record) {
  const int32_t id = record.Id();
  // Read before anything is stored, so the first record sets the lowest id outright instead of
  // being compared with the initial 0.
  FLowestId = Get_IsEmpty() ? id : std::min(FLowestId, id);
  // Every store, replacements included, takes the next order number, so StringMap can tell which
  // store of a text came last.
  const uint32_t order = FStoredCount++;
  // An id already held keeps its slot and its place in id order; only its text and order change,
  // with the text map updated around the change.
  if (TStored* slot = Find(id)) {
    Forget(*slot);
    slot->Order = order;
    slot->Text = std::move(record.FFormatString);
    Remember(*slot);
    return;
  }
  // Appending only above the array's last id keeps it sorted for the halving search: after 164,
  // 165 and 170, id 166 goes to the map, while 171 is appended.
  if (FInOrder.empty() || id > FInOrder.back().Id) {
    FInOrder.push_back(TStored{id, order, std::move(record.FFormatString)});
    Remember(FInOrder.back());
  } else {
    const auto it = FOutOfOrder.emplace(id, TStored{id, order, std::move(record.FFormatString)}).first;
    Remember(it->second);
  }
}

const TFormatRecordList::TStored* TFormatRecordList::Find(int32_t id) const {
  const auto it = std::lower_bound(FInOrder.begin(), FInOrder.end(), id,
                                   [](const TStored& s, int32_t want) { return s.Id < want; });
  if (it != FInOrder.end() && it->Id == id) return &*it;
  if (FOutOfOrder.empty()) return nullptr;
  const auto other = FOutOfOrder.find(id);
  return other == FOutOfOrder.end() ? nullptr : &other->second;
}

// Both stores merged, lowest id first, as the records are written.
template <class F>
void TFormatRecordList::ForEachById(F&& visit) const {
  auto other = FOutOfOrder.begin();
  for (const TStored& stored : FInOrder) {
    // Map ids lower than the current array id are visited before it; since SetBucket puts an id in
    // only one of the two stores, the visits come in strictly rising id order.
    for (; other != FOutOfOrder.end() && other->first < stored.Id; ++other) visit(other->second);
    visit(stored);
  }
  for (; other != FOutOfOrder.end(); ++other) visit(other->second);
}

std::unordered_map<u16, int32_t>& TFormatRecordList::StringMap() {
  if (FStringMap == nullptr) {
    // Built on first use by replaying every stored text in store order, so when several ids share
    // a text the one stored last wins: "0.0" stored at 170 and later at 180 maps to 180.
    std::vector<const TStored*> byOrder;
    byOrder.reserve(FInOrder.size() + FOutOfOrder.size());
    ForEachById([&](const TStored& stored) { byOrder.push_back(&stored); });
    std::sort(byOrder.begin(), byOrder.end(), [](const TStored* a, const TStored* b) { return a->Order < b->Order; });
    FStringMap = std::make_unique<std::unordered_map<u16, int32_t>>();
    FStringMap->reserve(byOrder.size());
    for (const TStored* stored : byOrder) (*FStringMap)[stored->Text] = stored->Id;
  }
  return *FStringMap;
}

void TFormatRecordList::Remember(const TStored& stored) {
  if (FStringMap != nullptr) (*FStringMap)[stored.Text] = stored.Id;
}

// A replaced text is no longer to be found at its id.
void TFormatRecordList::Forget(const TStored& stored) {
  if (FStringMap == nullptr) return;
  const auto old = FStringMap->find(stored.Text);
  // Erased only while the text still maps to this id; if a later store gave the text another id,
  // that entry stays.
  if (old != FStringMap->end() && old->second == stored.Id) FStringMap->erase(old);
}

u16 TFormatRecordList::Format(int64_t id) const {
  // Get_Item is reached only for ids below Get_Count, where it cannot throw; an unstored id in
  // that range gives null and falls through.
  if (const u16* stored = id >= 0 && id < Get_Count() ? Get_Item(id) : nullptr) return *stored;
  // The built-in table lists none of the East Asian ids, so this step only fills gaps: an unstored
  // 33 reads as h:mm:ss, while an unstored 14 still reaches the regional date below.
  if (u16 text = EastAsianBuiltIn(id); !text.empty()) return text;
  if (id >= 0 && id < BuiltInCount) return XlsBuiltInFormats(static_cast<int32_t>(id));
  return u16();
}

u16 TFormatRecordList::FormatFromPxl(int64_t id) const {
  if (const u16* stored = id >= 0 && id < Get_Count() ? Get_Item(id) : nullptr) return *stored;
  // There is no East Asian step here; ids 0 to 157 come from the Pocket Excel table, and anything
  // else is General.
  if (id >= 0 && id < PxlBuiltInCount) return FromTable(kPxlBuiltIn, static_cast<int32_t>(id));
  return u16();
}

u16 TFormatRecordList::XlsBuiltInFormats(int32_t id) {
  if (id < 0 || id >= BuiltInCount) RaiseByteRange();
  if (id == kRegionalDate) return TVadNumberFormat::Get_RegionalDateString();
  if (id == kRegionalDateTime) return TVadNumberFormat::Get_RegionalDateTimeString();
  return FromTable(kBuiltIn, id);
}

const std::unordered_map<u16, int32_t>& TFormatRecordList::BuiltInDictionary() {
  // Made once per table, so 14 and 22 keep the regional texts current when it was built; ids with
  // no built-in text, such as 0 or 5, all share the empty key.
  if (FBuiltIn == nullptr) {
    FBuiltIn = std::make_unique<std::unordered_map<u16, int32_t>>();
    // From the top down, so a text that several ids share maps to the lowest.
    for (int32_t id = BuiltInCount - 1; id >= 0; --id) (*FBuiltIn)[XlsBuiltInFormats(id)] = id;
  }
  return *FBuiltIn;
}

int32_t TFormatRecordList::AddFormat(u16v text) {
  const auto& stored = StringMap();
  if (const auto it = stored.find(u16(text)); it != stored.end()) return it->second;
  const auto& builtIn = BuiltInDictionary();
  if (const auto it = builtIn.find(u16(text)); it != builtIn.end()) return it->second;
  // A new id is never below 164: with ids up to 170 stored, Get_Count is 171 and the text takes
  // 171, while in an empty table it takes 164.
  const int64_t id = std::max<int64_t>(FirstUserFormat, Get_Count());
  SetBucket(TFormatRecord(text, id, TLoadSettings{}));
  return static_cast<int32_t>(id);
}

int64_t TFormatRecordList::Get_Count() const {
  int64_t highest = -1;
  if (!FInOrder.empty()) highest = FInOrder.back().Id;
  // The array's last element and the map's last key are each store's highest id, so neither needs
  // a scan: stored ids 164 and 170 give 171.
  if (!FOutOfOrder.empty()) highest = std::max<int64_t>(highest, FOutOfOrder.rbegin()->first);
  return highest + 1;
}

const u16* TFormatRecordList::Get_Item(int64_t id) const {
  if (id < 0 || id >= Get_Count()) throw EArgumentOutOfRangeException();
  const TStored* stored = Find(static_cast<int32_t>(id));
  return stored == nullptr ? nullptr : &stored->Text;
}

int64_t TFormatRecordList::Get_TotalSize() const {
  int64_t size = 0;
  // Each record is rebuilt from its id and text to be measured, header included; nothing is kept
  // between calls.
  ForEachById([&](const TStored& stored) { size += TFormatRecord(stored.Id, stored.Text).TotalSize(); });
  return size;
}

void TFormatRecordList::SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const {
  ForEachById([&](const TStored& stored) { TFormatRecord(stored.Id, stored.Text).SaveToStream(stream, saveData, context); });
}

void TFormatRecordList::SaveToPxl([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                  [[maybe_unused]] TRecordContext* context) const {}

}  // namespace moravex
