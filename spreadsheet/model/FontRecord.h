// FONT records and the workbook's font table.
//
// Fonts are numbered by BIFF font index: positions 0-3 of the table are indexes 0-3, and
// position p from 4 on is index p + 1, so index 4 never names a font (a gap that BIFF
// files have always had and that every stored XF and rich-text run relies on).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/model/FontSource.h"

namespace moravex {

class TFontRecordList;

// The XFEXT colour that replaced a palette colour, kept for writing the file back.
struct TExtColorCache {
  bool HasValue = false;
  TExcelColor ExtColor;
  TExcelColor PaletteColor;
};

class TFontRecord : public TBaseRecord {
 public:
  static constexpr int32_t FontId = 0x0031;

  // From a FONT body: without an encoding the name is a BIFF8 string with an 8-bit count,
  // with one an 8-bit length and bytes in that encoding. A body too short for the fields
  // read raises reader message 14.
  TFontRecord(int32_t id, std::span<const uint8_t> body, const TVadEncoding* encoding);
  explicit TFontRecord(const TVadFont& font, bool reusable = true);

  const TVadFont& VadFont() const { return Font; }
  // Both drop the table's lookup first: the font's key changes.
  void SetColor(const TExcelColor& color, TFontRecordList& table);
  void SetScheme(TFontScheme scheme, TFontRecordList& table);

  // Name (exactly), height, colour, style, underline, family, character set, scheme;
  // the kept bytes and the reusable mark are not compared.
  bool SameFont(const TFontRecord& other) const { return Font == other.Font; }
  int32_t GetHashCode() const { return Font.GetHashCode(); }

  int32_t Get_GetId() const override { return FId; }
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

  // Name, height (Size, in twentieths of a point), colour, style, underline, family,
  // character set and scheme: the fields a font is compared and hashed by.
  TVadFont Font;
  bool Reserved1 = false;
  uint8_t Reserved = 0;
  bool Reusable = true;
  int32_t WriterIndex = -1;

  // The text colour an XFEXT record set, beside the palette colour it replaced; no value
  // where none did.
  TExtColorCache ColorCache() const { return FColorCache == nullptr ? TExtColorCache{} : *FColorCache; }
  void SetColorCache(const TExtColorCache& cache) {
    if (cache.HasValue || FColorCache != nullptr) FColorCache = std::make_unique<TExtColorCache>(cache);
  }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  TFontRecord() = default;
  int32_t FId = FontId;
  // Only fonts an XFEXT record reached have one: a file may hold hundreds of thousands of
  // fonts, and an empty cache inline would add a third to each.
  std::unique_ptr<TExtColorCache> FColorCache;
};

class TFontRecordList : public TBaseRecordList<TFontRecord>, public IFontSource {
 public:
  TFontRecordList() = default;
  ~TFontRecordList() override;

  // The BIFF index of a table position and back.
  static int32_t IndexOfPosition(int32_t position) { return position >= 4 ? position + 1 : position; }
  // The table position of a BIFF index other than 4.
  static int32_t PositionOfIndex(int32_t fontIndex) { return fontIndex > 4 ? fontIndex - 1 : fontIndex; }

  // The default font for an empty table; index 4 reads as 0, an index above 4 as the index
  // minus one, and a position outside the table as 0.
  TVadFont GetFont(int32_t fontIndex) const override;
  // The BIFF index of an equal reusable font, or of the new font appended for it.
  int32_t AddFont(const TVadFont& font) override;
  // The record GetFont reads; the table must not be empty.
  TFontRecord* GetFontRecord(int32_t fontIndex) const;
  void CacheFonts();
  void InvalidateCache() { FLookup.reset(); }
  // Pocket Excel: the source's font 0 replaces this table's font 0 and its other fonts are
  // appended; the source is left with empty slots.
  void MergeFromPxlFont(TFontRecordList& source);

 protected:
  void OnAdd(TFontRecord* record, int32_t index) override;
  void OnDelete(TFontRecord* record, int32_t index) override;

 private:
  struct TFontComparer final : IEqualityComparer<const TFontRecord*> {
    bool Equals(const TFontRecord* const& a, const TFontRecord* const& b) const override {
      return a->SameFont(*b);
    }
    int32_t GetHashCode(const TFontRecord* const& f) const override { return f->GetHashCode(); }
  };
  int32_t PositionOf(int32_t fontIndex) const;

  TFontComparer FComparer;
  std::unique_ptr<TuDictionary<const TFontRecord*, int32_t>> FLookup;
};

}  // namespace moravex
