// A workbook statement to its QFX file as the main window takes it, as one process, for the
// whole-process benchmark (bench/whole_process.py): the workbook opened, its active sheet's
// delimited text with the list separator handed line by line into the statement's line block,
// the workbook freed, the lines read as a statement with the window's default input settings,
// and the rows saved as QFX with the default output settings.
//
//   bench_WorkbookToQfx [--passes N] INPUT OUTPUT
//
// --passes converts the file N times in the one process, printing each pass's CPU and wall
// time on stderr. After each pass's workbook is freed it prints "workbook freed, peak N kB"
// on stderr: the process's peak resident set up to that moment. Prints the rows saved on
// stdout; exits 1 when the workbook could not be read or the QFX file was not written.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "QfxDriver.h"
#include "platform/Encoding.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"

using namespace moravex;

namespace {

// One conversion; returns the rows saved, or -1 when the save failed.
int ConvertOnce(const u16& input, const u16& output) {
  TLineBlock sheet = TStatementConverter::ReadSheetLines([&](const std::function<void(u16v)>& Line) {
    TXlsFile workbook;
    workbook.Set_CloseAfterTextSave(true);
    workbook.Open(input);
    workbook.SaveTextLines(FormatSettings().ListSeparator, Line);
  });
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "workbook freed, peak %ld kB\n", usage.ru_maxrss);
  TStatementConverter converter;
  const int rows = converter.ShowExcelLines(input, std::move(sheet), TLoadOptions{});
  return bench::SaveQfxAndClear(converter, rows, output);
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 1;
  const int i = bench::PassesOption(argc, argv, passes);
  if (i == 0 || argc - i != 2) {
    std::fprintf(stderr, "usage: bench_WorkbookToQfx [--passes N] INPUT OUTPUT\n");
    return 2;
  }
  bench::SetUpUser(false);
  const u16 input = Utf8ToUtf16(argv[i]), output = Utf8ToUtf16(argv[i + 1]);
  return bench::RunConversions(passes, [&] { return ConvertOnce(input, output); });
}
