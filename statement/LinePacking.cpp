#include "statement/LinePacking.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace moravex {

namespace {

constexpr unsigned kRunMore = 15;  // the nibble that says more length bytes follow

uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t Read64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How many bytes from At equal those from Earlier, reading no byte at or past End.
size_t SameBytes(const unsigned char* At, const unsigned char* Earlier, const unsigned char* End) {
  const unsigned char* const start = At;
  while (End - At >= 8) {
    const uint64_t diff = Read64(At) ^ Read64(Earlier);
    if (diff != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return static_cast<size_t>(At - start) + static_cast<size_t>(bits / 8);
    }
    At += 8;
    Earlier += 8;
  }
  while (At < End && *At == *Earlier) {
    ++At;
    ++Earlier;
  }
  return static_cast<size_t>(At - start);
}

unsigned char* PutMore(size_t Length, unsigned char* Out) {
  for (; Length >= 255; Length -= 255) *Out++ = 255;
  *Out++ = static_cast<unsigned char>(Length);
  return Out;
}

// One sequence: the literals [Literals, Literals + Count), of the input that ends at End,
// then, when CopyLength is not 0, a copy of CopyLength bytes from Distance back.
unsigned char* PutSequence(const unsigned char* Literals, size_t Count, const unsigned char* End, size_t Distance,
                           size_t CopyLength, unsigned char* Out) {
  unsigned char* const token = Out++;
  unsigned tokenValue = static_cast<unsigned>(std::min<size_t>(Count, kRunMore)) << 4;
  if (Count >= kRunMore) Out = PutMore(Count - kRunMore, Out);
  // Most runs are short: sixteen bytes moved at once where the input has them, instead of a
  // call whose length it must branch on. The output has room for them: a run this far from
  // the input's end leaves at least as many bytes of its bound unwritten.
  if (Count <= 16 && static_cast<size_t>(End - Literals) >= 16)
    std::memcpy(Out, Literals, 16);
  else if (Count != 0)
    std::memcpy(Out, Literals, Count);
  Out += Count;
  if (CopyLength != 0) {
    *Out++ = static_cast<unsigned char>(Distance);
    *Out++ = static_cast<unsigned char>(Distance >> 8);
    const size_t extra = CopyLength - kLeastCopy;
    tokenValue |= static_cast<unsigned>(std::min<size_t>(extra, kRunMore));
    if (extra >= kRunMore) Out = PutMore(extra - kRunMore, Out);
  }
  *token = static_cast<unsigned char>(tokenValue);
  return Out;
}

// The slot in the table of the bytes at At.
inline uint32_t Slot(const unsigned char* At) {
  // Five bytes: four alone find many copies of four that end in the middle of a date or an
  // amount, where five find the longer ones a line repeats.
  constexpr int kHashedBytes = 5;
  const uint64_t bytes = std::endian::native == std::endian::little ? Read64(At) << (64 - 8 * kHashedBytes)
                                                                    : Read64(At) >> (64 - 8 * kHashedBytes);
  return static_cast<uint32_t>((bytes * 0x9E3779B185EBCA87u) >> (64 - TLinePacker::kHashBits));
}

// Where an earlier copy of the bytes at At starts within reach in the run from In, or null;
// At takes the slot. A slot holds the low sixteen bits of a position in the run, which is all a
// copy's reach needs: the distance back is the difference of the low bits, and a slot left by a
// position further back than the reach names some place within reach whose bytes are compared
// like any other. With whole positions the table took four times the room for the same slots.
inline const unsigned char* Earlier(uint16_t* Table, const unsigned char* In, const unsigned char* At) {
  uint16_t& slot = Table[Slot(At)];
  const auto here = static_cast<size_t>(At - In);
  // At most 65535: as far back as the packed form's two bytes reach.
  const size_t distance = static_cast<uint16_t>(here - slot);
  slot = static_cast<uint16_t>(here);
  // A distance of 0 stands for 65536 back, beyond reach; none may reach before the run.
  if (distance == 0 || distance > here) return nullptr;
  const unsigned char* const from = At - distance;
  return Read32(from) == Read32(At) ? from : nullptr;
}

}  // namespace

TLinePacker::TLinePacker() : FTable(std::make_unique<uint16_t[]>(size_t{1} << kHashBits)) {}

size_t TLinePacker::Pack(const unsigned char* In, size_t Bytes, unsigned char* Out) {
  uint16_t* const table = FTable.get();
  // Every run starts from an empty table, so that it packs as a fresh packer would whatever
  // ran before. An empty slot names the run's first byte.
  std::fill_n(table, size_t{1} << kHashBits, uint16_t{0});
  const unsigned char* const end = In + Bytes;
  const unsigned char* at = In;
  const unsigned char* literals = In;
  unsigned char* out = Out;
  // Each probe reads eight bytes, the next position's too: the last few bytes go as literals.
  while (end - at >= 9) {
    const unsigned char* from = Earlier(table, In, at);
    if (from == nullptr) {
      // Bytes that will not pack are passed over faster the longer the run without a copy.
      at += 1 + (static_cast<size_t>(at - literals) >> 6);
      continue;
    }
    size_t length = kLeastCopy + SameBytes(at + kLeastCopy, from + kLeastCopy, end);
    // One step of lazy matching: a copy from the next byte that is longer by two or more
    // is worth the literal it leaves. A copy of twelve or more is kept as it is: the second
    // probe seldom beats it, by 0.4% of a bank statement's packed size, and costs as much as
    // the first.
    if (const unsigned char* next = length < 12 ? Earlier(table, In, at + 1) : nullptr) {
      const size_t nextLength = kLeastCopy + SameBytes(at + 1 + kLeastCopy, next + kLeastCopy, end);
      if (nextLength > length + 1) {
        ++at;
        from = next;
        length = nextLength;
      }
    }
    out = PutSequence(literals, static_cast<size_t>(at - literals), end, static_cast<size_t>(at - from), length, out);
    at += length;
    literals = at;
    // The copy's last bytes are remembered too: the next line's copy often starts there.
    if (end - at >= 8) table[Slot(at - 2)] = static_cast<uint16_t>(at - 2 - In);
  }
  return static_cast<size_t>(PutSequence(literals, static_cast<size_t>(end - literals), end, 0, 0, out) - Out);
}

namespace {

// Adds to Length the more-length bytes at In; false when they run past End.
bool TakeMore(const unsigned char*& In, const unsigned char* End, size_t& Length) {
  for (;;) {
    if (In == End) return false;
    const unsigned char more = *In++;
    Length += more;
    if (more != 255) return true;
  }
}

}  // namespace

bool UnpackLines(const unsigned char* In, size_t Bytes, unsigned char* Out, size_t OutBytes) {
  const unsigned char* const inEnd = In + Bytes;
  unsigned char* const outEnd = Out + OutBytes;
  unsigned char* out = Out;
  while (In != inEnd) {
    const unsigned token = *In++;
    // A short run and a short copy, far enough from both ends that the run fits in sixteen
    // bytes, its offset surely follows and the copy fits in twenty-four: most sequences. The
    // run cannot reach the end, so this is not the last sequence; the moves past the run's or
    // the copy's end stay within the output and are written again later.
    if ((token >> 4) < kRunMore && (token & 15u) < kRunMore && inEnd - In >= 16 + 2 && outEnd - out >= 16 + 24) {
      const size_t count = token >> 4;
      std::memcpy(out, In, 16);
      In += count;
      out += count;
      const size_t distance = In[0] | size_t{In[1]} << 8;
      In += 2;
      if (distance == 0 || distance > static_cast<size_t>(out - Out)) return false;
      const size_t length = (token & 15u) + kLeastCopy;
      const unsigned char* from = out - distance;
      if (distance >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + 8, from + 8, 8);
        std::memcpy(out + 16, from + 16, 8);
      } else {
        for (size_t i = 0; i < length; ++i) out[i] = from[i];
      }
      out += length;
      continue;
    }
    size_t count = token >> 4;
    if (count == kRunMore && !TakeMore(In, inEnd, count)) return false;
    if (count > static_cast<size_t>(inEnd - In) || count > static_cast<size_t>(outEnd - out)) return false;
    // A short run is copied as sixteen bytes where both sides have them: one fixed move
    // instead of a call, the bytes past the run overwritten later or never read.
    if (count <= 16 && inEnd - In >= 16 && outEnd - out >= 16)
      std::memcpy(out, In, 16);
    else if (count != 0)
      std::memcpy(out, In, count);
    In += count;
    out += count;
    if (In == inEnd) return out == outEnd;
    if (inEnd - In < 2) return false;
    const size_t distance = In[0] | size_t{In[1]} << 8;
    In += 2;
    if (distance == 0 || distance > static_cast<size_t>(out - Out)) return false;
    size_t length = token & 15u;
    if (length == kRunMore && !TakeMore(In, inEnd, length)) return false;
    length += kLeastCopy;
    if (length > static_cast<size_t>(outEnd - out)) return false;
    const unsigned char* from = out - distance;
    if (distance >= 8 && static_cast<size_t>(outEnd - out) >= ((length + 7) & ~size_t{7})) {
      // Eight bytes at a time: each eight read were written before, as the copy starts at
      // least eight back; what is written past the copy's end is within the output and
      // written again later.
      for (size_t i = 0; i < length; i += 8) std::memcpy(out + i, from + i, 8);
    } else {
      for (size_t i = 0; i < length; ++i) out[i] = from[i];
    }
    out += length;
  }
  return false;
}

}  // namespace moravex
