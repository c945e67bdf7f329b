// A part of an object that most objects never fill (a sheet's print settings, its kept
// records, its comments), made on its first write. A workbook may hold thousands of sheets
// of a cell each, and parts laid in every sheet whether filled or not cost many times the
// cells; here an unfilled part costs one pointer.
//
// Reading a part not yet made answers as an empty part would: a shared default-made one,
// never written, so const access makes nothing.
#pragma once

#include <memory>

namespace moravex {

template <class T>
class TLazyPart {
 public:
  // The part, or the shared empty one while none was made.
  const T& Get() const { return FPart != nullptr ? *FPart : Empty(); }
  // The part, made empty first when there is none: for a caller about to write it.
  T& Edit() {
    if (FPart == nullptr) FPart = std::make_unique<T>();
    return *FPart;
  }
  bool Made() const { return FPart != nullptr; }
  // The part goes back to unmade, as empty as a new one.
  void Reset() noexcept { FPart.reset(); }

 private:
  // Made once, on first use, and never written: every unmade part of the program reads it.
  static const T& Empty() {
    static const T empty{};
    return empty;
  }

  std::unique_ptr<T> FPart;
};

}  // namespace moravex
