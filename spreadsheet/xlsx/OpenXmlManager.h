// The base of the package reader object: the namespace set it reads with, and the rule that
// turns a relationship target into a part name.
#pragma once

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"

namespace moravex {

class TOpenXmlManager : public TVevoZedObject {
 public:
  // Keeps namespaces as the active set (one of the two program-wide sets; not owned).
  explicit TOpenXmlManager(const TOpenXmlNamespaces& namespaces) : FNamespaces(&namespaces) {}

  const TOpenXmlNamespaces& Namespaces() const { return *FNamespaces; }

  // The part name a relationship target of the part sourcePart names. A target starting
  // with "/" is a part name already. Otherwise it is taken relative to the source's folder
  // ("/" for package-level relationships, whose source is empty), and each "/../" removes
  // the segment before it; one with no segment before it leaves the rest without its
  // leading "/". Nothing else is normalised ("./", escapes, backslashes and case stay), so a
  // target that is not written canonically names no part and the caller reports it missing.
  // Linear in the length of source and target, whatever the number of "../" in the target.
  static u16 ResolvePartUri(u16v sourcePart, u16v target);

 protected:
  // A package whose main relationship is found only in the strict vocabulary switches the
  // reader to the strict set.
  void SetNamespaces(const TOpenXmlNamespaces& namespaces) { FNamespaces = &namespaces; }

 private:
  const TOpenXmlNamespaces* FNamespaces;
};

}  // namespace moravex
