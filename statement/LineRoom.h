// Room for a decoded line, lent in turn to the steps that read a statement's lines while it is
// loaded.
//
// Each step of a load reads lines into a buffer of its own: the separator guess (twice), the
// body search, the header test, the title reads and the scan. A buffer grows to the longest
// line it was given and goes with its step, so a line of tens of megabytes was decoded into
// as many fresh buffers of twice its size, each faulted in page by page: most of the time a
// file of one line that never ends took. While a load is open on this thread (TLineRoom::TLoad)
// a room takes the buffer the last room gave back, so the memory a long line needs is found
// once for the whole load; the load's end frees it. Rooms lent at the same time each have
// their own buffer, as before, and a room given back keeps the larger of the two, so no more
// memory is held than the steps held at once. Outside a load a room is a plain buffer.
//
// Thread-local state: the spare buffer and the count of open loads, one of each per thread.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

class TLineRoom {
 public:
  TLineRoom();
  ~TLineRoom();
  TLineRoom(const TLineRoom&) = delete;
  TLineRoom& operator=(const TLineRoom&) = delete;

  // The buffer, to decode lines into; what it holds when lent is unspecified. A step may move
  // its text away: the room then gives back nothing.
  u16& operator*() { return FText; }

  // A load: from its start to its end, rooms pass their buffer on. Loads may nest; the
  // outermost one's end frees the spare.
  class TLoad {
   public:
    TLoad();
    ~TLoad();
    TLoad(const TLoad&) = delete;
    TLoad& operator=(const TLoad&) = delete;
  };

  // Text that was a room's buffer, moved away by a step (a title that is a whole line), given
  // back when the step is done with it: kept as the spare while a load is open and it is the
  // larger.
  static void GiveBack(u16&& Text);

  // The units of room the spare holds now, 0 when it holds no memory of its own: for tests.
  static size_t SpareRoom();

 private:
  u16 FText;
};

}  // namespace moravex
