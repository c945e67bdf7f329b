// The FITIDs given out in the QFX file being written. A finance program takes a record's
// FITID as its identity within its account and skips a record whose FITID it has already
// seen, in this file or in any file it imported before, so two records of one account must
// never share one: neither in one file (a bank reference that repeats over several lines, an
// invoice paid in parts, a column of zeros taken for references) nor across the files of
// successive months. And since the same record comes again in the next export, often in the
// other order (banks list newest first as often as oldest first), a record's FITID is made
// from the record itself, never from its place in the file.
//
// The rule, within one account of one file (an account is what its statement says it is:
// its family, bank and account numbers as written, however many runs of lines it has):
// - identifiers are compared as the file writes them: the text a FITID line shows, in the
//   file's code page, each character the page cannot hold written as "?" ("Ж1", "Щ1" and "?1"
//   are one identifier in a windows-1252 file);
// - a FITID never passes 255 bytes in the file's code page (the most OFX allows, and what a
//   reader keeps): a longer reference is cut to the characters whose bytes fit, never inside a
//   character (a letter of UTF-8 takes two to four bytes, one of Japanese two), and then is the
//   same identifier as any other reference cut to the same text;
// - before the account's lines are written their references are reserved (ReserveReference),
//   so that nothing made here takes one of them;
// - a reference that one line of the account holds is written as it is;
// - a reference that several lines hold is written on every one of them with a suffix made
//   from the line's own content: "-" and its date as yyyymmdd ("INV-1041-20240203"; "00000000"
//   for a line without a date), and among the lines that also share the date, "-2", "-3", ...
//   after it in the order of their amounts, then names, then memos (lines equal in all three in
//   the order of the file, which gives the same set of identifiers either way). A text that a
//   line holds as its reference, or that was given out already, is passed over for the next
//   number. The base is cut so that base and suffix fit the 255 bytes. So the same records
//   give the same identifiers whichever way the file lists them, and two months never share one;
// - a reference found taken when its line comes (a second run of lines of the account with a
//   reference the first run wrote) gets a suffix from its date the same way;
// - an identifier made by the writer (from the clock, or "R" + a hash with deterministic
//   identifiers) that is a text of the account gets "-n", the first n from 2 on that is free.
//
// Identifiers made from the clock are distinct by construction (the time and the program's
// record counter) and deterministic ones are numbered across the file (TIdentifierCounts): they
// are checked against the account's texts but never kept as texts, so a statement of a million
// such lines keeps nothing for them. The texts are freed as soon as the file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/BulkMemory.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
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
  // The text of the entry Index.
  u16v At(uint32_t Index) const;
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

  TBulkVector<char16_t> FUnits;
  TBulkVector<uint32_t> FStarts;  // entry i is FUnits[FStarts[i], FStarts[i + 1] or the end)
  TOpenTable<TSlot> FTable;
};

class TFileIdentifiers {
 public:
  // The most bytes a record's FITID takes in the file's code page (in units while the
  // identifiers are compared as texts).
  static constexpr size_t kMostBytes = 255;

  // What orders the lines that share a repeated reference and a date.
  struct TContent {
    double Amount = 0;
    u16 Name;
    u16 Memo;
  };
  // The content of the record Line (Parent: the line of which Line is a split part, or null).
  using TContentOf = std::function<TContent(const void* Line, const void* Parent)>;

  // Forgets everything and frees what it held: a file starts, or has been written.
  void Clear();
  // The identifiers are compared as the code page CodePage writes them; 0: as texts.
  void WriteIn(int CodePage);
  // About how many records the file will get (see TIdentifierCounts::Expect).
  void Expect(size_t Records) { FHashes.Expect(Records); }
  // The records that follow belong to the account whose statement Key stands for. Returns
  // true the first time Owner (the model's account) is selected in the file: its references
  // are then to be reserved.
  bool SelectAccount(u16v Key, const void* Owner);

  // Reserving the references of an account's records, before they are written, in two walks
  // over the records. At most Count references are to be reserved (see TTextSet::Reserve).
  void ExpectReserved(size_t Count);
  // The first walk: Reference (as its line shows it) is held by one more line of the account,
  // the record Line.
  void ReserveReference(u16v Reference, const void* Line);
  // Whether a second walk is wanted: some reference of this walk is held by several lines.
  bool RepeatsToPlace() const { return FRepeatsToPlace; }
  // The second walk: the record Line (a part of Parent, or Parent null), dated Day
  // (yyyymmdd, 0 for none), holds Reference; when several lines hold that reference, Line is
  // queued for PlaceRepeats, which gives it its identifier.
  void QueueRepeat(u16v Reference, const void* Line, const void* Parent, uint32_t Day);
  // Gives each line of the second walk its identifier (see above), ordering those of one
  // reference and date by Content.
  void PlaceRepeats(const TContentOf& Content);

  // Id, the reference of the record Line dated Day as its line shows it, := the record's FITID,
  // which is taken: unchanged when the reference is the line's own (see above).
  void TakeReference(u16& Id, const void* Line, uint32_t Day);

  // Counts one more use of Hash in the file and returns its uses so far: the n of the n-th
  // deterministic identifier "R" + Hash.
  uint32_t AddHash(uint32_t Hash) { return FHashes.Add(Hash); }
  void PrefetchHash(uint32_t Hash) const { FHashes.Prefetch(Hash); }
  // Whether Id, an identifier the writer made (from the clock, or deterministic and numbered
  // with AddHash), is a text of the account: a reference, or an identifier given out. Cheap
  // while the account has no such text.
  bool IsAccountText(u16v Id) const;
  // Id, an identifier the writer made that IsAccountText, made distinct with "-n" and taken.
  void MakeDistinct(u16& Id);
  // Id := the identifier made from the clock for a record without a reference: "R", the
  // local time Time to the millisecond as yyyymmddhhnnsszzz, and Counter, the program's record
  // counter. The time's text is made again only when Time is not the last one given: a
  // million records are written within a few thousand readings of the clock.
  void MadeFromClock(TDateTime Time, int Counter, u16& Id);

  // The texts the file's accounts keep (for tests: the clock's identifiers keep none).
  size_t KeptTexts() const;

 private:
  // What a text of an account is.
  enum TState : uint8_t {
    kReserved,  // the reference of one line, not yet written
    kRepeated,  // the reference of several lines, which get suffixes: never written bare
    kGiven,     // the identifier of a record written or placed
  };
  struct TAccount {
    TTextSet Ids;  // every text of the account, as the file writes it
    std::vector<TState> State;
    // The lines placed by PlaceRepeats, by address, each with the index of its identifier.
    std::vector<std::pair<const void*, uint32_t>> Placed;
    // The bases that got suffixes, each with the next number to try.
    TTextSet Bases;
    std::vector<uint32_t> Next;
    // The lines of the first walk whose reference was cut to the bound, by address, each with
    // the index of its text: the later walk and the writing take it from here rather than
    // measure the reference again (sorted when looked up, the lines come in the file's order).
    // Sixteen bytes for a line whose reference passes the bound, nothing for the others.
    std::vector<std::pair<const void*, uint32_t>> Cut;
    bool CutSorted = true;
  };
  // A line of the second walk.
  struct TRepeat {
    uint32_t Key;  // its reference's index in the account's texts
    uint32_t Day;
    const void* Line;
    const void* Parent;
  };
  TAccount& Current();
  // The text Text shows in the file: in the code page, cut to kMostBytes and trimmed at the
  // end as the line trims it. A view of FKey, which FKeyCut tells whether it was cut.
  u16v KeyOf(u16v Text);
  // The same for the record Line: its text when the first walk kept it for the line (FKeyCut
  // then true), KeyOf(Text) otherwise.
  u16v KeyOf(TAccount& A, u16v Text, const void* Line);
  // FKey := Text as the file shows it, uncut; true when each of its units is one byte.
  bool ShowInFKey(u16v Text);
  // The units of the page, found when a text first needs them (null: not such a page).
  const TPageUnits* Units();
  // The units of Text (a text the code page holds) that the code page writes in at most
  // MostBytes bytes, never ending inside a character.
  size_t CutToBytes(u16v Text, size_t MostBytes);
  // The same for a page of stateful or otherwise entangled characters: by its prefixes, each
  // encoded whole.
  size_t CutByPrefixes(u16v Text, size_t MostBytes);
  // Out := the first units of Base that leave room for Suffix (ASCII), and Suffix.
  void Suffixed(u16v Base, u16v Suffix, u16& Out);
  // Whether Id is a deterministic identifier already given out in the file: "R", a hash in
  // decimal, and "-n" for its n-th use.
  bool IssuedHash(u16v Id) const;
  bool Taken(const TAccount& A, u16v Id) const { return A.Ids.Find(Id) >= 0 || IssuedHash(Id); }
  // Key (a copy: the account's texts grow) with the first free suffix of Day, given out;
  // the index of the identifier.
  uint32_t Dated(TAccount& A, const u16& Key, uint32_t Day);
  uint32_t Give(TAccount& A, u16v Id);
  // The next number to try after Base, counted on for each base: a reference repeated on
  // every line of a large statement costs one look-up a line, not one per earlier repeat.
  uint32_t& NextOf(TAccount& A, u16v Base, uint32_t First);

  TIdentifierCounts FHashes;
  std::map<u16, TAccount, std::less<>> FAccounts;
  std::set<const void*> FOwners;
  TAccount* FCurrent = nullptr;
  int FCodePage = 0;
  TUnitsAsBytes FPage;
  const TPageUnits* FUnits = nullptr;
  bool FUnitsFound = false;
  bool FUnitIsByte = true;  // the page writes a character it holds as one byte (or no page)
  bool FRepeatsToPlace = false;
  std::vector<TRepeat> FRepeats;
  u16 FKey;
  bool FKeyCut = false;
  std::string FBytes;
  // The last time given to MadeFromClock, by its bits, and "R" and its text.
  uint64_t FClockTime = 0;
  u16 FClockText;
};

}  // namespace moravex
