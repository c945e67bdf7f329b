// A sheet's column information: widths, default cell formats and options of its columns as
// runs of adjacent columns with equal values, and the sheet's default column width. Filled
// from COLINFO, DEFCOLWIDTH and STANDARDWIDTH records (and their XML forms); the text
// export does not read it, so it only has to be read and kept consistently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/model/RleList.h"

namespace moravex {

class TBiff8XFMap;

namespace ColOptions {
constexpr int32_t Hidden = 0x0001;
constexpr int32_t CustomWidth = 0x0002;
constexpr int32_t OutlineMask = 0x0700;
constexpr int32_t Collapsed = 0x1000;
}  // namespace ColOptions

class TColInfo : public TRleItem {
 public:
  static constexpr int32_t DefaultWidth = 2340;

  // Without keepOptions the width counts as custom (option 0x0002 is added).
  TColInfo(int32_t firstCol, int32_t lastCol, int32_t width, int32_t xf, int32_t options, bool keepOptions);

  bool IsEqual(const TRleItem& other) const override;
  std::unique_ptr<TRleItem> Clone() const override;

  bool IsHidden() const { return (Options & ColOptions::Hidden) != 0; }
  bool IsDefW() const { return (Options & ColOptions::CustomWidth) == 0 && Width == DefaultWidth; }
  int32_t Get_OutlineLevel() const { return (Options & ColOptions::OutlineMask) >> 8; }
  void Set_OutlineLevel(int32_t level) {
    Options = (Options & ~ColOptions::OutlineMask) | ((level << 8) & ColOptions::OutlineMask);
  }
  // The sheet's standard width changes: a run that followed it takes the new width, any
  // other run without a custom width keeps its width and is marked custom.
  void ChangeStandardWidth(int32_t newWidth, bool followedStandard);

  int32_t Width;    // 1/256 of a character
  int32_t XF;
  int32_t Options;
};

// COLINFO (0x007D): first and last column, width, XF, options, one reserved word.
class TColInfoRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x007D;

  // xfMap (may be null, not owned) turns the file's XF numbers into the workbook's.
  TColInfoRecord(int32_t id, TBytes data, const TBiff8XFMap* xfMap)
      : TxBaseRecord(id, std::move(data)), FXFMap(xfMap) {}

  // Each raises reader message 14 on a body too short for its field.
  int32_t Get_FirstColumn() const { return GetWord(0); }
  int32_t Get_LastColumn() const { return GetWord(2); }
  int32_t Get_Width() const { return GetWord(4); }
  int32_t Get_XF() const;
  int32_t Get_Options() const { return GetWord(8); }

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  const TBiff8XFMap* FXFMap;
};

class TColInfoList : public TVevoZedObject {
 public:
  explicit TColInfoList(bool mayUseStandardWidth = false);

  // Empties the runs; default and standard width become unset (-1).
  void Clear();
  // A COLINFO record: a last column of 255 or more reaches the end of the grid; impossible
  // columns make the record be skipped; a body too short for its fields raises message 14.
  void AddBiff8Record(const TColInfoRecord& record);
  void AddCol(std::unique_ptr<TColInfo> column) { FColumns.Add(std::move(column)); }
  // Sets the XF of first..last; uncovered columns get runs of the default width (none when
  // xf is negative).
  void SetColFormat(int32_t firstCol, int32_t lastCol, int32_t xf);
  // Editing: change applied to every column of first..last; columns without a run get one
  // of the default width (XF 0) first.
  void ChangeCols(int32_t firstCol, int32_t lastCol, const std::function<void(TColInfo&)>& change);

  // The readers' DEFCOLWIDTH (characters) and STANDARDWIDTH (1/256 units) values.
  void SetDefColWidthChars(int32_t characters) { FDefColWidthChars = characters; }
  void SetStandardWidth(int32_t width) { FStandardWidth = width; }
  void Set_MayUseStandardWidth(bool value) { FMayUseStandardWidth = value; }
  void Set_FixedDefaultWidth(bool value) { FFixedDefaultWidth = value; }
  // The default column width in 1/256 character units.
  int32_t Get_DefColWidth() const;
  void Set_DefColWidth(int32_t width);
  bool UsesStdWidth256() const;

  TColInfo* ColumnAtCol(int32_t col) const { return static_cast<TColInfo*>(FColumns.AtCol(col)); }
  TColInfo* ColumnAtPos(int32_t index) const { return static_cast<TColInfo*>(FColumns.AtPos(index)); }
  bool HasCol(int32_t col) const { return ColumnAtCol(col) != nullptr; }
  // The covering run's XF index, 0 when no run covers col.
  int32_t GetXF(int32_t col) const;
  int32_t GetColOptions(int32_t col) const;
  int32_t Get_Count() const { return FColumns.Get_Count(); }
  // The last column of the last run, 0 without runs.
  int32_t Get_LastCol() const;
  // Columns up to the last run's end; a run reaching the end of the grid does not count.
  int32_t Get_ColCount() const;

  // Copies widths and runs of source; onto itself raises the core internal error.
  void CopyFrom(const TColInfoList& source);

 private:
  TRleList FColumns;
  int32_t FDefColWidthChars = 8;
  int32_t FStandardWidth = -1;
  bool FMayUseStandardWidth;
  bool FFixedDefaultWidth = false;
};

}  // namespace moravex
