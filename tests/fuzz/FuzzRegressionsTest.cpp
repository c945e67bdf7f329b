// Replays every input that once made a fuzz target fail, so a fault the fuzzer found stays
// mended: tests/fuzz/regressions/<Name>/ holds the inputs of target <Name>. The empty input
// runs too, so every body is seen to build and run even before it has regressions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace moravex::fuzz {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TFuzzTarget {
  const char* Name;  // its folder under regressions/
  void (*Run)(std::string_view bytes);
};

// Every target of tests/fuzz/: a new target is added here too.
constexpr TFuzzTarget kFuzzTargets[] = {
    {"TextRoad", TextRoadFuzz},
    {"StatementLines", StatementLinesFuzz},
    {"LinePacking", LinePackingFuzz},
    {"BankDirectoryLine", BankDirectoryLineFuzz},
    {"IniFile", IniFileFuzz},
    {"OFXReader", OFXReaderFuzz},
    {"BiffStrings", BiffStringsFuzz},
    {"ModelRecords", ModelRecordsFuzz},
    {"FormulaText", FormulaTextFuzz},
    {"FormulaRecords", FormulaRecordsFuzz},
    {"NumberFormat", NumberFormatFuzz},
    {"WorkbookStream", WorkbookStreamFuzz},
    {"CompoundFile", CompoundFileFuzz},
    {"RecordLoader", RecordLoaderFuzz},
    {"ZipReader", ZipReaderFuzz},
    {"XmlReader", XmlReaderFuzz},
    {"PackageReader", PackageReaderFuzz},
    {"XlsxOpen", XlsxOpenFuzz},
    {"XlsxCellScan", XlsxCellScanFuzz},
    {"FilePass", FilePassFuzz},
    {"EncryptionInfo", EncryptionInfoFuzz},
    {"WorkbookEditing", WorkbookEditingFuzz},
    {"SheetLists", SheetListsFuzz},
    {"OlderFormats", OlderFormatsFuzz},
};

void PrintTo(const TFuzzTarget& t, std::ostream* os) { *os << t.Name; }

class FuzzRegressionsTest : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzRegressionsTest, EveryRegressionInputRunsClean) {
  const TFuzzTarget target = GetParam();
  target.Run({});
  // The committed seed corpus of a target (tests/fuzz/corpus/<Name>/) runs too.
  const fs::path regressions(MORAVEX_FUZZ_REGRESSIONS);
  std::vector<fs::path> inputs;
  for (const fs::path& dir : {regressions / target.Name, regressions.parent_path() / "corpus" / target.Name})
    if (fs::is_directory(dir))
      for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().front() != '.') inputs.push_back(e.path());
  for (const fs::path& p : inputs) {
    SCOPED_TRACE(p.string());
    target.Run(ReadAll(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionsTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace moravex::fuzz
