// A workbook's sheet saved as delimited text: the window reads a statement workbook this way,
// the text going into the statement's lines as it is written, so the save must let the
// window repaint while it runs, and a save that closes the file must give the same text and
// leave nothing of the sheet behind, whether it ends or fails part way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "WorkbookBuilder.h"
#include "platform/Encoding.h"
#include "platform/Pulse.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

std::vector<u16> SavedAndReadBack(TXlsFile& file, char16_t delimiter) {
  TMemoryStream out;
  file.Save(out, TFileFormats::Text, delimiter, CP_UTF8);
  TStringList lines;
  lines.SetText(DecodeText(out.Bytes(), CP_UTF8));
  return lines.Items();
}

// A stream that only appends, as the window's is, and fails once it has taken Limit bytes.
class TFailingStream final : public TAppendStream {
 public:
  explicit TFailingStream(size_t Limit) : FLimit(Limit) {}

 private:
  void Append(std::string_view Bytes) override {
    FTaken += Bytes.size();
    if (FTaken > FLimit) throw std::runtime_error("full");
  }

  size_t FLimit;
  size_t FTaken = 0;
};

// Reading a workbook pulses once per sheet row (XLSX) or record (XLS), and writing its
// sheet as lines once per row, so that a window can repaint in the middle of either.
TEST(SheetLinesTest, ReadingAndWritingASheetPulse) {
  constexpr int kRows = 301;  // the header and 300 statement rows
  for (const char* name : {"many_rows.xlsx", "many_rows.xls"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = std::filesystem::path(MORAVEX_FIXTURES) / "sheettext" / name;
    int pulses = 0;
    TXlsFile file;
    {
      const TPulseScope scope([&] { ++pulses; });
      file.Open(Utf8ToUtf16(path.string()));
    }
    EXPECT_GE(pulses, kRows / static_cast<int>(kPulseSteps));
    pulses = 0;
    int lines = 0;
    {
      const TPulseScope scope([&] { ++pulses; });
      lines = static_cast<int>(SavedAndReadBack(file, u',').size());
    }
    EXPECT_EQ(lines, kRows);
    EXPECT_GE(pulses, kRows / static_cast<int>(kPulseSteps));
  }
}

// A workbook opened only to be turned into text lets its sheet go as the text is written and
// closes when the save ends: the text is the one an open workbook saves, on either road, and
// every use afterwards, or after a save that failed part way, meets "There is no open file."
// where a released row would otherwise be read.
TEST(SheetLinesTest, AClosingSaveWritesTheSameTextAndLeavesNoSheetBehind) {
  const TCurrentSettingsScope settings{TVevoZedFormatSettings::Invariant()};
  const auto expectClosed = [](TXlsFile& file) {
    int32_t xf = 0;
    for (const auto& use : std::vector<std::function<void()>>{
             [&] { file.RowCount(); }, [&] { file.GetCellValue(2, 1, xf); }, [&] { file.GetRowHidden(2); },
             [&] { SavedAndReadBack(file, u','); }}) {
      try {
        use();
        ADD_FAILURE() << "a use of the closed file went on";
      } catch (const EVevoZedCoreException& e) {
        EXPECT_STREQ(e.what(), "There is no open file.");
      }
    }
    EXPECT_EQ(file.Get_ActiveSheet(), 0);
  };
  for (const char* name : {"many_rows.xlsx", "many_rows.xls"}) {
    SCOPED_TRACE(name);
    const u16 path = Utf8ToUtf16((std::filesystem::path(MORAVEX_FIXTURES) / "sheettext" / name).string());
    TXlsFile open;
    open.Open(path);
    const std::vector<u16> text = SavedAndReadBack(open, u',');
    ASSERT_EQ(text.size(), 301u);
    EXPECT_NO_THROW(open.RowCount());  // without the setting the file stays open
    TXlsFile closing;
    closing.Set_CloseAfterTextSave(true);
    closing.Open(path);
    EXPECT_EQ(SavedAndReadBack(closing, u','), text);
    expectClosed(closing);
    closing.Open(path);  // the setting stays for the next file
    EXPECT_EQ(SavedAndReadBack(closing, u','), text);
    expectClosed(closing);
    closing.Open(path);
    // Fails part way: the writer hands its bytes over when its buffer of 8 KiB is full, about
    // two thirds down the 11.7 KB text of 301 rows, so the export itself meets the failure.
    TFailingStream failing(1000);
    EXPECT_THROW(closing.Save(failing, TFileFormats::Text, u',', CP_UTF8), std::runtime_error);
    expectClosed(closing);
  }
}

}  // namespace
}  // namespace moravex
