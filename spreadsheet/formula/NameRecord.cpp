/*
 * Turns BIFF8 NAME and NAMECMT record bodies into name records, and keeps each TNameRecord small.
 * A record holds its options, scope, name text and formula tokens in place, while the optional
 * typed texts sit behind a TNameTexts pointer that exists only while one of them is non-empty.
 * CreateFromBiff8 reads the fixed part, then the name's characters, then decodes the formula
 * through the BIFF8 decoder, and finally reads four trailing texts whose character counts are
 * bytes 10 to 13. SetComment, TNameTexts::Of and the second constructor all drop an all-empty text
 * set, so a null pointer is the only form of "no texts".
 */
#include "spreadsheet/formula/NameRecord.h"

#include <array>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

namespace {

// Indexed by built-in code, so code 6 gives "Print_Area"; BuiltInName rejects codes of 14 and
// above.
constexpr std::array<const char16_t*, 14> BuiltInNames = {
    u"Consolidate_Area", u"Auto_Open",  u"Auto_Close", u"Extract",       u"Database",
    u"Criteria",         u"Print_Area", u"Print_Titles", u"Recorder",    u"Data_Form",
    u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title", u"_FilterDatabase"};

int64_t BodySize(std::span<const uint8_t> body) { return static_cast<int64_t>(body.size()); }

// One of the texts that follow a NAME's formula: an option byte and count characters at pos
// (no count field). A text that starts at or beyond the end of the body, or whose characters
// run past it, is left empty; the bytes it takes (0 when it is left empty) are returned.
int64_t ReadTrailingText(std::span<const uint8_t> body, int64_t pos, int32_t count, u16& text) {
  text.clear();
  // A text that has no characters or starts outside the body reads nothing and moves the caller's
  // position by 0.
  if (count <= 0 || pos < 0 || pos >= BodySize(body)) return 0;
  const uint8_t flags = body[static_cast<size_t>(pos)];
  int64_t header = 1;
  // The header is the option byte, plus 2 bytes when the rich-text flag is set and 4 when the
  // far-east flag is set.
  if (flags & TExcelString::RichText) header += 2;
  if (flags & TExcelString::FarEast) header += 4;
  // The option byte's low bit picks two bytes per character; with count 5 that is 10 bytes against
  // 5.
  const int64_t charBytes = static_cast<int64_t>(count) << (flags & 1);
  // The text is read only when header and characters both fit inside the body.
  if (pos + header + charBytes > BodySize(body)) return 0;
  int64_t size = 0;
  StrOps::GetSimpleString(false, body, pos, true, count, text, size);
  return size;
}

}  // namespace

std::unique_ptr<TNameTexts> TNameTexts::Of(u16v shortcut, u16v customMenu, u16v description, u16v helpTopic,
                                           u16v statusBar, u16v comment) {
  if (shortcut.empty() && customMenu.empty() && description.empty() && helpTopic.empty() && statusBar.empty() &&
      comment.empty())
    return nullptr;
  return std::make_unique<TNameTexts>(
      TNameTexts{u16(shortcut), u16(customMenu), u16(description), u16(helpTopic), u16(statusBar), u16(comment)});
}

bool TNameTexts::Empty() const {
  return Shortcut.empty() && CustomMenu.empty() && Description.empty() && HelpTopic.empty() && StatusBar.empty() &&
         Comment.empty();
}

TNameRecord::TNameRecord(int32_t recordId, std::unique_ptr<TParsedTokenList> tokens, int32_t optionFlags, u16v name,
                         u16v shortcut, int32_t sheetIndex, u16v customMenu, u16v description, u16v helpTopic,
                         u16v statusBar, u16v comment)
    : TNameRecord(recordId, tokens != nullptr ? std::move(*tokens) : TParsedTokenList(), optionFlags, name, sheetIndex,
                  TNameTexts::Of(shortcut, customMenu, description, helpTopic, statusBar, comment)) {}

TNameRecord::TNameRecord(int32_t recordId, TParsedTokenList tokens, int32_t optionFlags, u16v name, int32_t sheetIndex,
                         std::unique_ptr<TNameTexts> texts)
    : FRecordId(recordId),
      FOptionFlags(optionFlags),
      FSheetIndex(sheetIndex),
      FName(name),
      FTokens(std::move(tokens)),
      FTexts(texts != nullptr && !texts->Empty() ? std::move(texts) : nullptr) {}

TNameRecord::~TNameRecord() = default;

std::unique_ptr<TNameRecord> TNameRecord::CreateFromBiff8(IFormulaWorkbook& workbook, int32_t recordId,
                                                          std::span<const uint8_t> body) {
  if (BodySize(body) < FixedSize) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  const int32_t options = BitOps::GetWord(body, 0);
  const uint8_t shortcutByte = body[2];
  const int32_t nameLength = body[3];
  const int32_t tokenLength = BitOps::GetWord(body, 4);
  // The stored scope counts sheets from 1 with 0 for workbook-wide; subtracting 1 gives -1 for
  // workbook scope, and a stored 3 becomes sheet index 2.
  const int32_t sheetIndex = static_cast<int32_t>(BitOps::GetWord(body, 8)) - 1;

  // p counts from the end of the fixed part.
  int64_t p = 0;
  u16 name;
  // p becomes the byte count the name's characters took.
  if (nameLength > 0) StrOps::GetSimpleString(false, body, FixedSize, true, nameLength, name, p);

  TParsedTokenList tokens;
  // When no bytes follow the name, p only skips the declared token length, so every trailing text
  // starts at or past the end and comes back empty.
  if (BodySize(body) <= FixedSize + p) {
    p += tokenLength;
  } else {
    const int32_t start = static_cast<int32_t>(FixedSize + p);
    TBiff8DecodedTokens decoded =
        TFormulaConvertBiff8ToInternal::Decode(workbook, -1, -1, body, start, tokenLength, true, false);
    tokens = std::move(decoded.Tokens);
    // The texts follow the formula's extra data (array constants, memory-area ranges), not
    // its token bytes. A formula dropped as unreadable tells nothing of where its extra data
    // end, so the texts are then left empty rather than read from the middle of them.
    p = decoded.ExtraDataEnd > 0 ? decoded.ExtraDataEnd - FixedSize : BodySize(body);
  }

  std::array<u16, 4> texts;
  // The four counts are, in order, custom menu, description, help topic and status bar, matching
  // the arguments passed to TNameTexts::Of.
  for (size_t i = 0; i < texts.size(); ++i) p += ReadTrailingText(body, FixedSize + p, body[10 + i], texts[i]);

  // The shortcut is the single character the byte holds, and 0 means no shortcut.
  const u16 shortcut = shortcutByte != 0 ? u16(1, static_cast<char16_t>(shortcutByte)) : u16();
  return std::make_unique<TNameRecord>(recordId, std::move(tokens), options, name, sheetIndex,
                                       TNameTexts::Of(shortcut, texts[0], texts[1], texts[2], texts[3], u""));
}

std::unique_ptr<TNameRecord> TNameRecord::CreateAddin(u16v name) {
  // No formula and workbook scope (-1), with the options that make Get_IsAddin true.
  return std::make_unique<TNameRecord>(NameRecordId, nullptr, AddinOptions, name, u"", -1, u"", u"", u"", u"", u"");
}

void TNameRecord::Set_Name(u16v name) {
  // Letter-case-only differences keep the stored spelling.
  if (!SameText(FName, name)) FName = name;
}

u16 TNameRecord::BuiltInName(u16v code) {
  if (code.size() != 1 || code[0] >= BuiltInNames.size()) return u16();
  return BuiltInNames[code[0]];
}

u16 TNameRecord::XlsxInternalName(u16v name) {
  const u16 builtIn = BuiltInName(name);
  return builtIn.empty() ? u16(name) : u"_xlnm." + builtIn;
}

bool TNameRecord::Get_HasFormulaData() const { return FTokens.Count() > 0; }

void TNameRecord::SetTokens(std::unique_ptr<TParsedTokenList> tokens) {
  FTokens = tokens != nullptr ? std::move(*tokens) : TParsedTokenList();
}

const TNameTexts& TNameRecord::Texts() const {
  // A single static set, so the accessors can return references even when FTexts is null.
  static const TNameTexts none;
  return FTexts != nullptr ? *FTexts : none;
}

void TNameRecord::SetComment(u16v comment) {
  if (FTexts == nullptr) {
    // Of returns null for an empty comment, so clearing a name with no texts allocates nothing.
    FTexts = TNameTexts::Of(u"", u"", u"", u"", u"", comment);
    return;
  }
  FTexts->Comment = comment;
  // Clearing the last non-empty text frees the set.
  if (FTexts->Empty()) FTexts.reset();
}

std::unique_ptr<TBaseRecord> TNameRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  // The copy gets its own token list and its own texts object, so neither record shares state with
  // the other.
  auto copy = std::make_unique<TNameRecord>(FRecordId, std::move(*FTokens.Clone(false, nullptr)), FOptionFlags, FName,
                                            FSheetIndex,
                                            FTexts != nullptr ? std::make_unique<TNameTexts>(*FTexts) : nullptr);
  // The cached list position goes with the copy; the constructor would otherwise leave it 0.
  copy->FNamePos = FNamePos;
  return copy;
}

TNameCmtRecord::TNameCmtRecord([[maybe_unused]] int32_t recordId, std::span<const uint8_t> body) {
  if (BodySize(body) < FixedSize) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  // The two length words follow a 12-byte header.
  const int32_t nameLength = BitOps::GetWord(body, 12);
  const int32_t commentLength = BitOps::GetWord(body, 14);
  int64_t size = 0;
  StrOps::GetSimpleString(false, body, FixedSize, true, nameLength, FName, size);
  const int64_t commentPos = FixedSize + size;
  // The comment is read only if bytes remain after the name.
  if (commentPos < BodySize(body)) StrOps::GetSimpleString(false, body, commentPos, true, commentLength, FComment, size);
}

std::unique_ptr<TBaseRecord> TNameCmtRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  return nullptr;
}

}  // namespace moravex
