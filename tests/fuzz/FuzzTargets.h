// The bodies of the fuzz targets: one per entry point that reads bytes from outside the
// program. Each <Name>Fuzz.cpp defines its body and, in the fuzzing build (clang, libFuzzer),
// the libFuzzer entry that calls it; the ordinary test build compiles the same bodies into
// the test that replays tests/fuzz/regressions/<Name>/, so an input that once found a fault
// is run again by every test run.
//
// A body returns normally for every input; a fault shows as a sanitizer report, an uncaught
// exception or an abort from a broken property (FuzzCheck).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace moravex::fuzz {

// A statement's bytes as a ".csv" or ".txt" file in one of the input encodings: loaded,
// scanned again with other options, saved as QFX.
void TextRoadFuzz(std::string_view bytes);
// A statement's bytes split into lines piece by piece, into a list and a line block, checked
// against the whole text decoded and split.
void StatementLinesFuzz(std::string_view bytes);
// The line block's packing: bytes packed and unpacked, and bytes unpacked as damaged ones.
void LinePackingFuzz(std::string_view bytes);
// The bank directory file: decoded, split into lines, each line read.
void BankDirectoryLineFuzz(std::string_view bytes);
// A settings file: loaded, written and read back.
void IniFileFuzz(std::string_view bytes);
// An OFX or QFX file read back into the statement model.
void OFXReaderFuzz(std::string_view bytes);
// Records of a binary workbook, cut into CONTINUE records, read as strings and bytes.
void BiffStringsFuzz(std::string_view bytes);
// Records of a workbook's globals and of one sheet decoded into the workbook model's tables
// and cell store, then read back.
void ModelRecordsFuzz(std::string_view bytes);
// Formula text in A1, R1C1 or SpreadsheetML form read into tokens, written back and read again.
void FormulaTextFuzz(std::string_view bytes);
// BIFF8 formula token bytes decoded and written as text, and the NAME, ARRAY, TABLE, FORMULA
// and SHRFMLA records that carry them, alone or as one sheet's formula records.
void FormulaRecordsFuzz(std::string_view bytes);
// A value rendered through a number-format string as a cell displays it.
void NumberFormatFuzz(std::string_view bytes);
// A binary workbook's record stream loaded substream by substream into the workbook.
void WorkbookStreamFuzz(std::string_view bytes);
// A compound file opened, every directory entry selected by name and by path, read whole.
void CompoundFileFuzz(std::string_view bytes);
// A record stream as the "Workbook" stream of a compound file, opened by the workbook
// object and saved as delimited text.
void RecordLoaderFuzz(std::string_view bytes);
// A ZIP archive listed, every entry opened by name and read to its end.
void ZipReaderFuzz(std::string_view bytes);
// An XML part walked to its end: attributes and namespaces looked up, elements skipped,
// read as text and rebuilt as XML.
void XmlReaderFuzz(std::string_view bytes);
// A workbook package: content types, the relationships of the package and of every part,
// and every part read by its part name.
void PackageReaderFuzz(std::string_view bytes);
// Bytes opened by the workbook object with automatic detection and saved as delimited text.
void XlsxOpenFuzz(std::string_view bytes);
// A row's content read with plain cells taken from the part's bytes and through the general
// reading: both give the same cells.
void XlsxCellScanFuzz(std::string_view bytes);
// A FILEPASS record's engine made and its password checked, then record bodies decoded.
void FilePassFuzz(std::string_view bytes);
// An encrypted package's "EncryptionInfo" stream read as the standard or agile descriptor.
void EncryptionInfoFuzz(std::string_view bytes);
// Random editing operations on a small new workbook, then saved as delimited text.
void WorkbookEditingFuzz(std::string_view bytes);
// A sheet's merged areas and page breaks added as a file lists them, checked against adding
// them one at a time.
void SheetListsFuzz(std::string_view bytes);
// The older workbook formats, the first byte picking the road: Excel 2-5 formula tokens
// converted to BIFF8, or an Excel 5/95 "Book" stream opened and saved as delimited text.
void OlderFormatsFuzz(std::string_view bytes);

// Aborts with the broken property when it does not hold: the fuzzer keeps the input, and
// the replay test dies on it.
inline void FuzzCheck(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// Writes bytes to a file of the given name in a folder of this process (made on first use,
// removed at exit) and returns its path; the entry points under test read files.
std::filesystem::path ScratchFile(const std::string& name, std::string_view bytes);

}  // namespace moravex::fuzz

// The libFuzzer entry of one target, compiled only into the fuzzing build.
#ifdef MORAVEX_FUZZ_ENTRY
#define MORAVEX_FUZZ_TARGET(body)                                           \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    body(std::string_view(reinterpret_cast<const char*>(data), size));      \
    return 0;                                                               \
  }
#else
#define MORAVEX_FUZZ_TARGET(body)
#endif
