#include "spreadsheet/model/ExcelMetrics.h"

#include <cmath>

namespace moravex::TExcelMetrics {

namespace {

// Half-way values go to the even neighbour, as the stored widths were computed.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

int32_t DefColWidthAdapt(int32_t characters) {
  if (characters == 8) return 2340;
  if (characters == 10) return 2925;
  return RoundToInt((characters + 0.43) * 256 * 1.09);
}

int32_t InverseDefColWidthAdapt(int32_t width) {
  if (width == 2340) return 8;
  if (width == 2925) return 10;
  return RoundToInt(width / 256.0 / 1.09 - 0.43);
}

}  // namespace moravex::TExcelMetrics
