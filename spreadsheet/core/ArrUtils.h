// Helpers over plain arrays (std::vector) that the readers use to copy and clear parts of
// tables. Every range is checked whole, without overflow, in every build: a range outside
// the array raises "Index out of bounds" before anything is written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Errors.h"

namespace moravex {

struct ArrUtils {
  template <class T>
  static std::vector<T> Copy(const std::vector<T>& source) { return source; }

  // count elements of source from start.
  template <class T>
  static std::vector<T> Copy(const std::vector<T>& source, int64_t start, int64_t count) {
    CheckRange(start, count, static_cast<int64_t>(source.size()));
    return std::vector<T>(source.begin() + start, source.begin() + start + count);
  }

  // Copies count elements from source[sourceStart] to destination[destinationStart];
  // both ranges are checked first.
  template <class T>
  static void CopyFrom(const std::vector<T>& source, int64_t sourceStart, std::vector<T>& destination,
                       int64_t destinationStart, int64_t count) {
    CheckRange(sourceStart, count, static_cast<int64_t>(source.size()));
    CheckRange(destinationStart, count, static_cast<int64_t>(destination.size()));
    std::copy(source.begin() + sourceStart, source.begin() + sourceStart + count,
              destination.begin() + destinationStart);
  }

  // A new array of count default elements.
  template <class T>
  static void Init(std::vector<T>& array, int64_t count) {
    if (count < 0) RaiseArgEx();
    array.assign(static_cast<size_t>(count), T{});
  }

  // Resets count elements from start to T{}.
  template <class T>
  static void Clear(std::vector<T>& array, int64_t start, int64_t count) {
    CheckRange(start, count, static_cast<int64_t>(array.size()));
    std::fill(array.begin() + start, array.begin() + start + count, T{});
  }

  // Dimension 0: the outer length; 1: the length of the first inner array (0 when none).
  template <class T>
  static int64_t GetLength(const std::vector<std::vector<T>>& array, int dimension) {
    if (dimension == 0) return static_cast<int64_t>(array.size());
    if (dimension == 1) return array.empty() ? 0 : static_cast<int64_t>(array[0].size());
    throw ERunTimeError("Dimension must be 0 or 1");
  }
};

struct ArrUtilsObj {
  // Destroys the objects from the last to the first, leaving every slot empty.
  template <class T>
  static void DestroyItems(std::vector<std::unique_ptr<T>>& array) {
    for (auto it = array.rbegin(); it != array.rend(); ++it) it->reset();
  }
};

struct ZeroRecord {
  // Releases what the record holds and gives it its default value.
  template <class T>
  static void Init(T& record) { record = T{}; }
};

template <class T>
struct TryCast {
  // obj as a T when it is one (or derived from one), else an empty pointer.
  template <class U>
  static T* Convert(U* obj) { return dynamic_cast<T*>(obj); }
};

// Writes count copies of value from destination[start]; the range is checked first.
inline void FillDWord(std::vector<uint32_t>& destination, int64_t start, int64_t count, uint32_t value) {
  CheckRange(start, count, static_cast<int64_t>(destination.size()));
  std::fill(destination.begin() + start, destination.begin() + start + count, value);
}

}  // namespace moravex
