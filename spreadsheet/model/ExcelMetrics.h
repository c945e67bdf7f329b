// Conversions between a sheet's default column width in characters (DEFCOLWIDTH) and the
// width in 1/256 character units that column runs store.
#pragma once

#include <cstdint>

namespace moravex::TExcelMetrics {

// 2340 for 8 characters, 2925 for 10, else (characters + 0.43) x 256 x 1.09, rounded.
int32_t DefColWidthAdapt(int32_t characters);
// The inverse: 8 for 2340, 10 for 2925, else width / 256 / 1.09 - 0.43, rounded.
int32_t InverseDefColWidthAdapt(int32_t width);

}  // namespace moravex::TExcelMetrics
