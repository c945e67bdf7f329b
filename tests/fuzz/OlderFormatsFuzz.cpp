// The older workbook formats from outside. The first byte picks the road:
//   0  formula tokens of Excel 2 to 5: the second byte picks the version (2 to 5), 3-D
//      references and the string form; the rest is a record body with its token count at 0
//      and its tokens at 2, converted to BIFF8. The conversion fails only with the readers'
//      errors, and a converted body's count word gives the converted tokens.
//   1  an Excel 5/95 record stream as the "Book" stream of a compound file, opened and saved
//      as delimited text (ContainerRoad.h says what must hold).
//   2, 3  a bare record stream, an Excel 2-4 worksheet file or a Pocket Excel workbook
//      (ContainerRoad.h). The sound streams of tests/fuzz/corpus/OlderBareStreams, which the
//      loaders' tests open, are the seeds of these roads behind a road byte.
#include <cstdint>

#include "ContainerRoad.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/ExternSheetList.h"

namespace moravex::fuzz {

namespace {

void TokenRoad(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto options = static_cast<uint8_t>(bytes[0]);
  bytes.remove_prefix(1);
  TExternSheetList sheets;
  TExternSheetInFileList inFile;
  inFile.Add(u"\x02");
  inFile.Add(u"\x01" u"book.xls");
  inFile.Add(u"\x01:addin");
  TBiff5FormulaSource source;
  source.ExternSheets = &sheets;
  source.InFileSheets = (options & 0x10) != 0 ? &inFile : nullptr;
  source.Version = 2 + (options & 0x03);
  source.ThreeD = (options & 0x04) != 0;
  source.StringForm = (options & 0x08) != 0 ? 2 : 1;
  source.CodePage = TVadEncoding{(options & 0x20) != 0 ? 932 : 1252};
  const TBytes body(bytes.begin(), bytes.end());
  try {
    const TBytes converted = TBiff5FormulaConverter::ConvertRecordBody(body, 0, 2, source);
    FuzzCheck(converted.size() >= 2, "a converted body keeps its count word");
    const size_t count = converted[0] | (converted[1] << 8);
    FuzzCheck(count <= converted.size() - 2, "the token count lies inside the converted body");
  } catch (const EVevoZedException&) {
  } catch (const ERangeError&) {
  }
}

}  // namespace

void OlderFormatsFuzz(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto road = static_cast<uint8_t>(bytes[0]);
  bytes.remove_prefix(1);
  switch (road % 4) {
    case 0: TokenRoad(bytes); break;
    case 1: OpenStreamAndExport(u"Book", bytes); break;
    default: OpenBareStreamAndExport(bytes); break;
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::OlderFormatsFuzz)
