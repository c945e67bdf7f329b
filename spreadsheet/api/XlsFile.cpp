#include "spreadsheet/api/XlsFile.h"

#include <algorithm>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {

namespace {

bool NeedsQuotes(u16v Text, char16_t Delimiter) {
  for (char16_t c : Text)
    if (c == Delimiter || c == u'"' || c == u'\r' || c == u'\n') return true;
  return false;
}

void AppendField(u16& Out, u16v Text, char16_t Delimiter) {
  if (!NeedsQuotes(Text, Delimiter)) {
    Out += Text;
    return;
  }
  Out += u'"';
  for (char16_t c : Text) {
    if (c == u'"') Out += u'"';
    Out += c;
  }
  Out += u'"';
}

}  // namespace

void TXlsFile::Open(u16v FileName, [[maybe_unused]] TFileFormats FileFormat) {
  // Whatever was loaded before is gone once another open is tried.
  FActiveSheet.clear();
  FLoaded = false;
  throw EVevoZedException("This build of Moravex cannot read Excel workbooks yet: " +
                          Utf16ToUtf8(FileName));
}

void TXlsFile::Save(std::string& Stream, TFileFormats FileFormat, char16_t Delimiter,
                    int CodePage) {
  if (!FLoaded) throw EVevoZedException("No workbook is open.");
  if (FileFormat != TFileFormats::Text)
    throw EVevoZedException("Only the delimited-text export is available.");
  size_t columns = 0;
  for (const auto& row : FActiveSheet) columns = std::max(columns, row.size());
  u16 text;
  for (const auto& row : FActiveSheet) {
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) text += Delimiter;
      if (c < row.size()) AppendField(text, row[c], Delimiter);
    }
    text += u'\n';
  }
  // Encoded before anything is appended, so a code page that cannot be written leaves the
  // stream as it was.
  std::string bytes = EncodeText(text, CodePage);
  if (Stream.empty()) Stream += BomOf(CodePage);
  Stream += bytes;
}

void TXlsFile::Save(u16v FileName, TFileFormats FileFormat, char16_t Delimiter, int CodePage) {
  std::string bytes;
  Save(bytes, FileFormat, Delimiter, CodePage);
  WriteFileAtomic(std::filesystem::path(Utf16ToUtf8(FileName)), bytes);
}

}  // namespace moravex
