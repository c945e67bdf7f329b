// Sorting and searching over a plain array of items, shared by the lists.
//
// Comparers return <0, 0 or >0. The reader sorts with comparers that are not transitive
// (numbers compared with a tolerance, lists holding NaN), and the order of keys may come
// from a file, so the quicksort here never trusts the comparer to stop its scans: every
// scan is bounded by the range ends, the smaller part is sorted by recursion and the larger
// by the loop, and past 2·log2(n) levels the range is finished by heapsort. Any comparer
// thus gives a permutation of the input in O(n log n) time and O(log n) stack.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace moravex {

// The default ordering of T: operator< both ways (code-unit order for strings, address
// order for pointers).
template <class T>
struct TDefaultComparer {
  int operator()(const T& a, const T& b) const {
    if (std::less<T>{}(a, b)) return -1;
    if (std::less<T>{}(b, a)) return 1;
    return 0;
  }
};

namespace listsort_detail {

template <class T, class Cmp>
void SiftDown(T* a, int32_t root, int32_t n, Cmp& cmp) {
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && cmp(a[child], a[child + 1]) < 0) ++child;
    if (cmp(a[root], a[child]) >= 0) return;
    std::swap(a[root], a[child]);
    root = child;
  }
}

template <class T, class Cmp>
void HeapSort(T* a, int32_t n, Cmp& cmp) {
  for (int32_t k = n / 2 - 1; k >= 0; --k) SiftDown(a, k, n, cmp);
  for (int32_t end = n - 1; end > 0; --end) {
    std::swap(a[0], a[end]);
    SiftDown(a, 0, end, cmp);
  }
}

// Hoare partition around the middle item's value. On return J < I; items L..J order
// at or before the pivot, I..R at or after it.
template <class T, class Cmp>
void Partition(T* a, int32_t L, int32_t R, int32_t& I, int32_t& J, Cmp& cmp) {
  const T pivot = a[L + (R - L) / 2];
  I = L;
  J = R;
  while (I <= J) {
    while (I < R && cmp(a[I], pivot) < 0) ++I;
    while (J > L && cmp(a[J], pivot) > 0) --J;
    if (I <= J) {
      if (I != J) std::swap(a[I], a[J]);
      ++I;
      --J;
    }
  }
}

template <class T, class Cmp>
void QuickSortRange(T* a, int32_t L, int32_t R, Cmp& cmp, int depthLeft) {
  while (L < R) {
    if (depthLeft-- <= 0) {
      HeapSort(a + L, R - L + 1, cmp);
      return;
    }
    int32_t I, J;
    Partition(a, L, R, I, J, cmp);
    if (J - L < R - I) {
      if (L < J) QuickSortRange(a, L, J, cmp, depthLeft);
      L = I;
    } else {
      if (I < R) QuickSortRange(a, I, R, cmp, depthLeft);
      R = J;
    }
  }
}

template <class T, class Cmp>
void MergeRange(T* a, T* scratch, int32_t lo, int32_t hi, Cmp& cmp) {
  if (hi - lo < 2) return;
  const int32_t mid = lo + (hi - lo) / 2;
  MergeRange(a, scratch, lo, mid, cmp);
  MergeRange(a, scratch, mid, hi, cmp);
  int32_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) scratch[k++] = cmp(a[i], a[j]) > 0 ? std::move(a[j++]) : std::move(a[i++]);
  while (i < mid) scratch[k++] = std::move(a[i++]);
  while (j < hi) scratch[k++] = std::move(a[j++]);
  for (k = lo; k < hi; ++k) a[k] = std::move(scratch[k]);
}

}  // namespace listsort_detail

// In-place unstable sort of n items.
template <class T, class Cmp>
void QuickSortItems(T* a, int32_t n, Cmp cmp) {
  if (n < 2) return;
  int depth = 0;
  for (int32_t m = n; m > 1; m >>= 1) depth += 2;
  listsort_detail::QuickSortRange(a, 0, n - 1, cmp, depth);
}

// Stable merge sort of n items (top-down, one scratch array of n items; recursion depth
// is log2 n).
template <class T, class Cmp>
void MergeSortItems(T* a, int32_t n, Cmp cmp) {
  if (n < 2) return;
  std::vector<T> scratch(static_cast<size_t>(n));
  listsort_detail::MergeRange(a, scratch.data(), 0, n, cmp);
}

// Lower-bound search: the index of the first item equal to v, or -(p) - 1 with p the
// insertion position.
template <class T, class Cmp>
int32_t BinarySearchItems(const T* a, int32_t n, const T& v, Cmp cmp) {
  int32_t L = 0, H = n - 1;
  bool found = false;
  while (L <= H) {
    const int32_t mid = L + (H - L) / 2;
    const int c = cmp(a[mid], v);
    if (c < 0) {
      L = mid + 1;
    } else {
      H = mid - 1;
      if (c == 0) found = true;
    }
  }
  return found ? L : ~L;
}

}  // namespace moravex
