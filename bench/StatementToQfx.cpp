// The statement road of the main window as one process runs it, for the whole-process
// benchmark (bench/whole_process.py): a CSV or TXT statement loaded with the window's default
// input settings (UTF-8, "m/d/y", not as is, no memo from name) and saved as QFX with the
// default output settings (Western, USD, INTU.BID 3000, balance 0.00).
//
//   bench_StatementToQfx [--layout us|eu] [--references clock|deterministic] [--passes N]
//                        INPUT OUTPUT
//
// --layout gives the user's number and date conventions (us: month first, decimal point,
// "," between fields; eu: day first, decimal comma, ";"). --references gives how a record
// without a bank reference gets its FITID: clock, the window's default, made from the
// machine's clock as a user's are (the file differs from run to run), or deterministic, a
// hash of the record with the clock fixed (every run writes the same bytes, so outputs can be
// compared byte for byte). --passes converts the file N times in the one process, printing
// each pass's CPU and wall time on stderr. Prints the rows loaded on stdout; exits 1 when the
// file gave no rows or the QFX file was not written.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "QfxDriver.h"
#include "platform/TextUtils.h"

using namespace moravex;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bench_StatementToQfx [--layout us|eu] [--references clock|deterministic] "
               "[--passes N] INPUT OUTPUT\n");
  return 2;
}

// One conversion; returns the rows loaded, or -1 when the save failed.
int ConvertOnce(const u16& input, const u16& output, bench::TReferences references) {
  TStatementConverter converter;
  const int rows = converter.ShowCSVFile(input, TLoadOptions{});
  return bench::SaveQfxAndClear(converter, rows, output, references);
}

}  // namespace

int main(int argc, char** argv) {
  bool european = false;
  auto references = bench::TReferences::Clock;
  int passes = 1;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--layout") == 0)
      european = std::strcmp(argv[i + 1], "eu") == 0;
    else if (std::strcmp(argv[i], "--references") == 0 && std::strcmp(argv[i + 1], "clock") == 0)
      references = bench::TReferences::Clock;
    else if (std::strcmp(argv[i], "--references") == 0 &&
             std::strcmp(argv[i + 1], "deterministic") == 0)
      references = bench::TReferences::Deterministic;
    else if (std::strcmp(argv[i], "--passes") == 0)
      passes = std::atoi(argv[i + 1]);
    else
      return Usage();
  }
  if (argc - i != 2 || passes < 1) return Usage();
  bench::SetUpUser(european, references);
  const u16 input = Utf8ToUtf16(argv[i]), output = Utf8ToUtf16(argv[i + 1]);
  return bench::RunConversions(passes, [&] { return ConvertOnce(input, output, references); });
}
