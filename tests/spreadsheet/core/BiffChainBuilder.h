// Record chains for the tests of the BIFF byte and string readers: a record whose data
// runs on into CONTINUE records, a loader that hands out records from a list, and a writer
// that lays BIFF8 strings out over records of given sizes the way a workbook writer does
// (header bytes continue as they are, characters after a new option byte).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/RecordSource.h"
#include "spreadsheet/core/StrOps.h"

namespace moravex::testing {

constexpr int32_t kContinueId = 0x003C;

// The first piece is the record's data, each further one a CONTINUE record.
inline std::unique_ptr<TxBaseRecord> MakeChain(int32_t id, const std::vector<TBytes>& pieces) {
  auto first = std::make_unique<TxBaseRecord>(id, pieces.empty() ? TBytes{} : pieces[0]);
  TxBaseRecord* last = first.get();
  for (size_t k = 1; k < pieces.size(); ++k) {
    last->AddContinue(std::make_unique<TContinueRecord>(kContinueId, pieces[k]));
    last = last->Continuation();
  }
  return first;
}

// Hands out the given records in order, then null.
class TListLoader : public TBaseRecordLoader {
 public:
  void Push(int32_t id, TBytes data) { FRecords.push_back(std::make_unique<TxBaseRecord>(id, std::move(data))); }
  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override {
    if (FNext >= FRecords.size()) return nullptr;
    return std::move(FRecords[FNext++]);
  }
  size_t Taken() const { return FNext; }

 private:
  std::vector<std::unique_ptr<TxBaseRecord>> FRecords;
  size_t FNext = 0;
};

// One BIFF8 string as a writer stores it.
struct TStoredString {
  u16 Text;
  uint8_t Flags = 0;       // 0x04 and 0x08 as wanted; 0x01 is decided per piece
  TBytes Runs;             // 4 bytes a run
  TBytes FarEast;
};

// Lays strings out over records: record k holds at most capacity(k) bytes. pieceWide(k)
// chooses, for a piece of characters that all fit in 8 bits, whether it is stored 16-bit
// anyway. Returns the pieces (record data) in order.
class TChainWriter {
 public:
  explicit TChainWriter(std::function<size_t(size_t)> capacity,
                        std::function<bool(size_t)> pieceWide = [](size_t) { return false; })
      : FCapacity(std::move(capacity)), FPieceWide(std::move(pieceWide)) {
    FPieces.emplace_back();
  }

  // The flags the reader must report: the starting flags, plus 0x01 when any piece is wide.
  uint8_t Write(const TStoredString& s) {
    uint8_t flags = s.Flags & 0x0C;
    const bool allNarrow = !StrOps::IsWide(s.Text);
    bool wide = !allNarrow || FPieceWide(FPieces.size() - 1);
    const uint8_t first = static_cast<uint8_t>(flags | (wide ? 1 : 0));
    Bytes({static_cast<uint8_t>(s.Text.size()), static_cast<uint8_t>(s.Text.size() >> 8), first});
    if (flags & 0x08) Bytes({static_cast<uint8_t>(s.Runs.size() / 4), static_cast<uint8_t>(s.Runs.size() / 1024)});
    if (flags & 0x04) {
      const uint32_t n = static_cast<uint32_t>(s.FarEast.size());
      Bytes({static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
             static_cast<uint8_t>(n >> 24)});
    }
    uint8_t result = first;
    for (char16_t c : s.Text) {
      if (Room() < (wide ? 2u : 1u)) {
        NewRecord();
        wide = !allNarrow || FPieceWide(FPieces.size() - 1);
        FPieces.back().push_back(wide ? 1 : 0);
        if (wide) result |= 1;
      }
      FPieces.back().push_back(static_cast<uint8_t>(c));
      if (wide) FPieces.back().push_back(static_cast<uint8_t>(c >> 8));
    }
    Bytes(s.Runs);
    Bytes(s.FarEast);
    return result;
  }
  const std::vector<TBytes>& Pieces() const { return FPieces; }

 private:
  size_t Room() const { return FCapacity(FPieces.size() - 1) - FPieces.back().size(); }
  void NewRecord() { FPieces.emplace_back(); }
  void Bytes(const TBytes& b) {
    for (uint8_t x : b) {
      if (Room() == 0) NewRecord();
      FPieces.back().push_back(x);
    }
  }

  std::function<size_t(size_t)> FCapacity;
  std::function<bool(size_t)> FPieceWide;
  std::vector<TBytes> FPieces;
};

// Reads one stored BIFF8 string with a 2-byte count the way the shared-string table does:
// header through ReadMem, characters through ReadStr, runs and far-east block passed over.
inline TStoredString ReadStored(TxBaseRecord*& record, int32_t& pos) {
  uint8_t header[4];
  BitOpsXls::ReadMem(record, pos, header, 0, 3);
  const int32_t count = header[0] | (header[1] << 8);
  TStoredString s;
  s.Flags = header[2];
  int64_t runs = 0, farEast = 0;
  if (s.Flags & 0x08) {
    BitOpsXls::ReadMem(record, pos, header, 0, 2);
    runs = header[0] | (header[1] << 8);
  }
  if (s.Flags & 0x04) {
    BitOpsXls::ReadMem(record, pos, header, 0, 4);
    farEast = static_cast<int64_t>(header[0] | (header[1] << 8) | (header[2] << 16)) |
              (static_cast<int64_t>(header[3]) << 24);
  }
  StrOps::ReadStr(record, pos, s.Text, count, s.Flags, s.Flags);
  s.Runs.resize(static_cast<size_t>(4 * runs));
  BitOpsXls::ReadMem(record, pos, s.Runs);
  BitOpsXls::SkipMem(record, pos, farEast);
  return s;
}

}  // namespace moravex::testing
