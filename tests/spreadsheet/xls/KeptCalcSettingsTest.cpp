// The calculation and compatibility settings of the records a BIFF8 workbook's globals keep
// as read (BOOKBOOL and the records later versions added after their 12-byte header), as
// the workbook object reads them back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/KeptRecordSettings.h"

namespace moravex {
namespace {

// Builds a future-record body: a 12-byte zeroed header, then each value as four little-endian
// bytes, so Future({1}) gives 16 bytes with byte 12 set to 1.
TBytes Future(std::vector<uint32_t> values) {
  TBytes body(12, 0);
  for (const uint32_t v : values)
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<uint8_t>(v >> shift));
  return body;
}

// Each case adds one record and checks all five options, so a record is shown to change only its
// own option; the unmatched id 0x0FFF gives the defaults.
TEST(KeptCalcSettings, EachRecordSetsItsOptionAndAShortOneLeavesTheDefault) {
  struct TCase {
    const char* Name;
    int32_t Id;
    TBytes Body;
    bool SaveExternal, CheckCompatibility, AutoCompress, ForceFull;
    // Per the three thread cases: a first value of 0 gives 0; otherwise a second value of 0 gives
    // -1 and 1 gives the third value.
    int32_t Threads;
  } cases[] = {
      {"defaults", 0x0FFF, {}, true, true, false, false, -1},
      {"no external values", 0x00DA, {1, 0}, false, true, false, false, -1},
      {"external values", 0x00DA, {0, 0}, true, true, false, false, -1},
      {"no compatibility check", 0x088C, Future({1}), true, false, false, false, -1},
      {"compressed pictures", 0x089B, Future({1}), true, true, true, false, -1},
      {"full calculation", 0x08A3, Future({1}), true, true, false, true, -1},
      {"threads off", 0x089A, Future({0, 0, 0}), true, true, false, false, 0},
      {"user's threads", 0x089A, Future({1, 1, 3}), true, true, false, false, 3},
      {"all processors", 0x089A, Future({1, 0, 3}), true, true, false, false, -1},
      {"short future record", 0x08A3, TBytes(12, 0), true, true, false, false, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh globals object per case keeps one case's record from reaching the next.
    TWorkbookGlobals globals(nullptr);
    globals.MiscRecords().Add(std::make_unique<TxBaseRecord>(c.Id, c.Body));
    // Decoding reads the kept records, so it must follow Add.
    DecodeKeptGlobalSettings(globals);
    const TWorkbookOptions& o = globals.Options();
    EXPECT_EQ(o.SaveExternalLinkValues, c.SaveExternal);
    EXPECT_EQ(o.CheckCompatibility, c.CheckCompatibility);
    EXPECT_EQ(o.AutoCompressPictures, c.AutoCompress);
    EXPECT_EQ(o.ForceFullRecalc, c.ForceFull);
    EXPECT_EQ(o.MultithreadRecalc, c.Threads);
  }
}

}  // namespace
}  // namespace moravex
