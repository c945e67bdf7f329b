// The one way the record converters read a record's body and write the bodies they build
// from it.
//
// TBodyCursor reads a body in order (or from a checked offset, where a record keeps a length
// behind the field it counts). Every read checks its whole range first, with the byte
// arrays' range rule, and a read past the body raises the message its caller named: each
// format keeps the error it has always given for a short record (reader message 14 for the
// record loaders, 54 or 4 for the encryption records).
//
// TBodyWriter writes into a body the program sized itself. A write past it is the program's
// own fault, never the file's, so it raises the internal error (reader message 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

class TBodyCursor {
 public:
  // body: not owned, must outlive the cursor. error: what a read past the body raises.
  TBodyCursor(std::span<const uint8_t> body, TXlsErr error) noexcept : FBody(body), FError(error) {}

  // Little-endian values at the cursor, which moves past them.
  uint8_t U8() { return FBody[Advance(1)]; }
  uint16_t U16() { return BitConverter::ToUInt16(FBody, static_cast<int64_t>(Advance(2))); }
  uint32_t U32() { return BitConverter::ToUInt32(FBody, static_cast<int64_t>(Advance(4))); }
  double F64() { return BitConverter::ToDouble(FBody, static_cast<int64_t>(Advance(8))); }
  // The next n bytes, a view into the body.
  std::span<const uint8_t> Bytes(size_t n) { return FBody.subspan(Advance(n), n); }
  // Everything from the cursor to the end of the body.
  std::span<const uint8_t> Rest() { return Bytes(Remaining()); }
  void Skip(size_t n) { Advance(n); }
  // Moves to offset n of the body (n == its size is the end, where nothing more is read).
  TBodyCursor& At(size_t n) {
    if (n > FBody.size()) Fail();
    FPos = n;
    return *this;
  }
  // Raises unless n more bytes follow the cursor: for a record that is refused whole when
  // shorter than its fixed part, before any field of it has an effect.
  void Require(size_t n) const {
    if (!Fits(n)) Fail();
  }
  bool Fits(size_t n) const { return n <= FBody.size() - FPos; }
  size_t Remaining() const { return FBody.size() - FPos; }
  size_t Position() const { return FPos; }
  size_t Size() const { return FBody.size(); }
  // Raises the cursor's error: a field inside the body whose value the record cannot have.
  [[noreturn]] void Fail() const { XlsMessages::ThrowException(FError); }

 private:
  // Where a read of n bytes starts, once the range has been checked; the cursor moves past.
  size_t Advance(size_t n) {
    if (!ByteRangeFits(static_cast<int64_t>(FPos), static_cast<int64_t>(n), static_cast<int64_t>(FBody.size())))
      Fail();
    const size_t at = FPos;
    FPos += n;
    return at;
  }

  std::span<const uint8_t> FBody;
  TXlsErr FError;
  size_t FPos = 0;
};

class TBodyWriter {
 public:
  // body: not owned, must outlive the writer; its size is the one the program gave it.
  explicit TBodyWriter(TBytes& body) noexcept : FBody(body) {}

  // Values at a place of the body; 16- and 8-bit writes keep the low bits of value.
  void U8At(size_t at, uint32_t value) { FBody[Checked(at, 1)] = static_cast<uint8_t>(value); }
  void U16At(size_t at, uint32_t value) {
    const size_t k = Checked(at, 2);
    FBody[k] = static_cast<uint8_t>(value);
    FBody[k + 1] = static_cast<uint8_t>(value >> 8);
  }
  void U32At(size_t at, uint32_t value) {
    U16At(Checked(at, 4), value & 0xFFFF);
    U16At(at + 2, value >> 16);
  }
  void F64At(size_t at, double value) { BytesAt(at, BitConverter::GetBytes(value)); }
  void BytesAt(size_t at, std::span<const uint8_t> bytes) {
    const size_t k = Checked(at, bytes.size());
    std::copy(bytes.begin(), bytes.end(), FBody.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // Sets bits in the byte at a place of the body.
  void OrU8At(size_t at, uint32_t bits) { FBody[Checked(at, 1)] |= static_cast<uint8_t>(bits); }
  // What the body holds at a place, to build a field from more than one source.
  uint8_t U8Of(size_t at) const { return FBody[Checked(at, 1)]; }
  uint16_t U16Of(size_t at) const {
    const size_t k = Checked(at, 2);
    return static_cast<uint16_t>(FBody[k] | (FBody[k + 1] << 8));
  }
  uint32_t U32Of(size_t at) const { return U16Of(at) | static_cast<uint32_t>(U16Of(at + 2)) << 16; }

  // Appended to the body's end, which grows (bytes: never a view of the body itself).
  void PutU8(uint32_t value) { FBody.push_back(static_cast<uint8_t>(value)); }
  void PutU16(uint32_t value) {
    PutU8(value);
    PutU8(value >> 8);
  }
  void PutBytes(std::span<const uint8_t> bytes) { FBody.insert(FBody.end(), bytes.begin(), bytes.end()); }

 private:
  size_t Checked(size_t at, size_t n) const {
    if (!ByteRangeFits(static_cast<int64_t>(at), static_cast<int64_t>(n), static_cast<int64_t>(FBody.size())))
      XlsMessages::ThrowException(TXlsErr::InternalError);
    return at;
  }

  TBytes& FBody;
};

}  // namespace moravex
