// The roots of the spreadsheet class tree.
#pragma once

#include <cstdint>

namespace moravex {

// Root of nearly every spreadsheet class. Its lifetime is explicit: the object is owned by
// one list, parent or map and destroyed with it. Equality defaults to identity; value-like
// classes override both Equals and GetHashCode together.
class TVevoZedObject {
 public:
  virtual ~TVevoZedObject() = default;
  virtual bool Equals(const TVevoZedObject& other) const { return this == &other; }
  virtual int32_t GetHashCode() const;
};

// Root of the objects whose lifetime follows shared references (the comparers); in this
// code base they are held by std::shared_ptr or live for the whole run.
class TRefCountObject {
 public:
  virtual ~TRefCountObject() = default;
};

}  // namespace moravex
