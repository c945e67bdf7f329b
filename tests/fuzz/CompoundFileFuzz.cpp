// A compound file from outside: opened, every entry of its directory selected by name and
// by path, and read whole in pieces, once from a memory input and once from an input of
// another kind, which must give the same bytes and the same failures. Damaged containers may only fail with the reader's
// own errors (a missing sector, a broken structure, a stream end, a sector past the
// table), never crash, hang or allocate beyond what the input can back.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Stream.h"
#include "spreadsheet/core/BufferedReadStream.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex::fuzz {

namespace {

// What a reading gave, in order: a digest of every piece of stream read and how each
// selection ended. A memory input lends its sectors and any other input is read a run of
// sectors at a time: both must give the same account.
struct TAccount {
  uint64_t Digest = 14695981039346656037ull;  // FNV-1a over what was read
  std::string Outcomes;
  void Add(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) Digest = (Digest ^ b) * 1099511628211ull;
  }
  bool operator==(const TAccount&) const = default;
};

// Reads the selected stream to its end in uneven pieces, some of them skipped.
void ReadSelected(TOle2File& f, TAccount& account) {
  std::array<uint8_t, 700> buf{};
  int64_t step = 0;
  while (f.Get_Position() < f.Get_Length()) {
    const int64_t n = std::min<int64_t>(int64_t(buf.size()) - (step++ % 3) * 200, f.Get_Length() - f.Get_Position());
    if (step % 4 == 0) {
      f.Read(nullptr, n);
    } else {
      f.Read(std::span<uint8_t>(buf.data(), size_t(n)));
      account.Add(std::span<const uint8_t>(buf.data(), size_t(n)));
    }
  }
  FuzzCheck(f.NextEof(0), "a stream read to its end is at its end");
}

template <class F>
void Guarded(TAccount& account, F&& f) {
  char outcome = 'k';
  try {
    f();
  } catch (const EVevoZedCoreException& e) {
    FuzzCheck(e.ErrorCode() == TVadErr::EndOfStream, "only the missing-sector core error");
    outcome = 'm';
  } catch (const EVevoZedXlsAdapterException& e) {
    FuzzCheck(e.ErrorCode() == TXlsErr::ExcelInvalid || e.ErrorCode() == TXlsErr::FileIsNotXls,
              "only 'File invalid' or 'not xls' from the reader");
    outcome = e.ErrorCode() == TXlsErr::ExcelInvalid ? 'i' : 'n';
  } catch (const EArgumentOutOfRangeException&) {
    outcome = 'r';
  }
  account.Outcomes += outcome;
}

TAccount ReadEverything(TStream& input) {
  TAccount account;
  Guarded(account, [&] {
    TOle2File f(input, true);
    if (f.NotOle2File()) return;
    const TDirEntryList entries = f.ListDirectory();
    const u16 root = entries.empty() ? u16() : entries[0]->Name;
    for (const auto& e : entries) {
      Guarded(account, [&] {
        if (f.SelectStream(e->Name, true)) ReadSelected(f, account);
      });
      Guarded(account, [&] {
        if (f.SelectStream(u16(1, u'\0') + root + u16(1, u'\0') + e->Name, true)) ReadSelected(f, account);
      });
    }
  });
  return account;
}

}  // namespace

void CompoundFileFuzz(std::string_view bytes) {
  TMemoryStream lending(bytes);
  const TAccount lent = ReadEverything(lending);
  TMemoryStream behind(bytes);
  TBufferedReadStream notLending(behind);
  FuzzCheck(ReadEverything(notLending) == lent, "a memory input and any other input read alike");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::CompoundFileFuzz)
