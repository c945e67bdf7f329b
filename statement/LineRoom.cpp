/*
 * Keeps one spare buffer and a count of open loads per thread: a room takes the spare when a load
 * is open, gives its buffer back on destruction keeping the larger, and the outermost load's end
 * frees the spare.
 */
#include "statement/LineRoom.h"

#include <utility>

namespace moravex {

namespace {

struct TSpare {
  int Loads = 0;
  u16 Text;
};

TSpare& Spare() {
  thread_local TSpare spare;
  return spare;
}

}  // namespace

TLineRoom::TLineRoom() {
  TSpare& spare = Spare();
  if (spare.Loads > 0) FText = std::exchange(spare.Text, u16());
}

TLineRoom::~TLineRoom() { GiveBack(std::move(FText)); }

void TLineRoom::GiveBack(u16&& Text) {
  TSpare& spare = Spare();
  if (spare.Loads > 0 && Text.capacity() > spare.Text.capacity()) spare.Text = std::move(Text);
}

TLineRoom::TLoad::TLoad() { ++Spare().Loads; }

TLineRoom::TLoad::~TLoad() {
  TSpare& spare = Spare();
  if (--spare.Loads == 0) u16().swap(spare.Text);
}

size_t TLineRoom::SpareRoom() {
  const size_t room = Spare().Text.capacity();
  // A capacity no larger than an empty u16's counts as no memory of its own, reported as 0.
  return room > u16().capacity() ? room : 0;
}

}  // namespace moravex
