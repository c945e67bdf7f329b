/*
 * Covers the list types and helpers of the spreadsheet core: TuList capacity growth through
 * GetNextCapacity, index and range checks, ListHelper's insert, delete, search and sort routines,
 * TuStack, ArrUtils, and the pointer lists TFVList, TFOList and TuVList. ListOf builds a list and
 * Items copies one into a vector, so results are compared as whole vectors. The sort tests drive
 * ListHelper with an adversarial comparer and with non-transitive and random orders, checking
 * comparison counts and that the result stays a permutation. TTracked records destructor calls, so
 * ownership tests can check what was destroyed and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "spreadsheet/core/ArrUtils.h"
#include "spreadsheet/core/UList.h"
#include "spreadsheet/core/UObjectList.h"

namespace moravex {
namespace {

template <class T>
std::vector<T> Items(const TuList<T>& list) {
  // begin and end span only the Count items, not the whole capacity.
  return std::vector<T>(list.begin(), list.end());
}

TuList<int> ListOf(std::initializer_list<int> values) {
  TuList<int> list;
  for (int v : values) list.Add(v);
  return list;
}

TEST(GetNextCapacityTest, AppendsWalkTheListedCapacities) {
  // For 3100 appends from empty, capacity starts at 0, goes to 4, doubles up to 1024, then grows
  // by 1000 at a time up to 4024.
  TuList<int> list;
  std::vector<int> seen{list.GetCapacity()};
  for (int k = 0; k < 3100; ++k) {
    list.Add(k);
    if (list.GetCapacity() != seen.back()) seen.push_back(list.GetCapacity());
  }
  const std::vector<int> expected{0, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2024, 3024, 4024};
  EXPECT_EQ(seen, expected);
}

TEST(GetNextCapacityTest, GrowsGeometricallyAndStopsAtTheInt32Range) {
  // A fixed step of 1000 would need about a thousand reallocations for a million items.
  int c = 0, steps = 0;
  while (c < 1000000) c = GetNextCapacity(c), ++steps;
  EXPECT_LT(steps, 50);
  // Near the int32 maximum the result is capped at it, and growing from the maximum throws
  // EIntOverflow.
  EXPECT_EQ(GetNextCapacity(std::numeric_limits<int32_t>::max() - 10), std::numeric_limits<int32_t>::max());
  EXPECT_THROW(GetNextCapacity(std::numeric_limits<int32_t>::max()), EIntOverflow);
}

TEST(TuListTest, IndexErrorsLeaveTheListUnchanged) {
  TuList<int> list = ListOf({1, 2, 3});
  // Every out-of-range access throws before changing anything, with the message "Index out of
  // bounds".
  EXPECT_THROW(list.GetItem(3), EArgumentOutOfRangeException);
  EXPECT_THROW(list.GetItem(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list.SetItem(3, 9), EArgumentOutOfRangeException);
  EXPECT_THROW(ListHelper::Delete(list, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(ListHelper::Insert(list, 4, 9), EArgumentOutOfRangeException);
  EXPECT_THROW(ListHelper::Insert(list, -1, 9), EArgumentOutOfRangeException);
  try {
    list.GetItem(7);
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds");
  }
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
  ListHelper::Insert(list, 3, 4);  // Count appends
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST(TuListTest, DeleteKeepsOrderAndClearsTheVacatedSlot) {
  TuList<std::u16string> list;
  for (auto s : {u"a", u"b", u"c", u"d"}) list.Add(s);
  // Delete shifts later items down.
  ListHelper::Delete(list, 1);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"c", u"d"}));
  // The slot past Count holds a default value again (nothing stale kept alive).
  EXPECT_EQ(list.begin()[3], u"");
  // DeleteRange(0, 2) removes "a" and "c", leaves "d", and resets slot 1.
  ListHelper::DeleteRange(list, 0, 2);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"d"}));
  EXPECT_EQ(list.begin()[1], u"");
}

TEST(TuListTest, RangesAreCheckedWholeAndOverflowSafe) {
  TuList<int> list = ListOf({1, 2, 3});
  const int big = std::numeric_limits<int32_t>::max();
  // Each pair runs past the list or has a negative part. {1, big} and {big, 1} make index + count
  // exceed the int32 range, yet they still throw.
  struct Case { int i, n; } bad[] = {{2, 2}, {-1, 1}, {4, 0 + 1}, {1, big}, {big, 1}, {0, -1}};
  for (const Case& c : bad) {
    EXPECT_THROW(ListHelper::DeleteRange(list, c.i, c.n), EArgumentOutOfRangeException) << c.i << "," << c.n;
  }
  EXPECT_EQ(list.Count(), 3);
  // An empty range starting at Count is accepted.
  ListHelper::DeleteRange(list, 3, 0);  // empty range at the end
  ListHelper::DeleteRange(list, 1, 2);
  EXPECT_EQ(Items(list), (std::vector<int>{1}));
}

TEST(TuListTest, CapacityNeverDropsBelowCount) {
  TuList<int> list = ListOf({1, 2, 3, 4, 5});
  // SetCapacity below Count stops at Count and keeps every item, in TuList and UInt32List alike; a
  // larger value is taken as given.
  list.SetCapacity(2);
  EXPECT_EQ(list.GetCapacity(), 5);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4, 5}));
  UInt32List table;
  for (uint32_t v : {7u, 8u, 9u}) table.Add(v);
  table.SetCapacity(1);
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(table[2], 9u);
  table.SetCapacity(10);
  EXPECT_EQ(table.GetCapacity(), 10);
}

TEST(TuListTest, ToArrayCopiesAndTrims) {
  TuList<int> list = ListOf({1, 2, 3});
  // ToArray returns a separate vector of Count items and trims capacity to Count, 3 here where
  // appends had reached 4.
  std::vector<int> array = list.ToArray();
  EXPECT_EQ(list.GetCapacity(), 3);
  array[0] = 99;
  EXPECT_EQ(list[0], 1);
  list.Add(4);
  EXPECT_EQ(array, (std::vector<int>{99, 2, 3}));
}

TEST(TuListTest, InsertRangeAndManyInts) {
  TuList<int> list = ListOf({1, 5});
  const std::vector<int> middle{2, 3, 4};
  // InsertRange inserts the span before index 1 and throws for an index past Count.
  ListHelper::InsertRange(list, 1, std::span<const int>(middle));
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_THROW(ListHelper::InsertRange(list, 6, std::span<const int>(middle)), EArgumentOutOfRangeException);
  // AddManyInts appends the value count times, and a negative count adds nothing.
  ListHelper::AddManyInts(list, 7, 2);
  ListHelper::AddManyInts(list, 8, -1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4, 5, 7, 7}));
}

TEST(TuListTest, AddArrayByteReadsOnlyBytesThatExist) {
  TuList<int32_t> list;
  const std::vector<uint8_t> bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2};
  // Each int32 is read from four little-endian bytes: 01 00 00 00 is 1, and FF FF FF FF is -1.
  ListHelper::AddArrayByte(list, bytes, 2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, -1}));
  // Three values need 12 bytes; 9 are there.
  EXPECT_THROW(ListHelper::AddArrayByte(list, bytes, 3), EArgumentOutOfRangeException);
  // The failed call appended nothing.
  EXPECT_EQ(list.Count(), 2);
}

TEST(ListHelperTest, BinarySearchGivesFirstEqualOrComplement) {
  const TuList<int> list = ListOf({1, 3, 3, 5});
  // BinarySearch returns the first index of an equal item (3 at 1, not 2). Otherwise it returns
  // the complement of the insertion point: 4 belongs at 3, giving -4, and an empty list gives -1.
  struct Case { int value, expected; } cases[] = {{3, 1}, {4, -4}, {0, -1}, {6, -5}, {1, 0}, {5, 3}};
  for (const Case& c : cases) EXPECT_EQ(ListHelper::BinarySearch(list, c.value), c.expected) << c.value;
  EXPECT_EQ(ListHelper::BinarySearch(TuList<int>(), 1), -1);
}

TEST(ListHelperTest, StableSortKeepsEqualItemsInInputOrder) {
  TuList<std::pair<int, int>> list;
  // k % 3 yields many equal keys, and ascending second values within each key show that input
  // order was kept.
  for (int k = 0; k < 200; ++k) list.Add({k % 3, k});
  ListHelper::StableSort(list, [](const auto& a, const auto& b) { return a.first - b.first; });
  for (int k = 1; k < list.Count(); ++k) {
    ASSERT_LE(list[k - 1].first, list[k].first);
    if (list[k - 1].first == list[k].first) {
      ASSERT_LT(list[k - 1].second, list[k].second);
    }
  }
}

TEST(ListHelperTest, SortOrdersAndRemoveReverseWork) {
  TuList<int> list = ListOf({5, 3, 9, 1, 3, 7});
  ListHelper::Sort(list);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3, 3, 5, 7, 9}));
  // Remove deletes only the first 3; the other stays.
  ListHelper::Remove(list, 3);
  ListHelper::Reverse(list);
  EXPECT_EQ(Items(list), (std::vector<int>{9, 7, 5, 3, 1}));
  // A comparer returning b - a sorts descending, so the already descending list stays as it is.
  ListHelper::Sort(list, [](int a, int b) { return b - a; });
  EXPECT_EQ(Items(list), (std::vector<int>{9, 7, 5, 3, 1}));
}

// McIlroy's adversary: a comparer that decides the order of still-undecided ("gas") items
// only when it must, always so that the pivot ends up extreme. What it decides is a
// consistent order, and replaying it as keys gives an input that drives a plain middle-pivot
// quicksort n levels deep in quadratic time.
struct TAdversary {
  // Every item starts as gas, valued n, which is above every solid value from 0 to n - 1.
  explicit TAdversary(int n) : Value(n, n), Gas(n) {}
  int operator()(int x, int y) {
    ++Comparisons;
    // When both items are gas, one of them is frozen with the next solid value: x if it is the
    // candidate, otherwise y.
    if (Value[x] == Gas && Value[y] == Gas) Value[x == Candidate ? x : y] = Solid++;
    if (Value[x] == Gas) Candidate = x;
    else if (Value[y] == Gas) Candidate = y;
    // Answers come from the current values. Gas sits above all solids, so later freezes never
    // contradict earlier answers.
    return Value[x] < Value[y] ? -1 : Value[x] > Value[y] ? 1 : 0;
  }
  std::vector<int> Value;
  int Gas, Solid = 0, Candidate = 0;
  long long Comparisons = 0;
};

TEST(ListHelperTest, AdversarialMillionKeysSortInBoundedTime) {
  const int n = 1000000;
  TuList<int> list;
  for (int k = 0; k < n; ++k) list.Add(k);
  TAdversary adversary(n);
  // std::ref passes the adversary by reference, so its counter and values can be read afterwards;
  // a copy would leave them untouched.
  ListHelper::Sort(list, std::ref(adversary));
  // log2 n is about 20: the bound is 5 n log2 n; a quadratic sort needs some 10^11.
  const long long bound = 5LL * n * 20;
  EXPECT_LT(adversary.Comparisons, bound);
  // Replaying the decided order as keys gives the same bound and a sorted result.
  TuList<int> keys;
  for (int v : adversary.Value) keys.Add(v);
  long long comparisons = 0;
  // The comma expression counts each call before returning -1, 0 or 1.
  ListHelper::Sort(keys, [&comparisons](int a, int b) { return ++comparisons, a < b ? -1 : a > b ? 1 : 0; });
  EXPECT_LT(comparisons, bound);
  for (int k = 1; k < n; ++k) ASSERT_LE(keys[k - 1], keys[k]);
}

TEST(ListHelperTest, NonTransitiveOrdersStayInBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The fixed seed makes the mix of NaN, infinities and small integers repeatable.
  std::mt19937 random(12);
  TuList<double> list;
  for (int k = 0; k < 20000; ++k) {
    const int kind = random() % 5;
    list.Add(kind == 0 ? nan : kind == 1 ? inf : kind == 2 ? -inf : double(random() % 100));
  }
  std::vector<double> before(list.begin(), list.end());
  // The default order sees NaN equal to everything; a tolerance order is not transitive.
  ListHelper::Sort(list);
  ListHelper::Sort(list, [](double a, double b) { return std::fabs(a - b) < 1.5 ? 0 : a < b ? -1 : 1; });
  // Random comparers contradict themselves; the sorts only have to finish and keep every element.
  ListHelper::Sort(list, [&random](double, double) { return int(random() % 3) - 1; });
  ListHelper::StableSort(list, [&random](double, double) { return int(random() % 3) - 1; });
  // Still a permutation of the input.
  auto key = [](double d) { return std::isnan(d) ? std::numeric_limits<double>::max() : d; };
  std::vector<double> after(list.begin(), list.end());
  // NaN is mapped to the largest double, so both copies sort strictly and compare equal element by
  // element.
  std::sort(before.begin(), before.end(), [&](double a, double b) { return key(a) < key(b); });
  std::sort(after.begin(), after.end(), [&](double a, double b) { return key(a) < key(b); });
  for (size_t k = 0; k < before.size(); ++k) ASSERT_EQ(key(before[k]), key(after[k]));
}

TEST(TuStackTest, PushPopPeekAndEmptyErrors) {
  TuStack<std::u16string> stack;
  // Pop and Peek on an empty stack throw; items come off last in, first out.
  EXPECT_THROW(stack.Pop(), EArgumentOutOfRangeException);
  EXPECT_THROW(stack.Peek(), EArgumentOutOfRangeException);
  stack.Push(u"sheet1");
  stack.Push(u"sheet2");
  EXPECT_EQ(stack.Peek(), u"sheet2");
  EXPECT_EQ(stack.Pop(), u"sheet2");
  EXPECT_EQ(stack.Pop(), u"sheet1");
  EXPECT_EQ(stack.Count(), 0);
}

TEST(ArrUtilsTest, CopyAndClearCheckTheWholeRange) {
  const std::vector<int> source{1, 2, 3};
  // ArrUtils checks start + count against the array before acting, so the failed Clear leaves the
  // target unchanged.
  EXPECT_EQ(ArrUtils::Copy(source, 1, 2), (std::vector<int>{2, 3}));
  EXPECT_THROW(ArrUtils::Copy(source, 1, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(ArrUtils::Copy(source, -1, 1), EArgumentOutOfRangeException);
  std::vector<int> target{0, 0, 0, 0};
  // Three items are copied to target positions 1 to 3; a target start of 2 would need position 4
  // and throws.
  ArrUtils::CopyFrom(source, 0, target, 1, 3);
  EXPECT_EQ(target, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_THROW(ArrUtils::CopyFrom(source, 0, target, 2, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(ArrUtils::Clear(target, 2, 3), EArgumentOutOfRangeException);
  EXPECT_EQ(target, (std::vector<int>{0, 1, 2, 3}));
  ArrUtils::Clear(target, 2, 2);
  EXPECT_EQ(target, (std::vector<int>{0, 1, 0, 0}));
  const std::vector<std::vector<int>> jagged{{1, 2}, {3}};
  EXPECT_EQ(ArrUtils::GetLength(jagged, 1), 2);
  EXPECT_THROW(ArrUtils::GetLength(jagged, 2), ERunTimeError);
}

// An object that reports its destruction.
struct TTracked : TVevoZedObject {
  // Log is a reference, so the destruction order can be read after the objects are gone.
  TTracked(int id, std::vector<int>& log) : Id(id), Log(log) {}
  ~TTracked() override { Log.push_back(Id); }
  int Id;
  std::vector<int>& Log;
};

TEST(TuVListTest, OwningListDestroysOnlyWhatLeavesThroughFreeingOperations) {
  std::vector<int> destroyed;
  {
    // TFVList owns its items. Delete, SetItemTyped and RemoveRange destroy what they drop, while
    // DeleteAndNotFree and SetButDontDestroy hand the item back as a unique_ptr.
    TFVList<TTracked> list;
    for (int id = 1; id <= 6; ++id) list.Add(std::make_unique<TTracked>(id, destroyed));
    list.Delete(0);  // destroys 1
    std::unique_ptr<TTracked> two = list.DeleteAndNotFree(0);
    EXPECT_EQ(two->Id, 2);
    // Slot 0 now holds null and is still counted, so the list later destroys only 7.
    std::unique_ptr<TTracked> three = list.SetButDontDestroy(0, std::unique_ptr<TTracked>());
    EXPECT_EQ(three->Id, 3);
    list.SetItemTyped(1, std::make_unique<TTracked>(7, destroyed));  // destroys 4
    // RemoveRange(2, 5) on four items throws and destroys nothing.
    EXPECT_THROW(list.RemoveRange(2, 5), EArgumentOutOfRangeException);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 4}));
    list.RemoveRange(2, 2);  // destroys 5 and 6
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->Id, 7);
    // three and two (declared later) go before the list, which then destroys 7
  }
  EXPECT_EQ(destroyed, (std::vector<int>{1, 4, 5, 6, 3, 2, 7}));
}

TEST(TuVListTest, ReferringListNeverDestroys) {
  std::vector<int> destroyed;
  TTracked a(1, destroyed), b(2, destroyed);
  {
    // TFOList keeps raw pointers it does not own: removal destroys nothing, DeleteAndNotFree
    // returns an empty pointer, and adding a unique_ptr throws std::logic_error.
    TFOList<TTracked> list;
    list.Add(&a);
    list.Add(&b);
    EXPECT_EQ(list.IndexOfPointer(&b), 1);
    list.RemovePointer(&a);
    EXPECT_EQ(list.DeleteAndNotFree(0), nullptr);
    EXPECT_THROW(list.Add(std::make_unique<TTracked>(3, destroyed)), std::logic_error);
  }
  EXPECT_EQ(destroyed, (std::vector<int>{3}));  // only the rejected object, by its unique_ptr
}

TEST(TuVListTest, SortSearchAndEnumerateWithTheListComparer) {
  std::vector<int> destroyed;
  // The comparer given to the constructor orders items by Id, and Sort and BinarySearch both use
  // it. The probe is a separate object with Id 3, found at index 1.
  TuVList<TTracked> list([](const TTracked* a, const TTracked* b) { return a->Id - b->Id; });
  for (int id : {4, 1, 3}) list.Add(std::make_unique<TTracked>(id, destroyed));
  list.Sort();
  TTracked probe(3, destroyed);
  EXPECT_EQ(list.BinarySearch(&probe), 1);
  std::vector<int> ids;
  // The enumerator yields items in list order through DoMoveNext and DoGetCurrent.
  auto e = list.GetEnumerator();
  while (e.DoMoveNext()) ids.push_back(e.DoGetCurrent()->Id);
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));
}

}  // namespace
}  // namespace moravex
