#include "statement/FileIdentifiers.h"

#include <algorithm>
#include <bit>
#include <compare>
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
  FCodePage = 0;
  FPage = TUnitsAsBytes{};
  FUnits = nullptr;
  FUnitsFound = false;
  FUnitIsByte = true;
  FRepeatsToPlace = false;
  std::vector<TRepeat>().swap(FRepeats);
}

void TFileIdentifiers::WriteIn(int CodePage) {
  FCodePage = CodePage;
  FPage = CodePage ? UnitsWrittenAsBytes(CodePage) : TUnitsAsBytes{};
  FUnits = nullptr;
  FUnitsFound = false;
  FUnitIsByte = CodePage == 0 || IsSingleByteCodePage(CodePage);
}

size_t TFileIdentifiers::KeptTexts() const {
  size_t texts = 0;
  for (const auto& [key, account] : FAccounts) texts += account.Ids.Count() + account.Bases.Count();
  return texts;
}

bool TFileIdentifiers::SelectAccount(u16v Key, const void* Owner) {
  auto it = FAccounts.find(Key);
  if (it == FAccounts.end()) it = FAccounts.emplace(u16(Key), TAccount{}).first;
  FCurrent = &it->second;
  return Owner && FOwners.insert(Owner).second;
}

TFileIdentifiers::TAccount& TFileIdentifiers::Current() {
  // Records written without an account header share one account.
  if (!FCurrent) SelectAccount(u16v(), nullptr);
  return *FCurrent;
}

namespace {

bool IsUnicodePage(int CodePage) {
  return CodePage == CP_UTF8 || CodePage == CP_UTF16LE || CodePage == CP_UTF16BE;
}

bool HasSurrogate(u16v Text) {
  return std::any_of(Text.begin(), Text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

}  // namespace

const TPageUnits* TFileIdentifiers::Units() {
  if (!FUnitsFound) {
    FUnits = FCodePage == 0 || IsUnicodePage(FCodePage) ? nullptr : PageUnits(FCodePage);
    FUnitsFound = true;
  }
  return FUnits;
}

bool TFileIdentifiers::ShowInFKey(u16v Text) {
  // Nearly every reference is ASCII, which most pages write as itself, a byte a unit; a
  // Unicode page writes every text but one with a lone surrogate as itself.
  if (FCodePage == 0 || std::all_of(Text.begin(), Text.end(), [this](char16_t c) { return FPage.Holds(c); })) {
    FKey.assign(Text);
    return true;
  }
  if (IsUnicodePage(FCodePage) && !HasSurrogate(Text)) {
    FKey.assign(Text);
    return false;
  }
  // A page that writes each unit by itself shows each as its entry says: no encoding. (The
  // Japanese page is such a page, and writes no ASCII control as itself: every reference comes
  // here.)
  const TPageUnits* units = Units();
  if (units && !HasSurrogate(Text)) {
    FKey.resize(Text.size());
    char16_t* const out = FKey.data();
    size_t n = 0;
    bool byteEach = true;
    for (char16_t c : Text) {
      const TPageUnits::TUnit& unit = (*units)[c];
      out[n] = unit.Shown;
      n += unit.Bytes != 0;
      byteEach &= unit.Bytes == 1;
    }
    FKey.resize(n);
    return byteEach;
  }
  EncodeTextInto(Text, FCodePage, FBytes);
  FKey = DecodeBytes(FBytes, FCodePage);
  return false;
}

u16v TFileIdentifiers::KeyOf(u16v Text) {
  const bool byteEach = ShowInFKey(Text);
  const size_t kept = byteEach ? LeftCutLength(FKey, kMostBytes) : CutToBytes(FKey, kMostBytes);
  FKeyCut = kept < FKey.size();
  if (FKeyCut) {
    FKey.resize(kept);
    // The line trims what the cut leaves at the end.
    while (!FKey.empty() && IsBlankUnit(FKey.back())) FKey.pop_back();
  }
  return FKey;
}

u16v TFileIdentifiers::KeyOf(TAccount& A, u16v Text, const void* Line) {
  if (!A.Cut.empty()) {
    if (!A.CutSorted) {
      std::sort(A.Cut.begin(), A.Cut.end());
      A.CutSorted = true;
    }
    const auto it = std::lower_bound(A.Cut.begin(), A.Cut.end(), std::make_pair(Line, uint32_t{0}));
    if (it != A.Cut.end() && it->first == Line) {
      FKeyCut = true;
      return A.Ids.At(it->second);
    }
  }
  return KeyOf(Text);
}

void TFileIdentifiers::ExpectReserved(size_t Count) {
  // A bank reference is some ten to twenty characters: what a longer one needs is grown.
  constexpr size_t kUnitsEach = 16;
  TAccount& a = Current();
  a.Ids.Reserve(Count, kUnitsEach);
  a.State.reserve(a.State.size() + Count);
}

void TFileIdentifiers::ReserveReference(u16v Reference, const void* Line) {
  TAccount& a = Current();
  const u16v key = KeyOf(Reference);
  const int64_t found = a.Ids.Find(key);
  uint32_t i = 0;
  if (found < 0) {
    // A deterministic identifier given out already (by a run of lines of the account written
    // before) is not kept as a text: it is found here.
    i = a.Ids.Add(key);
    a.State.push_back(IssuedHash(key) ? kGiven : kReserved);
  } else {
    i = static_cast<uint32_t>(found);
    TState& state = a.State[i];
    if (state == kReserved) state = kRepeated;
    // A text given out already stays with its record; a line that holds it gets a suffix
    // when it comes.
    if (state == kRepeated) FRepeatsToPlace = true;
  }
  if (FKeyCut && Line) {
    a.Cut.emplace_back(Line, i);
    a.CutSorted = false;
  }
}

void TFileIdentifiers::QueueRepeat(u16v Reference, const void* Line, const void* Parent, uint32_t Day) {
  TAccount& a = Current();
  const int64_t i = a.Ids.Find(KeyOf(a, Reference, Line));
  if (i >= 0 && a.State[static_cast<size_t>(i)] == kRepeated)
    FRepeats.push_back({static_cast<uint32_t>(i), Day, Line, Parent});
}

void TFileIdentifiers::PlaceRepeats(const TContentOf& Content) {
  TAccount& a = Current();
  // By reference text and date, not by the references' order of coming: the identifiers must
  // not depend on the order of the file. Stable, so that lines of equal content stay in the
  // order of the file.
  std::stable_sort(FRepeats.begin(), FRepeats.end(), [&a](const TRepeat& x, const TRepeat& y) {
    if (x.Key != y.Key) return a.Ids.At(x.Key) < a.Ids.At(y.Key);
    return x.Day < y.Day;
  });
  std::vector<std::pair<TContent, size_t>> contents;
  u16 key;
  for (size_t from = 0; from < FRepeats.size();) {
    size_t to = from + 1;
    while (to < FRepeats.size() && FRepeats[to].Key == FRepeats[from].Key && FRepeats[to].Day == FRepeats[from].Day)
      ++to;
    contents.clear();
    // A line alone on its date needs no content to order it.
    for (size_t i = from; i < to; ++i)
      contents.emplace_back(to - from > 1 ? Content(FRepeats[i].Line, FRepeats[i].Parent) : TContent{}, i);
    std::stable_sort(contents.begin(), contents.end(), [](const auto& x, const auto& y) {
      const TContent& p = x.first;
      const TContent& q = y.first;
      if (const auto order = std::strong_order(p.Amount, q.Amount); order != 0) return order < 0;
      if (p.Name != q.Name) return p.Name < q.Name;
      return p.Memo < q.Memo;
    });
    key.assign(a.Ids.At(FRepeats[from].Key));
    for (const auto& [content, i] : contents) a.Placed.emplace_back(FRepeats[i].Line, Dated(a, key, FRepeats[i].Day));
    from = to;
  }
  std::sort(a.Placed.begin(), a.Placed.end());
  std::vector<TRepeat>().swap(FRepeats);
  FRepeatsToPlace = false;
}

void TFileIdentifiers::TakeReference(u16& Id, const void* Line, uint32_t Day) {
  TAccount& a = Current();
  if (!a.Placed.empty()) {
    const auto it = std::lower_bound(a.Placed.begin(), a.Placed.end(), std::make_pair(Line, uint32_t{0}));
    if (it != a.Placed.end() && it->first == Line) {
      Id.assign(a.Ids.At(it->second));
      return;
    }
  }
  const u16v key = KeyOf(a, Id, Line);
  const int64_t i = a.Ids.Find(key);
  // A deterministic identifier given out in the file is taken as well: its text is not kept.
  if (i >= 0 ? a.State[static_cast<size_t>(i)] == kReserved : !IssuedHash(key)) {
    if (i >= 0)
      a.State[static_cast<size_t>(i)] = kGiven;
    else
      Give(a, key);  // FKey: a key the account holds was found
    // The line's own reference is written as it is, but cut to the length a FITID takes.
    if (FKeyCut) Id.assign(key);
    return;
  }
  const u16 base(key);  // a copy: the account's texts grow
  Id.assign(a.Ids.At(Dated(a, base, Day)));
}

bool TFileIdentifiers::IsAccountText(u16v Id) const {
  return FCurrent && FCurrent->Ids.Count() != 0 && FCurrent->Ids.Find(Id) >= 0;
}

uint32_t TFileIdentifiers::Give(TAccount& A, u16v Id) {
  const uint32_t index = A.Ids.Add(Id);
  A.State.push_back(kGiven);
  return index;
}

uint32_t& TFileIdentifiers::NextOf(TAccount& A, u16v Base, uint32_t First) {
  int64_t i = A.Bases.Find(Base);
  if (i < 0) {
    i = A.Bases.Add(Base);
    A.Next.push_back(First);
  }
  return A.Next[static_cast<size_t>(i)];
}

size_t TFileIdentifiers::CutToBytes(u16v Text, size_t MostBytes) {
  // Compared as texts, or a page of one byte a character (the text holds the page's
  // characters only, so no surrogate): a unit is a byte.
  if (FUnitIsByte) return LeftCutLength(Text, MostBytes);
  if (FCodePage == CP_UTF8) {
    // No unit takes more than three bytes (a pair of surrogates, four): a reference of some
    // ten to twenty characters is not measured.
    if (Text.size() <= MostBytes / 3) return Text.size();
    size_t bytes = 0, k = 0;
    while (k < Text.size()) {
      const char16_t c = Text[k];
      const bool pair = IsHighSurrogate(c) && k + 1 < Text.size() && IsLowSurrogate(Text[k + 1]);
      // A lone surrogate is written as U+FFFD, three bytes.
      const size_t size = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
      if (bytes + size > MostBytes) break;
      bytes += size;
      k += pair ? 2 : 1;
    }
    return k;
  }
  // No character takes more than four bytes: a reference of some ten to twenty characters is
  // not measured.
  constexpr size_t kMostPerUnit = 4;
  if (Text.size() <= MostBytes / kMostPerUnit) return Text.size();
  const TPageUnits* units = Units();
  if (!units) return CutByPrefixes(Text, MostBytes);
  // A page that writes each unit by itself (Japanese: one byte or two), and a text as it shows
  // it, which holds no surrogate: the units are counted until their bytes pass the bound.
  size_t bytes = 0, k = 0;
  for (; k < Text.size(); ++k) {
    const size_t size = (*units)[Text[k]].Bytes;
    if (bytes + size > MostBytes) break;
    bytes += size;
  }
  return k;
}

size_t TFileIdentifiers::CutByPrefixes(u16v Text, size_t MostBytes) {
  // A prefix encoded whole tells its bytes, so that a cut never parts a character's bytes.
  const auto fits = [&](size_t units) {
    EncodeTextInto(Text.substr(0, units), FCodePage, FBytes);
    return FBytes.size() <= MostBytes;
  };
  if (fits(Text.size())) return Text.size();
  // The longest prefix that fits: its bytes grow with its units.
  size_t fit = 0, over = Text.size();
  while (over - fit > 1) {
    const size_t mid = LeftCutLength(Text, fit + (over - fit) / 2);
    if (mid == fit) break;
    (fits(mid) ? fit : over) = mid;
  }
  return fit;
}

void TFileIdentifiers::Suffixed(u16v Base, u16v Suffix, u16& Out) {
  Out.assign(Base.substr(0, CutToBytes(Base, kMostBytes - Suffix.size())));
  Out += Suffix;
}

uint32_t TFileIdentifiers::Dated(TAccount& A, const u16& Key, uint32_t Day) {
  // "-yyyymmdd", then "-n" from 2 on.
  u16 date = IntToStr(Day);
  date.insert(0, 8 - std::min<size_t>(date.size(), 8), u'0');
  date.insert(0, 1, u'-');
  // The bases are counted apart from the identifiers made by the writer: those hold no
  // control character.
  uint32_t& next = NextOf(A, Key + u'\x1F' + date, 1);
  u16 suffix, id;
  for (;; ++next) {
    suffix = next < 2 ? date : date + u'-' + IntToStr(next);
    Suffixed(Key, suffix, id);
    if (!Taken(A, id)) break;
  }
  ++next;
  return Give(A, id);
}

void TFileIdentifiers::MakeDistinct(u16& Id) {
  TAccount& a = Current();
  const u16 base = Id;
  uint32_t& next = NextOf(a, base, 2);
  for (;; ++next) {
    Suffixed(base, u'-' + IntToStr(next), Id);
    if (!Taken(a, Id)) break;
  }
  ++next;
  Give(a, Id);
}

void TFileIdentifiers::MadeFromClock(TDateTime Time, int Counter, u16& Id) {
  // Equal bits are the same reading: its text is the same, the one compare that never takes
  // two readings for one.
  const auto time = std::bit_cast<uint64_t>(Time);
  if (FClockText.empty() || time != FClockTime) {
    FClockText.assign(u"R");
    FClockText += FormatDateTime(u"YYYYMMDDHHNNSSZZZ", Time);
    FClockTime = time;
  }
  Id.assign(FClockText);
  AppendInt(Id, Counter);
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

}  // namespace moravex
