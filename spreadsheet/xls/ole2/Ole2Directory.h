// Directory entries of a compound file: 128-byte slots naming each storage and stream,
// linked into a tree of names by sibling and child numbers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

constexpr int32_t Ole2DirEntrySize = 128;

// Object types of a directory entry.
enum class TStgType : uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

// Readers of the fields of a 128-byte slot at a byte offset of a raw directory sector (the
// slot must lie inside the bytes: ERangeError otherwise).
namespace Ole2DirSlot {
// The name; a name size below 2 or above 64 gives an empty name.
u16 GetName(std::span<const uint8_t> data, int64_t offset);
int32_t GetNameSize(std::span<const uint8_t> data, int64_t offset);
uint8_t GetType(std::span<const uint8_t> data, int64_t offset);
uint8_t GetColor(std::span<const uint8_t> data, int64_t offset);
// Negative: no link.
int32_t GetLeftSid(std::span<const uint8_t> data, int64_t offset);
int32_t GetRightSid(std::span<const uint8_t> data, int64_t offset);
int32_t GetChildSid(std::span<const uint8_t> data, int64_t offset);
uint32_t GetSectStart(std::span<const uint8_t> data, int64_t offset);
// The low 32 bits only; the high 4 bytes are not part of the size this reader knows.
uint32_t GetSize(std::span<const uint8_t> data, int64_t offset);
}  // namespace Ole2DirSlot

// A copy of one directory entry.
class TOle2Directory {
 public:
  // Copies the slot at offset (ERangeError when it does not lie inside data).
  TOle2Directory(std::span<const uint8_t> data, int64_t offset);

  u16 GetName() const { return Ole2DirSlot::GetName(FData, 0); }
  uint8_t GetType() const { return Ole2DirSlot::GetType(FData, 0); }
  int32_t GetLeftSid() const { return Ole2DirSlot::GetLeftSid(FData, 0); }
  int32_t GetRightSid() const { return Ole2DirSlot::GetRightSid(FData, 0); }
  int32_t GetChildSid() const { return Ole2DirSlot::GetChildSid(FData, 0); }
  uint32_t GetSectStart() const { return Ole2DirSlot::GetSectStart(FData, 0); }
  uint32_t GetSize() const { return FSize; }

 private:
  std::array<uint8_t, Ole2DirEntrySize> FData{};
  uint32_t FSize;
};

// A stream or storage name compared as the container does: ASCII letters without regard
// to case, every other character exactly.
bool Ole2NamesEqual(u16v a, u16v b);

// One node of the directory tree, in directory order (its index is its entry number).
struct TOneDirEntry {
  u16 Name;
  int32_t LeftSid = -1;
  int32_t RightSid = -1;
  int32_t ChildSid = -1;
  std::unique_ptr<TOle2Directory> Entry;
};
using TDirEntryList = std::vector<std::unique_ptr<TOneDirEntry>>;

// The entry at the end of `path` (components from the root entry's own name down), or
// null. Each entry is visited at most once: a link outside the list or back to an entry
// already seen raises error 4, so a cyclic tree cannot hang the search.
const TOneDirEntry* FindDirPath(const TDirEntryList& entries, const std::vector<u16>& path);

// The container's order of names in its directory tree: the shorter name is smaller; names
// of equal length compare character by character, each upper-cased, by code. <0, 0, >0.
int CompareOle2TreeNames(u16v a, u16v b);

// The entry number of `name` among the children of the root (entry 0), searched in the tree
// by CompareOle2TreeNames; -1 when a link ends the search. Each entry is visited once: one
// met twice, or a link outside the list, raises error 4.
int32_t FindFirstLevelChild(const TDirEntryList& entries, u16v name);

}  // namespace moravex
