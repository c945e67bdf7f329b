// Records of a binary workbook cut at arbitrary places: the string and byte readers must
// give a value or their error ("Error reading record", or a range error for a field outside
// a byte array) and never read past a record's data or loop.
//
// Input layout: a control byte, a split byte, then records, each a length byte and that
// many bytes (the last one cut by the end of the input). The records up to the split form
// one record with its CONTINUE chain; the others are what the record source hands out.
#include <vector>

#include "FuzzTargets.h"
#include "spreadsheet/core/BiffChainBuilder.h"
#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex::fuzz {

namespace {

// Runs one reader; only the readers' own errors may come out of it.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const EVevoZedXlsAdapterException& e) {
    FuzzCheck(e.ErrorCode() == TXlsErr::ErrorReadingRecord, "only 'Error reading record' is raised");
  } catch (const ERangeError&) {
  }
}

}  // namespace

void BiffStringsFuzz(std::string_view bytes) {
  if (bytes.size() < 2) return;
  const uint8_t control = static_cast<uint8_t>(bytes[0]);
  const uint8_t split = static_cast<uint8_t>(bytes[1]);
  std::vector<TBytes> pieces;
  for (size_t i = 2; i < bytes.size();) {
    const size_t n = std::min<size_t>(static_cast<uint8_t>(bytes[i]), bytes.size() - i - 1);
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        bytes.begin() + static_cast<std::ptrdiff_t>(i + 1 + n));
    i += 1 + n;
  }
  if (pieces.empty()) return;
  const size_t chained = 1 + split % pieces.size();
  const int32_t id = (control & 0x80) != 0 ? 0x0866 : 0x00FC;
  const auto chain = [&] { return testing::MakeChain(id, {pieces.begin(), pieces.begin() + chained}); };
  const auto loader = [&] {
    auto l = std::make_unique<testing::TListLoader>();
    for (size_t k = chained; k < pieces.size(); ++k) l->Push((control & 0x40) != 0 ? 0x3C : id, pieces[k]);
    return l;
  };
  const int32_t start = control & 0x07;

  // Shared-string style: strings one after the other until the chain ends.
  Guarded([&] {
    auto rec = chain();
    TxBaseRecord* cur = rec.get();
    int32_t pos = start;
    while (cur->Continuation() != nullptr || pos < cur->Get_DataSize()) testing::ReadStored(cur, pos);
  });
  // Bytes across the chain and through the record source.
  Guarded([&] {
    auto rec = chain();
    auto source = loader();
    TxBaseRecord* cur = rec.get();
    int32_t pos = start;
    TBytes dest(static_cast<size_t>(split));
    BitOpsXls::ReadMem(cur, pos, dest, 0, static_cast<int64_t>(dest.size()), source.get());
    // (A read of nothing leaves the caller's position as it was, inside or not.)
    FuzzCheck(dest.empty() || (pos >= 0 && pos <= cur->Get_DataSize()), "a read ends inside its record");
  });
  // Strings that lie in one record's data.
  const TVadEncoding latin{1252};
  const TVadEncoding unicode95 = TVadEncoding::Excel95Unicode();
  for (const TBytes& data : pieces) {
    Guarded([&] {
      u16 text;
      int64_t size = 0;
      StrOps::GetSimpleString((control & 0x08) != 0, data, start, (control & 0x10) != 0, split, text, size);
      FuzzCheck(text.size() <= data.size(), "no more characters than bytes");
    });
    Guarded([&] {
      u16 text;
      StrOps::GetBiff5String((control & 0x08) != 0, data, start, (control & 0x20) != 0 ? &latin : nullptr, text);
    });
    // An Excel 95 workbook declaring UTF-16LE: one character a byte or a UTF-16 unit per two
    // bytes (the lone last byte of an odd count one more), never more.
    Guarded([&] {
      u16 text;
      StrOps::GetBiff5String((control & 0x08) != 0, data, start, &unicode95, text);
      FuzzCheck(text.size() <= data.size(), "no more characters than bytes");
    });
    Guarded([&] { StrOps::GetStrLen((control & 0x08) != 0, data, start, false, 0); });
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::BiffStringsFuzz)
