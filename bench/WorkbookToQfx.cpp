// A workbook statement to its QFX file as the main window takes it, as one process, for the
// whole-process benchmark (bench/whole_process.py): the workbook opened, its active sheet's
// delimited text with the list separator saved as UTF-8 into the statement's line block as it
// is written, the workbook freed, the lines read as a statement with the window's default input
// settings, and the rows saved as QFX with the default output settings.
//
//   bench_WorkbookToQfx [--passes N] INPUT OUTPUT
//
// --passes converts the file N times in the one process, printing each pass's CPU and wall
// time on stderr. After each pass's workbook is freed it prints "workbook freed, peak N kB,
// user N us sys N us" on stderr: the process's peak resident set and CPU time up to that
// moment. Prints the rows saved on stdout; exits 1 when the workbook could not be read or the
// QFX file was not written.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "QfxDriver.h"
#include "platform/Encoding.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"

using namespace moravex;

namespace {

// One conversion; returns the rows saved, or -1 when the save failed.
int ConvertOnce(const u16& input, const u16& output) {
  TLineBlock sheet = TStatementConverter::ReadSheetLines([&](TStream& Text) {
    TXlsFile workbook;
    workbook.Set_CloseAfterTextSave(true);
    workbook.Open(input);
    workbook.Save(Text, TFileFormats::Text, FormatSettings().ListSeparator, CP_UTF8);
  });
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const auto micros = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
  std::fprintf(stderr, "workbook freed, peak %ld kB, user %ld us sys %ld us\n", usage.ru_maxrss,
               micros(usage.ru_utime), micros(usage.ru_stime));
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
