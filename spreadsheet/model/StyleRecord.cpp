/*
 * Reads STYLE and STYLEEX record bodies into named-style records and keeps the workbook's style
 * list, which binds each name to a style XF. A STYLE body gives the XF and either a built-in id
 * with level or a stored name. A STYLEEX record is routed by name, ignoring case, through the
 * list's name map and overwrites that style's flags, category and extra properties. Every insert,
 * delete or re-store passes through OnAdd and OnDelete, which keep FNormal and the name map in
 * step with the list. The size and save methods all call RaiseNoWriter.
 */
#include "spreadsheet/model/StyleRecord.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/BuiltInStyles.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {

namespace {
// Bytes 12-17 hold the flags, category, built-in id, level and the 16-bit name length, so the name
// starts here.
constexpr int32_t kStyleExNameOffset = 18;
constexpr int64_t kMaxXFPropsSize = 7000;
}  // namespace

// ---- STYLEEX ----

u16 TStyleExRecord::Get_Name() const {
  // A built-in style's stored name is ignored, so it matches what CreateBuiltIn makes from the
  // same id and level bytes.
  if (Get_IsBuiltIn()) return TBuiltInStyles::GetName(GetByte(14), GetByte(15));
  const int32_t count = GetWord(16);
  // The count is in UTF-16 units, so twice as many bytes are read; each byte pair becomes one
  // character.
  const TBytes bytes = GetArray(kStyleExNameOffset, count * 2);
  u16 name(static_cast<size_t>(count), u'\0');
  for (int32_t k = 0; k < count; ++k) name[static_cast<size_t>(k)] = BitConverter::ToUInt16(bytes, 2 * k);
  return name;
}

TBytes TStyleExRecord::Get_XFProps() const {
  // The properties follow the name directly: a 5-character name puts them at 18 + 10 = byte 28.
  const int64_t start = kStyleExNameOffset + 2 * static_cast<int64_t>(GetWord(16));
  const int64_t remaining = Get_DataSize() - start;
  // A negative remainder means the stated name runs past the body; it gives no properties rather
  // than an error, like an oversized block.
  if (remaining < 0 || remaining >= kMaxXFPropsSize) return {};
  return GetArray(static_cast<int32_t>(start), static_cast<int32_t>(remaining));
}

// ---- STYLE ----

TStyleRecord::TStyleRecord([[maybe_unused]] int32_t id, std::span<const uint8_t> body, const TBiff8XFMap* map,
                           const TVadEncoding* encoding) {
  // Word 0 holds the XF in its low 12 bits and the built-in flag in bit 15.
  RequireBodyBytes(body, 2);
  const int32_t w0 = BitOps::GetWord(body, 0);
  XF = w0 & 0x0FFF;
  if (map != nullptr) XF = map->GetStyleXF2007(XF);
  if ((w0 & 0x8000) != 0) {
    RequireBodyBytes(body, 4);
    BuiltInId = body[2];
    // Byte 255 stands for no level and is kept as -1, though the raw byte still goes to GetName.
    Level = body[3] == 255 ? -1 : body[3];
    Name = TBuiltInStyles::GetName(BuiltInId, body[3]);
    return;
  }
  // Without an encoding the name is a BIFF8 string whose 16-bit character count sits at byte 2.
  // With one, it is a BIFF5 string with an 8-bit byte count, decoded through encoding.
  if (encoding == nullptr) {
    RequireBodyBytes(body, 4);  // the 16-bit character count
    int64_t size = 0;
    StrOps::GetSimpleString(true, body, 2, false, 0, Name, size);
  } else {
    RequireBodyBytes(body, 3);  // the 8-bit byte count
    StrOps::GetBiff5String(false, body, 2, encoding, Name);
  }
}

TStyleRecord::TStyleRecord(u16v name, int32_t xf, int32_t builtInId, int32_t level, bool hidden, bool customBuiltIn,
                           int32_t category)
    : Category(category), XF(xf), BuiltInId(builtInId), Level(level), Hidden(hidden), CustomBuiltIn(customBuiltIn) {
  // Validation raises here, so an empty or overlong name throws from the constructor instead of
  // leaving an unnamed style.
  ValidateName(name, true, Name);
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateBuiltIn(int32_t builtInId, int32_t xf, int32_t level) {
  return std::make_unique<TStyleRecord>(TBuiltInStyles::GetName(builtInId, level), xf, builtInId, level, false, false,
                                        TBuiltInStyles::GetCategory(builtInId));
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateUserDefined(u16v name, int32_t xf, bool hidden) {
  return std::make_unique<TStyleRecord>(name, xf, -1, -1, hidden, false, 0);
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateFromXlsx(u16v name, int32_t xf, int32_t builtInId, int32_t level,
                                                           bool hidden, bool customBuiltIn) {
  // The file's name for a built-in style is replaced by the canonical one, so name lookups find it
  // however the file spelled it.
  const u16 normalized = builtInId >= 0 ? TBuiltInStyles::GetName(builtInId, level) : u16(name);
  return std::make_unique<TStyleRecord>(normalized, xf, builtInId, level, hidden, customBuiltIn,
                                        TBuiltInStyles::GetCategory(builtInId));
}

bool TStyleRecord::ValidateName(u16v name, bool raiseErrors, u16& result) {
  // Cleared first so a failed check without raising leaves the empty name in result.
  result.clear();
  if (name.empty()) {
    if (raiseErrors) TVadMessages::ThrowException(TVadErr::EmptyName);
    return false;
  }
  // The limit counts UTF-16 units: 255 passes, 256 fails.
  if (name.size() > static_cast<size_t>(MaxNameLength)) {
    if (raiseErrors) TVadMessages::ThrowException(TVadErr::NameTooLong, MaxNameLength);
    return false;
  }
  result = u16(name);
  return true;
}

void TStyleRecord::AddStyleEx(const TStyleExRecord& ext) {
  // This comparison is exact, but the list's lookup ignores case. An extension whose name differs
  // only in case reaches this record and is dropped here.
  if (ext.Get_Name() != Name) return;
  Hidden = ext.Get_Hidden();
  CustomBuiltIn = ext.Get_CustomBuitIn();
  Category = ext.Get_Category();
  // An extension not flagged built-in makes the style user-defined, even one its STYLE record
  // called built-in.
  BuiltInId = ext.Get_IsBuiltIn() ? ext.Get_BuiltInId() : -1;
  XFProps = ext.Get_XFProps();
}

int TStyleRecord::CompareTo(const TBaseRecord& other) const {
  const auto* o = dynamic_cast<const TStyleRecord*>(&other);
  if (o == nullptr) return 1;
  return String_Compare(Name, o->Name, StringComparison::CurrentCultureIgnoreCase);
}

int64_t TStyleRecord::TotalSize() const { RaiseNoWriter(); }
int64_t TStyleRecord::TotalSizeNoHeaders() const { RaiseNoWriter(); }
void TStyleRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TStyleRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  // The private default constructor skips name validation, so every field is copied by hand.
  std::unique_ptr<TStyleRecord> c(new TStyleRecord());
  c->Name = Name;
  c->Category = Category;
  c->XF = XF;
  c->BuiltInId = BuiltInId;
  c->Level = Level;
  c->Hidden = Hidden;
  c->CustomBuiltIn = CustomBuiltIn;
  c->XFProps = XFProps;
  c->ImplicitOutline = ImplicitOutline;
  return c;
}

// ---- the list ----

TStyleRecordList::TStyleRecordList() : FNames(0, &StringComparer::OrdinalIgnoreCase()) {}

TStyleRecordList::~TStyleRecordList() = default;

void TStyleRecordList::OnAdd(TStyleRecord* record, [[maybe_unused]] int32_t index) {
  if (record == nullptr) return;
  // A later record with XF 0 replaces the earlier one as the Normal style.
  if (record->XF == 0) FNormal = record;
  // SetItem overwrites, so of two names differing only in case the map points to the last one
  // added.
  FNames.SetItem(record->Name, record);
}

void TStyleRecordList::OnDelete(TStyleRecord* record, [[maybe_unused]] int32_t index) {
  if (record == nullptr) return;
  if (FNormal == record) FNormal = nullptr;
  TStyleRecord* mapped = nullptr;
  // The mapping goes only if it still points here, so removing a shadowed duplicate keeps the
  // entry of the record that replaced it.
  if (FNames.TryGetValue(record->Name, mapped) && mapped == record) FNames.Remove(record->Name);
}

bool TStyleRecordList::Find(u16v name, TStyleRecord*& style) const { return FNames.TryGetValue(u16(name), style); }

void TStyleRecordList::AddStyleEx(const TStyleExRecord& ext) {
  TStyleRecord* style = nullptr;
  if (Find(ext.Get_Name(), style)) style->AddStyleEx(ext);
}

int32_t TStyleRecordList::GetStyle(u16v name) const {
  TStyleRecord* style = nullptr;
  if (name.empty() || !Find(name, style)) return -1;
  return style->XF;
}

int32_t TStyleRecordList::GetStyle(int32_t position) const {
  if (position < 0 || position >= Count() || (*this)[position] == nullptr)
    TVadMessages::ThrowException(TVadErr::StyleNotFound, position);
  return (*this)[position]->XF;
}

u16 TStyleRecordList::GetStyleName(int32_t position) const {
  if (position < 0 || position >= Count() || (*this)[position] == nullptr)
    TVadMessages::ThrowException(TVadErr::StyleNotFound, position);
  return (*this)[position]->Name;
}

u16 TStyleRecordList::GetStyleNameFromXF(int32_t xf) const {
  if (xf == 0) return FNormal != nullptr ? FNormal->Name : u16();
  // Scanned backwards, so the last style in list order with that XF wins.
  for (int32_t p = Count() - 1; p >= 0; --p)
    if (const TStyleRecord* s = (*this)[p]; s != nullptr && s->XF == xf) return s->Name;
  return u16();
}

void TStyleRecordList::SetStyle(u16v name, int32_t xf) {
  u16 valid;
  TStyleRecord::ValidateName(name, true, valid);
  // A throwaway record serves as the search key; on a miss, position is where the new record is
  // inserted.
  const std::unique_ptr<TStyleRecord> key = TStyleRecord::CreateUserDefined(valid, xf, false);
  int32_t position = 0;
  if (TBaseRecordList::Find(key.get(), position)) {
    TStyleRecord* found = (*this)[position];
    found->XF = xf;
    // Properties and the implicit-outline mark came with the old binding and are dropped.
    found->XFProps.clear();
    found->ImplicitOutline = false;
    return;
  }
  int32_t level = 0;
  // A name that spells a built-in style becomes a built-in record with that id and level.
  const int32_t id = TBuiltInStyles::GetIdAndLevel(valid, level);
  Insert(position, id >= 0 ? TStyleRecord::CreateBuiltIn(id, xf, level)
                           : TStyleRecord::CreateUserDefined(valid, xf, false));
}

TStyleRecord& TStyleRecordList::FindUserDefined(u16v name, TVadErr builtInError, int32_t& position) const {
  TStyleRecord* style = nullptr;
  if (name.empty() || !Find(name, style)) TVadMessages::ThrowException(TVadErr::StyleNotFound, u16(name));
  if (style->IsBuiltInStyle()) TVadMessages::ThrowException(builtInError, style->Name);
  position = 0;
  while ((*this)[position] != style) ++position;  // the name map only holds records of this list
  return *style;
}

void TStyleRecordList::RenameStyle(u16v oldName, u16v newName) {
  int32_t position = 0;
  TStyleRecord& style = FindUserDefined(oldName, TVadErr::BuiltInStyleRename, position);
  u16 valid;
  TStyleRecord::ValidateName(newName, true, valid);
  TStyleRecord* other = nullptr;
  int32_t level = 0;
  // Find ignores case, so renaming "Mine" to "MINE" finds the same record and passes.
  if ((Find(valid, other) && other != &style) || TBuiltInStyles::GetIdAndLevel(valid, level) >= 0)
    TVadMessages::ThrowException(TVadErr::StyleExists, valid);
  // Out of the name map under the old name, back in under the new one; storing the record
  // again also tells the list that it may no longer be in name order.
  OnDelete(&style, position);
  style.Name = valid;
  SetThis(position, NilRecord(position));
}

int32_t TStyleRecordList::DeleteStyle(u16v name) {
  int32_t position = 0;
  // The XF is read before Delete, which may destroy the record.
  const int32_t xf = FindUserDefined(name, TVadErr::BuiltInStyleDelete, position).XF;
  Delete(position);
  return xf;
}

void TStyleRecordList::AddBiff8Outlines() {
  for (int32_t k = 0; k < 14; ++k) {
    // Ids alternate between 1 and 2, and the level rises every second step. For example, k = 5
    // gives id 2, level 2 and style XF 6. A style already present by name is skipped.
    const int32_t id = 1 + k % 2;
    const int32_t level = k / 2;
    if (GetStyle(TBuiltInStyles::GetName(id, level)) >= 0) continue;
    std::unique_ptr<TStyleRecord> style = TStyleRecord::CreateBuiltIn(id, k + 1, level);
    style->ImplicitOutline = true;
    Add(std::move(style));
  }
}

}  // namespace moravex
