// The class of value a built-in function returns or expects for an argument: both the
// function table and the compiled-in rows it is built from are written in it.
#pragma once

#include <cstdint>

namespace moravex {

// The numbers are the ones stored with the entries; token classes follow them (reference,
// array, value).
enum class TFmReturnType : int32_t {
  Value = 0,  // letter V (and "-", a function without arguments)
  Ref = 1,    // letter R
  Array = 2,  // letter A
};

}  // namespace moravex
