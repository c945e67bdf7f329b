#include "spreadsheet/xls/DrawingReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/XlsRecordLoader.h"

namespace moravex {

namespace {

// Drawing records: an 8-byte header (version and instance, type, length of what follows).
constexpr uint16_t kContainerVersion = 0xF;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kClientData = 0xF011;     // the shape's OBJ record follows
constexpr uint16_t kClientTextbox = 0xF00D;  // the shape's TXO record follows
constexpr size_t kHeaderSize = 8;
// Sheet drawings nest a handful of containers (group in group in shape); far deeper nesting
// is damaged data, refused before it can grow the walk's state.
constexpr size_t kMaxNesting = 256;

// OBJ: its first sub-record is the common object data (ft 0x0015), whose object type
// (word at body offset 4) is 5 for a chart.
constexpr uint16_t kFtCmo = 0x0015;
constexpr uint16_t kChartObject = 5;

[[noreturn]] void Invalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (static_cast<uint32_t>(Le16(p + 2)) << 16); }

// Walks the drawing container's record headers as the container's bytes arrive, split over
// any number of records at any byte. Atom contents are passed over; only the nesting and
// the atoms that announce a following record matter. State is bounded: it never depends on
// a length read from the data, only on the nesting, which is capped.
class TContainerWalk {
 public:
  void Feed(std::span<const uint8_t> bytes) {
    size_t k = 0;
    while (k < bytes.size() && !FComplete) {
      if (FPos < FAtomEnd) {
        const uint64_t n = std::min<uint64_t>(FAtomEnd - FPos, bytes.size() - k);
        FPos += n;
        k += static_cast<size_t>(n);
        if (FPos == FAtomEnd) AtomEnded();
        continue;
      }
      const size_t n = std::min(kHeaderSize - FHeaderFill, bytes.size() - k);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(k), n, FHeader.begin() + FHeaderFill);
      FHeaderFill += n;
      FPos += n;
      k += n;
      if (FHeaderFill == kHeaderSize) HeaderRead();
    }
  }

  // The sheet's container has been read to its end.
  bool Complete() const { return FComplete; }
  // The records (OBJ, TXO) that the shapes read so far announce, in order.
  std::deque<uint16_t>& Announced() { return FAnnounced; }

 private:
  void HeaderRead() {
    FHeaderFill = 0;
    const uint16_t version = Le16(FHeader.data()) & 0x000F;
    const uint16_t type = Le16(FHeader.data() + 2);
    const uint64_t end = FPos + Le32(FHeader.data() + 4);
    if (FEnds.empty()) {
      // The sheet's drawing is one container that holds all its shapes.
      if (version != kContainerVersion || type != kDgContainer) Invalid();
    } else if (FPos > FEnds.back() || end > FEnds.back()) {
      Invalid();  // a record running past the container that holds it
    }
    if (version == kContainerVersion) {
      if (FEnds.size() >= kMaxNesting) Invalid();
      FEnds.push_back(end);
      CloseEnded();
      return;
    }
    FAtomType = type;
    FAtomEnd = end;
    if (FPos == FAtomEnd) AtomEnded();
  }

  void AtomEnded() {
    if (FAtomType == kClientData) FAnnounced.push_back(XlsRecordId::Obj);
    if (FAtomType == kClientTextbox) FAnnounced.push_back(XlsRecordId::Txo);
    FAtomType = 0;
    CloseEnded();
  }

  void CloseEnded() {
    while (!FEnds.empty() && FPos == FEnds.back()) FEnds.pop_back();
    FComplete = FEnds.empty();
  }

  uint64_t FPos = 0;      // drawing bytes walked
  uint64_t FAtomEnd = 0;  // where the atom being passed over ends
  uint16_t FAtomType = 0;
  std::array<uint8_t, kHeaderSize> FHeader{};
  size_t FHeaderFill = 0;
  std::vector<uint64_t> FEnds;  // ends of the open containers, innermost last
  std::deque<uint16_t> FAnnounced;
  bool FComplete = false;
};

// Feeds a drawing record's bytes (its own and its continuations') to the walk and keeps it.
void Take(TContainerWalk& walk, std::unique_ptr<TxBaseRecord> record, TMiscRecordList& into) {
  for (const TxBaseRecord* piece = record.get(); piece != nullptr; piece = piece->Continuation())
    walk.Feed(piece->Data());
  into.Add(std::move(record));
}

bool IsChartObject(const TxBaseRecord& obj) {
  const TBytes& body = obj.Data();
  return body.size() >= 6 && Le16(body.data()) == kFtCmo && Le16(body.data() + 4) == kChartObject;
}

// The embedded chart's whole substream, nested substreams included, kept as read. The
// made-up EOF at the end of the stream never closes it: a chart cut short is damaged.
void ReadEmbeddedChart(TXlsRecordLoader& loader, TMiscRecordList& into) {
  if (loader.Get_Eof() || loader.Get_HeaderId() != XlsRecordId::Bof) Invalid();
  int32_t level = 0;
  do {
    if (loader.Get_Eof()) Invalid();
    loader.LoadUnsupportedRecord(into, level);
  } while (level > 0);
}

// The records the shapes just read announced, each with what it brings along.
void ReadAnnounced(TXlsRecordLoader& loader, TContainerWalk& walk, TMiscRecordList& into) {
  while (!walk.Announced().empty()) {
    const uint16_t id = walk.Announced().front();
    walk.Announced().pop_front();
    if (loader.Get_Eof() || loader.Get_HeaderId() != id) Invalid();
    std::unique_ptr<TxBaseRecord> record = loader.LoadDrawingRecord();
    if (record == nullptr) Invalid();
    const bool chart = id == XlsRecordId::Obj && IsChartObject(*record);
    into.Add(std::move(record));
    if (chart) ReadEmbeddedChart(loader, into);
  }
}

}  // namespace

void ReadSheetDrawing(TXlsRecordLoader& loader, TXlsRecord first, TMiscRecordList& into) {
  TContainerWalk walk;
  Take(walk, std::make_unique<TxBaseRecord>(first.Id, std::move(first.Body), first.Chain), into);
  // Each pass consumes at least one record or ends, and the made-up EOF at the end of the
  // stream is refused, so the walk ends however the container's lengths read.
  for (;;) {
    ReadAnnounced(loader, walk, into);
    if (walk.Complete()) return;
    if (loader.Get_Eof() || loader.Get_HeaderId() != XlsRecordId::MsoDrawing) Invalid();
    std::unique_ptr<TxBaseRecord> next = loader.LoadxBaseRecord();
    if (next == nullptr) Invalid();
    Take(walk, std::move(next), into);
  }
}

}  // namespace moravex
