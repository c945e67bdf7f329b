// A workbook object that records which opener saw the stream at which position, for the
// tests of the detection order; each opener then does what the real one does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/api/XlsFile.h"

namespace moravex::testing {

class TTracingXlsFile : public TXlsFile {
 public:
  std::vector<std::pair<std::string, int64_t>> Tries;

 protected:
  bool OpenXls(TStream& s, bool avoid, int encoding, bool newFile) override {
    Tries.emplace_back("xls", s.Position());
    return TXlsFile::OpenXls(s, avoid, encoding, newFile);
  }
  bool OpenXlsx(TStream& s, bool avoid) override {
    Tries.emplace_back("xlsx", s.Position());
    return TXlsFile::OpenXlsx(s, avoid);
  }
  bool OpenPxl(TStream& s, bool avoid) override {
    Tries.emplace_back("pxl", s.Position());
    return TXlsFile::OpenPxl(s, avoid);
  }
};

}  // namespace moravex::testing
