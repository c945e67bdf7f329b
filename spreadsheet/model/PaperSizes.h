// The size of the paper a sheet prints on: from the paper number of its page setup (the
// printers' paper numbers, which both file formats store), or from what the printer
// driver's settings the file keeps say of the paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace moravex {

// A sheet of paper as it goes into the printer (portrait for most papers, whatever the
// orientation the page is printed in), in inches like the page margins.
struct TPaperDimensions {
  double Width = 0;
  double Height = 0;
  friend bool operator==(const TPaperDimensions&, const TPaperDimensions&) = default;
};

// The paper of a paper number, 1..118 less 48 and 49, which no paper has; none for those,
// for 0 (no paper named) and for the numbers from 256 on, which each printer gives papers
// of its own.
std::optional<TPaperDimensions> PaperDimensions(int32_t paperSize);

// What a printer driver's settings say of the paper: its paper number and, where the
// driver gives them (0 where not), its width and length in tenths of a millimetre.
struct TDriverPaper {
  int32_t PaperSize = 0;
  int32_t Width = 0;
  int32_t Length = 0;
  friend bool operator==(const TDriverPaper&, const TDriverPaper&) = default;
};

// How much of a driver's settings DecodeDriverPaper reads: the bytes up to the end of the
// paper fields. A reader may stop there, however long the settings the file holds.
constexpr size_t DriverPaperBytes = 84;

// The paper of a driver's settings as the files keep them, a Windows DEVMODE with wide
// device names (an XLSX printer-settings part whole, the BIFF8 PLS record after its
// 2-byte environment). None when the settings are too short for the paper fields, or say
// of themselves that they are (dmSize); a field the driver does not mark as set (dmFields)
// reads 0.
std::optional<TDriverPaper> DecodeDriverPaper(std::span<const uint8_t> devMode);

}  // namespace moravex
