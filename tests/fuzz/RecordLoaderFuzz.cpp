// A binary workbook's record stream from outside, as the "Workbook" stream of a compound
// file opened by the workbook object and saved as delimited text (ContainerRoad.h says what
// must hold).
#include "ContainerRoad.h"

namespace moravex::fuzz {

void RecordLoaderFuzz(std::string_view bytes) { OpenStreamAndExport(u"Workbook", bytes); }

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::RecordLoaderFuzz)
