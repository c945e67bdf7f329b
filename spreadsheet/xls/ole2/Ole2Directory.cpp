/*
 * Reads fields of 128-byte compound-file directory slots, each getter first checking that the slot
 * lies inside the data, and searches the directory's entry trees. FindDirPath compares names with
 * Ole2NamesEqual and may visit every sibling; FindFirstLevelChild follows only one path down the
 * root's child tree, ordered by CompareOle2TreeNames. Both raise the invalid-file error on a
 * sibling number past the list or on an entry reached twice.
 */
#include "spreadsheet/xls/ole2/Ole2Directory.h"

#include <algorithm>
#include <utility>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"

namespace moravex {

namespace Ole2DirSlot {

namespace {
// The offset of a slot that lies wholly inside data.
int64_t Slot(std::span<const uint8_t> data, int64_t offset) {
  CheckByteRange(offset, Ole2DirEntrySize, static_cast<int64_t>(data.size()));
  return offset;
}
}  // namespace

int32_t GetNameSize(std::span<const uint8_t> data, int64_t offset) {
  return data[static_cast<size_t>(Slot(data, offset) + 64)];  // the high byte is not part of it
}

u16 GetName(std::span<const uint8_t> data, int64_t offset) {
  const int32_t size = GetNameSize(data, offset);
  // The size counts bytes including the two-byte terminator, which the loop leaves out: a size of
  // 10 reads the characters at 0, 2, 4 and 6. Sizes outside 2 to 64 give an empty name.
  if (size < 2 || size > 64) return {};
  u16 name;
  for (int32_t p = 0; p + 2 <= size - 2; p += 2) name.push_back(BitConverter::ToUInt16(data, offset + p));
  return name;
}

uint8_t GetType(std::span<const uint8_t> data, int64_t offset) { return data[static_cast<size_t>(Slot(data, offset) + 66)]; }
uint8_t GetColor(std::span<const uint8_t> data, int64_t offset) { return data[static_cast<size_t>(Slot(data, offset) + 67)]; }
int32_t GetLeftSid(std::span<const uint8_t> data, int64_t offset) { return BitConverter::ToInt32(data, Slot(data, offset) + 68); }
int32_t GetRightSid(std::span<const uint8_t> data, int64_t offset) { return BitConverter::ToInt32(data, Slot(data, offset) + 72); }
int32_t GetChildSid(std::span<const uint8_t> data, int64_t offset) { return BitConverter::ToInt32(data, Slot(data, offset) + 76); }
uint32_t GetSectStart(std::span<const uint8_t> data, int64_t offset) { return BitConverter::ToUInt32(data, Slot(data, offset) + 116); }
uint32_t GetSize(std::span<const uint8_t> data, int64_t offset) { return BitConverter::ToUInt32(data, Slot(data, offset) + 120); }

}  // namespace Ole2DirSlot

TOle2Directory::TOle2Directory(std::span<const uint8_t> data, int64_t offset) {
  CheckByteRange(offset, Ole2DirEntrySize, static_cast<int64_t>(data.size()));
  std::copy_n(data.begin() + offset, Ole2DirEntrySize, FData.begin());
  // The size is read from this object's own copy of the slot, so later changes to data do not
  // alter it.
  FSize = Ole2DirSlot::GetSize(FData, 0);
}

bool Ole2NamesEqual(u16v a, u16v b) {
  return AsciiCaseEqual(a, b);
}

const TOneDirEntry* FindDirPath(const TDirEntryList& entries, const std::vector<u16>& path) {
  if (entries.empty() || path.empty()) return nullptr;
  std::vector<bool> seen(entries.size());
  // Pending (entry, component) pairs; the top is searched next, so a left subtree is
  // searched whole before the right one, as a recursive search would.
  std::vector<std::pair<int32_t, size_t>> pending{{0, 0}};
  const auto push = [&](int32_t sid, size_t component) {
    // A negative number marks no sibling or child.
    if (sid < 0) return;
    if (static_cast<size_t>(sid) >= entries.size()) RaiseOle2Invalid();
    pending.emplace_back(sid, component);
  };
  while (!pending.empty()) {
    const auto [sid, component] = pending.back();
    pending.pop_back();
    if (seen[static_cast<size_t>(sid)]) RaiseOle2Invalid();
    seen[static_cast<size_t>(sid)] = true;
    const TOneDirEntry& e = *entries[static_cast<size_t>(sid)];
    // On a match the entry's siblings are not searched further; the walk goes on only in its child
    // tree, with the next path component.
    if (Ole2NamesEqual(e.Name, path[component])) {
      if (component + 1 == path.size()) return &e;
      push(e.ChildSid, component + 1);
    } else {
      push(e.RightSid, component);
      push(e.LeftSid, component);
    }
  }
  // Null when every reachable entry was tried without a full match.
  return nullptr;
}

int CompareOle2TreeNames(u16v a, u16v b) {
  // Length decides first: a two-character name sorts before any four-character one, whatever its
  // letters; names of equal length compare their upper-cased characters in order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t ca = UpperCaseChar(a[i]);
    const char16_t cb = UpperCaseChar(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int32_t FindFirstLevelChild(const TDirEntryList& entries, u16v name) {
  if (entries.empty()) return -1;
  std::vector<bool> seen(entries.size());
  seen[0] = true;  // the root is no child of itself
  for (int32_t sid = entries[0]->ChildSid; sid >= 0;) {
    if (static_cast<size_t>(sid) >= entries.size() || seen[static_cast<size_t>(sid)]) RaiseOle2Invalid();
    seen[static_cast<size_t>(sid)] = true;
    const TOneDirEntry& e = *entries[static_cast<size_t>(sid)];
    const int c = CompareOle2TreeNames(name, e.Name);
    if (c == 0) return sid;
    // A name sorting before the entry's goes to its left subtree, otherwise to its right; a
    // negative sibling number ends the search with -1.
    sid = c < 0 ? e.LeftSid : e.RightSid;
  }
  return -1;
}

}  // namespace moravex
