// A binary workbook's record stream cut into substreams: BOF and EOF records in any order,
// sheet-directory entries pointing anywhere, streams that end early. Loading must end (a
// seek only moves forward), fail only with a reader error, and a load that succeeds leaves
// a sheet for every directory entry.
//
// Input layout: the bytes are the record stream itself (id, length, body); the test loader
// keeps the records the workbook frame needs (BOUNDSHEET, WINDOW1, XF, NUMBER, ROW,
// COLINFO, WINDOW2 ...) and seeks to a sheet's directory offset.
#include "FuzzTargets.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/workbook/ScriptedLoader.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex::fuzz {

void WorkbookStreamFuzz(std::string_view bytes) {
  const TBytes stream(bytes.begin(), bytes.end());
  testing::TScriptedLoader loader(stream);
  TWorkbook workbook(nullptr);
  try {
    workbook.LoadFromStream(loader);
  } catch (const EVevoZedException&) {
    return;
  } catch (const ERangeError&) {
    return;
  }
  FuzzCheck(workbook.Sheets().Get_Count() > 0, "a loaded workbook has a sheet");
  FuzzCheck(workbook.Sheets().Get_Count() >= workbook.Globals().Get_SheetCount(),
            "every directory entry names a sheet");
}

MORAVEX_FUZZ_TARGET(WorkbookStreamFuzz)

}  // namespace moravex::fuzz
