// Where the writer's lines go: the line sink, and the writer's calls on a string list, each
// through a sink over that list.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "statement/OFXParser.h"

namespace moravex {

namespace {

// Control characters become spaces in every line written. Text read in the wrong code page
// leaves C1 controls (U+008D, U+008F) that a single-byte output page writes as bytes it does
// not define, and C0 controls break the lines apart for some readers: OFX readers refuse
// either.
void BlankControls(u16& Text, size_t From) {
  // Over the units themselves, without a branch: every unit of a file's lines passes here.
  char16_t* const end = Text.data() + Text.size();
  for (char16_t* p = Text.data() + From; p != end; ++p) *p = IsControlUnit(*p) ? u' ' : *p;
}

}  // namespace

// ---- The byte buffer -----------------------------------------------------------------------

char* TOFXByteBuffer::Room(size_t Bytes) {
  if (FCapacity - FSize < Bytes) {
    const size_t capacity = std::max(FCapacity * 2, FSize + Bytes);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (FSize != 0) std::memcpy(data.get(), FData.get(), FSize);
    FData = std::move(data);
    FCapacity = capacity;
  }
  return FData.get() + FSize;
}

void TOFXByteBuffer::Append(std::string_view Bytes) {
  char* const to = Room(Bytes.size());
  if (!Bytes.empty()) std::memcpy(to, Bytes.data(), Bytes.size());
  Commit(to + Bytes.size());
}

// ---- The line sink -------------------------------------------------------------------------

TOFXByteBuffer* TOFXLineSink::DirectBytes() {
  if (!FBytes || FTextHoldsRecord || FPage.Limit == 0) return nullptr;
  FlushText();
  return FBytes;
}

void TOFXLineSink::FlushText() {
  FTextHoldsRecord = false;
  if (!FBytes || FOwnText.empty()) return;
  EncodeTextInto(FOwnText, FCodePage, FEncoded);
  FBytes->Append(FEncoded);
  FOwnText.clear();
}

void TOFXLineSink::Add(u16v Line) {
  BeginLine() += Line;
  EndLine();
}

u16& TOFXLineSink::BeginLine() {
  if (FText) {
    FLineStart = FText->size();
    return *FText;
  }
  FLine.clear();
  return FLine;
}

void TOFXLineSink::EndLine() {
  if (FText) {
    BlankControls(*FText, FLineStart);
    *FText += u"\r\n";
  } else {
    BlankControls(FLine, 0);
    FList->Add(std::move(FLine));
  }
}

char16_t* TOFXLineSink::BeginSizedLine(size_t Units) {
  if (FText) {
    const size_t at = FText->size();
    FText->resize(at + Units + 2);
    char16_t* const line = FText->data() + at;
    line[Units] = u'\r';
    line[Units + 1] = u'\n';
    return line;
  }
  FLine.resize(Units);
  return FLine.data();
}

void TOFXLineSink::EndSizedLine() {
  if (!FText) FList->Add(std::move(FLine));
}

// ---- The writer's calls on a string list ---------------------------------------------------

void TOFXParser::AddOFXHeader(TStringList& OFXLines, u16v INTUBID) {
  TOFXLineSink sink(OFXLines);
  AddOFXHeader(sink, INTUBID);
}
void TOFXParser::AddAccountTypeHeader(TStringList& OFXLines, const TParsedAccount* A) {
  TOFXLineSink sink(OFXLines);
  AddAccountTypeHeader(sink, A);
}
void TOFXParser::AddAccountTypeFooter(TStringList& OFXLines, const TParsedAccount* A) {
  TOFXLineSink sink(OFXLines);
  AddAccountTypeFooter(sink, A);
}
void TOFXParser::AddAccountHeader(TStringList& OFXLines, const TParsedAccount* A) {
  TOFXLineSink sink(OFXLines);
  AddAccountHeader(sink, A);
}
void TOFXParser::AddAccountFooter(TStringList& OFXLines, const TParsedAccount* A) {
  TOFXLineSink sink(OFXLines);
  AddAccountFooter(sink, A);
}
void TOFXParser::AddOFXFooter(TStringList& OFXLines) {
  TOFXLineSink sink(OFXLines);
  AddOFXFooter(sink);
}
void TOFXParser::AddOFXTag(TStringList& OFXLines, u16v OFXTag, u16v value, bool CloseThisTag) {
  TOFXLineSink sink(OFXLines);
  AddOFXTag(sink, OFXTag, value, CloseThisTag);
}
void TOFXParser::AddTransaction(TStringList& OFXLines, TParsedTransaction* T) {
  TOFXLineSink sink(OFXLines);
  AddTransaction(sink, T);
}
void TOFXParser::TransactionItemToOFX(TStringList& OFXLines, u16v OFXType, u16v OFXValue) {
  TOFXLineSink sink(OFXLines);
  TransactionItemToOFX(sink, OFXType, OFXValue);
}
void TOFXParser::OFXSecurities(TStringList& OFXLines, const TSecurityList& LSecurities) {
  TOFXLineSink sink(OFXLines);
  OFXSecurities(sink, LSecurities);
}

}  // namespace moravex
