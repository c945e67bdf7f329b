#include "statement/OFXParser.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "statement/AsciiFold.h"
#include "statement/FileIdentifiers.h"
#include "statement/OFXAmount.h"
#include "statement/OFXRecordBytes.h"
#include "statement/OFXRecordText.h"
#include "statement/OFXReferenceHash.h"
#include "statement/OFXValueLines.h"
#include "statement/OFXWriterSettings.h"
#include "statement/OFXWriterShared.h"

namespace moravex {

using namespace ofx_text;

namespace ofx_writer {

TFileIdentifiers& FileIdentifiers() {
  static TFileIdentifiers ids;
  return ids;
}

TWriterSettings& Settings() { return WriterSettings(); }

bool OFXTarget(int position) { return position >= 0 && Settings().OFXVersion == position; }
bool QFXTarget(int position) { return position >= 0 && Settings().QFXVersion == position; }

bool DominioContabil() { return OFXTarget(TOFXParser::OFXVersions().DominioContabil); }

bool WrittenReference(const TParsedTransaction& T, u16& Out) {
  if (Settings().GenerateUniqueReference) return false;
  const u16& reference = T.Reference();
  if (std::none_of(reference.begin(), reference.end(), [](char16_t c) { return !IsBlankUnit(c) && !IsAngle(c); }))
    return false;
  WrittenValueInto(reference, Out);
  return true;
}

u16 SplitPartPayee(const TParsedTransaction& Parent, const TParsedTransaction& Part) {
  return u16(Parent.MappedPayee()) + u"- " + Part.RawCategory();
}

u16 SplitPartMemo(const TParsedTransaction& Parent, const TParsedTransaction& Part) {
  u16 memo = Part.RawMemo();
  if (!memo.empty()) return memo;
  const u16 category = Part.RawCategory();
  return category.empty() ? Parent.RawMemo() : Parent.RawMemo() + u" - " + category;
}

}  // namespace ofx_writer

using namespace ofx_writer;

namespace {

constexpr size_t kWesternTextLimit = 255;
constexpr size_t kCheckNumLimit = 12;
constexpr size_t kSecurityNameLimit = 255;

int& Counter() {
  static int counter = 0;
  return counter;
}

bool IsWestern() { return Settings().Western; }

// The longest NAME the target program takes.
size_t NameLimit() {
  if (OFXTarget(TOFXParser::OFXVersions().YNAB)) return 255;
  const TQFXVersionPositions& q = TOFXParser::QFXVersions();
  if (QFXTarget(q.YNAB)) return 255;
  if (QFXTarget(q.Quicken2018) || QFXTarget(q.Quicken2017) || QFXTarget(q.Quicken2016) ||
      QFXTarget(q.Quicken2015))
    return 60;
  return 32;
}


}  // namespace

// ---- The writer's state in a line sink (the sink's lines: OFXLineSink.cpp) -----------------

struct TOFXLineSink::TWork {
  // The settings every record reads, taken once: a sink serves one file, written under one
  // set of settings.
  const bool Western = IsWestern();
  const bool CloseAll = Settings().CloseAllTags;
  const size_t NameLimit = moravex::NameLimit();
  const size_t MemoLimit = static_cast<size_t>(Settings().MemoLimit > 0 ? Settings().MemoLimit : 0);
  // Whether the name and memo may take the narrow road (see PrepareNarrowNameAndMemo).
  const bool NarrowTexts = !Settings().AddDescriptionToPayee && !DominioContabil();
  const bool Xero = OFXTarget(TOFXParser::OFXVersions().Xero);
  const bool SplitSeparate = Settings().SplitSeparate;
  const bool NonNumericChecks = Settings().NonNumericChecks;
  const bool DeterministicReference = Settings().DeterministicReference;

  u16 Name;
  u16 Memo;
  u16 Other;
  u16 Spare;
  // The name and memo made a byte a unit (see PrepareNarrowNameAndMemo), while Narrow is set:
  // NarrowName a view into NameBytes or NameCut, NarrowMemo into MemoBytes or the transaction's
  // own text, whose "&"s are written as blanks (see NarrowMemoBlanked).
  bool Narrow = false;
  bytes NameBytes;
  bytes MemoBytes;
  bytesv NarrowName;
  bytesv NarrowMemo;
  bytes NarrowSpare;
  bytes MemoBlanked;
  unsigned char NameCut[kWesternTextLimit];
  // The TRNTYPE lines (CREDIT, CHECK, DEBIT) and the DTPOSTED line last written.
  TKeptLine TypeLines[3];
  TKeptLine DateLine;
  // The same lines as bytes, and the map of the sink's page they are written with.
  const TByteMap* ByteMap = nullptr;
  TKeptItem TypeBytes[3];
  TKeptItem DateBytes;
  // The hash state after the date text of DateVersion HashedVersion (see ReferenceHash).
  uint64_t HashedVersion = 0;
  uint32_t DateHash = kFnv1aBasis;
  // The amount and the identifier of the record.
  TAsciiValue Amount;
  TAsciiValue Fitid;

  // OFXDateToStr(d, "") without formatting the same date again: the lines of a statement
  // come in runs of one date. Only a date that is written as itself is kept; 0 and the dates
  // that cannot be written stand for the moment of writing.
  // DateVersion changes whenever the text may: the lines and hash kept for a date go by it.
  const u16& DateText(TDateTime d) {
    // The date kept is one written as itself.
    if (FHasDate && FDate == d) return FDateText;
    if (TOFXParser::IsWrittenDate(d)) {
      FDateText = TOFXParser::OFXDateToStr(d, u"");
      FDate = d;
      FHasDate = true;
      ++DateVersion;
      return FDateText;
    }
    FOtherDateText = TOFXParser::OFXDateToStr(d, u"");
    FHasDate = false;
    ++DateVersion;
    return FOtherDateText;
  }
  uint64_t DateVersion = 1;
  // IdentifierDay(d), found again only when the date changes.
  uint32_t DayOf(TDateTime d) {
    if (FDayDate != d) {
      FDayDate = d;
      FDay = IdentifierDay(d);
    }
    return FDay;
  }

 private:
  TDateTime FDayDate = 0;
  uint32_t FDay = 0;
  bool FHasDate = false;
  TDateTime FDate = 0;
  u16 FDateText;
  u16 FOtherDateText;
};

TOFXLineSink::TOFXLineSink(TStringList& Lines) : FList(&Lines) {}
TOFXLineSink::TOFXLineSink(u16& Text) : FText(&Text) {}
TOFXLineSink::TOFXLineSink(TOFXByteBuffer& Bytes, int CodePage)
    : FText(&FOwnText), FBytes(&Bytes), FCodePage(CodePage), FPage(UnitsWrittenAsBytes(CodePage)) {}
TOFXLineSink::~TOFXLineSink() = default;

TOFXLineSink::TWork& TOFXLineSink::Work() {
  if (!FWork) FWork = std::make_unique<TWork>();
  return *FWork;
}

// ---- Transaction records -----------------------------------------------------------------

void TOFXParser::TransactionItemToOFX(TOFXLineSink& OFXLines, u16v OFXType, u16v OFXValue) {
  WriteItem(OFXLines, OFXType, OFXValue);
}

u16 TOFXParser::NormalizeASCII(u16v s) {
  u16 r;
  r.reserve(s.size());
  AppendNormalizedASCII(r, s);
  return r;
}

bool TOFXParser::HasRecordToWrite(const TParsedTransaction& T) {
  if (T.SplitParent()) {
    for (int i = 0; i < T.SplitCount(); ++i) {
      const TParsedTransaction* part = T.SplitItem(i);
      if (part && SplitPartIsRecord(*part)) return true;
    }
    return false;
  }
  return T.AmountIn() != 0 || T.AmountOut() != 0;
}

int TOFXParser::RowCounter() {
  int& c = Counter();
  if (c == INT_MAX) c = 0;
  return ++c;
}

namespace {

// The parts of a split line, each a record of its own with the parent's date, its category
// after the parent's payee, and the parent's memo when it has none.
void AddSplitParts(TOFXLineSink& OFXLines, TParsedTransaction* T) {
  for (int i = 0; i < T->SplitCount(); ++i) {
    TParsedTransaction* S = T->SplitItem(i);
    if (!S) continue;
    S->SetDate(T->Date());
    S->SetMappedPayee(SplitPartPayee(*T, *S));
    if (S->RawMemo().empty()) S->SetRawMemo(SplitPartMemo(*T, *S));
    S->SetMemo(S->RawMemo());
    if (SplitPartIsRecord(*S)) TOFXParser::AddTransaction(OFXLines, S);
  }
}

// Whether the record carries its check number: not for a credit card, and with the
// non-numeric checks off only a number.
bool WritesCheckNumber(const TParsedTransaction& T, const TOFXLineSink::TWork& w) {
  if (T.CheckNum().empty() || T.AccountType() == ACCOUNT_TYPE_CREDITCARD) return false;
  return w.NonNumericChecks || StrToIntDef(T.CheckNum(), 0) != 0;
}

// The check number loses its markup on the transaction itself; one without markup (the
// usual) is left as it is: it was cleaned up when it was set.
void CleanCheckNumber(TParsedTransaction& T, u16& Spare) {
  const u16& checkNum = T.CheckNum();
  const bool clean = std::none_of(checkNum.begin(), checkNum.end(), [](char16_t c) {
    return IsAngle(c) || c == u'\u00B7' || c == u'\u2022' || c == u'\u2018';
  });
  if (clean) {
    T.SetTouched();
  } else {
    RemoveMarkupInto(u16v(checkNum), Spare);
    T.SetCheckNum(Spare);
  }
}

// Out := RemoveMarkup(s), and for the encoding "Western" then LimitTextInto(.., limit), a
// text whose every unit is ASCII; true. s is a view of bytes that each stand for a unit below
// U+0100, and so is Out: such a text (nearly every one) is trimmed and cut in place and folded
// a table look-up a byte, and the markup is looked for only where an angle bracket is.
bool NarrowLimitInto(bytesv s, size_t limit, bytes& Out, TOFXLineSink::TWork& w) {
  if (std::any_of(s.begin(), s.end(), [](unsigned char c) { return IsAngle(c); })) {
    RemoveMarkupInto(s, w.NarrowSpare);
    s = w.NarrowSpare;
  }
  if (!w.Western) {
    Out.assign(s);
    return true;
  }
  size_t b = 0, e = s.size();
  while (b < e && IsBlankUnit(s[b])) ++b;
  while (e > b && IsBlankUnit(s[e - 1])) --e;
  e = std::min(e, b + limit);
  const TNarrowFold& fold = NarrowFold();
  Out.resize(2 * (e - b));
  unsigned char* p = Out.data();
  for (size_t i = b; i < e; ++i) {
    const unsigned char c = s[i];
    p[0] = fold.Text[c][0];
    p[1] = fold.Text[c][1];
    p += fold.Size[c];
  }
  Out.resize(std::min(static_cast<size_t>(p - Out.data()), limit));
  return true;
}
// The same for a text of UTF-16 units, which "Western" alone makes a text of bytes; false for
// the other encodings.
bool NarrowLimitInto(u16v s, size_t limit, bytes& Out, TOFXLineSink::TWork& w) {
  if (!w.Western) return false;
  RemoveMarkupInto(s, w.Other);
  LimitTextInto(w.Other, limit, w.Spare);
  Out.assign(w.Spare.begin(), w.Spare.end());
  return true;
}

// The first limit units of s after its leading blanks, less its trailing blanks.
bytesv TrimmedCut(bytesv s, size_t limit) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankUnit(s[b])) ++b;
  while (e > b && IsBlankUnit(s[e - 1])) --e;
  return s.substr(b, std::min(e - b, limit));
}

// Every "&" of the Size bytes from At made a blank: a name or memo seldom holds one, so they
// are looked for rather than every byte tested.
void BlankAmpersandsAt(unsigned char* At, size_t Size) {
  unsigned char* const end = At + Size;
  for (unsigned char* p = At; p != end; ++p) {
    p = static_cast<unsigned char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (!p) return;
    *p = ' ';
  }
}

// "&" as a blank in the part of Text that View shows.
bytesv BlankAmpersands(bytes& Text, bytesv View) {
  BlankAmpersandsAt(Text.data() + (View.data() - Text.data()), View.size());
  return View;
}

// s without its markup: s itself when it holds no angle bracket (nearly always), else its copy
// in Spare with the markup removed.
bytesv WithoutMarkup(bytesv s, bytes& Spare) {
  if (s.empty() || (!std::memchr(s.data(), '<', s.size()) && !std::memchr(s.data(), '>', s.size()))) return s;
  RemoveMarkupInto(s, Spare);
  return Spare;
}

// The name and memo as PrepareNameAndMemo and FinishMemo make them, without the payee's
// description and the Domínio Contábil target, for a record without a second reference whose
// payee and memo are kept a byte a unit (or whose encoding is "Western"): w.Narrow is set and
// w.NarrowName and w.NarrowMemo show them; false when the texts do not allow. Folding gives
// ASCII above U+001F, which the second LimitTextInto of each text leaves as it is; without
// folding LimitTextInto only trims and cuts too, and a cut splits no surrogate pair where every
// unit is below U+0100. The memo's blank and empty second reference, and the blanks its "&"s
// leave at its ends, are trimmed away when its line is written.
bool PrepareFoldedNameAndMemo(const TParsedTransaction& T, TOFXLineSink::TWork& w) {
  bool narrow = T.VisitMappedPayee([&w](auto text) { return NarrowLimitInto(text, kWesternTextLimit, w.NameBytes, w); });
  narrow = narrow && T.VisitMemo([&w](auto text) { return NarrowLimitInto(text, kWesternTextLimit, w.MemoBytes, w); });
  if (!narrow) return false;
  w.NarrowName = BlankAmpersands(w.NameBytes, TrimmedCut(w.NameBytes, w.NameLimit));
  const bytesv memo = TrimmedCut(w.MemoBytes, w.MemoLimit);
  w.NarrowMemo = BlankAmpersands(w.MemoBytes, memo);
  w.Narrow = true;
  return true;
}

// The same for the encodings other than "Western", where LimitTextInto only trims and cuts: the
// name is the trimmed cut of the payee without its markup, copied with its "&"s as blanks (the
// identifier's hash reads it so), and the memo is the trimmed cut of the memo where it is kept,
// its "&"s left to the line writer to make blanks (see NarrowMemoBlanked).
bool PrepareNarrowNameAndMemo(const TParsedTransaction& T, TOFXLineSink::TWork& w) {
  if (w.Western) return PrepareFoldedNameAndMemo(T, w);
  const auto cut = [](auto text, bytes& Spare, size_t Limit, bytesv& Out) {
    if constexpr (std::is_same_v<decltype(text), bytesv>) {
      Out = TrimmedCut(WithoutMarkup(text, Spare), Limit);
      return true;
    }
    // A text never set is handed over as no units.
    Out = bytesv();
    return text.empty();
  };
  // The name is copied while it is visited: a payee kept as several pieces of its memo is
  // joined in a room that goes when the visit returns.
  const auto copyName = [&](auto text) {
    bytesv name;
    if (!cut(text, w.NameBytes, w.NameLimit, name)) return false;
    // A name past the longest cut is cut again: NameLimit is at most kWesternTextLimit.
    name = name.substr(0, kWesternTextLimit);
    if (!name.empty()) std::memcpy(w.NameCut, name.data(), name.size());
    BlankAmpersandsAt(w.NameCut, name.size());
    w.NarrowName = bytesv(w.NameCut, name.size());
    return true;
  };
  if (!T.VisitMappedPayee(copyName)) return false;
  if (!T.VisitMemo([&](auto text) { return cut(text, w.MemoBytes, w.MemoLimit, w.NarrowMemo); })) return false;
  w.Narrow = true;
  return true;
}

// The memo of a narrow record as its text is written: its copy with the "&"s made blanks.
bytesv NarrowMemoBlanked(TOFXLineSink::TWork& w) {
  w.MemoBlanked.assign(w.NarrowMemo);
  std::replace(w.MemoBlanked.begin(), w.MemoBlanked.end(), static_cast<unsigned char>('&'),
               static_cast<unsigned char>(' '));
  return w.MemoBlanked;
}

// w.Name := the payee and w.Memo := the memo as written, but for the memo's limit and its
// second reference (see FinishMemo): markup removed, cut to the lengths the target takes,
// "&" as a blank in the name.
void PrepareNameAndMemo(TParsedTransaction& T, TOFXLineSink::TWork& w) {
  CleanCheckNumber(T, w.Other);
  w.Narrow = false;
  if (w.NarrowTexts && T.Reference2().empty() && PrepareNarrowNameAndMemo(T, w)) return;
  const TWriterSettings& s = Settings();
  u16& name = w.Name;
  u16& memo = w.Memo;
  u16& other = w.Other;
  T.VisitMappedPayee([&name](auto text) { RemoveMarkupInto(text, name); });
  T.VisitMemo([&memo](auto text) { RemoveMarkupInto(text, memo); });
  if (w.Western) {
    LimitTextInto(name, kWesternTextLimit, other);
    name.swap(other);
    LimitTextInto(memo, kWesternTextLimit, other);
    memo.swap(other);
  }
  if (s.AddDescriptionToPayee) {
    name += u' ';
    name += memo;
  }
  LimitTextInto(name, NameLimit(), other);
  name.swap(other);
  ReplaceCharIn(name, u'&', u' ');
}

// The memo cut to the memo limit, "&" as a blank, and the second reference after it.
void FinishMemo(const TParsedTransaction& T, TOFXLineSink::TWork& w) {
  if (w.Narrow) return;
  const TWriterSettings& s = Settings();
  LimitTextInto(w.Memo, static_cast<size_t>(s.MemoLimit > 0 ? s.MemoLimit : 0), w.Other);
  w.Memo.swap(w.Other);
  ReplaceCharIn(w.Memo, u'&', u' ');
  w.Memo += u' ';
  w.Memo += T.Reference2();
  TrimIn(w.Memo);
}

// The hash of a deterministic identifier: FNV-1a over the UTF-8 of the date and amount texts
// and the first units of the upper-cased name. Finance programs keep these identifiers to
// spot lines already imported, so the text hashed must never change. The hash runs over the
// three texts one after the other: none ends inside a character, so that is the UTF-8 of the
// three joined.
uint32_t ReferenceHash(const TParsedTransaction& T, TOFXLineSink::TWork& w, const u16& DateText) {
  uint32_t h = kFnv1aBasis;
  // A line without a date would otherwise hash the moment of writing and change with every
  // save.
  if (T.Date() != 0) {
    // The lines of a statement come in runs of one date.
    if (w.HashedVersion != w.DateVersion) {
      w.HashedVersion = w.DateVersion;
      w.DateHash = Fnv1aAppend(kFnv1aBasis, DateText);
    }
    h = w.DateHash;
  }
  if (w.Amount.Size != 0) {
    // ASCII: each unit its own byte of the UTF-8.
    for (size_t i = 0; i < w.Amount.Size; ++i) h = Fnv1aStep(h, static_cast<unsigned char>(w.Amount.Bytes[i]));
  } else {
    h = Fnv1aAppend(h, w.Amount.Text);
  }
  return w.Narrow ? Fnv1aAppendName(h, w.NarrowName) : Fnv1aAppendName(h, w.Name);
}

// w.Fitid := "R", the hash, and "-n" for the n-th line of the file with that hash (n > 1);
// when a bank reference of the account has that text already, with a suffix of its own.
void NumberedFitid(uint32_t Hash, TOFXLineSink::TWork& w) {
  // "R", ten digits, "-" and ten more at the most.
  static_assert(TAsciiValue::kRoom >= 22);
  char* const from = w.Fitid.Bytes;
  from[0] = 'R';
  char* p = PutUnsigned(from + 1, Hash);
  // Two genuine lines with the same date, amount and name must not share an identifier, or
  // the finance program drops the second as already imported. Numbering repeats in the
  // order of writing keeps the identifiers stable when the same statement is saved again.
  const uint32_t seen = FileIdentifiers().AddHash(Hash);
  if (seen > 1) {
    *p++ = '-';
    p = PutUnsigned(p, seen);
  }
  const size_t size = static_cast<size_t>(p - from);
  char16_t units[TAsciiValue::kRoom];
  std::copy(from, p, units);
  const u16v id(units, size);
  if (!FileIdentifiers().IsAccountText(id)) {
    w.Fitid.Made(size);
    return;
  }
  u16& text = w.Fitid.OwnText();
  text.assign(id);
  FileIdentifiers().MakeDistinct(text);
}

// The CHECKNUM, NAME and MEMO lines of a record.
void AddNameLines(TOFXLineSink& OFXLines, const TParsedTransaction& T, bool Check, TOFXLineSink::TWork& w) {
  if (w.Narrow) {
    // Neither the Domínio Contábil target nor a second reference is in play here.
    if (Check) WriteItem(OFXLines, u"<CHECKNUM>", LeftCutView(T.CheckNum(), kCheckNumLimit));
    WriteItem(OFXLines, u"<NAME>", w.NarrowName);
    WriteItem(OFXLines, u"<MEMO>", NarrowMemoBlanked(w));
    return;
  }
  const auto item = [&OFXLines](u16v Tag, u16v Value) { TOFXParser::TransactionItemToOFX(OFXLines, Tag, Value); };
  if (DominioContabil()) {
    // Every record gets a check number of its own: the day of the line and its row.
    const TDateTime d = TOFXParser::IsWrittenDate(T.Date()) ? T.Date() : Now();
    item(u"<CHECKNUM>", FormatDateTime(u"yyyyMMDD", d) + IntToStr(T.Row()));
    // A name that only repeats the start of the memo is left out.
    if (w.Name != u16v(w.Memo).substr(0, w.Name.size())) item(u"<NAME>", w.Name);
  } else {
    if (Check) item(u"<CHECKNUM>", LeftCutView(T.CheckNum(), kCheckNumLimit));
    item(u"<NAME>", w.Name);
  }
  item(u"<MEMO>", w.Memo);
}

}  // namespace

namespace {

constexpr std::u16string_view kTypeTexts[3] = {u"CREDIT", u"CHECK", u"DEBIT"};

// The record's lines as text, through the sink's lines.
void AddRecordLines(TOFXLineSink& OFXLines, const TParsedTransaction& T, int Kind, bool Check, const u16& DateText,
                    TOFXLineSink::TWork& w) {
  AddPlainLine(OFXLines, u"<STMTTRN>");
  WriteKeptItem(OFXLines, u"<TRNTYPE>", kTypeTexts[Kind], w.TypeLines[Kind]);
  WriteKeptItem(OFXLines, u"<DTPOSTED>", DateText, w.DateLine);
  WriteItem(OFXLines, u"<TRNAMT>", u16v(w.Amount.TextOf()));
  WriteItem(OFXLines, u"<FITID>", u16v(w.Fitid.TextOf()));
  AddNameLines(OFXLines, T, Check, w);
  AddPlainLine(OFXLines, u"</STMTTRN>");
}

// The value line of Tag and Value, from the value's bytes when it has them.
[[gnu::always_inline]] inline void PutValue(TByteLines& Lines, std::string_view Tag, const TAsciiValue& Value) {
  if (Value.Size != 0)
    Lines.AsciiItem(Tag, std::string_view(Value.Bytes, Value.Size));
  else
    Lines.Item(Tag, u16v(Value.Text));
}

// The record's lines put straight into the sink's bytes, for a record whose name and memo are
// made a byte a unit (w.Narrow: no second reference, no target of its own for them); false,
// nothing written, when the sink takes no bytes now or the page does not write every unit of
// the record as its own byte.
bool PutRecordBytes(TOFXLineSink& OFXLines, const TParsedTransaction& T, int Kind, bool Check, const u16& DateText,
                    TOFXLineSink::TWork& w) {
  if (!w.Narrow) return false;
  TOFXByteBuffer* const out = OFXLines.DirectBytes();
  if (!out) return false;
  const u16v checkNum = Check ? LeftCutView(T.CheckNum(), kCheckNumLimit) : u16v();
  const size_t bound = TByteLines::PlainBound(9) + TByteLines::ItemBound(9, kTypeTexts[Kind].size()) +
                       TByteLines::ItemBound(10, DateText.size()) + TByteLines::ItemBound(8, w.Amount.Length()) +
                       TByteLines::ItemBound(7, w.Fitid.Length()) + TByteLines::ItemBound(10, checkNum.size()) +
                       TByteLines::ItemBound(6, w.NarrowName.size()) + TByteLines::ItemBound(6, w.NarrowMemo.size()) +
                       TByteLines::PlainBound(10);
  if (!w.ByteMap) w.ByteMap = &TByteMap::Of(OFXLines.BytePage());
  TByteLines lines(out->Room(bound), *w.ByteMap, w.CloseAll);
  lines.Plain("<STMTTRN>");
  // A kind's text never changes.
  lines.KeptItem("<TRNTYPE>", kTypeTexts[Kind], w.TypeBytes[Kind], 1);
  lines.KeptItem("<DTPOSTED>", DateText, w.DateBytes, w.DateVersion);
  PutValue(lines, "<TRNAMT>", w.Amount);
  PutValue(lines, "<FITID>", w.Fitid);
  if (Check) lines.Item("<CHECKNUM>", checkNum);
  lines.Item("<NAME>", w.NarrowName);
  lines.ItemBlankingAmpersands("<MEMO>", w.NarrowMemo);
  lines.Plain("</STMTTRN>");
  if (!lines.Fits()) return false;
  out->Commit(lines.End());
  return true;
}

}  // namespace

void TOFXParser::AddTransaction(TOFXLineSink& OFXLines, TParsedTransaction* T) {
  if (!T) return;
  // A statement of a million lines passes here a million times: the texts are built in the
  // sink's work texts, which keep their room from record to record, and the settings are
  // read from there.
  TOFXLineSink::TWork& w = OFXLines.Work();
  if (T->SplitParent() && w.SplitSeparate) {
    AddSplitParts(OFXLines, T);
    return;
  }
  const double amount = RecordAmount(*T);
  const bool check = WritesCheckNumber(*T, w);
  // The "Xero" target takes a cheque as a debit like any other.
  const bool checkType = check && !w.Xero;
  const int kind = amount > 0 ? 0 : (checkType ? 1 : 2);
  const u16& dateText = w.DateText(T->Date());
  w.Amount.Made(FormatOFXAmountChars(w.Amount.Bytes, amount));
  if (w.Amount.Size == 0) FormatOFXAmountInto(w.Amount.OwnText(), amount);

  PrepareNameAndMemo(*T, w);
  // The bank's reference identifies the line best.
  const bool useReference = WrittenReference(*T, w.Fitid.OwnText());
  const bool hashed = !useReference && w.DeterministicReference;
  uint32_t hash = 0;
  if (hashed) {
    hash = ReferenceHash(*T, w, dateText);
    FileIdentifiers().PrefetchHash(hash);
  }
  // The memo is finished after the hash, so that the slot read above has the memo's work
  // to arrive in.
  FinishMemo(*T, w);

  // Every identifier is made distinct in its account (see TFileIdentifiers).
  if (useReference) {
    FileIdentifiers().TakeReference(w.Fitid.Text, T, w.DayOf(T->Date()));
  } else if (hashed) {
    NumberedFitid(hash, w);
  } else {
    u16& made = w.Fitid.OwnText();
    FileIdentifiers().MadeFromClock(Now(), RowCounter(), made);
    if (FileIdentifiers().IsAccountText(made)) FileIdentifiers().MakeDistinct(made);
  }
  if (PutRecordBytes(OFXLines, *T, kind, check, dateText, w)) return;
  AddRecordLines(OFXLines, *T, kind, check, dateText, w);
  OFXLines.RecordMadeAsText();
}

void TOFXParser::OFXSecurities(TOFXLineSink& OFXLines, const TSecurityList& LSecurities) {
  OFXLines.Add(u"<SECLISTMSGSRSV1>");
  OFXLines.Add(u"<SECLIST>");
  for (int i = 0; i < LSecurities.Count(); ++i) {
    const TSecurity* sec = LSecurities.Objects(i);
    if (!sec) continue;
    OFXLines.Add(u"<MFINFO>");
    OFXLines.Add(u"<SECINFO>");
    OFXLines.Add(u"<SECID>");
    OFXLines.Add(u"<UNIQUEID>" + EscapeOFXString(sec->ID));
    OFXLines.Add(u"<UNIQUEIDTYPE>" + EscapeOFXString(sec->TypeID));
    OFXLines.Add(u"</SECID>");
    OFXLines.Add(u"<SECNAME>" + EscapeOFXString(LeftCut(sec->Name, kSecurityNameLimit)));
    if (!sec->Ticker.empty()) OFXLines.Add(u"<TICKER>" + EscapeOFXString(sec->Ticker));
    OFXLines.Add(u"</SECINFO>");
    OFXLines.Add(u"<MFTYPE>OTHER");
    OFXLines.Add(u"</MFINFO>");
  }
  OFXLines.Add(u"</SECLIST>");
  OFXLines.Add(u"</SECLISTMSGSRSV1>");
}

u16 TOFXParser::EscapeOFXString(u16v s) {
  u16 r;
  r.reserve(s.size());
  AppendEscaped(r, s);
  return r;
}

}  // namespace moravex
