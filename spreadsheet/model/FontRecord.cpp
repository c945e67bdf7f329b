/*
 * Makes font records from FONT bodies or from font values, and keeps the workbook's font table
 * with a lookup from font value to BIFF index, so AddFont can return an equal reusable font's
 * index instead of appending a copy. CacheFonts builds the lookup on first need, OnAdd keeps it
 * current as records are added, and removals, merges and colour or scheme changes drop it to be
 * rebuilt. Sizing and saving a record raise through RaiseNoWriter.
 */
#include "spreadsheet/model/FontRecord.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/model/BodyCheck.h"

namespace moravex {

namespace {

constexpr int32_t kNameOffset = 14;

// Turns the options word at offset 2, the weight at 6 and the escapement at 8 into style flags;
// bit 0 of the options word is left for Reserved1, and bit 2 and the bits above 0x80 are dropped.
uint16_t StyleFromBody(std::span<const uint8_t> body) {
  const int32_t options = BitOps::GetWord(body, 2);
  uint16_t style = 0;
  if (options & 0x02) style |= TVadFontStyles::Italic;
  if (options & 0x08) style |= TVadFontStyles::StrikeOut;
  if (options & 0x10) style |= TVadFontStyles::Outline;
  if (options & 0x20) style |= TVadFontStyles::Shadow;
  if (options & 0x40) style |= TVadFontStyles::Condense;
  if (options & 0x80) style |= TVadFontStyles::Extend;
  // Only the exact bold weight counts: heavier weights are not bold in a cell format.
  if (BitOps::GetWord(body, 6) == 700) style |= TVadFontStyles::Bold;
  const int32_t escapement = BitOps::GetWord(body, 8);
  if (escapement == 1) style |= TVadFontStyles::Superscript;
  if (escapement == 2) style |= TVadFontStyles::Subscript;
  return style;
}

}  // namespace

TFontRecord::TFontRecord(int32_t id, std::span<const uint8_t> body, const TVadEncoding* encoding) : FId(id) {
  // The name's count byte is the last byte every FONT body must have.
  RequireBodyBytes(body, kNameOffset + 1);
  Font.Size = BitOps::GetWord(body, 0);
  Font.Style = StyleFromBody(body);
  Font.Color = TExcelColor::FromBiff8ColorIndex(BitOps::GetWord(body, 4));
  Font.Underline = UnderlineFromBiff(body[10]);
  Font.Family = body[11];
  Font.CharSet = body[12];
  Reserved = body[13];
  // Bit 0 of the options word is kept outside Font, so it is neither compared nor hashed with the
  // font.
  Reserved1 = (BitOps::GetWord(body, 2) & 0x01) != 0;
  if (encoding == nullptr) {
    int64_t size = 0;
    StrOps::GetSimpleString(false, body, kNameOffset, false, 0, Font.Name, size);
  } else {
    StrOps::GetBiff5String(false, body, kNameOffset, encoding, Font.Name);
  }
}

TFontRecord::TFontRecord(const TVadFont& font, bool reusable) : Font(font), Reusable(reusable) {}

void TFontRecord::SetColor(const TExcelColor& color, TFontRecordList& table) {
  table.InvalidateCache();
  Font.Color = color;
}

void TFontRecord::SetScheme(TFontScheme scheme, TFontRecordList& table) {
  table.InvalidateCache();
  Font.Scheme = scheme;
}

int64_t TFontRecord::TotalSize() const { RaiseNoWriter(); }
int64_t TFontRecord::TotalSizeNoHeaders() const { RaiseNoWriter(); }
void TFontRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                               [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TFontRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  // Copied field by field through the private constructor; SetColorCache allocates only when the
  // source has a cached colour, so copies of uncached fonts stay without one.
  std::unique_ptr<TFontRecord> copy(new TFontRecord());
  copy->FId = FId;
  copy->Font = Font;
  copy->Reserved1 = Reserved1;
  copy->Reserved = Reserved;
  copy->Reusable = Reusable;
  copy->SetColorCache(ColorCache());
  return copy;
}

// ---- the table ----

TFontRecordList::~TFontRecordList() { FLookup.reset(); }

int32_t TFontRecordList::PositionOf(int32_t fontIndex) const {
  // Maps a BIFF index to a position and falls back to 0 outside the table: index 4 gives 0, 6
  // gives 5, -1 gives 0, and 9 in a five-font table gives 8 and then 0.
  int32_t position = fontIndex == 4 ? 0 : (fontIndex > 4 ? fontIndex - 1 : fontIndex);
  if (position < 0 || position >= Count()) position = 0;
  return position;
}

TVadFont TFontRecordList::GetFont(int32_t fontIndex) const {
  if (Count() == 0) return TVadFont::Create();
  const TFontRecord* record = (*this)[PositionOf(fontIndex)];
  return record != nullptr ? record->VadFont() : TVadFont::Create();
}

TFontRecord* TFontRecordList::GetFontRecord(int32_t fontIndex) const { return (*this)[PositionOf(fontIndex)]; }

void TFontRecordList::CacheFonts() {
  FLookup = std::make_unique<TuDictionary<const TFontRecord*, int32_t>>(Count() + 8, &FComparer);
  // From the last to the first, so that equal fonts end up mapped to the lowest index.
  for (int32_t p = Count() - 1; p >= 0; --p) {
    const TFontRecord* r = (*this)[p];
    if (r != nullptr && r->Reusable) FLookup->SetItem(r, IndexOfPosition(p));
  }
}

int32_t TFontRecordList::AddFont(const TVadFont& font) {
  if (!FLookup) CacheFonts();
  // The lookup compares records, not fonts, so a reusable record is built first; when an equal one
  // is found it is simply discarded.
  auto record = std::make_unique<TFontRecord>(font, true);
  int32_t index = -1;
  if (FLookup->TryGetValue(record.get(), index)) return index;
  // Taken before Add, from the position the new record will occupy: with six fonts, position 6
  // gives index 7.
  index = IndexOfPosition(Count());
  Add(std::move(record));
  return index;
}

void TFontRecordList::OnAdd(TFontRecord* record, int32_t index) {
  if (!FLookup || record == nullptr || !record->Reusable) return;
  const int32_t biffIndex = IndexOfPosition(index);
  int32_t existing = -1;
  // An equal font already at a lower or the same index keeps its entry, as in CacheFonts; a record
  // at position 5 (index 6) does not replace one at index 2.
  if (FLookup->TryGetValue(record, existing) && existing <= biffIndex) return;
  FLookup->SetItem(record, biffIndex);
}

void TFontRecordList::OnDelete(TFontRecord* record, [[maybe_unused]] int32_t index) {
  // A removal moves every later font down one index, so every entry may be stale now (and
  // the removed record may be a key): the lookup is rebuilt on its next use.
  if (record != nullptr) FLookup.reset();
}

void TFontRecordList::MergeFromPxlFont(TFontRecordList& source) {
  // Dropped first: replacing font 0 and appending records changes which record sits at each index.
  InvalidateCache();
  for (int32_t p = 0; p < source.Count(); ++p) {
    std::unique_ptr<TFontRecord> font = source.NilRecord(p);
    if (!font) continue;
    if (p == 0 && Count() > 0)
      SetThis(0, std::move(font));
    else
      Add(std::move(font));
  }
}

}  // namespace moravex
