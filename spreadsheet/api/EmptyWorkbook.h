// The program's own empty workbook: one empty sheet "Sheet1" in a BIFF8 compound file,
// made once by LibreOffice (emptybook/make_empty_workbook.sh) and compiled in, so that a
// new file is opened the way any workbook is and has the model opening a file gives.
#pragma once

#include <cstdint>
#include <span>

namespace moravex {

std::span<const uint8_t> EmptyWorkbookBytes();

}  // namespace moravex
