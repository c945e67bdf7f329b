// The content of a row read by the cell reader twice (spreadsheet/xlsx/XlsxCellScanTwins.h):
// with the plain cells taken straight from the part's bytes, and with every cell sent
// through the general reading. Both must give the same cells, formats, columns and failure.
//
// The second reading differs from the first only by an attribute nobody reads, so inputs
// where adding it changes more are passed over: a "<c" inside a quoted value, a comment,
// CDATA or a processing instruction (its text would change), a "<" inside a tag or a "/"
// that neither opens an end tag nor closes an empty one (the attribute lands inside the
// damage, which the reader then reports otherwise), and tags with so many attributes that
// one more changes which of them count.
#include <string>

#include "FuzzTargets.h"
#include "spreadsheet/xlsx/XlsxCellScanTwins.h"

namespace moravex::fuzz {

namespace {

// Whether adding an attribute to every "<c" tag changes nothing but that attribute.
bool TwinsComparable(std::string_view row) {
  if (row.find("<!") != std::string_view::npos || row.find("<?") != std::string_view::npos) return false;
  bool inTag = false;
  char quote = 0;
  int attributes = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quote != 0) {
      if (c == '<') return false;
      if (c == quote) quote = 0;
    } else if (inTag) {
      if (c == '<') return false;
      if (c == '/' && row[i - 1] != '<' && (i + 1 == row.size() || row[i + 1] != '>')) return false;
      if (c == '"' || c == '\'') quote = c;
      if (c == '=' && ++attributes >= 8) return false;
      if (c == '>') inTag = false;
    } else if (c == '<') {
      inTag = true;
      attributes = 0;
    }
  }
  return true;
}

}  // namespace

void XlsxCellScanFuzz(std::string_view bytes) {
  if (!TwinsComparable(bytes)) return;
  const std::string xml = xlsxtest::Sheet("<row r=\"1\">" + std::string(bytes) + "</row>");
  const std::string plain = xlsxtest::ReadCells(xml, 2, 8);
  const std::string general = xlsxtest::ReadCells(xlsxtest::ThroughGeneralReading(xml), 2, 8);
  if (plain != general) std::fprintf(stderr, "plain:   %s\ngeneral: %s\n", plain.c_str(), general.c_str());
  FuzzCheck(plain == general, "plain cells read as the general reading reads them");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::XlsxCellScanFuzz)
