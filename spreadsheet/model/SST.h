// The shared string table: every text cell's characters kept once per workbook. A text
// cell names its entry by the entry's index in the table (stable for the table's life);
// an entry counts the cells that refer to it and is never freed before the table.
//
// While a workbook loads the table also keeps the stored order (the index list): the SST
// record's strings, or an XLSX part's items, by position, duplicates included, so that
// LABELSST cells and XLSX "s" cells can name them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/BulkMemory.h"
#include "platform/Errors.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/RichString.h"

namespace moravex {

struct TSSTKey;

// Where the entries keep their strings: large blocks filled one after the other, so a table
// of a million short strings makes a few hundred allocations instead of a million. Each
// string is laid out as a small header (its length, option flags and form: one byte for a
// plain string of up to 127 characters one byte each), then, for the rare string with
// rich-text runs or far-east bytes, the address of those, then its characters: one byte
// each where every one is at most U+00FF (nearly every string of a statement), else UTF-16
// units. Most shared strings are short and ASCII, and holding them
// in UTF-16 beside a full record each doubled what they take.
class TSSTCharPool {
 public:
  // The run and far-east bytes of a string that has either.
  struct TExtra {
    TBytes RichRuns;
    TBytes FarEast;
  };

  TSSTCharPool() = default;
  TSSTCharPool(const TSSTCharPool&) = delete;
  TSSTCharPool& operator=(const TSSTCharPool&) = delete;

  // A stable copy of s laid out as above, alive as long as the pool. A text over 65535
  // characters (more than any stored string holds) raises reader message 15.
  const std::byte* Add(const TSSTKey& s);
  // The strings to come take about bytes laid out (see TBulkBlocks::Expect).
  void Expect(size_t bytes) { FBlocks.Expect(bytes); }
  // The free room of the last block goes back to the system until strings fill it.
  void ReleaseSpare() noexcept { FBlocks.ReleaseAfter(FNext); }

 private:
  // Room for bytes, starting on an even byte where even is set (UTF-16 characters follow a
  // header of an even size, and are read in place).
  std::byte* Room(size_t bytes, bool even);

  // The first block 64 KB; a large table's blocks grow from there.
  static constexpr size_t FirstBlockBytes = 65536;
  TBulkBlocks FBlocks{FirstBlockBytes};
  size_t FFree = 0;  // bytes left in the last block
  std::byte* FNext = nullptr;
  std::vector<std::unique_ptr<TExtra>> FExtras;
};

// A string as the table compares and stores it, its parts seen in place: a string read from
// an XLSX part is looked up without being copied first, and copied once if it is new.
//
// A plain string read from a part as ASCII comes as its bytes instead (NarrowText, with
// Narrow set and Text empty): it is looked up and kept without ever being widened, and it
// is the same entry as the same text given in UTF-16, since it hashes and compares alike.
struct TSSTKey {
  u16v Text;
  // The table's own hash of the characters (see KeyHash in SST.cpp), not the workbook's
  // string hash: it is never kept nor shown outside the table.
  int32_t Hash = 0;
  uint8_t OptionFlags = 0;
  std::span<const uint8_t> RichRuns;
  std::span<const uint8_t> FarEast;
  // The characters one byte each (U+0000-U+00FF) in place of Text.
  std::string_view NarrowText;
  bool Narrow = false;

  static TSSTKey Of(const TExcelString& s);
  size_t Length() const { return Narrow ? NarrowText.size() : Text.size(); }
};

// One distinct string: where its laid-out form starts in the table's pool and the count of
// its users, 12 bytes in all: a workbook may hold millions, and the bank statement of a year
// or two several hundred thousand. Its hash is not kept here: the lookup's slots carry it
// while the table loads, and the rare lookup after loading hashes the characters again.
class TSSTEntry {
 public:
  TSSTEntry(const TSSTKey& s, TSSTCharPool& pool) { SetData(pool.Add(s)); }

  // The characters: in place where they are kept as UTF-16, else widened into room.
  u16v Text(u16& room) const;
  // A copy of the characters.
  u16 Text() const;
  // The characters where they lie, one byte each (U+0000-U+00FF), when the entry keeps them
  // so; nullopt for an entry kept in UTF-16. A writer of text takes them without widening.
  std::optional<std::string_view> NarrowText() const;
  size_t Length() const { return Header().Length; }
  uint8_t OptionFlags() const { return Header().OptionFlags; }
  // The hash the table's key of these characters carries.
  int32_t Hash() const;
  int32_t RefCount() const { return FRefCount; }
  std::span<const uint8_t> RichRuns() const;
  std::span<const uint8_t> FarEast() const;
  void AddRef() { ++FRefCount; }
  void ReleaseRef() { --FRefCount; }
  // Same option flags, characters, run bytes and far-east bytes (the caller has compared
  // the hashes).
  bool Equals(const TSSTKey& s) const;
  // Plain text, or a rich string with the runs' fonts from the font source.
  TCellValue GetValue(const TExcelFileQueries* fonts) const;

  // What the header that starts a string's form in the pool says.
  struct THeader {
    uint16_t Length;
    uint8_t OptionFlags;
    uint8_t Form;  // Narrow | HasExtra
  };
  static constexpr uint8_t Narrow = 1;    // one byte a character
  static constexpr uint8_t HasExtra = 2;  // the address of a TExtra follows the header

 private:
  THeader Header() const;
  const TSSTCharPool::TExtra* Extra() const;
  const std::byte* Chars() const;
  // The address is kept as two 32-bit words, so that the entry needs only 4-byte
  // alignment and takes 12 bytes rather than 16.
  const std::byte* Data() const {
    const std::byte* data;
    std::memcpy(&data, FData, sizeof data);
    return data;
  }
  void SetData(const std::byte* data) { std::memcpy(FData, &data, sizeof data); }

  uint32_t FData[sizeof(const std::byte*) / sizeof(uint32_t)];
  int32_t FRefCount = 0;
};

class TSST {
 public:
  static constexpr int32_t RecordId = 0x00FC;

  TSST();
  ~TSST();
  TSST(const TSST&) = delete;
  TSST& operator=(const TSST&) = delete;

  // Reads an SST record and its CONTINUE chain from byte 8 until the data ends. The index
  // list is replaced; entries already in the table (cells may use them) stay, and equal
  // strings join them. The unique count at bytes 4-7 only sizes the table, bounded by the
  // bytes present. A body under 8 bytes or a damaged string raises reader message 14.
  void Load(TxBaseRecord& sst);
  // Appends one stored item (an XLSX shared-strings item) to the index list.
  void LoadXml(TExcelFileQueries* fonts, const TRichString& item) { LoadXml(fonts, item.ToString(), item.GetRuns()); }
  void LoadXml(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs);
  // Appends a plain item given one byte a character, as AddNarrowString takes it.
  void LoadXmlNarrow(std::string_view chars);
  // The entry of a string, with one reference added for the caller; the index list is not
  // touched.
  uint32_t AddString(const TRichString& text, TExcelFileQueries* fonts);
  uint32_t AddString(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs);
  // The same for a plain text whose characters are all U+0000-U+00FF, one byte each (ASCII
  // read from a part): the entry AddString gives that text widened, found or kept without
  // widening it.
  uint32_t AddNarrowString(std::string_view chars);
  // The entry at a stored position, with one reference added. A position at or past the
  // items read raises reader message 4; a negative one "Index out of bounds".
  uint32_t AttachToSST(int64_t index);
  // Ends the loading span: stored positions can no longer be resolved, the lookup's slots
  // go (the next string to find makes them again) and the room the table holds beyond its
  // strings goes back to the system.
  void ClearIndexData();

  // The number of distinct entries.
  int32_t Get_Count() const { return static_cast<int32_t>(FEntries.size()); }
  // The number of stored positions read (0 outside the loading span).
  int64_t StoredCount() const { return static_cast<int64_t>(FIndex.size()); }
  // An entry by its index; "Index out of bounds" outside the table. Inline: every
  // shared-string cell comes through here when it is stored, shown and dropped.
  TSSTEntry& Entry(uint32_t index) {
    CheckIndex(index, static_cast<long long>(FEntries.size()));
    return FEntries[index];
  }
  const TSSTEntry& Entry(uint32_t index) const {
    CheckIndex(index, static_cast<long long>(FEntries.size()));
    return FEntries[index];
  }

 private:
  // Finds or adds the entry equal to s; returns its index.
  uint32_t Intern(const TSSTKey& s);
  // Finds or adds the entry of text with runs: the same entry TExcelString::Create would key
  // (a text over 65535 characters raises reader message 15), with the runs' bytes.
  uint32_t InternText(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs);
  uint32_t InternNarrow(std::string_view chars);
  // The key of a plain text given one byte a character, hashed.
  static TSSTKey NarrowKey(std::string_view chars);
  // Load's reading of the plain 8-bit strings lying whole in record from pos on, up to a
  // batch of them: their entries join the index list in order and pos moves past them.
  // Returns how many were read; 0, nothing read, when the string at pos is of another kind.
  int32_t TryLoadPlainStrings(const TxBaseRecord& record, int32_t& pos);
  void Reserve(int64_t count);
  void Rehash(size_t slotCount);

  TSSTCharPool FPool;
  // Entries by index; the store never moves an entry nor over-allocates much as it grows.
  TStableVector<TSSTEntry> FEntries;
  // A slot of the lookup: an entry's index and its string's hash, compared before the entry
  // is read.
  struct TSlot {
    uint32_t Index;
    int32_t Hash;
  };
  // Open-addressed hash set of entries (Index Empty marks a free slot); its size is a power
  // of two kept at most 3/4 full, or none after loading until a lookup.
  TBulkVector<TSlot> FSlots;
  TBulkVector<uint32_t> FIndex;
};

}  // namespace moravex
