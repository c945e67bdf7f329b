// The statement road of the main window as one process runs it, for the whole-process
// benchmark (bench/whole_process.py): a CSV or TXT statement loaded with the window's default
// input settings (UTF-8, "m/d/y", not as is, no memo from name) and saved as QFX with the
// default output settings (Western, INTU.BID 3000). The clock is fixed and the references
// deterministic, so every run writes the same bytes and the outputs can be compared.
//
//   bench_StatementToQfx [--layout us|eu] [--passes N] INPUT OUTPUT
//
// --layout gives the user's number and date conventions (us: month first, decimal point,
// "," between fields; eu: day first, decimal comma, ";"). --passes converts the file N times
// in the one process, printing each pass's CPU and wall time on stderr. Prints the rows
// loaded on stdout; exits 1 when the file gave no rows or the QFX file was not written.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "QfxDriver.h"
#include "platform/TextUtils.h"

using namespace moravex;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: bench_StatementToQfx [--layout us|eu] [--passes N] INPUT OUTPUT\n");
  return 2;
}

// One conversion; returns the rows loaded, or -1 when the save failed.
int ConvertOnce(const u16& input, const u16& output) {
  TStatementConverter converter;
  const int rows = converter.ShowCSVFile(input, TLoadOptions{});
  return bench::SaveQfxAndClear(converter, rows, output);
}

}  // namespace

int main(int argc, char** argv) {
  bool european = false;
  int passes = 1;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--layout") == 0)
      european = std::strcmp(argv[i + 1], "eu") == 0;
    else if (std::strcmp(argv[i], "--passes") == 0)
      passes = std::atoi(argv[i + 1]);
    else
      return Usage();
  }
  if (argc - i != 2 || passes < 1) return Usage();
  bench::SetUpUser(european);
  const u16 input = Utf8ToUtf16(argv[i]), output = Utf8ToUtf16(argv[i + 1]);
  return bench::RunConversions(passes, [&] { return ConvertOnce(input, output); });
}
