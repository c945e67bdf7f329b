// The workbook's defined names, in file order, with a cache that finds a name by its text.
//
// Formulas store the position of a defined name in this list, so positions never change
// while a workbook loads: names are only appended, or replaced in place. Parsing formula
// text asks many times for "the name with this text visible from this sheet"; the cache
// keeps the same records by text (case ignored) and scope in a hash table, so that each
// question, and each name added, costs about the same whatever the count: a workbook of
// hundreds of thousands of names loads in about the time of as many cells, whatever order
// its writer put them in. Each record caches its own position; appending at the end keeps
// those positions right, any other change marks them stale and the next position query
// renumbers the whole list once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/ProbeTable.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/model/NameQueries.h"

namespace moravex {

class TNameRecordList;
class TReferences;

// The records of a name list grouped by text (compared ignoring case), each group ordered by
// scope sheet (the workbook's first); records of the same text and scope (a binary file may
// repeat a name) in the order they were added. The groups sit in a hash table, so a
// question costs about one probe: a search tree over hundreds of thousands of names spends
// most of a load waiting on memory, a node and a record text at every level. It refers to
// the records; the list owns them.
class TNameCache {
 public:
  // The list position of the name with that text and exactly that scope, or -1.
  int32_t IndexOf(TNameRecordList& names, u16v name, int32_t sheetIndex);
  // The record with that text and exactly that scope, or null; of repeated ones the one
  // added first.
  TNameRecord* GetName(u16v name, int32_t sheetIndex) const;
  bool HasName(u16v name) const { return Find(name) != nullptr; }
  // The list position of a record, renumbering the list first when positions are stale.
  int32_t GetNamePos(TNameRecordList& names, const TNameRecord& record);

  // appended: the record went to the end of the list, at position index.
  void OnAdd(TNameRecord& record, int32_t index, bool appended);
  void OnDelete(const TNameRecord& record, bool wasLast);
  // Runs action on the list position of every record with that text, in the cache's order
  // (workbook scope first, then by sheet), until it returns true. The action adds and
  // deletes no name.
  void Process(TNameRecordList& names, u16v name, const std::function<bool(int32_t)>& action);

  bool PositionsValid() const { return FPositionsValid; }

 private:
  // The records of one text in one word: nearly every text has a single record, held as the
  // word itself; a repeated text moves its records to a vector the word then points to
  // (marked by the low bit, which a record's address never has). A group is a hash node
  // of the table, and a vector for every name made the cache cost more than the name.
  class TRecords {
   public:
    TRecords() = default;
    explicit TRecords(TNameRecord* record) : FBits(reinterpret_cast<uintptr_t>(record)) {}
    TRecords(TRecords&& other) noexcept : FBits(std::exchange(other.FBits, 0)) {}
    TRecords(const TRecords&) = delete;
    TRecords& operator=(const TRecords&) = delete;
    TRecords& operator=(TRecords&& other) noexcept {
      if (this != &other) {
        delete Many();
        FBits = std::exchange(other.FBits, 0);
      }
      return *this;
    }
    ~TRecords() { delete Many(); }
    // No record: the slot of the table holding it is free.
    bool Empty() const { return FBits == 0; }

    size_t Size() const;
    TNameRecord* At(size_t index) const;
    // After every record of an earlier or the same scope, so twins stay in the order they
    // came.
    void Insert(TNameRecord* record);
    // Nothing happens for a record that is not there.
    void Erase(const TNameRecord* record);

   private:
    static constexpr uintptr_t ManyBit = 1;
    std::vector<TNameRecord*>* Many() const {
      return (FBits & ManyBit) != 0 ? reinterpret_cast<std::vector<TNameRecord*>*>(FBits & ~ManyBit) : nullptr;
    }

    uintptr_t FBits = 0;  // a record, a tagged vector, or 0 (none, or the last record went)
  };
  // A slot of the table: the records of one text (the first one's text is the key) and the
  // hash of that text with its case folded; free while it holds no record. Scopes move only
  // by sheet insertions and deletions, which keep their order, and never change the text,
  // so neither the key nor the order goes stale.
  struct TGroup {
    size_t Hash = 0;
    mutable TRecords Records;
    u16v Text() const;
    bool Free() const { return Records.Empty(); }
  };
  // The hash of a text with its case folded.
  static size_t HashOf(u16v text);
  const TGroup* Find(u16v text) const;

  // A name added or asked for costs a probe into one array, no node made or chased (a
  // chained table spent most of a load of hundreds of thousands of names waiting on its
  // nodes, and its exit freeing them).
  TProbeTable<TGroup> FGroups;
  bool FPositionsValid = true;
};

class TNameRecordList : public TBaseRecordList<TNameRecord>, public INameQueries {
 public:
  TNameRecordList();
  ~TNameRecordList() override;

  // What the external-reference queries read (positions inside 0..Count-1).
  int32_t DefinedNameCount() const override { return Count(); }
  u16 DefinedNameText(int32_t index) const override { return (*this)[index]->Get_Name(); }
  u16 DefinedNameXlsxInternalText(int32_t index) const override;
  int32_t DefinedNameSheet(int32_t index) const override { return (*this)[index]->SheetIndex(); }

  // The position of the name with that text in the scope of the sheet counted from 1; when
  // there is none and fallBack is set, the workbook-level name with that text; -1 when
  // neither exists. Sheet 0 asks for the workbook-level name directly.
  int32_t GetNamedRangeIndex(u16v name, int32_t sheet1Based, bool fallBack);
  // Exactly that scope (0-based sheet, -1 workbook): its position or -1, its record or null.
  int32_t GetNamePos(int32_t sheetIndex, u16v name);
  TNameRecord* GetName(int32_t sheetIndex, u16v name) const;
  // Any scope.
  bool HasName(u16v name) const { return FCache.HasName(name); }
  // Stores each record's index in the record, from the last one to the first.
  void UpdateIndexes();
  // Runs action on the position of every record with that text (any scope) until it
  // returns true.
  void Process(u16v name, const std::function<bool(int32_t)>& action) { FCache.Process(*this, name, action); }

  // Adds a finished name: a name with the same text and scope is replaced in place and its
  // position returned; otherwise the record is appended. A text that is no valid name (and
  // not a procedure's, when isProcedure) raises reader message 55 and adds nothing. A
  // built-in name gets option bit 0x20.
  int32_t AddName(std::unique_ptr<TNameRecord> record, bool isProcedure = false);
  // The position of the add-in function name with that text (case ignored), added when
  // absent.
  int32_t AddAddin(u16v name);
  // Sheets were inserted at 0-based position: the names of the sheets from there on follow
  // them. The sorted order stays as it was, as every such scope moves by the same count.
  void InsertSheets(int32_t position, int32_t count);
  // count sheets from 0-based position on were deleted: their names go, the names of later
  // sheets move back with them. Gives, for each position the list had, the position its
  // name has now, or -1 for a name that went; empty when no name went, as then no position
  // changed.
  std::vector<int32_t> DeleteSheets(int32_t position, int32_t count);
  // Gives the comment to the first name (in list order) with the comment's text that has
  // none yet; nothing happens when there is no such name.
  void AddComment(const TNameCmtRecord& comment);

  const TNameCache& Cache() const { return FCache; }

 protected:
  void OnAdd(TNameRecord* record, int32_t index) override;
  void OnDelete(TNameRecord* record, int32_t index) override;

 private:
  TNameCache FCache;
};

// Formulas refer to a defined name by its position (TNameToken, and TNameXToken through an
// entry of this workbook): points such tokens at the positions newPositions gives (as
// TNameRecordList::DeleteSheets made them); a token of a name that went becomes #REF!.
void RenumberNameTokens(TParsedTokenList& tokens, std::span<const int32_t> newPositions,
                        const TReferences& references);

}  // namespace moravex
