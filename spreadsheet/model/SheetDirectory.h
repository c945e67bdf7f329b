// The workbook's sheet directory: one BOUNDSHEET record per sheet in tab order (name,
// visibility, kind, stream position), the tab ids of the TABID record, and the index from
// sheet name to position, in which names are unique without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/ProbeTable.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class TBoundSheetRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x0085;

  using TxBaseRecord::TxBaseRecord;
  // A record built by the model: position at 0, option flags at 4, the name with a 1-byte
  // count from 6 (a name over 255 characters raises reader message 15).
  TBoundSheetRecord(uint16_t optionFlags, u16v name, uint32_t streamPosition);
  // The XLSX form: position 0 and the sheet's package relationship id.
  TBoundSheetRecord(uint16_t optionFlags, u16v name, u16v relationshipId);

  uint32_t GetOffset() const { return GetCardinal(0); }
  void SetOffset(uint32_t position) { SetCardinal(0, position); }
  uint16_t Get_OptionFlags() const { return GetWord(4); }
  uint8_t Get_OptionFlags1() const { return GetByte(4); }
  void Set_OptionFlags1(uint8_t value) { SetByte(4, value); }
  uint8_t Get_OptionFlags2() const { return GetByte(5); }
  // The name at offset 6; a body too short for it raises reader message 14.
  u16 Get_SheetName() const;
  // The package relationship id of an XLSX sheet; empty for a binary one.
  const u16& RelationshipId() const;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  // Made only for an XLSX sheet: a binary workbook may hold hundreds of thousands of
  // sheets, each of whose records would otherwise carry an empty text.
  std::unique_ptr<u16> FRelationshipId;
};

class TBoundSheetRecordList : public TBaseRecordList<TBoundSheetRecord> {
 public:
  TBoundSheetRecordList() : TBaseRecordList<TBoundSheetRecord>(nullptr) {}

  u16 GetSheetName(int32_t index) const { return (*this)[index]->Get_SheetName(); }
  // 0 hidden, 1 very hidden, 2 visible (the stored values 0 and 3 both read as visible).
  int32_t GetSheetVisible(int32_t index) const;
  void SetSheetVisible(int32_t index, int32_t value);
};

// Sheet name to position, where names are compared with a-z and A-Z alike (as
// TCaseInsensitiveStringComparer does) and every other unit as it is. It holds no copy of
// a name: each entry is the position of a sheet and the hash of its name, and the name
// itself is read from the sheet's record in the list it was made over.
class TSheetNameList : public TVevoZedObject {
 public:
  explicit TSheetNameList(const TBoundSheetRecordList& sheets) : FSheets(sheets) {}
  TSheetNameList(const TSheetNameList&) = delete;
  TSheetNameList& operator=(const TSheetNameList&) = delete;

  // A name already present raises reader message 35 ("Sheet name already exists") and
  // stores nothing. The names of the positions already held must be readable from the list.
  void Add(int32_t position, u16v name);
  // The position of name; none raises core message 9 ("Sheet does not exist").
  int32_t GetSheet(u16v name) const;
  // The position of name, or -1.
  int32_t Get_Item(u16v name) const;
  void Clear() { FSlots.Clear(); }
  // Takes out the entry of the sheet at position, whose name is name; the others keep
  // their positions.
  void Remove(int32_t position, u16v name);
  // Moves every position from `from` on by `by`: sheets were inserted or deleted before it.
  void Shift(int32_t from, int32_t by);
  // A valid sheet name from any text: at most 31 code units (never ending in half a
  // surrogate pair), no / \ ? [ ] * (made "_") or : (made "."), not empty, not ending in an
  // apostrophe.
  static u16 MakeValidSheetName(u16v name);

 private:
  struct TSlot {
    uint32_t Hash = 0;
    int32_t Position = -1;
    bool Free() const { return Position < 0; }
  };
  // The entry of name, or null.
  const TSlot* Find(u16v name) const;

  const TBoundSheetRecordList& FSheets;
  TProbeTable<TSlot> FSlots;
};

class TBoundSheetList : public TVevoZedObject {
 public:
  static constexpr int32_t TabIdRecordId = 0x013D;

  TBoundSheetList() : FNames(FSheets) {}
  // The name index refers to the records of this very list.
  TBoundSheetList(const TBoundSheetList&) = delete;
  TBoundSheetList& operator=(const TBoundSheetList&) = delete;

  int32_t Count() const { return FSheets.Count(); }
  const TSheetNameList& SheetNames() const { return FNames; }
  TBoundSheetRecordList& Sheets() { return FSheets; }
  const TBoundSheetRecordList& Sheets() const { return FSheets; }

  // Appends the sheet at the next position; a name already present raises message 35
  // before anything is stored.
  void AddFromFile(std::unique_ptr<TBoundSheetRecord> record);
  // Editing: a new entry at position (0 .. Count), or count entries removed from position.
  // The name index follows; a name already present raises message 35 before anything
  // changes. A sheet keeps its tab id through both (formulas and callers find a sheet by
  // it); a new sheet gets the next id after the largest.
  void InsertSheet(int32_t position, std::unique_ptr<TBoundSheetRecord> record);
  void DeleteSheets(int32_t position, int32_t count);
  // The entry at index takes name, its options kept; a name another entry has raises message
  // 35 before anything changes.
  void RenameSheet(int32_t index, u16v name);
  // A TABID body: whole 16-bit ids in order; an id of 0 empties the list (a trailing odd
  // byte is no id).
  void AddTabIdFromFile(const TxBaseRecord& tabIdRecord);
  void AddTabIdFromFile(uint32_t tabId);
  // Tab ids that do not match the sheets one for one are dropped.
  void CheckTabId();
  // The sheet's tab id, or index + 1 when the file gives none.
  int64_t GetTabId(int32_t index);
  const std::vector<uint32_t>& TabIds() const { return FTabIds; }
  uint32_t LargestTabId() const { return FLargestTabId; }

 private:
  // The tab ids one for one with the sheets: those the file gave, else index + 1 each.
  void EnsureTabIds();

  // The records before the index made over them.
  TBoundSheetRecordList FSheets;
  TSheetNameList FNames;
  std::vector<uint32_t> FTabIds;
  uint32_t FLargestTabId = 0;
};

}  // namespace moravex
