// The workbook reader as the main window runs it, as one process, for the whole-process
// benchmark (bench/whole_process.py): an .xls or .xlsx file opened and its active sheet
// saved as delimited text (",", UTF-8) into memory, as the window does before it reads the
// text as a statement.
//
//   bench_WorkbookToText [--passes N] INPUT OUTPUT
//
// OUTPUT receives the text after the last pass (not timed as a pass); "-" writes nothing.
// --passes converts the file N times in the one process, printing each pass's CPU and wall
// time on stderr. Prints the size of the text on stdout; exits 1 when the open or the save
// failed.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "GeneratedStatement.h"
#include "ProcessClock.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"

using namespace moravex;

int main(int argc, char** argv) {
  int passes = 1;
  const int i = bench::PassesOption(argc, argv, passes);
  if (i == 0 || argc - i != 2) {
    std::fprintf(stderr, "usage: bench_WorkbookToText [--passes N] INPUT OUTPUT\n");
    return 2;
  }
  SetFormatSettings(bench::MonthFirstSettings());
  const u16 input = Utf8ToUtf16(argv[i]);
  TMemoryStream text;
  try {
    for (int pass = 1; pass <= passes; ++pass)
      bench::TimedPass(pass, [&] {
        text = TMemoryStream();
        TXlsFile workbook;
        workbook.Set_CloseAfterTextSave(true);
        workbook.Open(input);
        workbook.Save(text, TFileFormats::Text, FormatSettings().ListSeparator, CP_UTF8);
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  if (std::strcmp(argv[i + 1], "-") != 0) {
    std::FILE* out = std::fopen(argv[i + 1], "wb");
    if (out == nullptr || std::fwrite(text.Bytes().data(), 1, text.Bytes().size(), out) != text.Bytes().size() ||
        std::fclose(out) != 0)
      return 1;
  }
  std::printf("%zu\n", text.Bytes().size());
  return 0;
}
