// A workbook package from outside: its content types and the relationships of the package
// and of every part read, each part opened by its part name and read to its end. Damaged
// packages may only fail with the package, XML and ZIP readers' own errors, never crash,
// hang or read beyond the limits of the archive.
#include <array>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/PackageReader.h"
#include "spreadsheet/xlsx/zip/ZipReader.h"

namespace moravex::fuzz {

namespace {

// The part names of the archive's entries, relationship parts included (they are parts
// too, and a reader may be asked for them).
std::vector<u16> PartNames(std::string_view bytes) {
  std::vector<u16> names;
  TMemoryStream input(bytes);
  TZippyReader zip(true);
  try {
    if (!zip.TryOpen(input)) return names;
  } catch (const EVevoZedException&) {
    return names;
  } catch (const ERangeError&) {
    return names;
  }
  for (const auto& f : zip.Files()) names.push_back(TPackageReader::MakeAbsolute(f->FileName));
  return names;
}

void ReadPart(TPackageReader& package, u16v name) {
  package.GetContentType(name);
  for (const TRelationship& r : package.GetRelations(name).Items())
    FuzzCheck(package.GetRelations(name).Contains(r.Id), "every relationship is found by its id");
  auto part = package.GetPart(name);
  std::array<uint8_t, 1024> buf{};
  while (part->GetStream().Read(buf.data(), buf.size()) > 0) {
  }
}

}  // namespace

void PackageReaderFuzz(std::string_view bytes) {
  const std::vector<u16> names = PartNames(bytes);
  if (names.empty()) return;
  TMemoryStream input(bytes);
  try {
    TPackageReader package(input);
    package.GetRelations(u"");
    for (const u16& name : names) {
      try {
        ReadPart(package, name);
      } catch (const EVevoZedException&) {
        // A part without a content type, a damaged relationship part or entry: the next
        // part is read all the same, as a reader that skips a part would.
      } catch (const EConvertError&) {
        // A character reference that is no number, as the XML parser reports it.
      }
    }
  } catch (const EVevoZedException&) {
  } catch (const EConvertError&) {
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::PackageReaderFuzz)
