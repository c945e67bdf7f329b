/*
 * Builds EXTERNNAME bodies for other-book names, add-ins, and OLE and DDE link items through one
 * Build routine. It also reads the fixed fields and the name back from a stored body. The readers
 * check the 7-byte fixed part before reading any of it.
 */
#include "spreadsheet/model/ExternNameRecord.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

constexpr int32_t kNameLengthOffset = 6;
constexpr uint16_t kAdvise = 0x0002;
constexpr uint16_t kPicture = 0x0004;
constexpr uint16_t kOleItem = 0x0008;
constexpr uint16_t kOleLink = 0x0010;
constexpr uint16_t kAllClipboardFormats = 0x7FE0;
constexpr uint16_t kIcon = 0x8000;
// tErr with the error #REF!: the formula of every add-in name.
constexpr uint8_t kRefErrorFormula[] = {0x1C, 0x17};

// Every link item carries all clipboard-format bits; advise and picture only add their own bit.
uint16_t LinkOptions(bool advise, bool picture) {
  return static_cast<uint16_t>(kAllClipboardFormats | (advise ? kAdvise : 0) | (picture ? kPicture : 0));
}

}  // namespace

std::unique_ptr<TExternNameRecord> TExternNameRecord::Build(uint16_t options, int32_t sheetIndex, u16v name,
                                                            std::span<const uint8_t> formula, bool withFormula) {
  // The name is a string with a 1-byte count, copied at offset 6 so that its count byte is the
  // name-length field; bytes 4 and 5 stay zero.
  const TExcelString s = TExcelString::Create(1, name, false);
  const size_t nameEnd = static_cast<size_t>(kNameLengthOffset + s.TotalSize());
  TBytes body(nameEnd + (withFormula ? 2 + formula.size() : 0));
  BitOps::SetWord(body, 0, options);
  BitOps::SetWord(body, 2, static_cast<uint16_t>(sheetIndex));
  s.CopyToPtr(body, kNameLengthOffset);
  // The formula part is a 2-byte length followed by the tokens; with an empty span the length is
  // just 0.
  if (withFormula) {
    BitOps::SetWord(body, nameEnd, static_cast<uint16_t>(formula.size()));
    std::copy(formula.begin(), formula.end(), body.begin() + static_cast<ptrdiff_t>(nameEnd + 2));
  }
  return std::make_unique<TExternNameRecord>(RecordId, std::move(body));
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateExternName(int32_t sheetIndex, u16v name) {
  return Build(0, sheetIndex, name, {}, true);
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateAddin(u16v name) {
  return Build(0, 0, name, kRefErrorFormula, true);
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateOleLink(u16v name, bool icon, bool advise, bool picture) {
  const auto options = static_cast<uint16_t>(LinkOptions(advise, picture) | kOleLink | (icon ? kIcon : 0));
  // Link items end after the name, without even a formula length.
  return Build(options, 0, name, {}, false);
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateDdeLink(u16v name, bool ole, bool advise, bool picture) {
  const auto options = static_cast<uint16_t>(LinkOptions(advise, picture) | (ole ? kOleItem : 0));
  return Build(options, 0, name, {}, false);
}

// Each field getter calls this first, so a body of 6 bytes fails even for the options word it
// holds.
void TExternNameRecord::RequireFixedPart() const {
  if (Get_DataSize() < FixedSize) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
}

uint16_t TExternNameRecord::Get_OptionFlags() const {
  RequireFixedPart();
  return GetWord(0);
}

int32_t TExternNameRecord::Get_SheetIndexInOtherFile() const {
  RequireFixedPart();
  return GetWord(2);
}

int32_t TExternNameRecord::Get_NameLength() const {
  RequireFixedPart();
  return GetByte(kNameLengthOffset);
}

u16 TExternNameRecord::Get_Name() const {
  const int32_t length = Get_NameLength();
  u16 text;
  int64_t size = 0;
  // Reads length characters from offset 7, just after the count byte.
  StrOps::GetSimpleString(false, FData, FixedSize, true, length, text, size);
  return text;
}

std::unique_ptr<TxBaseRecord> TExternNameRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TExternNameRecord>(id, std::move(data));
}

}  // namespace moravex
