// The largest single allocation made while a test watches, so that a damaged count read from a
// file cannot reserve memory unnoticed; and the most memory held at once, so that a small
// file cannot make the program hold much more than its content needs.
//
// This header replaces the program's global operator new and delete, so exactly one source of a
// test program includes it, and that program holds only that source (an ALONE file of
// moravex_tests): the replacement would otherwise reach every other test of the program.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace moravex::testing {

// The largest request seen since a test last set it to zero.
inline std::atomic<std::size_t> gLargestAllocation{0};
// The bytes operator new has handed out and not had back, and the most of them at once
// since a test last set gPeakBytes (to gLiveBytes, to watch from that moment on). The heap's
// own count of a block's size is used, which may round a request up a little.
inline std::atomic<std::size_t> gLiveBytes{0};
inline std::atomic<std::size_t> gPeakBytes{0};

// The requests of at least gLargeFrom bytes since a test last set the count to zero: how often
// room the size of a large text was found afresh.
inline std::atomic<std::size_t> gLargeFrom{SIZE_MAX};
inline std::atomic<std::size_t> gLargeAllocations{0};

// What was held at most since the last ResetPeak beyond what was held then.
inline std::size_t gPeakBase = 0;
inline void ResetPeak() {
  gPeakBase = gLiveBytes.load();
  gPeakBytes = gPeakBase;
}
inline std::size_t PeakSinceReset() { return gPeakBytes.load() - gPeakBase; }

inline void RaiseTo(std::atomic<std::size_t>& most, std::size_t value) {
  std::size_t seen = most.load();
  while (value > seen && !most.compare_exchange_weak(seen, value)) {
  }
}

}  // namespace moravex::testing

// Out of line, as the library's own are: where one of the pair is inlined and the other is not,
// GCC takes the malloc or free it sees for a mismatched pair (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t size) {
  moravex::testing::RaiseTo(moravex::testing::gLargestAllocation, size);
  if (size >= moravex::testing::gLargeFrom) ++moravex::testing::gLargeAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    const std::size_t held = moravex::testing::gLiveBytes += malloc_usable_size(p);
    moravex::testing::RaiseTo(moravex::testing::gPeakBytes, held);
    return p;
  }
  throw std::bad_alloc();
}
// The library's temporary buffers ask without exceptions: they must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  moravex::testing::gLiveBytes -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
