// A workbook package written by the bench with zlib from its sheets' cells and its defined
// names, for the benchmarks whose cost lies in the shape of a workbook (how many sheets, how
// many names) rather than in a statement's cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "XlsxStatementWorkbook.h"

namespace moravex::bench {

// sheetData[k] is the content of sheet k + 1's sheetData element (its rows), its name
// "S<k + 1>"; definedNames, when not empty, the definedName elements of the workbook.
inline std::string BookPackage(const std::vector<std::string>& sheetData, std::string_view definedNames = {}) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string rel = ns + "officeDocument/2006/relationships/";
  const std::string main = ns + "spreadsheetml/2006/main";
  const std::string part = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  std::string types = head + "<Types xmlns=\"" + ns + "package/2006/content-types\">" +
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + part + "sheet.main+xml\"/>";
  std::string sheets, rels;
  std::vector<std::pair<std::string, std::string>> parts;
  for (size_t k = 0; k < sheetData.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n + ".xml\" ContentType=\"" + part + "worksheet+xml\"/>";
    sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                       head + "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheetData[k] + "</sheetData></worksheet>");
  }
  std::string book = head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + ns +
                     "officeDocument/2006/relationships\"><sheets>" + sheets + "</sheets>";
  if (!definedNames.empty()) book += "<definedNames>" + std::string(definedNames) + "</definedNames>";
  book += "</workbook>";
  parts.insert(parts.begin(),
               {{"[Content_Types].xml", types + "</Types>"},
                {"_rels/.rels", head + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" +
                                    "<Relationship Id=\"rId1\" Type=\"" + rel +
                                    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                {"xl/workbook.xml", std::move(book)},
                {"xl/_rels/workbook.xml.rels",
                 head + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" + rels + "</Relationships>"}});
  return ZipArchive(parts);
}

// A row of one number cell, A<row> = value.
inline std::string NumberRow(int row, int value) {
  const std::string r = std::to_string(row);
  return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(value) + "</v></c></row>";
}

}  // namespace moravex::bench
