// A bank statement as an XLSX package on disk, for the benchmarks of the XLSX road: a
// header line and `rows` - 1 statement lines of 10 columns (two dates under a date style,
// five texts held as shared strings, a reference number, the amount and the running
// balance), the same lines as the binary-workbook benchmark's.
//
// The package is what a user would bring: LibreOffice headless writes it from a CSV the
// bench generates, and it is kept in the temporary folder under a name that holds the row
// count, since the conversion takes a while. Where LibreOffice is missing, the bench
// writes an equivalent package itself with zlib (the same cells, shared strings and date
// style, the sheet's XML laid out as LibreOffice lays it out), so the figures stay close.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GeneratedStatement.h"
#include "XlsStatementWorkbook.h"

namespace moravex::bench {

constexpr int kXlsxColumns = 10;

inline const char* const kXlsxTitles[kXlsxColumns] = {"Date", "Posted",  "Payee",   "Description", "Category",
                                                      "Ref",  "Amount", "Balance", "Currency",    "Type"};

// One cell's content as the writers need it: a serial day under the date style, a number
// in its shortest decimal text, or a text.
struct TStatementCell {
  enum TKind { kDate, kNumber, kText } Kind;
  std::string Value;  // the day or number as decimal text, or the text itself
};

// Calls visit(row, cells) for each statement line (rows 1 .. rows - 1; row 0 is the header).
template <class F>
void ForEachStatementLine(int rows, F&& visit) {
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  std::vector<TStatementCell> cells(kXlsxColumns);
  // Numbers as a spreadsheet writes them: no trailing zeros of the cents.
  const auto number = [](int64_t cents) {
    std::string s = Cents(cents);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  };
  for (int r = 1; r < rows; ++r) {
    const TStatementLine line = MakeLine(r, seed);
    balance += line.Cents;
    cells[0] = {TStatementCell::kDate, std::to_string(line.Day)};
    cells[1] = {TStatementCell::kDate, std::to_string(line.Day + 1)};
    cells[2] = {TStatementCell::kText, line.Payee};
    cells[3] = {TStatementCell::kText, line.Memo};
    cells[4] = {TStatementCell::kText, line.Category};
    cells[5] = {TStatementCell::kNumber, std::to_string(r)};
    cells[6] = {TStatementCell::kNumber, number(line.Cents)};
    cells[7] = {TStatementCell::kNumber, number(balance)};
    cells[8] = {TStatementCell::kText, "USD"};
    cells[9] = {TStatementCell::kText, line.Type};
    visit(r, cells);
  }
}

// yyyy-mm-dd of a serial day (day 1 is 1900-01-01; the statement's days are far past the
// 1900 leap-year slot, so the days since 1899-12-30 are plain civil days).
inline std::string IsoDate(int32_t serial) {
  // Days since 1970-01-01, then the civil date (proleptic Gregorian).
  int64_t z = serial - 25569 + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::string s = std::to_string(year) + '-';
  AppendTwoDigits(s, month);
  s += '-';
  AppendTwoDigits(s, day);
  return s;
}

// The statement as CSV for LibreOffice's import: dates as yyyy-mm-dd, texts quoted when
// they hold a comma.
inline std::string StatementCsv(int rows) {
  std::string s;
  s.reserve(static_cast<size_t>(rows) * 120);
  for (int c = 0; c < kXlsxColumns; ++c) {
    if (c > 0) s += ',';
    s += kXlsxTitles[c];
  }
  s += '\n';
  ForEachStatementLine(rows, [&s](int, const std::vector<TStatementCell>& cells) {
    for (int c = 0; c < kXlsxColumns; ++c) {
      if (c > 0) s += ',';
      const TStatementCell& cell = cells[c];
      if (cell.Kind == TStatementCell::kDate)
        s += IsoDate(std::stoi(cell.Value));
      else if (cell.Value.find_first_of(",\"") != std::string::npos)
        s += '"' + cell.Value + '"';  // the statement's texts hold no quote of their own
      else
        s += cell.Value;
    }
    s += '\n';
  });
  return s;
}

// ---- The package written by the bench itself -------------------------------------------

inline void AppendXmlEscaped(std::string& s, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
}

class TSharedStringTable {
 public:
  size_t Index(const std::string& text) {
    ++FTotal;
    auto [it, added] = FIndex.emplace(text, FTexts.size());
    if (added) FTexts.push_back(text);
    return it->second;
  }
  std::string Xml() const {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
        std::to_string(FTotal) + "\" uniqueCount=\"" + std::to_string(FTexts.size()) + "\">";
    for (const std::string& t : FTexts) {
      s += "<si><t xml:space=\"preserve\">";
      AppendXmlEscaped(s, t);
      s += "</t></si>";
    }
    return s + "</sst>";
  }

 private:
  std::vector<std::string> FTexts;
  std::unordered_map<std::string, size_t> FIndex;
  size_t FTotal = 0;
};

// The worksheet XML, each row and cell written with the attributes LibreOffice writes, so
// its size per cell is that of a LibreOffice file.
inline std::string StatementSheetXml(int rows, TSharedStringTable& sst) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetPr filterMode=\"false\"><pageSetUpPr fitToPage=\"false\"/></sheetPr><dimension ref=\"A1:J" +
      std::to_string(rows) +
      "\"/><sheetViews><sheetView tabSelected=\"true\" workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"12.8\"/><sheetData>";
  s.reserve(static_cast<size_t>(rows) * 480);
  const auto row = [&s](int r) {
    s += "<row r=\"" + std::to_string(r + 1) +
         "\" customFormat=\"false\" ht=\"12.8\" hidden=\"false\" customHeight=\"false\" outlineLevel=\"0\" "
         "collapsed=\"false\">";
  };
  const auto cell = [&s](int r, int c, const char* style, const char* type, const std::string& value) {
    s += "<c r=\"";
    s += static_cast<char>('A' + c);
    s += std::to_string(r + 1) + "\" s=\"" + style + "\" t=\"" + type + "\"><v>" + value + "</v></c>";
  };
  row(0);
  for (int c = 0; c < kXlsxColumns; ++c) cell(0, c, "0", "s", std::to_string(sst.Index(kXlsxTitles[c])));
  s += "</row>";
  ForEachStatementLine(rows, [&](int r, const std::vector<TStatementCell>& cells) {
    row(r);
    for (int c = 0; c < kXlsxColumns; ++c) {
      const TStatementCell& v = cells[c];
      if (v.Kind == TStatementCell::kText)
        cell(r, c, "0", "s", std::to_string(sst.Index(v.Value)));
      else
        cell(r, c, v.Kind == TStatementCell::kDate ? "1" : "0", "n", v.Value);
    }
    s += "</row>";
  });
  return s + "</sheetData></worksheet>";
}

inline std::string StatementStylesXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"General\"/>"
         "<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
         "<fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"2\"><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"true\"/>"
         "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// A ZIP archive of deflated entries (stored ones when stored), in the order given.
inline std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries, bool stored = false) {
  TBytesOut zip, directory;
  for (const auto& [name, data] : entries) {
    std::string packed;
    if (stored) {
      packed = data;
    } else {
      z_stream z{};
      if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
      packed.assign(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      z.avail_in = static_cast<uInt>(data.size());
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      const int done = deflate(&z, Z_FINISH);
      packed.resize(z.total_out);
      deflateEnd(&z);
      if (done != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    }
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const uint32_t offset = static_cast<uint32_t>(zip.Bytes.size());
    // Plain copies: clang 14 lets no lambda name a structured binding.
    const uint32_t dataSize = static_cast<uint32_t>(data.size()), nameSize = static_cast<uint32_t>(name.size());
    const auto common = [&](TBytesOut& b) {
      b.U16(20);  // version needed
      b.U16(0);   // flags
      b.U16(stored ? 0 : 8);
      b.U16(0);   // time
      b.U16(0x21);  // 1980-01-01
      b.U32(crc);
      b.U32(static_cast<uint32_t>(packed.size()));
      b.U32(dataSize);
      b.U16(nameSize);
      b.U16(0);  // extra field
    };
    zip.U32(0x04034B50);
    common(zip);
    zip.Text(name);
    zip.Text(packed);
    directory.U32(0x02014B50);
    directory.U16(20);  // made by
    common(directory);
    directory.U16(0);  // comment
    directory.U16(0);  // disk
    directory.U16(0);  // internal attributes
    directory.U32(0);  // external attributes
    directory.U32(offset);
    directory.Text(name);
  }
  const uint32_t start = static_cast<uint32_t>(zip.Bytes.size());
  zip.Text(directory.Bytes);
  zip.U32(0x06054B50);
  zip.U16(0);
  zip.U16(0);
  zip.U16(static_cast<uint32_t>(entries.size()));
  zip.U16(static_cast<uint32_t>(entries.size()));
  zip.U32(static_cast<uint32_t>(directory.Bytes.size()));
  zip.U32(start);
  zip.U16(0);
  return zip.Bytes;
}

// The statement package; sheetTail, when given, is put into the sheet's root after its
// cells, stored leaves every part uncompressed, and rootAttributes (each with a blank before
// it) go into the sheet's root tag after its own.
inline std::string OwnStatementPackage(int rows, std::string_view sheetTail = {}, bool stored = false,
                                       std::string_view rootAttributes = {}) {
  TSharedStringTable sst;
  std::string sheet = StatementSheetXml(rows, sst);
  sheet.insert(sheet.size() - std::string_view("</worksheet>").size(), sheetTail);
  sheet.insert(sheet.find("><sheetPr"), rootAttributes);
  const std::string ns = "http://schemas.openxmlformats.org/";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string rel = ns + "officeDocument/2006/relationships/";
  const std::string part = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  return ZipArchive({
      {"[Content_Types].xml",
       head + "<Types xmlns=\"" + ns + "package/2006/content-types\">" +
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + part + "sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + part + "worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + part + "styles+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + part + "sharedStrings+xml\"/></Types>"},
      {"_rels/.rels", head + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" +
                          "<Relationship Id=\"rId1\" Type=\"" + rel +
                          "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", head + "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                              "officeDocument/2006/relationships\"><bookViews><workbookView activeTab=\"0\"/>"
                              "</bookViews><sheets><sheet name=\"Statement\" sheetId=\"1\" r:id=\"rId2\"/>"
                              "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       head + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" + "<Relationship Id=\"rId1\" Type=\"" +
           rel + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
           "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/styles.xml", StatementStylesXml()},
      {"xl/worksheets/sheet1.xml", std::move(sheet)},
      {"xl/sharedStrings.xml", sst.Xml()},
  }, stored);
}

// ---- The package on disk ----------------------------------------------------------------

struct TStatementPackage {
  std::filesystem::path Path;
  bool ByLibreOffice = false;  // else written by the bench itself
};

inline bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // A run stopped halfway must not leave a cut file behind under the cached name.
  const std::filesystem::path partial = path.string() + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  return !ec;
}

// The LibreOffice program: MORAVEX_SOFFICE, else soffice on the PATH; an empty
// MORAVEX_SOFFICE turns LibreOffice off, for a run on the bench's own package.
inline std::string LibreOfficeProgram() {
  const char* office = std::getenv("MORAVEX_SOFFICE");
  return office != nullptr ? office : "soffice";
}

// LibreOffice headless turns the CSV into an XLSX package at target. A profile folder of
// its own keeps it apart from any office already running, which would otherwise take the
// job or refuse it. False when it is missing or fails.
inline bool ConvertWithLibreOffice(int rows, const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string program = LibreOfficeProgram();
  const fs::path work = fs::temp_directory_path() / ("moravex-xlsx-road-lo-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "out", ec);
  const fs::path csv = work / "statement.csv";
  if (ec || !WriteFileAtomically(csv, StatementCsv(rows))) return false;
  // Columns: the two dates as year-month-day (5), the texts as text (2), the numbers as
  // standard (1); 1033 reads the numbers with a decimal point.
  const std::string command = "'" + program + "' -env:UserInstallation=file://" + (work / "profile").string() +
                              " --headless --infilter='CSV:44,34,76,1,1/5/2/5/3/2/4/2/5/2/6/1/7/1/8/1/9/2/10/2,"
                              "1033' --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir '" +
                              (work / "out").string() + "' '" + csv.string() + "' >/dev/null 2>&1";
  const bool converted = std::system(command.c_str()) == 0 && fs::exists(work / "out" / "statement.xlsx");
  if (converted) fs::rename(work / "out" / "statement.xlsx", target, ec);
  fs::remove_all(work, ec);
  return converted && !ec;
}

// The statement package of `rows` rows, made on the first call of a machine and then
// taken from the temporary folder.
inline TStatementPackage StatementPackage(int rows) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path();
  const std::string stem = "moravex-xlsx-road-" + std::to_string(rows);
  TStatementPackage package{folder / (stem + "-libreoffice.xlsx"), true};
  if (!LibreOfficeProgram().empty() && (fs::exists(package.Path) || ConvertWithLibreOffice(rows, package.Path)))
    return package;
  package = {folder / (stem + "-own.xlsx"), false};
  if (!fs::exists(package.Path) && !WriteFileAtomically(package.Path, OwnStatementPackage(rows)))
    throw std::runtime_error("cannot write " + package.Path.string());
  return package;
}

}  // namespace moravex::bench
