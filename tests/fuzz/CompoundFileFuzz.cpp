// A compound file from outside: opened, every entry of its directory selected by name and
// by path, and read whole in pieces. Damaged containers may only fail with the reader's
// own errors (a missing sector, a broken structure, a stream end, a sector past the
// table), never crash, hang or allocate beyond what the input can back.
#include <algorithm>
#include <array>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex::fuzz {

namespace {

// Reads the selected stream to its end in uneven pieces, some of them skipped.
void ReadSelected(TOle2File& f) {
  std::array<uint8_t, 700> buf{};
  int64_t step = 0;
  while (f.Get_Position() < f.Get_Length()) {
    const int64_t n = std::min<int64_t>(int64_t(buf.size()) - (step++ % 3) * 200, f.Get_Length() - f.Get_Position());
    if (step % 4 == 0)
      f.Read(nullptr, n);
    else
      f.Read(std::span<uint8_t>(buf.data(), size_t(n)));
  }
  FuzzCheck(f.NextEof(0), "a stream read to its end is at its end");
}

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const EVevoZedCoreException& e) {
    FuzzCheck(e.ErrorCode() == TVadErr::EndOfStream, "only the missing-sector core error");
  } catch (const EVevoZedXlsAdapterException& e) {
    FuzzCheck(e.ErrorCode() == TXlsErr::ExcelInvalid || e.ErrorCode() == TXlsErr::FileIsNotXls,
              "only 'File invalid' or 'not xls' from the reader");
  } catch (const EArgumentOutOfRangeException&) {
  }
}

}  // namespace

void CompoundFileFuzz(std::string_view bytes) {
  TMemoryStream input(bytes);
  Guarded([&] {
    TOle2File f(input, true);
    if (f.NotOle2File()) return;
    const TDirEntryList entries = f.ListDirectory();
    const u16 root = entries.empty() ? u16() : entries[0]->Name;
    for (const auto& e : entries) {
      Guarded([&] {
        if (f.SelectStream(e->Name, true)) ReadSelected(f);
      });
      Guarded([&] {
        if (f.SelectStream(u16(1, u'\0') + root + u16(1, u'\0') + e->Name, true)) ReadSelected(f);
      });
    }
  });
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::CompoundFileFuzz)
