#include "spreadsheet/xlsx/OpenXmlManager.h"

namespace moravex {

u16 TOpenXmlManager::ResolvePartUri(u16v sourcePart, u16v target) {
  if (!target.empty() && target.front() == u'/') return u16(target);

  const u16v source = sourcePart.empty() ? u16v(u"/") : sourcePart;
  const size_t lastSlash = source.rfind(u'/');
  const u16v folder = lastSlash == u16v::npos ? u16v() : source.substr(0, lastSlash);

  // The joined path is copied unit by unit into out. Removing the first "/../" together
  // with the segment before it can only make a new "/../" that ends after the units
  // already written, so checking the last four units after each copy finds every
  // occurrence in the order the removals happen, without rescanning the path.
  u16 out;
  out.reserve(folder.size() + 1 + target.size());
  auto append = [&out](char16_t c) {
    out.push_back(c);
    const size_t n = out.size();
    if (n < 4 || out.compare(n - 4, 4, u"/../") != 0) return;
    const size_t at = n - 4;
    const size_t keep = at == 0 ? u16::npos : out.rfind(u'/', at - 1);
    out.resize(keep == u16::npos ? 0 : keep + 1);
  };
  for (char16_t c : folder) append(c);
  append(u'/');
  for (char16_t c : target) append(c);
  return out;
}

}  // namespace moravex
