// A reader over a document held in memory, and the small helpers the reader's tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex::xmltest {

inline const std::string kInvalid = "Invalid XML file.";
inline const std::string kEnd = "Reached the end of the xml file.";
inline const std::string kNamespace = "Namespace not found.";

// A reader over a document held in memory.
class TDoc {
 public:
  explicit TDoc(std::string xml) : FStream(xml), R(FStream) {}
  TMemoryStream FStream;
  TXmlReader R;
};

inline std::string U8(u16v s) { return Utf16ToUtf8(s); }

// Runs action and returns the text of the EVevoZedException it raises ("" for none).
inline std::string XmlError(const std::function<void()>& action) {
  try {
    action();
  } catch (const EVevoZedException& e) {
    return e.what();
  }
  return "";
}

// Reads tags until the one named name.
inline void ReadTo(TXmlReader& r, u16v name) {
  while (r.Name() != name) ASSERT_TRUE(r.Read()) << U8(name);
}

}  // namespace moravex::xmltest
