// The model fed with record bodies that real workbook writers produced, compared with an
// independent reader's decoding of the same files (tests/fixtures/xls/).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "XlsFixture.h"
#include "spreadsheet/model/BorderList.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/MultiCellRecords.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

using testing::FixtureSubstreams;
using testing::LoadFixtureExpected;
using testing::LoadFixtureRecords;
using testing::MakeFixtureRecord;
using testing::TExpectedCell;
using testing::TExpectedWorkbook;
using testing::TFixtureRecord;

constexpr int32_t kFormulaId = 0x0006;

// The index of the first record with that id, or the record count.
size_t FindRecord(const std::vector<TFixtureRecord>& records, int32_t id) {
  size_t i = 0;
  while (i < records.size() && records[i].Id != id) ++i;
  return i;
}

// Stores the cell and ROW records of one sheet substream the way a file reader does: row,
// column and XF from the first six bytes, LABELSST through the table's stored positions.
void LoadSheet(const std::vector<TFixtureRecord>& records, const std::vector<size_t>& substream, TSST& sst,
               TCellList& cells) {
  for (size_t i : substream) {
    const int32_t id = records[i].Id;
    auto record = MakeFixtureRecord(records, i);
    const auto row = [&] { return record->GetWord(0); };
    const auto col = [&] { return record->GetWord(2); };
    const auto xf = [&] { return record->GetWord(4); };
    std::unique_ptr<TContinueRecord> none;
    if (id == TNumberRecord::Id) {
      cells.AddRecord(row(), col(), xf(), std::make_unique<TNumberRecord>(*record));
    } else if (id == TRKRecord::Id) {
      cells.AddRecord(row(), col(), xf(), std::make_unique<TRKRecord>(*record));
    } else if (id == TBoolErrRecord::Id) {
      cells.AddRecord(row(), col(), xf(), std::make_unique<TBoolErrRecord>(*record));
    } else if (id == TBlankRecord::Id) {
      cells.AddRecord(TCell::CreateBlank(col(), xf()), row());
    } else if (id == 0x00FD) {  // LABELSST
      cells.AddRecord(TCell::CreateSST(col(), xf(), sst.AttachToSST(record->GetCardinal(6))), row());
    } else if (id == TMulRKRecord::Id) {
      TMulRKRecord multi(record->Data(), none, nullptr);
      cells.AddMultipleCells(multi);
    } else if (id == TMulBlankRecord::Id) {
      TMulBlankRecord multi(record->Data(), none, nullptr);
      cells.AddMultipleCells(multi);
    } else if (id == TRowRecord::Id) {
      cells.EmplaceRowRecord(row(), *record, nullptr);
    }
  }
}

void ExpectCell(const TCellList& cells, const TExpectedCell& want, const TExpectedWorkbook& book) {
  SCOPED_TRACE(::testing::Message() << "sheet " << want.Sheet << " row " << want.Row << " col " << want.Col);
  TCellValue v;
  int32_t xf = -2;
  cells.GetValue(want.Row, want.Col, -1, v, xf);
  EXPECT_EQ(xf, want.Xf);
  switch (want.Kind) {
    case 'n':
      ASSERT_TRUE(v.IsNumber());
      EXPECT_EQ(v.NumberValue(), want.Number);  // exact: RK and NUMBER are lossless
      break;
    case 's':
      ASSERT_TRUE(v.IsString());
      EXPECT_EQ(v.AsString().ToString(), book.Strings.at(static_cast<size_t>(want.Code)));
      break;
    case 'b':
      ASSERT_TRUE(v.IsBoolean());
      EXPECT_EQ(v.AsBoolean(), want.Code == 1);
      break;
    case 'e':
      ASSERT_TRUE(v.IsError());
      EXPECT_EQ(static_cast<int32_t>(v.AsError()), want.Code);
      break;
    default:
      EXPECT_TRUE(v.IsEmpty());  // a blank: its XF only
  }
}

class RealWriterTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    FRecords = LoadFixtureRecords(GetParam());
    FExpected = LoadFixtureExpected(GetParam());
    ASSERT_FALSE(FRecords.empty());
  }

  // The workbook's shared strings loaded from its SST record and CONTINUE chain.
  void LoadSST(TSST& sst) const {
    const size_t at = FindRecord(FRecords, TSST::RecordId);
    ASSERT_LT(at, FRecords.size());
    auto record = MakeFixtureRecord(FRecords, at);
    ASSERT_NE(record->Continuation(), nullptr) << "the table spans CONTINUE records";
    sst.Load(*record);
  }

  std::vector<TFixtureRecord> FRecords;
  TExpectedWorkbook FExpected;
};

// Every stored position gives the string the other reader decoded there, across the
// writers' CONTINUE boundaries (inside 8-bit and 16-bit strings, a new option byte each).
TEST_P(RealWriterTest, SharedStringsMatchTheOtherReader) {
  TSST sst;
  LoadSST(sst);
  ASSERT_EQ(sst.StoredCount(), static_cast<int64_t>(FExpected.Strings.size()));
  for (size_t i = 0; i < FExpected.Strings.size(); ++i) {
    const TSSTEntry& e = sst.Entry(sst.AttachToSST(static_cast<int64_t>(i)));
    ASSERT_EQ(e.Text(), FExpected.Strings[i]) << "string " << i;
  }
}

// Every cell and ROW record of every sheet, stored and read back: values, XF numbers,
// heights and hidden rows as the other reader saw them, and no cell it did not see.
TEST_P(RealWriterTest, CellsAndRowsMatchTheOtherReader) {
  TSST sst;
  LoadSST(sst);
  const auto substreams = FixtureSubstreams(FRecords);
  ASSERT_GE(substreams.size(), 3u);
  for (size_t sheet = 0; sheet + 1 < substreams.size(); ++sheet) {
    TCellList cells(&sst, nullptr);
    LoadSheet(FRecords, substreams[sheet + 1], sst, cells);
    // Formula cells (one writer stores Booleans and errors as constant formulas) are not
    // records of the store: the other reader's cached results for them are passed over.
    std::set<std::pair<int32_t, int32_t>> formulas;
    for (size_t i : substreams[sheet + 1])
      if (FRecords[i].Id == kFormulaId) {
        const auto formula = MakeFixtureRecord(FRecords, i);
        formulas.emplace(formula->GetWord(0), formula->GetWord(2));
      }
    int64_t seen = 0;
    for (const TExpectedCell& want : FExpected.Cells) {
      if (want.Sheet != static_cast<int32_t>(sheet) || formulas.count({want.Row, want.Col}) != 0) continue;
      ExpectCell(cells, want, FExpected);
      ++seen;
    }
    int64_t stored = 0;
    for (int32_t r = 0; r < cells.Get_Count(); ++r) stored += cells.Cells(r).Count();
    EXPECT_EQ(stored, seen) << "sheet " << sheet;
    for (const auto& want : FExpected.Rows) {
      if (want.Sheet != static_cast<int32_t>(sheet)) continue;
      SCOPED_TRACE(::testing::Message() << "sheet " << sheet << " row " << want.Row);
      ASSERT_TRUE(cells.HasRow(want.Row));
      const TRowRecord* row = cells.RowRecordOf(want.Row);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Height(), want.Height);
      EXPECT_EQ(row->IsHidden(), want.Hidden);
    }
  }
}

// The sheet directory from the BOUNDSHEET records (one name not Latin), and each sheet's
// COLINFO runs: every column the other reader gives a width has that width and visibility.
TEST_P(RealWriterTest, SheetNamesAndColumnWidthsMatchTheOtherReader) {
  const auto substreams = FixtureSubstreams(FRecords);
  TBoundSheetList sheets;
  for (size_t i : substreams.at(0))
    if (FRecords[i].Id == TBoundSheetRecord::RecordId)
      sheets.AddFromFile(MakeFixtureRecord<TBoundSheetRecord>(FRecords, i));
  ASSERT_EQ(sheets.Count(), static_cast<int32_t>(FExpected.SheetNames.size()));
  for (int32_t k = 0; k < sheets.Count(); ++k) {
    EXPECT_EQ(sheets.Sheets().GetSheetName(k), FExpected.SheetNames[static_cast<size_t>(k)]);
    EXPECT_EQ(sheets.SheetNames().Get_Item(FExpected.SheetNames[static_cast<size_t>(k)]), k);
  }
  for (size_t sheet = 0; sheet + 1 < substreams.size(); ++sheet) {
    TColInfoList columns;
    for (size_t i : substreams[sheet + 1])
      if (FRecords[i].Id == TColInfoRecord::RecordId)
        columns.AddBiff8Record(TColInfoRecord(FRecords[i].Id, FRecords[i].Data, nullptr));
    for (const auto& want : FExpected.Columns) {
      if (want.Sheet != static_cast<int32_t>(sheet)) continue;
      SCOPED_TRACE(::testing::Message() << "sheet " << sheet << " column " << want.Col);
      const TColInfo* col = columns.ColumnAtCol(want.Col);
      ASSERT_NE(col, nullptr);
      EXPECT_EQ(col->Width, want.Width);
      EXPECT_EQ(col->IsHidden(), want.Hidden);
    }
  }
}

// The ids whose built-in text is regional or left empty here on purpose, where the other
// reader fills in texts of its own.
bool BuiltInDiffersOnPurpose(int32_t id) { return (id >= 5 && id <= 8) || id == 14 || id == 22 || (id >= 23 && id <= 44); }

// Each XF record's number format, through the format table loaded from the FORMAT
// records, is the text the other reader gives that XF.
TEST_P(RealWriterTest, CellFormatStringsMatchTheOtherReader) {
  TFormatRecordList formats;
  TBorderList borders;
  TPatternList fills;
  std::vector<int32_t> xfFormats;
  const auto globals = FixtureSubstreams(FRecords).at(0);
  for (size_t i : globals) {
    if (FRecords[i].Id == TFormatRecord::RecordId)
      formats.SetBucket(std::make_unique<TFormatRecord>(FRecords[i].Data));
    else if (FRecords[i].Id == TXFRecord::XFId)
      xfFormats.push_back(TXFRecord::CreateFromBiff8(FRecords[i].Data, borders, fills, nullptr)->FormatIndex);
  }
  ASSERT_EQ(xfFormats, FExpected.XfFormats);
  int checked = 0;
  for (int32_t id : xfFormats) {
    SCOPED_TRACE(::testing::Message() << "format " << id);
    const bool stored = id < formats.Get_Count() && formats.Get_Item(id) != nullptr;
    if (!stored && BuiltInDiffersOnPurpose(id)) continue;
    const u16 want = FExpected.Formats.at(id);
    EXPECT_EQ(formats.Format(id), !stored && id == 0 ? u16() : want);  // General is stored as ""
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Writers, RealWriterTest, ::testing::Values("xlwt", "libreoffice", "gnumeric"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace moravex
