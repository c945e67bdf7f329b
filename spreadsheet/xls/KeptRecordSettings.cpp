#include "spreadsheet/xls/KeptRecordSettings.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/RecordIds.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

// The shared-feature kind of a FEATHEADR that describes sheet protection.
constexpr int32_t FeatureProtection = 2;
// The future-record header before the values of the records later versions added.
constexpr size_t FutureHeader = 12;
// The environment of printer settings (PLS) made on Windows.
constexpr uint16_t WindowsPrinter = 0;
// No colour given (the SHEETEXT colour index).
constexpr int32_t NoColorIndex = 0x7F;

// A kept record's own bytes, read by offset. Each decoder asks Has before it reads: a record
// too short for a field leaves the setting as it was, so no read here ever fails.
class TBody {
 public:
  explicit TBody(const TxBaseRecord& record) : FData(record.Data()) {}
  bool Has(size_t offset, size_t count) const {
    return ByteRangeFits(static_cast<int64_t>(offset), static_cast<int64_t>(count), static_cast<int64_t>(FData.size()));
  }
  uint8_t U8(size_t offset) const { return From(offset).U8(); }
  uint16_t U16(size_t offset) const { return From(offset).U16(); }
  uint32_t U32(size_t offset) const { return From(offset).U32(); }
  double F64(size_t offset) const { return From(offset).F64(); }
  bool Flag() const { return Has(0, 2) && U16(0) == 1; }
  // The bytes from offset to the end; none past the end.
  std::span<const uint8_t> Tail(size_t offset) const {
    return offset <= FData.size() ? FData.subspan(offset) : std::span<const uint8_t>();
  }

  // A BIFF8 string with a 16-bit count at offset; empty when it does not fit.
  u16 String(size_t offset) const {
    if (!Has(offset, 3)) return u16();
    TBodyCursor string = From(offset);
    const size_t count = string.U16();
    const bool wide = (string.U8() & 1) != 0;
    if (!string.Fits(count * (wide ? 2 : 1))) return u16();
    u16 text(count, u'\0');
    for (char16_t& c : text) c = wide ? static_cast<char16_t>(string.U16()) : static_cast<char16_t>(string.U8());
    return text;
  }

 private:
  TBodyCursor From(size_t offset) const {
    TBodyCursor cursor(FData, TXlsErr::ErrorReadingRecord);
    cursor.At(offset);
    return cursor;
  }

  std::span<const uint8_t> FData;
};

bool InGrid(int32_t row, int32_t col) {
  return row >= 0 && row <= TVadConsts::Get_Max_Rows() && col >= 0 && col <= TVadConsts::Get_Max_Columns();
}

// rwFirst, rwLast, colFirst, colLast at offset.
void AddArea(const TBody& body, size_t offset, std::vector<TXlsCellRange>& areas) {
  const TXlsCellRange area =
      TXlsCellRange::Create(body.U16(offset), body.U16(offset + 4), body.U16(offset + 2), body.U16(offset + 6));
  if (InGrid(area.Top, area.Left) && InGrid(area.Bottom, area.Right)) areas.push_back(area);
}

// Only the cells a link is anchored to are decoded; what it leads to stays in the record.
void AddHyperLinkAnchor(const TBody& body, TSheetSettings& settings) {
  std::vector<TXlsCellRange> anchor;
  AddArea(body, 0, anchor);
  for (const TXlsCellRange& range : anchor) {
    THyperLink link;
    link.Range = range;
    settings.HyperLinks.push_back(std::move(link));
  }
}

void DecodeMergeCells(const TBody& body, TSheetSettings& settings) {
  if (!body.Has(0, 2)) return;
  std::vector<TXlsCellRange> areas;
  const size_t count = body.U16(0);
  for (size_t k = 0; k < count && body.Has(2 + 8 * k, 8); ++k) AddArea(body, 2 + 8 * k, areas);
  for (const TXlsCellRange& area : areas) settings.Merged.Merge(area);
}

void DecodeSetup(const TBody& body, TSheetSettings& settings) {
  if (!body.Has(0, 34)) return;
  TPageSetup& setup = settings.PageSetup;
  setup.Options = body.U16(10);
  // The stored first page number counts only where the file says to use it.
  if ((setup.Options & TPrintOptionBits::UseFirstPageNumber) != 0)
    setup.FirstPageNumber = static_cast<int16_t>(body.U16(4));
  setup.FitWidth = body.U16(6);
  setup.FitHeight = body.U16(8);
  settings.Margins.Header = body.F64(16);
  settings.Margins.Footer = body.F64(24);
  // Without printer settings the paper, scale, resolutions and copies are not the file's.
  if ((setup.Options & TPrintOptionBits::NoPrinterSettings) != 0) return;
  setup.PaperSize = body.U16(0);
  setup.Scale = body.U16(2);
  setup.XResolution = body.U16(12);
  setup.YResolution = body.U16(14);
  setup.Copies = body.U16(32);
}

// The breaks of one of a sheet's lists as its records give them. Writers put all of a sheet's
// breaks in one record, but nothing stops a file giving one a record: they wait and go into
// the sorted list in batches at least as large as the list, so a sheet costs time n log n in
// its breaks however the file splits them, and those waiting never outnumber the list by
// much. Batches in order give what the breaks one by one would: the later at a row stands.
class TFoundBreaks {
 public:
  explicit TFoundBreaks(std::vector<TPageBreak>& list) : FList(list) {}
  void Add(const TPageBreak& brk) {
    FWaiting.push_back(brk);
    if (FWaiting.size() >= std::max(FList.size(), SmallestBatch)) Finish();
  }
  // Puts the breaks still waiting into the list; call once every record has been read.
  void Finish() {
    TSheetSettings::InsertBreaks(FList, std::move(FWaiting));
    FWaiting.clear();
  }

 private:
  static constexpr size_t SmallestBatch = 4096;
  std::vector<TPageBreak>& FList;
  std::vector<TPageBreak> FWaiting;
};

struct TSheetBreaks {
  TFoundBreaks Rows;
  TFoundBreaks Cols;
};

// Each break: the row (column) it stands before, then the first and last column (row) it
// spans.
void DecodeBreaks(const TBody& body, TFoundBreaks& found) {
  if (!body.Has(0, 2)) return;
  TBodyCursor in(body.Tail(2), TXlsErr::ErrorReadingRecord);
  // A count past the breaks the record holds reads those it holds.
  for (size_t k = body.U16(0); k > 0 && in.Fits(6); --k) {
    TPageBreak brk;
    brk.At = in.U16();
    brk.Min = in.U16();
    brk.Max = in.U16();
    found.Add(brk);
  }
}

void DecodeMargin(const TBody& body, double& margin) {
  if (body.Has(0, 8)) margin = body.F64(0);
}

void SetBit(int32_t& options, int32_t bit, bool on) { options = on ? options | bit : options & ~bit; }

// SHEETEXT: after the 12-byte future-record header the record's size, then the tab colour
// as a palette index and, in the long form, the same colour as a full colour with its tint
// (of which an RGB one is exact, where the index is only the nearest of the palette). The
// full colour answers as the XML road's tabColor does: an RGB colour opaque with its tint,
// a theme colour (0 to 11) with its tint; any other kind falls back to the index.
std::optional<TExcelColor> SheetExtFullColor(const TBody& body) {
  constexpr uint32_t Rgb = 2;
  constexpr uint32_t Theme = 3;
  constexpr uint32_t LastThemeColor = 11;
  const uint32_t type = body.U32(24);
  if (type != Rgb && !(type == Theme && body.U32(28) <= LastThemeColor)) return std::nullopt;
  return TExcelColor::FromBiff8(body.Tail(0), 24, 32, 28);
}

void DecodeSheetExt(const TBody& body, const TExcelFileQueries* workbook, TSheetSettings& settings) {
  if (!body.Has(12, 8)) return;
  const uint32_t size = body.U32(12);
  constexpr uint32_t LongForm = 0x28;
  // The long form's options: conditional formats calculated, and not published.
  if (size >= LongForm && body.Has(20, 4)) {
    const uint32_t options = body.U32(20);
    settings.EnableFormatConditionsCalculation = (options & 0x80) != 0;
    settings.Published = (options & 0x100) == 0;
  }
  if (size >= LongForm && body.Has(24, 16)) {
    if (const auto color = SheetExtFullColor(body)) {
      settings.TabColor = color;
      return;
    }
  }
  const int32_t index = body.U8(16) & 0x7F;
  if (index == NoColorIndex) return;
  if (const auto rgb = TExcelColor::FromBiff8ColorIndex(index).ToRgb(workbook)) settings.TabColor = TExcelColor::FromRgb(*rgb);
}

// FEATHEADR of sheet protection: what a protected sheet still allows, one bit an action
// from the third on (the first two, objects and scenarios, are the classic records'). Its
// data size is 4, or "all of it" (0xFFFFFFFF) as some writers put it.
std::optional<uint32_t> EnhancedProtection(const TBody& body) {
  if (!body.Has(12, 11) || body.U16(12) != FeatureProtection) return std::nullopt;
  const uint32_t size = body.U32(15);
  if (size != 4 && size != 0xFFFFFFFFu) return std::nullopt;
  return body.U32(19);
}

void ApplyEnhancedProtection(uint32_t flags, TSheetSettings& settings) {
  namespace B = TSheetProtectionBits;
  static constexpr int32_t Allowed[] = {B::FormatCells,       B::FormatColumns, B::FormatRows,    B::InsertColumns,
                                        B::InsertRows,        B::InsertHyperlinks, B::DeleteColumns, B::DeleteRows,
                                        B::SelectLockedCells, B::Sort,          B::AutoFilter,    B::PivotTables,
                                        B::SelectUnlockedCells};
  for (size_t k = 0; k < std::size(Allowed); ++k)
    SetBit(settings.Protection.Options, Allowed[k], ((flags >> (k + 2)) & 1) != 0);
}

// PLV: after the future-record header the page-layout zoom, then the flags: shown in
// page-layout view, ruler shown, white space hidden.
void DecodePageLayoutView(const TBody& body, TSheetSettings& settings) {
  if (!body.Has(FutureHeader, 4)) return;
  const uint16_t flags = body.U16(FutureHeader + 2);
  if ((flags & 1) == 0) {
    settings.PageLayoutView.reset();
    return;
  }
  TPageLayoutView& view = settings.PageLayoutView.emplace();
  const uint16_t zoom = body.U16(FutureHeader);
  view.Zoom = zoom >= 10 && zoom <= 400 ? zoom : 0;
  view.ShowRuler = (flags & 2) != 0;
  view.ShowWhiteSpace = (flags & 4) == 0;
}

// SYNC: the first row and column of the window the sheet scrolls with.
void DecodeSync(const TBody& body, TSheetSettings& settings) {
  if (body.Has(0, 4) && InGrid(body.U16(0), body.U16(2))) settings.Sync = TSheetSync{body.U16(0), body.U16(2)};
}

// HEADERFOOTER of the sheet (its view id all zero): the page options, then the lengths
// of the even and first-page texts and those texts, each present only where its length
// is not 0.
void DecodeHeaderFooter(const TBody& body, TSheetSettings& settings) {
  constexpr size_t ViewId = FutureHeader, Flags = ViewId + 16, Lengths = Flags + 2, Texts = Lengths + 8;
  if (!body.Has(ViewId, Texts - ViewId)) return;
  for (size_t k = 0; k < 16; ++k)
    if (body.U8(ViewId + k) != 0) return;
  THeaderFooterPages pages;
  const uint16_t flags = body.U16(Flags);
  pages.DifferentOddEven = (flags & 1) != 0;
  pages.DifferentFirst = (flags & 2) != 0;
  pages.ScaleWithDoc = (flags & 4) != 0;
  pages.AlignWithMargins = (flags & 8) != 0;
  u16* texts[] = {&pages.EvenHeader, &pages.EvenFooter, &pages.FirstHeader, &pages.FirstFooter};
  size_t at = Texts;
  for (size_t k = 0; k < 4; ++k) {
    if (body.U16(Lengths + 2 * k) == 0) continue;
    *texts[k] = body.String(at);
    if (!body.Has(at, 3)) break;
    at += 3 + body.U16(at) * ((body.U8(at + 2) & 1) != 0 ? 2 : 1);
  }
  settings.HeaderFooter = pages;
}

// A BIFF8 string padded with blanks to its record's fixed size.
u16 PaddedString(const TBody& body) {
  u16 text = body.String(0);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

void DecodeSheetRecord(const TxBaseRecord& record, const TExcelFileQueries* workbook, TSheetSettings& settings,
                       TSheetBreaks& breaks) {
  const TBody body(record);
  switch (record.Get_GetId()) {
    case Ids::MergeCells: DecodeMergeCells(body, settings); break;
    case Ids::Setup: DecodeSetup(body, settings); break;
    case Ids::LeftMargin: DecodeMargin(body, settings.Margins.Left); break;
    case Ids::RightMargin: DecodeMargin(body, settings.Margins.Right); break;
    case Ids::TopMargin: DecodeMargin(body, settings.Margins.Top); break;
    case Ids::BottomMargin: DecodeMargin(body, settings.Margins.Bottom); break;
    case Ids::PrintHeaders: settings.PrintHeadings = body.Flag(); break;
    case Ids::PrintGridlines: settings.PrintGridLines = body.Flag(); break;
    case Ids::HCenter: settings.PrintHCentered = body.Flag(); break;
    case Ids::VCenter: settings.PrintVCentered = body.Flag(); break;
    case Ids::Header: settings.PageHeader = body.String(0); break;
    case Ids::Footer: settings.PageFooter = body.String(0); break;
    case Ids::HorizontalPageBreaks: DecodeBreaks(body, breaks.Rows); break;
    case Ids::VerticalPageBreaks: DecodeBreaks(body, breaks.Cols); break;
    case Ids::Protect: SetBit(settings.Protection.Options, TSheetProtectionBits::Contents, body.Flag()); break;
    case Ids::ObjProtect: SetBit(settings.Protection.Options, TSheetProtectionBits::Objects, body.Flag()); break;
    case Ids::ScenProtect: SetBit(settings.Protection.Options, TSheetProtectionBits::Scenarios, body.Flag()); break;
    case Ids::Password:
      if (body.Has(0, 2)) settings.Protection.PasswordHash = body.U16(0);
      break;
    case Ids::HLink:
      if (body.Has(0, 8)) AddHyperLinkAnchor(body, settings);
      break;
    case Ids::SheetExt: DecodeSheetExt(body, workbook, settings); break;
    case Ids::GridSet: settings.PrintGridLinesSet = body.Flag(); break;
    case Ids::FilterMode: settings.FilterMode = true; break;
    case Ids::Sync: DecodeSync(body, settings); break;
    case Ids::Plv: DecodePageLayoutView(body, settings); break;
    case Ids::HeaderFooter: DecodeHeaderFooter(body, settings); break;
    case Ids::Pls:
      // Settings made for a Macintosh printer (environment 1) are no DEVMODE.
      if (body.Has(0, 2) && body.U16(0) == WindowsPrinter) settings.DriverPaper = DecodeDriverPaper(body.Tail(2));
      break;
    case Ids::CodeName: settings.CodeName = body.String(0); break;
    case Ids::Scl:
      if (body.Has(0, 4) && body.U16(2) != 0) {
        const int32_t zoom = body.U16(0) * 100 / body.U16(2);
        if (zoom >= 10 && zoom <= 400) settings.Zoom = zoom;
      }
      break;
    default: break;
  }
}

// Calls decode for every kept record outside a custom view.
template <class F>
void ForEachOwnRecord(const TMiscRecordList& records, F&& decode) {
  bool inView = false;
  for (int32_t k = 0; k < records.Count(); ++k) {
    const auto* record = dynamic_cast<const TxBaseRecord*>(records[k]);
    if (record == nullptr) continue;
    const int32_t id = record->Get_GetId();
    if (id == Ids::UserSViewBegin) inView = true;
    if (!inView) decode(*record);
    if (id == Ids::UserSViewEnd) inView = false;
  }
}

void DecodePalette(const TBody& body, TColorPalette& palette) {
  if (!body.Has(0, 2)) return;
  const int32_t count = std::min<int32_t>(body.U16(0), TColorPalette::Size);
  for (int32_t k = 0; k < count && body.Has(2 + 4 * size_t(k), 4); ++k) {
    const size_t at = 2 + 4 * static_cast<size_t>(k);
    palette.Set(k, static_cast<uint32_t>(body.U8(at)) << 16 | static_cast<uint32_t>(body.U8(at + 1)) << 8 |
                       body.U8(at + 2));
  }
}

}  // namespace

namespace {

// The window's first row and column shown and its two zooms, as DecodeKeptSheetSettings
// sets them; 0 where the record holds none.
struct TWindowPosition {
  int32_t TopRow = 0;
  int32_t LeftCol = 0;
  int32_t ZoomPageBreakPreview = 0;
  int32_t ZoomNormal = 0;
  bool operator==(const TWindowPosition&) const = default;
};

TWindowPosition WindowPosition(const TSheet& sheet) {
  TWindowPosition position;
  // A sheet read without one shows the window a made one holds: a sheet's records are
  // completed when written, not when read.
  static const TWindow2Record made;
  const TWindow2Record& window = sheet.Window().Window2 != nullptr ? *sheet.Window().Window2 : made;
  position.TopRow = window.GetWordOrZero(2);
  position.LeftCol = window.GetWordOrZero(4);
  // The zooms of the page-break preview and of the normal view.
  const auto zoom = [&](int32_t offset) {
    const int32_t value = window.GetWordOrZero(offset);
    return value >= 10 && value <= 400 ? value : 0;
  };
  position.ZoomPageBreakPreview = zoom(10);
  position.ZoomNormal = zoom(12);
  return position;
}

}  // namespace

void DecodeKeptSheetSettings(TSheet& sheet) {
  const TWindowPosition window = WindowPosition(sheet);
  // Nearly every sheet keeps no such record and shows its window from A1 at the default
  // zooms: its settings stay unmade, as a workbook may hold thousands of such sheets.
  const TSheet& kept = sheet;
  if (kept.MiscRecords().Count() == 0 && window == TWindowPosition()) return;
  TSheetSettings& settings = sheet.Settings();
  const TExcelFileQueries* workbook = sheet.Globals().Owner();
  std::optional<uint32_t> enhanced;
  TSheetBreaks breaks{TFoundBreaks(settings.HPageBreaks), TFoundBreaks(settings.VPageBreaks)};
  ForEachOwnRecord(kept.MiscRecords(), [&](const TxBaseRecord& record) {
    if (record.Get_GetId() == Ids::FeatHdr)
      enhanced = EnhancedProtection(TBody(record));
    else
      DecodeSheetRecord(record, workbook, settings, breaks);
  });
  breaks.Rows.Finish();
  breaks.Cols.Finish();
  // Writers put the record on unprotected sheets too, with nothing allowed: it tells only
  // of a sheet that is protected.
  if (enhanced.has_value() && (settings.Protection.Options & TSheetProtectionBits::Contents) != 0)
    ApplyEnhancedProtection(*enhanced, settings);
  settings.TopRow = window.TopRow;
  settings.LeftCol = window.LeftCol;
  settings.ZoomPageBreakPreview = window.ZoomPageBreakPreview;
  settings.ZoomNormal = window.ZoomNormal;
}

// Multithreaded recalculation: off (0), on with as many threads as processors (no setting),
// or on with the thread count the user set.
void DecodeMultithreadRecalc(const TBody& body, TWorkbookGlobals& globals) {
  if (!body.Has(FutureHeader, 12)) return;
  const bool enabled = body.U32(FutureHeader) != 0;
  const bool userCount = body.U32(FutureHeader + 4) != 0;
  const uint32_t count = body.U32(FutureHeader + 8);
  globals.Set_MultithreadRecalc(!enabled ? 0 : (userCount && count <= 1024 ? static_cast<int32_t>(count) : -1));
}

namespace {

// BOOKEXT: after the future-record header its size, then the options of three versions;
// the later ones are there only where the size says so.
void DecodeBookExt(const TBody& body, TWorkbookGlobals& globals) {
  if (!body.Has(FutureHeader, 8)) return;
  const uint32_t size = body.U32(FutureHeader);
  const uint32_t options = body.U32(FutureHeader + 4);
  TBookExtension ext;
  ext.HidePivotFieldList = (options & 2) != 0;
  ext.FilterPrivacy = (options & 4) != 0;
  if (size > 20 && body.Has(20, 1)) {
    ext.PromptedSolutions = (body.U8(20) & 1) != 0;
    ext.ShowInkAnnotation = (body.U8(20) & 2) != 0;
  }
  if (size > 21 && body.Has(21, 1)) {
    ext.PublishItems = (body.U8(21) & 2) != 0;
    ext.ShowPivotChartFilter = (body.U8(21) & 4) != 0;
  }
  globals.BookExtension = ext;
}

}  // namespace

void DecodeKeptGlobalSettings(TWorkbookGlobals& globals) {
  ForEachOwnRecord(globals.MiscRecords(), [&](const TxBaseRecord& record) {
    const TBody body(record);
    switch (record.Get_GetId()) {
      case Ids::Protect: globals.WorkbookProtection.LockStructure = body.Flag(); break;
      case Ids::WindowProtect: globals.WorkbookProtection.LockWindows = body.Flag(); break;
      case Ids::Password:
        if (body.Has(0, 2)) globals.WorkbookProtection.PasswordHash = body.U16(0);
        break;
      case Ids::FileSharing:
        if (body.Has(0, 4)) {
          TFileSharing sharing;
          sharing.RecommendReadOnly = body.U16(0) != 0;
          sharing.PasswordHash = body.U16(2);
          sharing.UserName = body.String(4);
          globals.FileSharing = sharing;
        }
        break;
      case Ids::Palette: DecodePalette(body, globals.Palette); break;
      case Ids::Prot4Rev: globals.SharedWorkbookProtection.SharingWithTrackChanges = body.Flag(); break;
      case Ids::Prot4RevPass:
        if (body.Has(0, 2)) globals.SharedWorkbookProtection.PasswordHash = body.U16(0);
        break;
      case Ids::WriteAccess: globals.WriteAccess = PaddedString(body); break;
      case Ids::CodeName: globals.Set_CodeName(body.String(0)); break;
      case Ids::ObProj: globals.HasMacroProject = true; break;
      case Ids::BookBool:
        // The flag says external link values are not saved.
        if (body.Has(0, 2)) globals.Set_SaveExternalLinkValues((body.U16(0) & 1) == 0);
        break;
      // The records of later versions: a 12-byte future-record header, then their values.
      case Ids::Compat12:
        if (body.Has(FutureHeader, 4)) globals.Set_CheckCompatibility(body.U32(FutureHeader) == 0);
        break;
      case Ids::CompressPictures:
        if (body.Has(FutureHeader, 4)) globals.Set_AutoCompressPictures(body.U32(FutureHeader) != 0);
        break;
      case Ids::ForceFullCalculation:
        if (body.Has(FutureHeader, 4)) globals.Set_ForceFullRecalc(body.U32(FutureHeader) != 0);
        break;
      case Ids::MtrSettings: DecodeMultithreadRecalc(body, globals); break;
      case Ids::WriteProt: globals.WriteProtected = true; break;
      case Ids::RecalcId:
        if (body.Has(4, 4)) globals.RecalcId = body.U32(4);
        break;
      case Ids::BookExt: DecodeBookExt(body, globals); break;
      default: break;
    }
  });
}

}  // namespace moravex
