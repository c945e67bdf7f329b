// The workbook road of the main window as one process runs it, for the whole-process
// benchmark (bench/whole_process.py): an .xls or .xlsx file opened and its active sheet saved
// as delimited text (",", UTF-8) into a new file, as the window does before it reads the
// text as a statement.
//
//   bench_WorkbookToText [--passes N] INPUT OUTPUT
//
// --passes converts the file N times in the one process, printing each pass's CPU and wall
// time on stderr. Prints the size of the text on stdout; exits 1 when the open or the save
// failed.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "GeneratedStatement.h"
#include "ProcessClock.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

using namespace moravex;

int main(int argc, char** argv) {
  int passes = 1;
  int i = 1;
  if (argc > 2 && std::strcmp(argv[1], "--passes") == 0) {
    passes = std::atoi(argv[2]);
    i = 3;
  }
  if (argc - i != 2 || passes < 1) {
    std::fprintf(stderr, "usage: bench_WorkbookToText [--passes N] INPUT OUTPUT\n");
    return 2;
  }
  SetFormatSettings(bench::MonthFirstSettings());
  const std::filesystem::path input = argv[i], output = argv[i + 1];
  try {
    for (int pass = 1; pass <= passes; ++pass)
      bench::TimedPass(pass, [&] {
        TFileStream in(input, TFileStream::TMode::fmOpenRead);
        TXlsFile workbook;
        workbook.Open(in);
        TFileStream out(output, TFileStream::TMode::fmCreate);
        workbook.Save(out, TFileFormats::Text, u',', CP_UTF8);
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  std::printf("%ju\n", static_cast<uintmax_t>(std::filesystem::file_size(output)));
  return 0;
}
