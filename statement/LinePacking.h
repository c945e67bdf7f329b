// The packing of a line block's pieces: a byte-oriented LZ of the program's own, chosen over
// deflate for its speed. A statement's lines repeat their neighbours (the same dates, payees,
// amounts' shapes, separators), so copies of earlier bytes find most of what deflate finds;
// what deflate adds on top, its entropy coding, costs it about four times the time, paid on
// every piece packed while reading and on every piece read again by each scan.
//
// The packed form is a series of sequences, each a token byte, a run of literal bytes and a
// copy of earlier output:
//   token        high four bits: the literal run's length, 15 meaning "15 plus more bytes";
//                low four bits: the copy's length less kLeastCopy, 15 likewise
//   [more]       for a length of 15: bytes added to it, each 255 meaning another follows
//   literals     the run's bytes as they are
//   offset       two bytes, low first: how far back the copy starts (1 to 65535)
//   [more]       the copy's extra length bytes, as above
// The last sequence ends after its literals, with no offset and no copy: the packed bytes end
// there.
//
// The packer takes the first copy one probe of a hash of the next five bytes finds, or, when
// that copy is short, the one from the byte after when that is longer, which keeps it near the
// speed of a copy of memory. The unpacker trusts nothing it reads: every literal run
// and every copy is checked against the bytes left to read and the room left to write, so
// any bytes, packed here or damaged, give either the exact output or a refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace moravex {

// The shortest copy the packed form holds: a shorter one would cost as much as its literals.
constexpr size_t kLeastCopy = 4;

// The most bytes TLinePacker::Pack writes for Bytes bytes of input.
constexpr size_t LinePackBound(size_t Bytes) { return Bytes + Bytes / 255 + 16; }

// Packs byte runs one after another, each on its own: a run refers only to its own bytes.
// Its hash table is kept from run to run and emptied at the start of each, so a run packs as
// it would alone; not safe from two threads at once.
class TLinePacker {
 public:
  TLinePacker();
  // Writes the packed form of [In, In + Bytes) to Out, which has room for
  // LinePackBound(Bytes) bytes, and returns the bytes written.
  size_t Pack(const unsigned char* In, size_t Bytes, unsigned char* Out);

  // 2^14 slots of two bytes: 32 KiB, which stays in the first-level cache beside the bytes
  // being packed. The table of 2^16 slots found a little more (41.4 against 42.8 packed bytes a
  // bank statement's line) but missed that cache on two probes in three, and a probe waits on
  // its slot before it can compare.
  static constexpr int kHashBits = 14;

 private:
  // The low sixteen bits of the last position in the run whose next bytes hashed to the slot.
  std::unique_ptr<uint16_t[]> FTable;
};

// Unpacks [In, In + Bytes) into exactly OutBytes bytes at Out. Returns false, having written
// nothing outside [Out, Out + OutBytes), when the packed bytes are damaged: a run or a copy
// past either end, a copy from before the start, or an output of any other length.
bool UnpackLines(const unsigned char* In, size_t Bytes, unsigned char* Out, size_t OutBytes);

}  // namespace moravex
