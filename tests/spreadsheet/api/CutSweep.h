// Cutting a sound bare record stream at every length and opening each cut: a stream built
// record by record keeps where each record starts and which cell it holds, so that every cut
// can be held to what it must give. A cut the reader still takes as whole records loads and
// shows exactly the cells whose records lie wholly before the cut, each with the value the
// sound stream gives it; any other cut fails with the stream's read error, never reading the
// missing bytes as zeros. A stream whose globals come first loads nothing until its first
// sheet has begun: a cut between records before that leaves a workbook without a sheet, which
// is no valid workbook (reader message 4).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex::testing {

class TCutStream {
 public:
  // Appends a record; a cell record names its 1-based row and column.
  TCutStream& Add(const std::string& record, int32_t row = 0, int32_t col = 0) {
    FRecords.push_back({FBytes.size(), record.size(), row, col});
    FBytes += record;
    return *this;
  }
  // The records added so far hold the globals and the first sheet's BOF.
  TCutStream& FirstSheetBegun() {
    FFirstSheetBegun = FBytes.size();
    return *this;
  }
  const std::string& Bytes() const { return FBytes; }

  // Opens every cut from firstCut to the whole stream. A cut at a record's start, or fewer
  // than loadingBytes into it, loads; a cut further into a record fails with the read error.
  void SweepEveryCut(size_t firstCut, size_t loadingBytes) const {
    TXlsFile sound;
    Open(sound, FBytes);
    for (size_t cut = firstCut; cut <= FBytes.size(); ++cut) {
      SCOPED_TRACE(::testing::Message() << "cut at " << cut << " of " << FBytes.size());
      const bool loads = IntoRecord(cut) < loadingBytes;
      TXlsFile file;
      const std::string failure = Open(file, FBytes.substr(0, cut));
      if (!loads) {
        EXPECT_EQ(failure, "read error: Stream read error");
        continue;
      }
      if (cut < FFirstSheetBegun) {
        EXPECT_EQ(failure, "reader error 4");
        continue;
      }
      if (failure != "") {
        ADD_FAILURE() << "a cut between records fails: " << failure;
        continue;
      }
      for (const TRecord& record : FRecords) {
        if (record.Row == 0) continue;
        SCOPED_TRACE(::testing::Message() << "cell " << record.Row << "," << record.Col);
        const TCellValue value = file.GetCellValue(record.Row, record.Col);
        if (record.Start + record.Size <= cut)
          EXPECT_EQ(value, sound.GetCellValue(record.Row, record.Col));
        else
          EXPECT_TRUE(value.IsEmpty());
      }
    }
  }

 private:
  struct TRecord {
    size_t Start, Size;
    int32_t Row, Col;
  };

  // How far into its record a cut falls; the whole stream's length is no cut at all.
  size_t IntoRecord(size_t cut) const {
    for (const TRecord& record : FRecords)
      if (cut >= record.Start && cut < record.Start + record.Size) return cut - record.Start;
    return 0;
  }

  // "" when the bytes opened, else what they failed with.
  static std::string Open(TXlsFile& file, const std::string& bytes) {
    TMemoryStream stream(bytes);
    try {
      file.Open(stream);
    } catch (const EReadError& e) {
      return std::string("read error: ") + e.what();
    } catch (const EVevoZedXlsAdapterException& e) {
      return "reader error " + std::to_string(static_cast<int>(e.ErrorCode()));
    } catch (const std::exception& e) {
      return std::string("other error: ") + e.what();
    }
    return "";
  }

  std::string FBytes;
  std::vector<TRecord> FRecords;
  size_t FFirstSheetBegun = 0;
};

}  // namespace moravex::testing
