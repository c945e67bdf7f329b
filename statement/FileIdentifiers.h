// The FITIDs given out in the QFX file being written. A finance program takes a record's
// FITID as its identity within its account and skips a record whose FITID it has already
// seen, so two records of one account must never share one: a bank reference that repeats
// over several lines (an invoice paid in parts, a column of zeros taken for references) would
// otherwise lose every line after the first without a word.
//
// The rule, within one account of one file (an account is what its statement says it is:
// its family, bank and account numbers as written, however many runs of lines it has):
// - a bank reference that no other line of the account has is written as it is: before the
//   account's lines are written their references are reserved (Reserve), so that nothing
//   made here takes one of them first;
// - the first line of a repeated reference keeps it; each later one gets it with "-n"
//   appended, n the first number from 2 on (counted on for each repeated identifier) whose
//   text is neither taken nor reserved: references "A", "A", "A-2" give "A", "A-3", "A-2";
// - an identifier made by the writer (a hash of the line, the clock) that is taken or
//   reserved gets a suffix the same way;
// - the same lines in the same order give the same identifiers at every save.
//
// Deterministic identifiers ("R" + hash) are numbered across the whole file as they have
// always been (TIdentifierCounts), so they never repeat one another; they are not held as
// texts, which keeps a statement of a million such lines as light as before. A reference that
// has the text of one given out already counts as taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/BulkMemory.h"
#include "platform/OpenTable.h"
#include "platform/TextUtils.h"
#include "statement/IdentifierCounts.h"

namespace moravex {

// A set of texts compared exactly, each held once in one array of units: a statement of a
// million lines with a reference each gives a million entries, and a string apiece would cost
// an allocation and its overhead each.
class TTextSet {
 public:
  // The index of Text, or -1 when it is not in the set.
  int64_t Find(u16v Text) const;
  // Adds Text, which is not in the set; returns its index. std::length_error when the units
  // of the set would pass 2^32.
  uint32_t Add(u16v Text);
  size_t Count() const { return FStarts.size(); }
  void Clear();
  // Makes room for at most Entries more texts of about Units units each, for a caller that
  // knows how many may come: the texts then fill their array without its growing step by
  // step, each step copying what it holds into fresh memory. Room never written costs no
  // memory (a large array is a mapping of its own, backed as it is written).
  void Reserve(size_t Entries, size_t Units);

 private:
  struct TSlot {
    uint32_t KeyHash = 0;
    uint32_t Index = 0;  // the entry's index + 1; 0 marks a free slot
    bool Free() const { return Index == 0; }
    uint64_t Hash() const { return KeyHash; }
  };
  static uint32_t HashOf(u16v Text);
  u16v At(uint32_t Index) const;

  TBulkVector<char16_t> FUnits;
  TBulkVector<uint32_t> FStarts;  // entry i is FUnits[FStarts[i], FStarts[i + 1] or the end)
  TOpenTable<TSlot> FTable;
};

class TFileIdentifiers {
 public:
  // How a record's identifier came about.
  enum class TKind {
    Reference,  // the line's bank reference, as its line shows it
    Made,       // made from the clock
    Hashed,     // deterministic, numbered with AddHash, and found taken by HashedTaken
  };

  // Forgets everything: a new file starts.
  void Clear();
  // About how many records the file will get (see TIdentifierCounts::Expect).
  void Expect(size_t Records) { FHashes.Expect(Records); }
  // The records that follow belong to the account whose statement Key stands for. Returns
  // true the first time Owner (the model's account) is selected in the file: its references
  // are then to be reserved.
  bool SelectAccount(u16v Key, const void* Owner);
  // Keeps Id, a reference of a line of the account, for that line: nothing else of the
  // account gets it. An Id already taken is left to be made distinct when its line comes.
  void Reserve(u16v Id);
  // At most Count references of the account are to be reserved next (see TTextSet::Reserve).
  void ExpectReserved(size_t Count);

  // Counts one more use of Hash in the file and returns its uses so far: the n of the n-th
  // deterministic identifier "R" + Hash.
  uint32_t AddHash(uint32_t Hash) { return FHashes.Add(Hash); }
  void PrefetchHash(uint32_t Hash) const { FHashes.Prefetch(Hash); }

  // Whether the deterministic identifier Id, just numbered with AddHash, is taken or reserved
  // in the account. Cheap while the account has nothing but deterministic identifiers.
  bool HashedTaken(u16v Id);
  // Id made distinct in the account and taken: unchanged when it is free (a reference also
  // when it is reserved), else with its suffix (see above).
  void MakeDistinct(u16& Id, TKind Kind);

 private:
  struct TAccount {
    TTextSet Ids;                  // every identifier taken or reserved, but the deterministic ones
    std::vector<uint8_t> Claimed;  // for each of Ids: whether a record has it (else reserved)
    TTextSet Bases;                // the identifiers that repeated, with the next suffix number of each
    std::vector<uint32_t> Next;
  };
  TAccount& Current();
  // Whether Id is a deterministic identifier already given out in the file: "R", a hash in
  // decimal, and "-n" for its n-th use.
  bool IssuedHash(u16v Id) const;
  bool Taken(const TAccount& A, u16v Id) const { return A.Ids.Find(Id) >= 0 || IssuedHash(Id); }
  static void Claim(TAccount& A, u16v Id);

  TIdentifierCounts FHashes;
  std::map<u16, TAccount, std::less<>> FAccounts;
  std::set<const void*> FOwners;
  TAccount* FCurrent = nullptr;
};

}  // namespace moravex
