// Writes the generated files of the whole-process benchmark (bench/whole_process.py), the
// same bytes at every run:
//
//   bench_GenerateInputs statement us|eu ROWS FILE   a checking-account statement CSV
//   bench_GenerateInputs workbook-csv ROWS FILE      the workbook statement as CSV, for a
//                                                    spreadsheet program to convert
//   bench_GenerateInputs xls ROWS FILE               the workbook statement as .xls (BIFF8)
//   bench_GenerateInputs xlsx ROWS FILE              the workbook statement as .xlsx
//   bench_GenerateInputs biff5|biff2 ROWS FILE       the older-format statement sheet as an
//                                                    Excel 5 workbook or Excel 2 worksheet
//
// ROWS counts the statement lines (workbooks: the header included, as their benchmarks do).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GeneratedStatement.h"
#include "OlderStatementWorkbook.h"
#include "XlsStatementWorkbook.h"
#include "XlsxStatementWorkbook.h"

using namespace moravex;

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr, "usage: bench_GenerateInputs statement us|eu ROWS FILE | workbook-csv|xls|xlsx|biff5|biff2 ROWS FILE\n");
    return 2;
  };
  if (argc < 4) return usage();
  const std::string kind = argv[1];
  std::string bytes;
  if (kind == "statement" && argc == 5) {
    const bool eu = std::strcmp(argv[2], "eu") == 0;
    bytes = bench::MakeStatement(std::atoi(argv[3]), true, "\r\n", eu ? bench::kEuropeanLayout : bench::kUsLayout);
  } else if (argc == 4 && kind == "workbook-csv") {
    bytes = bench::StatementCsv(std::atoi(argv[2]));
  } else if (argc == 4 && kind == "xls") {
    bytes = bench::StatementWorkbook(std::atoi(argv[2]));
  } else if (argc == 4 && kind == "xlsx") {
    bytes = bench::OwnStatementPackage(std::atoi(argv[2]));
  } else if (argc == 4 && kind == "biff5") {
    bytes = bench::Biff5StatementWorkbook(std::atoi(argv[2]));
  } else if (argc == 4 && kind == "biff2") {
    bytes = bench::Biff2StatementWorksheet(std::atoi(argv[2]));
  } else {
    return usage();
  }
  if (!bench::WriteFileAtomically(argv[argc - 1], bytes)) {
    std::fprintf(stderr, "cannot write %s\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
