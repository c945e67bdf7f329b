// What the package reader saves of the part it is reading when it steps into another part,
// to come back to it afterwards.
#pragma once

#include <memory>

#include "platform/TextUtils.h"

namespace moravex {

class TXmlReader;
class TPackagePartReader;

// One saved part: its XML reader (positioned where reading stopped), its part reader, and
// the namespace its elements are named against. The record owns the two readers, so a
// stack of records frees whatever parts are still saved when reading fails half-way.
// Move-only. An aggregate on purpose: filled as TXlState{reader, part, ns} and destroyed
// only where both reader classes are fully declared (the package reader's own source), so
// this header needs neither of their headers.
struct TXlState {
  std::unique_ptr<TXmlReader> Reader;
  std::unique_ptr<TPackagePartReader> Part;
  u16 MainNamespace;
};

}  // namespace moravex
