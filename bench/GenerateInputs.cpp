// Writes the generated files of the whole-process benchmark (bench/whole_process.py), the
// same bytes at every run:
//
//   bench_GenerateInputs bank us|eu|de ROWS FILE     a checking-account statement CSV whose
//                                                    descriptions read as banks write them;
//                                                    de: the European rows under a German
//                                                    bank's titles
//   bench_GenerateInputs bank de-dates|eu-dates ROWS FILE
//                                                    a German bank's four-column export,
//                                                    descriptions in mixed case with days,
//                                                    times and IBANs in them; eu-dates: the
//                                                    same rows under English titles
//   bench_GenerateInputs bank-workbook-csv ROWS FILE the same rows as an eight-column
//                                                    workbook statement in CSV, for a
//                                                    spreadsheet program to convert
//   bench_GenerateInputs figures us|eu|de|de-dates|eu-dates FILE
//                                                    prints how varied a statement CSV's
//                                                    descriptions are and how many payees
//                                                    the converter derives from it
//   bench_GenerateInputs statement us|eu ROWS FILE   the statement of 16 description
//                                                    templates (the earlier benchmark file)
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
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "BankStatement.h"
#include "GermanStatement.h"
#include "GeneratedStatement.h"
#include "OlderStatementWorkbook.h"
#include "XlsStatementWorkbook.h"
#include "XlsxStatementWorkbook.h"
#include "QfxDriver.h"
#include "platform/Encoding.h"

using namespace moravex;

namespace {

// The fields of one CSV line; quoted fields lose their quotes ("" is a quote).
std::vector<std::string> SplitCsvLine(std::string_view line, char sep) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == sep && !quoted) {
      fields.emplace_back();
    } else if (c != '\r' || quoted) {
      fields.back() += c;
    }
  }
  return fields;
}

// Each line's description: the "Description" (German: "Verwendungszweck") column, or an
// older file's "Payee" and "Memo" together.
std::vector<std::string> Descriptions(const std::string& text, char sep) {
  std::vector<std::string> result;
  size_t at = text.find('\n');
  const std::vector<std::string> titles = SplitCsvLine(std::string_view(text).substr(0, at), sep);
  std::vector<size_t> columns;
  for (size_t c = 0; c < titles.size(); ++c)
    if (titles[c] == "Description" || titles[c] == "Verwendungszweck" || titles[c] == "Payee" || titles[c] == "Memo")
      columns.push_back(c);
  while (at != std::string::npos && at + 1 < text.size()) {
    const size_t end = text.find('\n', at + 1);
    const std::vector<std::string> fields =
        SplitCsvLine(std::string_view(text).substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1), sep);
    std::string d;
    for (size_t c : columns)
      if (c < fields.size()) d += (d.empty() ? "" : " ") + fields[c];
    result.push_back(std::move(d));
    at = end;
  }
  return result;
}

// The payees the converter derives from the file, as the window loads it.
size_t DerivedPayees(const char* file, bool european) {
  bench::SetUpUser(european);
  TStatementConverter converter;
  converter.ShowCSVFile(Utf8ToUtf16(file), TLoadOptions{});
  std::unordered_set<u16> payees;
  for (const auto& t : converter.transactions) payees.emplace(t->Payee());
  TParsedAccount::ClearRegistry();
  converter.ClearTransactions();
  return payees.size();
}

// The German export's rows: under German titles ("de-dates") or English ones ("eu-dates").
bool GermanExport(const char* layout) {
  return std::strcmp(layout, "de-dates") == 0 || std::strcmp(layout, "eu-dates") == 0;
}

// The European conventions: "eu", "de" (the same under German titles), and the German export.
bool European(const char* layout) {
  return std::strcmp(layout, "eu") == 0 || std::strcmp(layout, "de") == 0 || GermanExport(layout);
}

int PrintFigures(const char* layout, const char* file) {
  const bool european = European(layout);
  std::FILE* in = std::fopen(file, "rb");
  if (in == nullptr) return 1;
  std::string text;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  std::fclose(in);
  const std::vector<std::string> descriptions = Descriptions(text, european ? ';' : ',');
  const bench::TVariety variety = bench::DescriptionVariety(descriptions);
  size_t payees = 0;
  try {
    payees = DerivedPayees(file, european);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the converter failed: %s\n", e.what());
    return 1;
  }
  std::printf("rows %zu distinct %.4f distinct-without-digits %.4f payees %zu\n", descriptions.size(),
              variety.Distinct, variety.DistinctWithoutDigits, payees);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr,
                 "usage: bench_GenerateInputs bank us|eu|de|de-dates|eu-dates ROWS FILE | statement us|eu ROWS FILE |\n"
                 "       bench_GenerateInputs figures us|eu|de|de-dates|eu-dates FILE |\n"
                 "       bench_GenerateInputs bank-workbook-csv|workbook-csv|xls|xlsx|biff5|biff2 ROWS FILE\n");
    return 2;
  };
  if (argc < 4) return usage();
  const std::string kind = argv[1];
  if (kind == "figures" && argc == 4) return PrintFigures(argv[2], argv[3]);
  std::string bytes;
  if (kind == "bank" && argc == 5 && GermanExport(argv[2])) {
    const bool german = std::strcmp(argv[2], "de-dates") == 0;
    bytes = bench::MakeGermanStatement(std::atoi(argv[3]),
                                       german ? bench::kGermanExportTitles : bench::kGermanExportEnglishTitles);
  } else if (kind == "bank" && argc == 5) {
    const bool eu = European(argv[2]);
    const bool german = std::strcmp(argv[2], "de") == 0;
    bytes = bench::MakeBankStatement(std::atoi(argv[3]), eu ? bench::kEuropeanLayout : bench::kUsLayout,
                                     german ? bench::kGermanBankTitles : bench::kEnglishBankTitles);
  } else if (kind == "bank-workbook-csv" && argc == 4) {
    bytes = bench::MakeBankWorkbookCsv(std::atoi(argv[2]));
  } else if (kind == "statement" && argc == 5) {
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
