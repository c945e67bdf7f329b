// Small workbook packages for the tests of the package reader object: a content-type
// table, relationship parts and any parts a test needs, zipped with the test ZIP builder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/zip/ZipBuilder.h"

namespace moravex::oxtest {

inline const std::string TransitionalMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string TransitionalRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string StrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline const std::string StrictRels = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline const std::string WorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

struct TRel {
  std::string Id, Type, Target;  // Type without the vocabulary's relationship root
};

inline std::string Rels(const std::vector<TRel>& rels, const std::string& root = TransitionalRels) {
  std::string xml =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const TRel& r : rels)
    xml += "<Relationship Id=\"" + r.Id + "\" Type=\"" + root + "/" + r.Type + "\" Target=\"" + r.Target + "\"/>";
  return xml + "</Relationships>";
}

// A package: the workbook part xl/workbook.xml with the given XML and content type, the
// package relationship to it, the workbook's relationships and further parts.
struct TPackage {
  std::string WorkbookXml = "<workbook xmlns=\"" + TransitionalMain + "\"/>";
  std::string WorkbookContentType = WorkbookType;
  std::string RelsRoot = TransitionalRels;
  std::vector<TRel> WorkbookRels;
  std::vector<std::pair<std::string, std::string>> Parts;  // entry name, content

  std::string Build() const {
    ziptest::TZipBuilder zip;
    zip.Add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"bin\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                WorkbookContentType + "\"/></Types>");
    zip.Add("_rels/.rels", Rels({{"rId1", "officeDocument", "xl/workbook.xml"}}, RelsRoot));
    zip.Add("xl/workbook.xml", WorkbookXml);
    if (!WorkbookRels.empty()) zip.Add("xl/_rels/workbook.xml.rels", Rels(WorkbookRels, RelsRoot));
    for (const auto& [name, content] : Parts) zip.Add(name, content);
    return zip.Build();
  }
};

// A reader opened over a built package, with the stream it reads.
struct TOpened {
  explicit TOpened(const std::string& bytes, bool checkSignature = true,
                   TExcelFileErrorActions actions = DefaultErrorActions, bool recovery = false,
                   const std::u16string& fileName = u"")
      : Stream(bytes) {
    Reader = std::make_unique<TOpenXmlReader>(Stream, checkSignature, nullptr, fileName, actions, recovery, true,
                                              Strict);
  }
  TMemoryStream Stream;
  bool Strict = false;
  std::unique_ptr<TOpenXmlReader> Reader;
};

// The workbook part of a package holding xml, selected and moved onto its first tag.
struct TOverXml : TOpened {
  explicit TOverXml(const std::string& xml) : TOpened(Package(xml)) {
    bool macro = false, tmpl = false;
    Reader->SelectWorkbook(macro, tmpl);
  }
  static std::string Package(const std::string& xml) {
    TPackage p;
    p.WorkbookXml = xml;
    return p.Build();
  }
};

// The reader message number of f's failure; -1 when it raises nothing, -2 for another error.
template <typename F>
int XlsErrorOf(F&& f) {
  try {
    f();
  } catch (const EVevoZedXlsAdapterException& e) {
    return static_cast<int>(e.ErrorCode());
  } catch (...) {
    return -2;
  }
  return -1;
}

}  // namespace moravex::oxtest
