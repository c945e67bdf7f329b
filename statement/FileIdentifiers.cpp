#include "statement/FileIdentifiers.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace moravex {

// ---- TTextSet ------------------------------------------------------------------------------

uint32_t TTextSet::HashOf(u16v Text) {
  // FNV-1a over the units, folded to 32 bits; the table spreads it further.
  uint64_t h = 14695981039346656037ull;
  for (char16_t c : Text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

u16v TTextSet::At(uint32_t Index) const {
  const size_t from = FStarts[Index];
  const size_t to = Index + 1 < FStarts.size() ? FStarts[Index + 1] : FUnits.size();
  return u16v(FUnits.data() + from, to - from);
}

int64_t TTextSet::Find(u16v Text) const {
  const uint32_t hash = HashOf(Text);
  const TSlot* slot = FTable.Find(hash, [&](const TSlot& s) { return s.KeyHash == hash && At(s.Index - 1) == Text; });
  return slot ? static_cast<int64_t>(slot->Index) - 1 : -1;
}

uint32_t TTextSet::Add(u16v Text) {
  constexpr size_t kMost = std::numeric_limits<uint32_t>::max();
  if (Text.size() > kMost - FUnits.size() || FStarts.size() >= kMost)
    throw std::length_error("too many transaction identifiers");
  const uint32_t hash = HashOf(Text);
  FTable.ReserveOne();
  TSlot& slot = FTable.Probe(hash, [](const TSlot&) { return false; });
  const auto index = static_cast<uint32_t>(FStarts.size());
  FStarts.push_back(static_cast<uint32_t>(FUnits.size()));
  FUnits.insert(FUnits.end(), Text.begin(), Text.end());
  slot.KeyHash = hash;
  slot.Index = index + 1;
  FTable.Filled();
  return index;
}

void TTextSet::Clear() {
  TBulkVector<char16_t>().swap(FUnits);
  TBulkVector<uint32_t>().swap(FStarts);
  FTable.Clear();
}

void TTextSet::Reserve(size_t Entries, size_t Units) {
  if (Entries > std::numeric_limits<uint32_t>::max() - FStarts.size()) return;  // Add refuses them
  const size_t units = std::min<size_t>(Entries * Units, std::numeric_limits<uint32_t>::max() - FUnits.size());
  FStarts.reserve(FStarts.size() + Entries);
  FUnits.reserve(FUnits.size() + units);
  // The lookup's slots are written when made, and Entries is only a bound (a line without a
  // reference reserves nothing): the table grows as entries come.
}

// ---- TFileIdentifiers ----------------------------------------------------------------------

void TFileIdentifiers::Clear() {
  FHashes.Clear();
  FAccounts.clear();
  FOwners.clear();
  FCurrent = nullptr;
}

bool TFileIdentifiers::SelectAccount(u16v Key, const void* Owner) {
  auto it = FAccounts.find(Key);
  if (it == FAccounts.end()) it = FAccounts.emplace(u16(Key), TAccount{}).first;
  FCurrent = &it->second;
  return Owner && FOwners.insert(Owner).second;
}

void TFileIdentifiers::Reserve(u16v Id) {
  TAccount& a = Current();
  if (Taken(a, Id)) return;
  a.Ids.Add(Id);
  a.Claimed.push_back(0);
}

void TFileIdentifiers::ExpectReserved(size_t Count) {
  // A bank reference is some ten to twenty characters: what a longer one needs is grown.
  constexpr size_t kUnitsEach = 16;
  TAccount& a = Current();
  a.Ids.Reserve(Count, kUnitsEach);
  a.Claimed.reserve(a.Claimed.size() + Count);
}

void TFileIdentifiers::Claim(TAccount& A, u16v Id) {
  A.Ids.Add(Id);
  A.Claimed.push_back(1);
}

TFileIdentifiers::TAccount& TFileIdentifiers::Current() {
  // Records written without an account header share one account.
  if (!FCurrent) SelectAccount(u16v(), nullptr);
  return *FCurrent;
}

namespace {

// The number that the decimal digits Text (no sign, no leading zero) give, when it fits 32
// bits; false otherwise.
bool ReadPlainNumber(u16v Text, uint32_t& Value) {
  if (Text.empty() || Text.size() > 10 || (Text[0] == u'0' && Text.size() > 1)) return false;
  uint64_t v = 0;
  for (char16_t c : Text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + static_cast<uint64_t>(c - u'0');
  }
  if (v > std::numeric_limits<uint32_t>::max()) return false;
  Value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool TFileIdentifiers::IssuedHash(u16v Id) const {
  if (Id.size() < 2 || Id[0] != u'R') return false;
  Id.remove_prefix(1);
  const size_t dash = Id.find(u'-');
  uint32_t hash = 0, use = 1;
  if (!ReadPlainNumber(Id.substr(0, dash), hash)) return false;
  // The first use has no number; the n-th is "-n" from 2 on.
  if (dash != u16v::npos && (!ReadPlainNumber(Id.substr(dash + 1), use) || use < 2)) return false;
  return FHashes.Uses(hash) >= use;
}

bool TFileIdentifiers::HashedTaken(u16v Id) {
  const TAccount& a = Current();
  return a.Ids.Count() != 0 && a.Ids.Find(Id) >= 0;
}

void TFileIdentifiers::MakeDistinct(u16& Id, TKind Kind) {
  TAccount& a = Current();
  if (Kind == TKind::Reference) {
    // A reserved reference is free for its line: nothing made here takes a reserved text.
    const int64_t i = a.Ids.Find(Id);
    if (i >= 0 && !a.Claimed[static_cast<size_t>(i)]) {
      a.Claimed[static_cast<size_t>(i)] = 1;
      return;
    }
    if (i < 0 && !IssuedHash(Id)) {
      Claim(a, Id);
      return;
    }
  } else if (Kind == TKind::Made && !Taken(a, Id)) {
    Claim(a, Id);
    return;
  }
  int64_t base = a.Bases.Find(Id);
  if (base < 0) {
    base = a.Bases.Add(Id);
    a.Next.push_back(2);
  }
  // Each base counts on from where it stopped: a reference repeated on every line of a large
  // statement costs one look-up a line, not one for each of its earlier repeats.
  uint32_t n = a.Next[static_cast<size_t>(base)];
  const size_t baseLength = Id.size();
  for (;; ++n) {
    Id.resize(baseLength);
    Id += u'-';
    Id += IntToStr(n);
    if (!Taken(a, Id)) break;
  }
  a.Next[static_cast<size_t>(base)] = n + 1;
  Claim(a, Id);
}

}  // namespace moravex
