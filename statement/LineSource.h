// The two forms a statement's lines come in, a list of strings and a block, read through one
// face, so that the routines that walk every line (detection, the scan) serve both.
#pragma once

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/LineBlock.h"

namespace moravex {

// The lines of a list: read in place, the buffer unused.
struct TListLines {
  const TStringList& Lines;
  int Count() const { return Lines.Count(); }
  const u16& Get(int i, u16& /*Buffer*/) const { return Lines[i]; }
  // At least the first N lines (all of them): no copy.
  const TStringList& Head(int /*N*/) const { return Lines; }
};

// The lines of a block, each decoded into the caller's buffer.
struct TBlockLines {
  const TLineBlock& Lines;
  int Count() const { return Lines.Count(); }
  const u16& Get(int i, u16& Buffer) const { return Lines.Get(i, Buffer); }
  // At least the first N lines (all of them): the block itself, read in place. A list of the
  // first lines would copy a line that never ends whole.
  const TLineBlock& Head(int /*N*/) const { return Lines; }
};

}  // namespace moravex
