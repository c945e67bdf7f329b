// A bare record stream of the older formats (an Excel 2-4 worksheet file, or a Pocket
// Excel workbook once its reader is there) opened by the workbook object with automatic
// detection and saved as delimited text. Damaged streams may only fail with the readers'
// own errors (numbered messages, the stream's read error, the index and overflow errors of
// damaged data), never crash, hang or allocate beyond what the input can back; a load that
// succeeds stays within the 256 columns of these sheets and exports in the promised shape.
#include "ExportShape.h"
#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex::fuzz {

void OlderBareStreamsFuzz(std::string_view bytes) {
  TMemoryStream input(bytes);
  try {
    TXlsFile workbook;
    workbook.Open(input);
    const TXlsCellRange area = TextDelim::ValueArea(workbook);
    FuzzCheck(area.Right <= 256, "a cell of these formats stays within 256 columns");
    FuzzCheck(area.Bottom <= 65536, "a cell of these formats stays within 65,536 rows");
    TMemoryStream text;
    workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
    CheckExportShape(text.Bytes(), area.Bottom, area.Right);
  } catch (const ERunTimeError&) {
    // Every error of the readers and the model derives from it; a standard-library error
    // (an unchecked index, a failed allocation) does not, and reaches the fuzzer.
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::OlderBareStreamsFuzz)
