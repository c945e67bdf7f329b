// The grid and length limits of the file formats, and the small enumerations the readers
// and the workbook object pass around (sheet visibility, font underline).
//
// One program-wide switch chooses between the grid of the 2007 and later formats (the
// state at start, and the only one this program uses) and the 97-2003 grid. The binary
// record helpers check the 97-2003 limits on their own, whatever the switch says.
#pragma once

#include <cstdint>

namespace moravex {

enum class TExcelGrid : int32_t {
  Excel2007 = 0,     // 1048576 rows by 16384 columns
  Excel97_2003 = 1,  // 65536 rows by 256 columns
};

// Rows and columns are 0-based indexes unless the name says count.
class TVadConsts {
 public:
  TVadConsts() = delete;

  static TExcelGrid Grid() { return FGrid; }

  static int32_t Get_Max_Rows() { return Is97() ? 0xFFFF : 0xFFFFF; }
  static int32_t Get_MaxRowCount() { return Get_Max_Rows() + 1; }
  static int32_t Get_Max_Columns() { return Is97() ? 0xFF : 0x3FFF; }
  static int32_t Get_MaxColCount() { return Get_Max_Columns() + 1; }
  static int32_t Get_Max_LettersInColumnName() { return Is97() ? 2 : 3; }
  static int32_t Get_Max_FormulaLen() { return Is97() ? Max_FormulaLen97_2003 : Max_FormulaLen2007; }

  static constexpr int32_t Max_FormulaLen2007 = 8192;
  static constexpr int32_t Max_FormulaLen97_2003 = 1024;
  static constexpr int32_t Max_FormulaStringConstant = 255;
  static constexpr int32_t Max_DvErrorTitleLen = 32;
  static constexpr int32_t Max_DvErrorTextLen = 225;
  static constexpr int32_t Max_DvInputTitleLen = 32;
  static constexpr int32_t Max_DvInputTextLen = 255;
  static constexpr int32_t Max_CommentAuthor = 54;
  // In twentieths of a point, the unit of row records.
  static constexpr int32_t MaxRowHeight = 8192;

  static int32_t Get_Max_FormulaLen2007() { return Max_FormulaLen2007; }
  static int32_t Get_Max_FormulaLen97_2003() { return Max_FormulaLen97_2003; }
  static int32_t Get_Max_FormulaStringConstant() { return Max_FormulaStringConstant; }
  static int32_t Get_Max_DvErrorTitleLen() { return Max_DvErrorTitleLen; }
  static int32_t Get_Max_DvErrorTextLen() { return Max_DvErrorTextLen; }
  static int32_t Get_Max_DvInputTitleLen() { return Max_DvInputTitleLen; }
  static int32_t Get_Max_DvInputTextLen() { return Max_DvInputTextLen; }
  static int32_t Get_Max_CommentAuthor() { return Max_CommentAuthor; }
  static int32_t Get_MaxRowHeight() { return MaxRowHeight; }

  // The writers' compression settings (0 at start; reading never uses them), as zlib
  // levels.
  static int32_t XlsxCompressionLevel;
  static int32_t PdfPngCompressionLevel;
  static int32_t XlsxCompressionLevelZLib();
  static int32_t PdfPngCompressionLevelZLib();

 private:
  friend class TExcelGridScope;
  static bool Is97() { return FGrid == TExcelGrid::Excel97_2003; }
  static inline TExcelGrid FGrid = TExcelGrid::Excel2007;
};

// Puts the grid switch in a state for the life of the object and restores the previous
// state after; for tests of what the 97-2003 grid would give. Program-wide and unguarded:
// no other thread may read the limits meanwhile.
class TExcelGridScope {
 public:
  explicit TExcelGridScope(TExcelGrid grid) : FSaved(TVadConsts::FGrid) { TVadConsts::FGrid = grid; }
  ~TExcelGridScope() { TVadConsts::FGrid = FSaved; }
  TExcelGridScope(const TExcelGridScope&) = delete;
  TExcelGridScope& operator=(const TExcelGridScope&) = delete;

 private:
  TExcelGrid FSaved;
};

class XlsConsts {
 public:
  XlsConsts() = delete;
  static int32_t Get_MaxRowHeight() { return TVadConsts::MaxRowHeight; }
  // The largest cell-format index a row record accepts.
  static int32_t Get_MaxXFDefs() { return TVadConsts::Grid() == TExcelGrid::Excel97_2003 ? 4000 : 0xFFFF; }
};

// A writer's compression setting as a zlib level: 1 fastest (1), 2 none (0), 3 best (9);
// 0 and anything else zlib's default (-1).
int32_t ConvertZLibCompressionLevel(int32_t level);

// Sheet visibility. A visible sheet is 2, not 0.
enum class TXlsSheetVisible : uint8_t { Hidden = 0, VeryHidden = 1, Visible = 2 };
// From the option flags of a binary sheet record: its low two bits are 1 hidden, 2 very
// hidden, 0 or 3 visible.
TXlsSheetVisible SheetVisibleFromBiff(uint16_t optionFlags);

enum class TVadUnderline : uint8_t { None = 0, Single = 1, Double = 2, SingleAccounting = 3, DoubleAccounting = 4 };
// From the underline byte of a binary font record; an unknown byte is no underline.
TVadUnderline UnderlineFromBiff(uint8_t underline);

}  // namespace moravex
