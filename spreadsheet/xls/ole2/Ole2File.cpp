#include "spreadsheet/xls/ole2/Ole2File.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

// Walks `needed` sectors of the chain from start, each once; returns the highest sector
// number met. A chain that meets a special value or a sector twice before its end is
// damaged (error 4); a sector past the table raises the table's index error.
uint32_t WalkChain(const TOle2SectorTable& table, uint32_t start, int64_t needed) {
  std::vector<bool> seen(static_cast<size_t>(table.Count()));
  uint32_t s = start;
  uint32_t highest = 0;
  for (int64_t i = 0; i < needed; ++i) {
    if (IsSpecialSector(s)) RaiseOle2Invalid();
    const uint32_t next = table.GetNextSector(s);  // also the index check
    if (seen[s]) RaiseOle2Invalid();
    seen[s] = true;
    highest = std::max(highest, s);
    s = next;
  }
  return highest;
}

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

TOle2File::TOle2File(TStream& stream, bool avoidErrors) {
  FInput = std::make_unique<TBufferedReadStream>(stream);
  FLender = dynamic_cast<TMemoryStream*>(&stream);
  const int64_t start = FInput->Position();
  FHeader = std::make_unique<TOle2Header>(*FInput, avoidErrors);
  if (FHeader->NotOle2File()) {
    FNotOle2File = true;
    FInput->Seek(start, TSeekOrigin::soBeginning);
    return;
  }
  FHeader->CheckAgainstInput(FInput->Size());
  FFat = std::make_unique<TOle2FAT>(*FHeader, *FInput);
  FMiniFat = std::make_unique<TOle2MiniFAT>(*FHeader, *FInput, *FFat);
  std::vector<uint8_t> dir(static_cast<size_t>(FHeader->SectorSize()));
  ReadOle2Sector(*FInput, *FHeader, FHeader->sectDirStart(), dir);
  FRoot = std::make_unique<TOle2Directory>(dir, 0);
  FBuffer = std::make_unique<TSectorBuffer>(*FHeader, *FInput);
}

TOle2File::~TOle2File() = default;

template <class F>
void TOle2File::ForEachDirSector(F&& visit) {
  std::vector<uint8_t> sector(static_cast<size_t>(FHeader->SectorSize()));
  // The cycle guard poisons every loop; the step bound is a second fence.
  const int64_t maxSteps = static_cast<int64_t>(FFat->Count()) + 1;
  int64_t steps = 0;
  for (uint32_t s = FHeader->sectDirStart(); s != ENDOFCHAIN; s = FFat->GetNextSector(s)) {
    if (IsSpecialSector(s) || ++steps > maxSteps) RaiseOle2Invalid();
    ReadOle2Sector(*FInput, *FHeader, s, sector);
    if (visit(std::span<const uint8_t>(sector))) return;
  }
}

std::unique_ptr<TOle2Directory> TOle2File::FindByName(u16v name) {
  std::unique_ptr<TOle2Directory> found;
  ForEachDirSector([&](std::span<const uint8_t> sector) {
    for (int64_t p = 0; p + Ole2DirEntrySize <= static_cast<int64_t>(sector.size()); p += Ole2DirEntrySize)
      if (Ole2NamesEqual(Ole2DirSlot::GetName(sector, p), name)) {
        found = std::make_unique<TOle2Directory>(sector, p);
        return true;
      }
    return false;
  });
  return found;
}

TDirEntryList TOle2File::ListDirectory() {
  CheckNotWriting();
  TDirEntryList list;
  if (FNotOle2File) return list;
  ForEachDirSector([&](std::span<const uint8_t> sector) {
    for (int64_t p = 0; p + Ole2DirEntrySize <= static_cast<int64_t>(sector.size()); p += Ole2DirEntrySize) {
      auto e = std::make_unique<TOneDirEntry>();
      e->Name = Ole2DirSlot::GetName(sector, p);
      e->LeftSid = Ole2DirSlot::GetLeftSid(sector, p);
      e->RightSid = Ole2DirSlot::GetRightSid(sector, p);
      e->ChildSid = Ole2DirSlot::GetChildSid(sector, p);
      e->Entry = std::make_unique<TOle2Directory>(sector, p);
      list.push_back(std::move(e));
    }
    return false;
  });
  return list;
}

std::unique_ptr<TOle2Directory> TOle2File::FindByPath(u16v path) {
  std::vector<u16> components;
  for (size_t from = 1;;) {
    const size_t nul = path.find(u'\0', from);
    components.emplace_back(path.substr(from, nul == u16v::npos ? u16v::npos : nul - from));
    if (nul == u16v::npos) break;
    from = nul + 1;
  }
  TDirEntryList list = ListDirectory();
  const TOneDirEntry* found = FindDirPath(list, components);
  return found == nullptr ? nullptr : std::make_unique<TOle2Directory>(*found->Entry);
}

bool TOle2File::SelectStream(u16v name, bool avoidErrors) {
  CheckNotWriting(name);
  FSelected.reset();
  ForgetHeldRun();
  FPosition = 0;
  if (FNotOle2File) {
    if (avoidErrors) return false;
    XlsMessages::ThrowException(TXlsErr::FileIsNotXls);
  }
  auto found = !name.empty() && name[0] == u'\0' ? FindByPath(name) : FindByName(name);
  if (!found) {
    if (avoidErrors) return false;
    XlsMessages::ThrowException(TXlsErr::FileIsNotXls);
  }
  FSelected = std::move(found);
  try {
    CheckSelectedChain();
  } catch (...) {
    FSelected.reset();  // a damaged chain leaves nothing selected to read from
    throw;
  }
  return true;
}

bool TOle2File::IsSmallStream() const { return FSelected->GetSize() < FHeader->ulMiniSectorCutoff(); }

int64_t TOle2File::Get_Length() const {
  if (!FSelected || FSelected->GetType() != static_cast<uint8_t>(TStgType::Stream)) return 0;
  return FSelected->GetSize();
}

void TOle2File::CheckSelectedChain() {
  const int64_t size = Get_Length();
  if (size == 0) return;
  if (!IsSmallStream()) {
    WalkChain(*FFat, FSelected->GetSectStart(), CeilDiv(size, FHeader->SectorSize()));
    return;
  }
  const uint32_t highestMini =
      WalkChain(*FMiniFat, FSelected->GetSectStart(), CeilDiv(size, FHeader->MiniSectorSize()));
  // The mini stream must reach the highest mini sector the stream uses.
  const int64_t rootSectors = (static_cast<int64_t>(highestMini) >> (FHeader->SectorShift() - FHeader->MiniSectorShift())) + 1;
  WalkChain(*FFat, FRoot->GetSectStart(), rootSectors);
}

void TOle2File::Read(std::nullptr_t, int64_t count) { ReadData(nullptr, count); }

void TOle2File::ReadData(uint8_t* destination, int64_t count) {
  CheckNotWriting();
  if (count <= 0 || !FSelected) return;
  if (const uint8_t* held = TakeHeld(count)) {
    if (destination != nullptr) std::memcpy(destination, held, static_cast<size_t>(count));
    return;
  }
  FPosition = VisitData(count, true, [&](const uint8_t* from, int64_t n, int64_t done) {
    if (destination != nullptr) std::memcpy(destination + done, from, static_cast<size_t>(n));
  });
}

void TOle2File::OverWrite(std::span<const uint8_t> bytes) {
  CheckNotWriting();
  if (bytes.empty() || !FSelected) return;
  // Through the sector buffer, which writes each changed sector back to the input.
  VisitData(static_cast<int64_t>(bytes.size()), false, [&](const uint8_t* at, int64_t n, int64_t done) {
    FBuffer->Modify(bytes.subspan(static_cast<size_t>(done), static_cast<size_t>(n)), at - FBuffer->Data());
    FBuffer->Save();
  });
}

bool TOle2File::InRun(uint32_t sector) const {
  // The input's size as it was when opened, which a memory input keeps: its bytes are
  // lent, so they must not change while the file is read.
  return FHeader->SectToStPos(sector) <= FInput->Size() - FHeader->SectorSize();
}

const uint8_t* TOle2File::LoadRun(uint32_t first, uint32_t last) {
  if (FLender != nullptr) return FLender->Memory() + FHeader->SectToStPos(first);
  const size_t bytes = static_cast<size_t>(last - first + 1) << FHeader->SectorShift();
  // Sized once, for the longest run: the buffer is read into a run at a time thereafter.
  if (FRun.empty()) FRun.resize(static_cast<size_t>(RunSectors) << FHeader->SectorShift());
  ReadOle2Run(*FInput, *FHeader, first, std::span<uint8_t>(FRun).first(bytes));
  return FRun.data();
}

template <class F>
int64_t TOle2File::VisitData(int64_t count, bool lend, F&& piece) {
  // Until a unit is loaded below, nothing held is vouched for by this walk.
  ForgetHeldRun();
  const int64_t length = Get_Length();
  const int64_t left = length - FPosition;
  if (count > left) XlsMessages::ThrowException(TXlsErr::EndOfStream, count - left);
  const bool small = IsSmallStream();
  // A small stream's unit is the mini sector, found inside the mini stream's sectors.
  const int32_t unitShift = small ? FHeader->MiniSectorShift() : FHeader->SectorShift();
  const int64_t unit = int64_t{1} << unitShift;
  const int32_t perSectorShift = FHeader->SectorShift() - FHeader->MiniSectorShift();
  const uint32_t perSectorMask = (1u << perSectorShift) - 1;
  int64_t pos = FPosition;
  int64_t done = 0;
  uint32_t s = small ? FMiniFat->FindSector(FSelected->GetSectStart(), pos >> unitShift)
                     : FFat->FindSector(FSelected->GetSectStart(), pos >> unitShift);
  for (;;) {
    // The whole unit is held from here, up to the stream's end, whatever piece does with it.
    const int64_t from = pos - pos % unit;
    int64_t to = std::min(from + unit, length);
    uint32_t last = s;  // the run's last unit
    const uint8_t* data = nullptr;
    if (small) {
      FBuffer->Load(FFat->FindSector(FRoot->GetSectStart(), s >> perSectorShift));
      const int64_t base = static_cast<int64_t>(s & perSectorMask) * unit;
      CheckByteRange(base, to - from, FBuffer->Size());  // the run never leaves the buffer
      data = FBuffer->Data() + base;
    } else if (lend && InRun(s)) {
      // The chain was checked up to the stream's size when the stream was selected.
      for (int32_t k = 1; k < RunSectors && to < length; ++k) {
        const uint32_t next = FFat->GetNextSector(last);
        if (next != last + 1 || !InRun(next)) break;
        last = next;
        to = std::min(to + unit, length);
      }
      data = LoadRun(s, last);
    } else {
      FBuffer->Load(s);
      CheckByteRange(0, to - from, FBuffer->Size());
      data = FBuffer->Data();
    }
    FHeldFrom = from;
    FHeldTo = to;
    FHeld = data;
    const int64_t n = std::min(to - pos, count - done);
    piece(data + (pos - from), n, done);
    done += n;
    pos += n;
    if (done == count) return pos;
    s = small ? FMiniFat->GetNextSector(s) : FFat->GetNextSector(last);
  }
}

bool TOle2File::NextEof(int64_t count) const {
  CheckNotWriting();
  return FPosition + count >= Get_Length();
}

void TOle2File::Set_Position(int64_t position) {
  CheckNotWriting();
  if (position < 0 || position > Get_Length()) XlsMessages::ThrowException(TXlsErr::InvalidOleStream, u16());
  FPosition = position;
}

void TOle2File::SeekForward(int64_t target) {
  if (target < FPosition) RaiseOle2Invalid();
  Read(nullptr, target - FPosition);
}

}  // namespace moravex
