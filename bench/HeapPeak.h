// The heap's live bytes and their high-water mark, for benchmarks whose cost is the peak
// of one conversion: it lasts a moment inside the open, so a count of what is live at the
// end says nothing. Include it in exactly one source file of a benchmark program: it
// replaces the global allocation functions of that program.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap_peak {
// Counting asks the allocator for each block's size, which costs about a tenth of a
// conversion's time: it is on only for the one pass that measures the peak, not for the
// timed ones.
inline std::atomic<bool> counting{false};
inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};
inline void Add(long long n) {
  const long long now = live.fetch_add(n, std::memory_order_relaxed) + n;
  long long seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}
// A memory stream holds its bytes in a block from malloc and realloc, which the count
// below (operator new) does not see. Its block is at most the next power of two of its
// size, as it grows by doubling from 256 bytes: a benchmark counts that much for a stream
// where the stream is at its largest.
inline long long MemoryStreamBlock(size_t size) {
  return size == 0 ? 0 : static_cast<long long>(std::bit_ceil(std::max<size_t>(size, 256)));
}
// Counts n bytes held outside operator new for the moment: the peak takes them in with what
// is live now.
inline void Hold(long long n) {
  if (!counting.load(std::memory_order_relaxed)) return;
  Add(n);
  Add(-n);
}
// Starts a new measurement: the peak from here on, counted from what is live now.
inline long long Restart() {
  const long long now = live.load(std::memory_order_relaxed);
  peak.store(now, std::memory_order_relaxed);
  return now;
}

// The peak above what was live before, of one call of work() with the counting on.
template <class F>
long long PeakOf(F&& work) {
  counting.store(true);
  const long long before = Restart();
  try {
    work();
  } catch (...) {
    counting.store(false);
    throw;
  }
  counting.store(false);
  return peak.load() - before;
}
}  // namespace heap_peak

// GCC takes the free below for a mismatch once a std::allocator call is inlined around it;
// the pair is malloc and free on both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (heap_peak::counting.load(std::memory_order_relaxed))
    heap_peak::Add(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  if (heap_peak::counting.load(std::memory_order_relaxed))
    heap_peak::Add(-static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
