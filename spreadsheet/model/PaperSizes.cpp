#include "spreadsheet/model/PaperSizes.h"

#include <iterator>

#include "spreadsheet/core/BodyCursor.h"

namespace moravex {

namespace {

constexpr double MillimetresPerInch = 25.4;

enum class TUnit : uint8_t { Inch, Millimetre };

struct TPaper {
  int32_t Number;
  TUnit Unit;
  double Width;
  double Height;
};

constexpr TUnit In = TUnit::Inch;
constexpr TUnit Mm = TUnit::Millimetre;

// Each paper in the unit it is defined in, as the printers number them: the US and
// architectural sizes in inches, the ISO, JIS and Chinese ones in millimetres. A "rotated"
// or "transverse" paper goes in the other way round.
constexpr TPaper Papers[] = {
    {1, In, 8.5, 11},       // Letter
    {2, In, 8.5, 11},       // Letter small
    {3, In, 11, 17},        // Tabloid
    {4, In, 17, 11},        // Ledger
    {5, In, 8.5, 14},       // Legal
    {6, In, 5.5, 8.5},      // Statement
    {7, In, 7.25, 10.5},    // Executive
    {8, Mm, 297, 420},      // A3
    {9, Mm, 210, 297},      // A4
    {10, Mm, 210, 297},     // A4 small
    {11, Mm, 148, 210},     // A5
    {12, Mm, 257, 364},     // B4 (JIS)
    {13, Mm, 182, 257},     // B5 (JIS)
    {14, In, 8.5, 13},      // Folio
    {15, Mm, 215, 275},     // Quarto
    {16, In, 10, 14},       // 10 x 14
    {17, In, 11, 17},       // 11 x 17
    {18, In, 8.5, 11},      // Note
    {19, In, 3.875, 8.875}, // Envelope #9
    {20, In, 4.125, 9.5},   // Envelope #10
    {21, In, 4.5, 10.375},  // Envelope #11
    {22, In, 4.75, 11},     // Envelope #12
    {23, In, 5, 11.5},      // Envelope #14
    {24, In, 17, 22},       // C sheet
    {25, In, 22, 34},       // D sheet
    {26, In, 34, 44},       // E sheet
    {27, Mm, 110, 220},     // Envelope DL
    {28, Mm, 162, 229},     // Envelope C5
    {29, Mm, 324, 458},     // Envelope C3
    {30, Mm, 229, 324},     // Envelope C4
    {31, Mm, 114, 162},     // Envelope C6
    {32, Mm, 114, 229},     // Envelope C65
    {33, Mm, 250, 353},     // Envelope B4
    {34, Mm, 176, 250},     // Envelope B5
    {35, Mm, 176, 125},     // Envelope B6
    {36, Mm, 110, 230},     // Envelope Italy
    {37, In, 3.875, 7.5},   // Envelope Monarch
    {38, In, 3.625, 6.5},   // 6 3/4 envelope
    {39, In, 14.875, 11},   // US standard fanfold
    {40, In, 8.5, 12},      // German standard fanfold
    {41, In, 8.5, 13},      // German legal fanfold
    {42, Mm, 250, 353},     // B4 (ISO)
    {43, Mm, 100, 148},     // Japanese postcard
    {44, In, 9, 11},        // 9 x 11
    {45, In, 10, 11},       // 10 x 11
    {46, In, 15, 11},       // 15 x 11
    {47, Mm, 220, 220},     // Envelope invite
    {50, In, 9.5, 12},      // Letter extra
    {51, In, 9.5, 15},      // Legal extra
    {52, In, 11.69, 18},    // Tabloid extra
    {53, In, 9.27, 12.69},  // A4 extra
    {54, In, 8.5, 11},      // Letter transverse
    {55, Mm, 210, 297},     // A4 transverse
    {56, In, 9.5, 12},      // Letter extra transverse
    {57, Mm, 227, 356},     // SuperA / A4
    {58, Mm, 305, 487},     // SuperB / A3
    {59, In, 8.5, 12.69},   // Letter plus
    {60, Mm, 210, 330},     // A4 plus
    {61, Mm, 148, 210},     // A5 transverse
    {62, Mm, 182, 257},     // B5 (JIS) transverse
    {63, Mm, 322, 445},     // A3 extra
    {64, Mm, 174, 235},     // A5 extra
    {65, Mm, 201, 276},     // B5 (ISO) extra
    {66, Mm, 420, 594},     // A2
    {67, Mm, 297, 420},     // A3 transverse
    {68, Mm, 322, 445},     // A3 extra transverse
    {69, Mm, 200, 148},     // Japanese double postcard
    {70, Mm, 105, 148},     // A6
    {71, Mm, 240, 332},     // Japanese envelope Kaku #2
    {72, Mm, 216, 277},     // Japanese envelope Kaku #3
    {73, Mm, 120, 235},     // Japanese envelope Chou #3
    {74, Mm, 90, 205},      // Japanese envelope Chou #4
    {75, In, 11, 8.5},      // Letter rotated
    {76, Mm, 420, 297},     // A3 rotated
    {77, Mm, 297, 210},     // A4 rotated
    {78, Mm, 210, 148},     // A5 rotated
    {79, Mm, 364, 257},     // B4 (JIS) rotated
    {80, Mm, 257, 182},     // B5 (JIS) rotated
    {81, Mm, 148, 100},     // Japanese postcard rotated
    {82, Mm, 148, 200},     // Japanese double postcard rotated
    {83, Mm, 148, 105},     // A6 rotated
    {84, Mm, 332, 240},     // Kaku #2 rotated
    {85, Mm, 277, 216},     // Kaku #3 rotated
    {86, Mm, 235, 120},     // Chou #3 rotated
    {87, Mm, 205, 90},      // Chou #4 rotated
    {88, Mm, 128, 182},     // B6 (JIS)
    {89, Mm, 182, 128},     // B6 (JIS) rotated
    {90, In, 12, 11},       // 12 x 11
    {91, Mm, 105, 235},     // Japanese envelope You #4
    {92, Mm, 235, 105},     // You #4 rotated
    {93, Mm, 146, 215},     // PRC 16K
    {94, Mm, 97, 151},      // PRC 32K
    {95, Mm, 97, 151},      // PRC 32K (big)
    {96, Mm, 102, 165},     // PRC envelope #1
    {97, Mm, 102, 176},     // PRC envelope #2
    {98, Mm, 125, 176},     // PRC envelope #3
    {99, Mm, 110, 208},     // PRC envelope #4
    {100, Mm, 110, 220},    // PRC envelope #5
    {101, Mm, 120, 230},    // PRC envelope #6
    {102, Mm, 160, 230},    // PRC envelope #7
    {103, Mm, 120, 309},    // PRC envelope #8
    {104, Mm, 229, 324},    // PRC envelope #9
    {105, Mm, 324, 458},    // PRC envelope #10
    {106, Mm, 215, 146},    // PRC 16K rotated
    {107, Mm, 151, 97},     // PRC 32K rotated
    {108, Mm, 151, 97},     // PRC 32K (big) rotated
    {109, Mm, 165, 102},    // PRC envelope #1 rotated
    {110, Mm, 176, 102},    // PRC envelope #2 rotated
    {111, Mm, 176, 125},    // PRC envelope #3 rotated
    {112, Mm, 208, 110},    // PRC envelope #4 rotated
    {113, Mm, 220, 110},    // PRC envelope #5 rotated
    {114, Mm, 230, 120},    // PRC envelope #6 rotated
    {115, Mm, 230, 160},    // PRC envelope #7 rotated
    {116, Mm, 309, 120},    // PRC envelope #8 rotated
    {117, Mm, 324, 229},    // PRC envelope #9 rotated
    {118, Mm, 458, 324},    // PRC envelope #10 rotated
};

double Inches(TUnit unit, double value) { return unit == TUnit::Inch ? value : value / MillimetresPerInch; }

// The DEVMODE fields read: dmSize after the 64 bytes of the device name and two version
// words; dmFields; then orientation, paper number, length and width.
constexpr size_t SizeAt = 68;
constexpr size_t FieldsAt = 72;
constexpr size_t PaperSizeAt = 78;
constexpr size_t PaperFieldsEnd = DriverPaperBytes;  // past dmPaperWidth
constexpr uint32_t PaperSizeSet = 0x0002;
constexpr uint32_t PaperLengthSet = 0x0004;
constexpr uint32_t PaperWidthSet = 0x0008;

}  // namespace

std::optional<TPaperDimensions> PaperDimensions(int32_t paperSize) {
  for (const TPaper& paper : Papers)
    if (paper.Number == paperSize)
      return TPaperDimensions{Inches(paper.Unit, paper.Width), Inches(paper.Unit, paper.Height)};
  return std::nullopt;
}

std::optional<TDriverPaper> DecodeDriverPaper(std::span<const uint8_t> devMode) {
  if (devMode.size() < PaperFieldsEnd) return std::nullopt;
  TBodyCursor in(devMode, TXlsErr::ErrorReadingRecord);
  if (in.At(SizeAt).U16() < PaperFieldsEnd) return std::nullopt;
  const uint32_t fields = in.At(FieldsAt).U32();
  in.At(PaperSizeAt);
  const uint16_t paperSize = in.U16();
  const uint16_t length = in.U16();
  const uint16_t width = in.U16();
  TDriverPaper paper;
  if ((fields & PaperSizeSet) != 0) paper.PaperSize = paperSize;
  if ((fields & PaperLengthSet) != 0) paper.Length = static_cast<int16_t>(length);
  if ((fields & PaperWidthSet) != 0) paper.Width = static_cast<int16_t>(width);
  return paper;
}

}  // namespace moravex
