// The largest single allocation made while a test watches, so that a damaged count read from a
// file cannot reserve memory unnoticed.
//
// This header replaces the program's global operator new and delete, so exactly one source of a
// test program includes it, and that program holds only that source (an ALONE file of
// moravex_tests): the replacement would otherwise reach every other test of the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace moravex::testing {

// The largest request seen since a test last set it to zero.
inline std::atomic<std::size_t> gLargestAllocation{0};

}  // namespace moravex::testing

void* operator new(std::size_t size) {
  std::size_t seen = moravex::testing::gLargestAllocation.load();
  while (size > seen && !moravex::testing::gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
