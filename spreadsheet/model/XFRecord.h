// Cell-format (XF) records, the two XF lists of a workbook (cell formats and style
// formats) and the map from a BIFF file's XF numbers to positions in those lists.
//
// The exported text needs only an XF's number-format id; fonts, borders, fills, alignment
// and protection are decoded and kept so that the model is complete.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/model/BorderList.h"
#include "spreadsheet/model/FontRecord.h"

namespace moravex {

class TBiff8XFMap;
class TFormatRecordList;
class TStyleRecordList;
class TXFCRCRecord;
class TXFExtRecord;
class TXFRecordList;

// The workbook tables an XF record reads and fills; not owned. Members a caller does not
// have may stay null where the operation's contract says so.
struct TXFTables {
  TFontRecordList* Fonts = nullptr;
  TBorderList* Borders = nullptr;
  TPatternList* Fills = nullptr;
  TFormatRecordList* Formats = nullptr;
  TStyleRecordList* Styles = nullptr;
  TXFRecordList* StyleXFs = nullptr;
};

// Colour caches, in order: fill foreground, fill background, left, top, right, bottom,
// diagonal border.
enum class TXFColorSlot : int32_t { FillFg = 0, FillBg, Left, Top, Right, Bottom, Diagonal };

class TXFRecord : public TBaseRecord {
 public:
  static constexpr int32_t XFId = 0x00E0;
  static constexpr int32_t NoParent = 4095;

  // From a 20-byte BIFF8 body (map: translates the parent's XF number; may be null).
  static std::unique_ptr<TXFRecord> CreateFromBiff8(std::span<const uint8_t> body, TBorderList& borders,
                                                    TPatternList& fills, const TBiff8XFMap* map);
  // From a 16-byte BIFF5/7 body (the older readers convert theirs to this layout).
  static std::unique_ptr<TXFRecord> CreateFromBiff5(std::span<const uint8_t> body, TBorderList& borders,
                                                    TPatternList& fills, const TBiff8XFMap* map);
  // From the attributes of an XLSX xf element; a style XF gets parent 4095 and no prefix.
  struct TXlsxFields {
    int32_t FontIndex = 0, FormatIndex = 0, FillIndex = 0, BorderIndex = 0;
    bool IsStyle = false;
    int32_t Parent = 0;
    THVadAlignment HAlignment = THVadAlignment::General;
    TVVadAlignment VAlignment = TVVadAlignment::Bottom;
    bool Locked = true, Hidden = false, WrapText = false, ShrinkToFit = false, QuotePrefix = false;
    uint8_t Rotation = 0, ReadingOrder = 0, Indent = 0;
    bool PivotButton = false;
    TLinkedStyle LinkedStyle;
  };
  static std::unique_ptr<TXFRecord> CreateFromXlsx(const TXlsxFields& fields);
  // From a complete cell format. isDefault: the format's font becomes font 0.
  // addBuiltInStyle: a built-in parent style the workbook lacks is added. Needs every table.
  static std::unique_ptr<TXFRecord> CreateFromFormat(const TVadFormat& format, TXFTables& tables, bool isDefault,
                                                     bool addBuiltInStyle);
  // The style XF of a built-in style name, added with the style's default format; 0 for
  // a name that is no built-in style.
  static int32_t AddBuiltIntStyle(u16v name, TXFTables& tables);

  // The XF as a complete format (needs every table but StyleXFs).
  TVadFormat VadFormat(const TXFTables& tables) const;

  // The position of the XF's font in the font table: indexes of 4 and more less one, and 0
  // outside the table.
  int32_t GetActualFontIndex(const TFontRecordList& fonts) const;
  // The automatic-colour kinds that automatic fill colours stand for.
  static int32_t GetDefaultBgAutoColor(TVadPatternStyle pattern);
  static int32_t GetDefaultFgAutoColor(TVadPatternStyle pattern);
  // Applies one XFEXT record: colours, gradient, font colour and scheme, indent.
  void AddExt(const TXFExtRecord& ext, TXFTables& tables);
  // The colour an XFEXT record set in slot beside the palette colour it replaced; no value
  // where none did.
  TExtColorCache ColorCache(TXFColorSlot slot) const {
    return FColorCaches == nullptr ? TExtColorCache{} : (*FColorCaches)[static_cast<size_t>(slot)];
  }
  void SetColorCache(TXFColorSlot slot, const TExtColorCache& cache);

  bool Equals(const TXFRecord& other) const;
  int32_t GetHashCode() const;
  void InvalidateCachedHashCode() const { FCachedHash = 0; }

  int32_t Get_GetId() const override { return FId; }
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

  int32_t FontIndex = 0;
  int32_t BorderIndex = 0;
  int32_t FillIndex = 0;
  int32_t FormatIndex = 0;
  bool Lotus123Prefix = false;
  bool SxButton = false;
  TLinkedStyle LinkedStyle;
  bool IsStyle = false;
  int32_t Parent = 0;
  TVadCellAlignment Alignment;
  TVadProtection Protection;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  TXFRecord() = default;
  int32_t FId = XFId;
  // Only XFs an XFEXT record reached have these; a file may hold hundreds of thousands of
  // XFs, and seven empty caches inline would make each several times its size.
  std::unique_ptr<std::array<TExtColorCache, 7>> FColorCaches;
  mutable int32_t FCachedHash = 0;
};

// An XF list with its de-duplication dictionary (XF record to list index).
class TXFRecordList : public TBaseRecordList<TXFRecord> {
 public:
  TXFRecordList();
  ~TXFRecordList() override;

  // The index the dictionary gives for an XF equal to xf; -1 when there is none.
  int32_t Find(const TXFRecord& xf) const;
  // Takes the XF at index out of the dictionary, applies change, and enters it again.
  void InvalidateCache(int32_t index, const std::function<void(TXFRecord&)>& change);
  void Clear() override;
  // Brings the cell XFs whose parent is style XF oldStyle up to date after that style
  // changed or went away: each gets parent newStyle, and every part it follows (number
  // format, font, alignment, border, fill, protection) is taken from style, the style XF
  // now at newStyle. The parts a cell set apart from its style stay as they are.
  void UpdateChangedStyleInCellXF(int32_t oldStyle, int32_t newStyle, const TXFRecord& style);
  // Applies an XFEXT record to the XF at index.
  void AddExt(const TXFExtRecord& ext, int32_t index, TXFTables& tables);
  // An empty list gets the cell XF of the standard format.
  void EnsureMinimumCellXFs(TXFTables& tables);
  // Names style XF 0 "Normal" when the style list has no "Normal".
  static void EnsureMinimumStyles(TStyleRecordList& styles);
  // Moves the cell XFs of a Pocket Excel workbook to the end of this list, their font,
  // format, border and fill indexes moved into this workbook's tables.
  void MergeFromPxlXF(TXFRecordList& source, int32_t fontOffset, const TXFTables& sourceTables,
                      TXFTables& targetTables);

 protected:
  void OnAdd(TXFRecord* record, int32_t index) override;
  void OnDelete(TXFRecord* record, int32_t index) override;

 private:
  struct TXFComparer final : IEqualityComparer<const TXFRecord*> {
    bool Equals(const TXFRecord* const& a, const TXFRecord* const& b) const override { return a->Equals(*b); }
    int32_t GetHashCode(const TXFRecord* const& r) const override { return r->GetHashCode(); }
  };
  TXFComparer FComparer;
  TuDictionary<const TXFRecord*, int32_t> FCache;
};

struct TBiff8XFPos {
  int32_t Index = 0;
  TXFRecordList* List = nullptr;
  bool IsStyle = false;
};

// Files a BIFF file's XF records, in file order, into the style-XF and cell-XF lists; the
// XF number of a record is its position in the order read.
class TBiff8XFMap {
 public:
  TBiff8XFMap(TXFRecordList& styleXFs, TXFRecordList& cellXFs) : FStyleXFs(styleXFs), FCellXFs(cellXFs) {}

  void Add(std::unique_ptr<TXFRecord> record);
  // 0 for 0, a number out of range or the number of a style XF. Asked for every cell read.
  int32_t GetCellXF2007(int32_t xfNumber) const {
    if (xfNumber <= 0 || !InRange(xfNumber)) return 0;
    const TBiff8XFPos& p = FPositions[static_cast<size_t>(xfNumber)];
    return p.IsStyle ? 0 : p.Index;
  }
  // 0 for a number out of range or the number of a cell XF.
  int32_t GetStyleXF2007(int32_t xfNumber) const;
  // The index in the XF's own list; 0 and false out of range.
  int32_t GetXF2007(int32_t xfNumber, bool& isStyle) const;
  static int32_t GetPxlCellXF2007(int32_t xfNumber, int32_t base) { return xfNumber + base; }
  int32_t Get_Count() const { return FCellXFs.Count() + FStyleXFs.Count(); }
  // Applies the XFEXT records (file order) to the XFs they name; numbers outside the XFs
  // read are skipped.
  void AddExt(const std::vector<std::unique_ptr<TXFExtRecord>>& records, TXFTables& tables);
  // Applies the XFEXT records only when they belong to the XF records read: an XFCRC
  // record was read, its XF count and checksum match the XFs read (xfCount, checksum
  // folded with TXFCRCRecord::UpdateCRC), there are records, and loadingOption is not 1.
  // Otherwise the XFs keep their palette colours. True when applied.
  bool AddExtWhenValid(const TXFCRCRecord* crc, int32_t xfCount, uint32_t checksum,
                       const std::vector<std::unique_ptr<TXFExtRecord>>& records, int32_t loadingOption,
                       TXFTables& tables);

 private:
  bool InRange(int32_t xfNumber) const {
    return xfNumber >= 0 && xfNumber < static_cast<int32_t>(FPositions.size());
  }
  TXFRecordList& FStyleXFs;
  TXFRecordList& FCellXFs;
  std::vector<TBiff8XFPos> FPositions;
};

}  // namespace moravex
