// The loop every element reader of a workbook part runs over the children of the element
// the package reader stands on.
#pragma once

#include "platform/TextUtils.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"

namespace moravex {

// Calls readChild once for each child of the current element, standing on the child's tag;
// readChild must leave the reader on the tag after the child (FinishTag for a leaf read for
// its attributes, ReadValueAsString for text, a nested reader, or Skip for a child that is
// dropped). Read the element's own attributes before calling: the loop moves off its tag.
// An empty element ends at once. A part that ends inside the element raises reader
// message 4 (from AtEndElement), so the loop cannot run on a cut part.
template <class F>
void ForEachChildElement(TOpenXmlReader& reader, F&& readChild) {
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return;
  }
  const u16 rawName(reader.RecordRawName());
  reader.NextTag();
  while (!reader.AtEndElement(rawName)) readChild();
}

}  // namespace moravex
