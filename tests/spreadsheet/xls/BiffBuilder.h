// Builds BIFF8 record streams byte by byte for the loader's tests and wraps them as the
// "Workbook" stream of a small compound file, opened and positioned at the stream's start.
//
//   TBiffBuilder b;
//   b.Bof(0x0005).Record(0x0085, body).Eof();
//   TBiffFile file(b);            // file.Ole2() is a TOle2File with "Workbook" selected
//
// Records are written as given: a test that needs a damaged stream declares a size that
// differs from the body (RecordWithSize) or appends stray bytes (Raw).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/xls/ole2/Ole2File.h"
#include "spreadsheet/xls/ole2/Ole2Builder.h"

namespace moravex::testing {

namespace biff {
constexpr uint16_t Bof = 0x0809;
constexpr uint16_t Eof = 0x000A;
constexpr uint16_t Continue = 0x003C;
constexpr uint16_t Sst = 0x00FC;
constexpr uint16_t Xf = 0x00E0;
constexpr uint16_t BoundSheet = 0x0085;
constexpr uint16_t Number = 0x0203;
constexpr uint16_t MsoDrawing = 0x00EC;
constexpr uint16_t Obj = 0x005D;
constexpr uint16_t Txo = 0x01B6;
constexpr uint16_t Note = 0x001C;
constexpr uint16_t Formula = 0x0006;
constexpr uint16_t Array = 0x0021;
constexpr uint16_t Date1904 = 0x0022;
constexpr uint16_t ExternName = 0x0023;
constexpr uint16_t FilePass = 0x002F;
constexpr uint16_t Window1 = 0x003D;
constexpr uint16_t MulRK = 0x00BD;
constexpr uint16_t MulBlank = 0x00BE;
constexpr uint16_t RString = 0x00D6;
constexpr uint16_t LabelSst = 0x00FD;
constexpr uint16_t Blank = 0x0201;
constexpr uint16_t Label = 0x0204;
constexpr uint16_t BoolErr = 0x0205;
constexpr uint16_t String = 0x0207;
constexpr uint16_t Row = 0x0208;
constexpr uint16_t Table = 0x0236;
constexpr uint16_t RK = 0x027E;
constexpr uint16_t ShrFmla = 0x04BC;
constexpr uint16_t Theme = 0x0896;
constexpr uint16_t VerticalPageBreaks = 0x001A;
constexpr uint16_t HorizontalPageBreaks = 0x001B;
constexpr uint16_t UserSViewBegin = 0x01AA;
constexpr uint16_t UserSViewEnd = 0x01AB;

constexpr uint16_t GlobalsType = 0x0005;
constexpr uint16_t WorksheetType = 0x0010;
constexpr uint16_t ChartType = 0x0020;
}  // namespace biff

class TBiffBuilder {
 public:
  // Appends a record whose size field is the body's length.
  TBiffBuilder& Record(uint16_t id, const TBytes& body) {
    return RecordWithSize(id, static_cast<uint16_t>(body.size()), body);
  }
  // Appends a record whose size field says declaredSize, followed by body as given.
  TBiffBuilder& RecordWithSize(uint16_t id, uint16_t declaredSize, const TBytes& body) {
    Put16(FBytes, id);
    Put16(FBytes, declaredSize);
    // Appended by element, so the vector grows as push_back makes it: GCC 12 at -O3 misreads
    // the reallocation of a range insert into a small vector (-Warray-bounds).
    std::copy(body.begin(), body.end(), std::back_inserter(FBytes));
    return *this;
  }
  // A BOF of the given substream type; version 0x0600 is BIFF8.
  TBiffBuilder& Bof(uint16_t type, uint16_t version = 0x0600) {
    TBytes body(16, 0);
    Set16(body, 0, version);
    Set16(body, 2, type);
    return Record(biff::Bof, body);
  }
  TBiffBuilder& Eof() { return Record(biff::Eof, {}); }
  // Bytes that are no record (a stream cut short, padding).
  TBiffBuilder& Raw(const TBytes& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  TBiffBuilder& Append(const TBiffBuilder& other) { return Raw(other.FBytes); }

  int64_t Position() const { return static_cast<int64_t>(FBytes.size()); }
  const TBytes& Bytes() const { return FBytes; }

  // The compound file holding these bytes as the stream named name.
  std::string Compound(const std::u16string& name = u"Workbook") const {
    TOle2Builder ole;
    ole.AddStream(name, std::string(FBytes.begin(), FBytes.end()));
    return ole.Build();
  }

  // Little-endian helpers for building bodies.
  static void Put16(TBytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Put32(TBytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
  }
  static void Set16(TBytes& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }
  // A body of n bytes, byte k holding (seed + k) mod 256, so pieces can be told apart.
  static TBytes Filled(size_t n, uint8_t seed = 0) {
    TBytes b(n);
    for (size_t k = 0; k < n; ++k) b[k] = static_cast<uint8_t>(seed + k);
    return b;
  }
  static TBytes Words(std::initializer_list<uint16_t> words) {
    TBytes b;
    for (uint16_t w : words) Put16(b, w);
    return b;
  }

 private:
  TBytes FBytes;
};

// A compound file over a record stream, opened with its workbook stream selected at
// position 0. Owns the input bytes and the reader.
class TBiffFile {
 public:
  explicit TBiffFile(const TBiffBuilder& builder, const std::u16string& name = u"Workbook")
      : TBiffFile(builder.Compound(name), name) {}
  // compound: the bytes of a whole compound file (a fixture read from disk).
  TBiffFile(const std::string& compound, const std::u16string& name)
      : FInput(std::make_unique<TMemoryStream>(compound)), FFile(std::make_unique<TOle2File>(*FInput)) {
    FFile->SelectStream(name);
  }
  TOle2File& Ole2() { return *FFile; }

 private:
  std::unique_ptr<TMemoryStream> FInput;
  std::unique_ptr<TOle2File> FFile;
};

}  // namespace moravex::testing
