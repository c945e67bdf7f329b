// The settings of a sheet and of a workbook that lie outside the cells and that both readers
// fill alike: merged areas, page setup, margins, print options, header and footer, manual
// page breaks, protection, hyperlinks, zoom and top-left cell of the sheet window; the
// workbook's structure protection, file sharing and colour palette. Some only the XML
// reader fills, since the binary files keep them in records nothing here decodes: the
// hashed passwords, the auto-filter range, protected ranges, the background picture, the
// panes and selections of the sheet window and what a hyperlink leads to.
//
// They are plain values in the model's 0-based rows and columns. The export reads none of
// them; the workbook object's properties and editing operations do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/XlsCellRange.h"
#include "spreadsheet/model/MergedAreaIndex.h"
#include "spreadsheet/model/PaperSizes.h"

namespace moravex {

// The option bits of a page setup, as a BIFF SETUP record stores them.
namespace TPrintOptionBits {
constexpr int32_t LeftToRight = 0x01;  // pages printed across, then down
constexpr int32_t Portrait = 0x02;
constexpr int32_t NoPrinterSettings = 0x04;  // paper size, scale, resolution, copies unset
constexpr int32_t BlackAndWhite = 0x08;
constexpr int32_t Draft = 0x10;
constexpr int32_t Notes = 0x20;
constexpr int32_t NoOrientation = 0x40;
constexpr int32_t UseFirstPageNumber = 0x80;
constexpr int32_t NotesAtEnd = 0x200;  // with Notes: comments printed after the sheet
// Bits 10-11: how error values print (TPrintErrors).
constexpr int32_t ErrorsShift = 10;
constexpr int32_t ErrorsMask = 0x0C00;
}  // namespace TPrintOptionBits

// How cells holding an error value print, bits 10-11 of the page setup's options.
namespace TPrintErrors {
constexpr int32_t Displayed = 0;
constexpr int32_t Blank = 1;
constexpr int32_t Dash = 2;
constexpr int32_t NA = 3;
}  // namespace TPrintErrors

struct TPageSetup {
  int32_t PaperSize = 1;  // Letter, the default of both formats
  int32_t Scale = 100;
  int32_t FirstPageNumber = 1;
  int32_t FitWidth = 1;
  int32_t FitHeight = 1;
  // No orientation given: the printer's default, portrait.
  int32_t Options = TPrintOptionBits::Portrait | TPrintOptionBits::NoOrientation;
  int32_t XResolution = 600;
  int32_t YResolution = 600;
  int32_t Copies = 1;
};

// In inches, as both formats store them.
struct TPrintMargins {
  double Left = 0.7;
  double Right = 0.7;
  double Top = 0.75;
  double Bottom = 0.75;
  double Header = 0.3;
  double Footer = 0.3;
};

// The bits of TSheetProtection::Options: what a protected sheet still allows. The first
// three are the classic flags of the BIFF records; the rest come from the XML attributes
// that say so.
namespace TSheetProtectionBits {
constexpr int32_t Contents = 0x0001;  // the sheet is protected at all
constexpr int32_t Objects = 0x0002;
constexpr int32_t Scenarios = 0x0004;
constexpr int32_t FormatCells = 0x0008;
constexpr int32_t FormatColumns = 0x0010;
constexpr int32_t FormatRows = 0x0020;
constexpr int32_t InsertColumns = 0x0040;
constexpr int32_t InsertRows = 0x0080;
constexpr int32_t InsertHyperlinks = 0x0100;
constexpr int32_t DeleteColumns = 0x0200;
constexpr int32_t DeleteRows = 0x0400;
constexpr int32_t SelectLockedCells = 0x0800;
constexpr int32_t Sort = 0x1000;
constexpr int32_t AutoFilter = 0x2000;
constexpr int32_t PivotTables = 0x4000;
constexpr int32_t SelectUnlockedCells = 0x8000;
}  // namespace TSheetProtectionBits

// A password as the newer files keep it: the name of the hash algorithm ("SHA-512"), the
// hash and the salt in base 64 as written, and how many times the hash was applied. Only
// kept: nothing here checks a password against it.
struct THashedPassword {
  u16 AlgorithmName;
  u16 HashValue;
  u16 SaltValue;
  int32_t SpinCount = 0;
  bool IsEmpty() const { return HashValue.empty(); }
};

struct TSheetProtection {
  // The sheet, objects and scenarios flags are what a protected sheet locks; the other
  // bits are what it still lets the user do (selection allowed by default).
  int32_t Options = TSheetProtectionBits::SelectLockedCells | TSheetProtectionBits::SelectUnlockedCells;
  uint16_t PasswordHash = 0;  // the short legacy hash; 0: none
  THashedPassword Hashed;     // the hashed form, which a file gives in place of the short one
  bool HasPassword() const { return PasswordHash != 0 || !Hashed.IsEmpty(); }
};

// Where a hyperlink leads, as its target decides.
namespace THyperLinkType {
constexpr int32_t Url = 0;              // an absolute address (a scheme and "://", or "mailto:")
constexpr int32_t LocalFile = 1;        // a path relative to the workbook
constexpr int32_t AbsoluteFile = 2;     // a "file:///" address, kept without those 8 characters
constexpr int32_t CurrentWorkbook = 3;  // no target: only a place in this workbook
}  // namespace THyperLinkType

struct THyperLink {
  TXlsCellRange Range;  // the cells the link is anchored to, 0-based
  u16 Target;           // the file or address; empty for a link inside the workbook
  u16 Location;         // a place in the target or the workbook (a cell, a name, a bookmark)
  u16 ToolTip;
  u16 Display;  // the text the link was made with
  int32_t Type = THyperLinkType::CurrentWorkbook;
};

// A range of a protected sheet that users may still edit, with its own password.
struct TProtectedRange {
  std::vector<TXlsCellRange> Ranges;  // 0-based
  u16 Name;
  u16 PasswordHash;  // the short legacy hash as written (hexadecimal text); empty: none
  u16 SecurityDescriptor;
};

// The panes of a sheet window that is split or frozen (BIFF PANE, the XML pane element). The
// window's frozen flags say which: frozen panes split at XSplit columns and YSplit rows, a
// plain split at XSplit and YSplit twentieths of a point.
namespace TPanePosition {
constexpr int32_t BottomRight = 0;
constexpr int32_t TopRight = 1;
constexpr int32_t BottomLeft = 2;
constexpr int32_t TopLeft = 3;
}  // namespace TPanePosition

struct TSheetPane {
  int32_t XSplit = 0;
  int32_t YSplit = 0;
  // The first row and column shown in the bottom-right pane, 0-based.
  int32_t TopRow = 0;
  int32_t LeftCol = 0;
  int32_t ActivePane = TPanePosition::TopLeft;
};

// The selected cells of one pane of the sheet window.
struct TSheetSelection {
  int32_t Pane = TPanePosition::TopLeft;
  int32_t ActiveRow = 0;  // 0-based
  int32_t ActiveCol = 0;
  int32_t ActiveCellId = 0;  // which of the ranges holds the active cell
  std::vector<TXlsCellRange> Ranges;  // 0-based
};

// A manual page break: a new page starts with row (column) At, 0-based; the break runs
// across the columns (rows) Min to Max as the file gives them.
struct TPageBreak {
  int32_t At = 0;
  int32_t Min = 0;
  int32_t Max = 0;
  bool operator==(const TPageBreak&) const = default;
};

// The header and footer beyond the odd-page ones: those of even and first pages and how
// they are laid out (BIFF HEADERFOOTER, the XML headerFooter element).
struct THeaderFooterPages {
  bool DifferentOddEven = false;  // even pages have EvenHeader and EvenFooter
  bool DifferentFirst = false;    // the first page has FirstHeader and FirstFooter
  bool ScaleWithDoc = true;
  bool AlignWithMargins = true;
  u16 EvenHeader;
  u16 EvenFooter;
  u16 FirstHeader;
  u16 FirstFooter;
};

// The window of another sheet this sheet scrolls with (BIFF SYNC, the XML syncRef): the
// first cell shown, 0-based.
struct TSheetSync {
  int32_t Row = 0;
  int32_t Col = 0;
  bool operator==(const TSheetSync&) const = default;
};

// The page-layout view of the sheet window (BIFF PLV, an XML sheet view in "pageLayout").
struct TPageLayoutView {
  int32_t Zoom = 0;  // percent; 0: the default
  bool ShowRuler = true;
  bool ShowWhiteSpace = true;
};

// The picture shown behind the cells. Its bytes are shared by every sheet that shows the same
// picture, and are never changed once read. A workbook keeps its pictures' bytes only up to a
// budget its reader sets; a picture past that is kept by where the file holds it alone.
struct TSheetBackground {
  u16 ContentType;  // such as "image/png"
  u16 Source;       // where the file holds it, such as the package part "/xl/media/image1.png"
  std::shared_ptr<const TBytes> Data;  // null when the picture is kept by its source alone
};

// Merged areas in the order they were read or made; 0-based ranges, each at least two cells,
// no two sharing a cell. Taking in an area costs about the logarithm of the count plus the
// areas it swallows, so a sheet of many areas opens in time that grows with their number;
// finding the index-th area costs the logarithm of the count. Reading changes nothing.
class TMergedCells {
 public:
  int32_t Count() const { return FLive; }
  // The index-th area in order; 0 <= index < Count().
  TXlsCellRange operator[](int32_t index) const;
  // The area holding the cell, or none.
  std::optional<TXlsCellRange> AreaOf(int32_t row, int32_t col) const;
  // Adds the area, first taking in every area it overlaps (the union of the two stands);
  // a one-cell area is ignored. Areas read from a file go through here too, so overlapping
  // areas in a damaged file end up as one. The union goes last; the others keep their order.
  void Merge(TXlsCellRange area);
  // Removes the area that equals range exactly; false when there is none.
  bool UnMerge(const TXlsCellRange& range);
  // Removes every area wholly inside range.
  void UnMergeAllInRange(const TXlsCellRange& range);
  void Clear();

 private:
  // The slots, in the order of their ids (so in the list's order), are also a binary indexed
  // tree of which are live: the slot at 1-based position k counts the live slots among the
  // LowBit(k) slots that end with it, so the index-th live area is found past the dead slots
  // without moving any.
  struct TSlot {
    TXlsCellRange Area;
    uint32_t Id = 0;  // ascending in the list's order, never reused
    bool Live = true;
    int32_t LiveInStretch = 1;
  };

  // The slot of a live area; a removed area leaves a dead slot behind until the list is
  // packed, so that removing costs no shifting of the areas after it.
  const TSlot& SlotOf(uint32_t id) const;
  TSlot& SlotOf(uint32_t id);
  void Append(const TXlsCellRange& area);
  void Remove(TSlot& slot);
  void Pack();

  std::vector<TSlot> FSlots;
  int32_t FLive = 0;
  uint32_t FNextId = 0;
  TMergedAreaIndex FIndex;
};

// A keep-together level over rows or columns first .. last (0-based); a later run over the
// same row or column stands over an earlier one.
struct TKeepTogether {
  int32_t First = 0;
  int32_t Last = 0;
  int32_t Level = 0;
};

struct TSheetSettings {
  TMergedCells Merged;
  TPageSetup PageSetup;
  TPrintMargins Margins;
  bool PrintGridLines = false;
  bool PrintHeadings = false;
  bool PrintHCentered = false;
  bool PrintVCentered = false;
  u16 PageHeader;
  u16 PageFooter;
  // Whether the grid-lines print setting was ever set (BIFF GRIDSET, XML gridLinesSet).
  bool PrintGridLinesSet = true;
  THeaderFooterPages HeaderFooter;
  // The manual breaks, sorted by the row (column) a new page starts with, unique; so At is
  // also the 1-based last row (column) of the page before.
  std::vector<TPageBreak> HPageBreaks;
  std::vector<TPageBreak> VPageBreaks;
  TSheetProtection Protection;
  std::vector<TProtectedRange> ProtectedRanges;
  std::vector<THyperLink> HyperLinks;
  // The range the auto-filter buttons stand on, 0-based; null without one.
  TXlsCellRange AutoFilterRange = TXlsCellRange::Null();
  std::optional<TSheetBackground> Background;
  int32_t Zoom = 100;
  // The zooms of the normal and page-break-preview views (0: the default) and whether the
  // zoom fits the selection.
  int32_t ZoomNormal = 0;
  int32_t ZoomPageBreakPreview = 0;
  bool ZoomToFit = false;
  // Present when the sheet shows in page-layout view.
  std::optional<TPageLayoutView> PageLayoutView;
  std::optional<TSheetSync> Sync;
  // Whether an auto-filter hides rows now (BIFF FILTERMODE).
  bool FilterMode = false;
  // The sheet-extension flags: published with the workbook, and conditional formats
  // calculated.
  bool Published = true;
  bool EnableFormatConditionsCalculation = true;
  int32_t TopRow = 0;
  int32_t LeftCol = 0;
  // Without a pane the window is neither split nor frozen, and has one selection at most.
  std::optional<TSheetPane> Pane;
  std::vector<TSheetSelection> Selections;
  // What the printer driver's settings kept with the page setup say of the paper; none
  // without such settings.
  std::optional<TDriverPaper> DriverPaper;
  // An RGB colour (opaque) or a theme colour with its tint; a palette colour is kept as the
  // RGB it stands for in the workbook's palette.
  std::optional<TExcelColor> TabColor;
  // The name macros know the sheet by; empty when the file gives none.
  u16 CodeName;
  std::vector<TKeepTogether> KeepRows;
  std::vector<TKeepTogether> KeepCols;

  // The level of row or column at in the runs; 0 when none covers it.
  static int32_t KeepLevel(const std::vector<TKeepTogether>& runs, int32_t at);

  // Adds or removes a break; breaks are kept sorted. A break added where there is one
  // replaces it.
  static void InsertBreak(std::vector<TPageBreak>& breaks, const TPageBreak& brk);
  static void InsertBreak(std::vector<TPageBreak>& breaks, int32_t at) { InsertBreak(breaks, TPageBreak{at, 0, 0}); }
  // Adds the breaks as InsertBreak would one after another, the later of two at one row
  // standing, but in time n log n whatever their order: a file may list them newest first.
  static void InsertBreaks(std::vector<TPageBreak>& breaks, std::vector<TPageBreak> added);
  static bool HasBreak(const std::vector<TPageBreak>& breaks, int32_t at);
  static void DeleteBreak(std::vector<TPageBreak>& breaks, int32_t at);
};

// The workbook's structure and window protection (the globals' PROTECT, WINDOWPROTECT and
// PASSWORD records; the XML workbookProtection element).
struct TWorkbookProtection {
  bool LockStructure = false;
  bool LockWindows = false;
  uint16_t PasswordHash = 0;  // the short legacy hash; 0: none
  THashedPassword Hashed;     // the hashed form, which a file gives in place of the short one
  bool HasPassword() const { return PasswordHash != 0 || !Hashed.IsEmpty(); }
};

// The protection of a shared workbook's change history (the globals' PROT4REV and
// PROT4REVPASS records; the lockRevision and revisionsPassword of the XML
// workbookProtection element).
struct TSharedWorkbookProtection {
  bool SharingWithTrackChanges = false;
  uint16_t PasswordHash = 0;  // 0: no password
};

// The FILESHARING record or element: the write-reservation password and its user.
struct TFileSharing {
  bool RecommendReadOnly = false;
  uint16_t PasswordHash = 0;
  u16 UserName;
};

// The book-extension options (BIFF BOOKEXT, the XML workbookPr).
struct TBookExtension {
  bool FilterPrivacy = false;
  bool HidePivotFieldList = false;
  bool PromptedSolutions = false;
  bool PublishItems = false;
  bool ShowInkAnnotation = true;
  bool ShowPivotChartFilter = false;
  bool operator==(const TBookExtension&) const = default;
};

// The workbook's colour palette: 56 RGB colours (0x00RRGGBB); the standard one until the
// file gives its own.
class TColorPalette {
 public:
  static constexpr int32_t Size = 56;
  TColorPalette();
  uint32_t Get(int32_t index) const { return FColors[static_cast<size_t>(index)]; }
  void Set(int32_t index, uint32_t rgb) { FColors[static_cast<size_t>(index)] = rgb & 0xFFFFFF; }
  bool IsStandard() const;

 private:
  std::array<uint32_t, Size> FColors{};
};

}  // namespace moravex
