// The line block's packing. Bytes are packed and must come back exactly; and the same bytes,
// read as packed ones, go to the unpacker as damaged memory would, which must refuse them or
// give exactly as many bytes as asked, never stepping outside either buffer. The first two
// bytes give the size of the output asked for.
#include <algorithm>
#include <memory>
#include <vector>

#include "FuzzTargets.h"
#include "statement/LinePacking.h"

namespace moravex::fuzz {

void LinePackingFuzz(std::string_view bytes) {
  const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
  static TLinePacker packer;  // kept, as the block keeps it, so stale slots meet new runs
  std::vector<unsigned char> packed(LinePackBound(bytes.size()));
  packed.resize(packer.Pack(in, bytes.size(), packed.data()));
  FuzzCheck(packed.size() <= LinePackBound(bytes.size()), "the packing stays within its bound");
  const auto back = std::make_unique<unsigned char[]>(bytes.size());
  FuzzCheck(UnpackLines(packed.data(), packed.size(), back.get(), bytes.size()) &&
                std::equal(in, in + bytes.size(), back.get()),
            "packed bytes come back exactly");

  if (bytes.size() < 2) return;
  const size_t asked = static_cast<size_t>(in[0]) | static_cast<size_t>(in[1]) << 8;
  const auto out = std::make_unique<unsigned char[]>(asked);
  UnpackLines(in + 2, bytes.size() - 2, out.get(), asked);
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::LinePackingFuzz)
