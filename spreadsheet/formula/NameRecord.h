// A defined name of the workbook (NAME record, 0x0018) and the comment record that follows
// it in BIFF8 files (NAMECMT, 0x0894).
//
// Formulas refer to a defined name by its position in the workbook's name list, so the
// record only carries what that position stands for: its text (a built-in name such as the
// print area is one character whose code is the built-in number), its scope, its formula and
// the texts a user typed with it. The comment record is never kept: the name list copies its
// comment into the name it belongs to.
//
// A workbook may hold hundreds of thousands of names whose records are a few bytes each, so a
// name is kept small: its formula in place, the texts that nearly every name leaves empty
// behind one pointer made only when one of them is there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

class IFormulaWorkbook;

// The name records are only read: saving a workbook is not this reader's job, so they have
// no stored size and write nothing.
class TUnwrittenRecord : public TBaseRecord {
 public:
  int64_t TotalSize() const override { return 0; }
  int64_t TotalSizeNoHeaders() const override { return 0; }
  void SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                    [[maybe_unused]] TRecordContext* context) const override {}
};

// The texts a user typed with a name, besides its own.
struct TNameTexts {
  u16 Shortcut, CustomMenu, Description, HelpTopic, StatusBar, Comment;

  // Null when every text is empty: the record then holds none.
  static std::unique_ptr<TNameTexts> Of(u16v shortcut, u16v customMenu, u16v description, u16v helpTopic,
                                        u16v statusBar, u16v comment);
  bool Empty() const;
};

class TNameRecord : public TUnwrittenRecord {
 public:
  static constexpr int32_t NameRecordId = 0x0018;
  // The fixed part of a BIFF8 NAME body, before the name's characters.
  static constexpr int32_t FixedSize = 14;
  // Option bits of an add-in function's name (function and procedure).
  static constexpr int32_t AddinOptions = 0x000A;

  // Every value stored unchanged; tokens may be null for a name without a formula (it then
  // gets an empty list).
  TNameRecord(int32_t recordId, std::unique_ptr<TParsedTokenList> tokens, int32_t optionFlags, u16v name,
              u16v shortcut, int32_t sheetIndex, u16v customMenu, u16v description, u16v helpTopic,
              u16v statusBar, u16v comment);
  // The same with the formula and the texts handed over (texts may be null: none).
  TNameRecord(int32_t recordId, TParsedTokenList tokens, int32_t optionFlags, u16v name, int32_t sheetIndex,
              std::unique_ptr<TNameTexts> texts);
  ~TNameRecord() override;

  // A BIFF8 NAME body. The formula is decoded against the workbook (names, function cache,
  // tolerate switch) with 3-D references kept relative. A body shorter than its 14-byte fixed
  // part raises reader message 14; a text that would start at or beyond the end of the body
  // is empty. The texts after the formula start after the formula's extra data (array
  // constants, memory-area ranges), not right after its token bytes.
  static std::unique_ptr<TNameRecord> CreateFromBiff8(IFormulaWorkbook& workbook, int32_t recordId,
                                                      std::span<const uint8_t> body);
  // The internal name an add-in or future function call refers to: no formula, workbook-wide.
  static std::unique_ptr<TNameRecord> CreateAddin(u16v name);

  int32_t RecordId() const { return FRecordId; }
  int32_t Get_GetId() const override { return FRecordId; }

  const u16& Get_Name() const { return FName; }
  // Keeps the stored text when the new one differs only in letter case.
  void Set_Name(u16v name);
  int32_t Get_NameLength() const { return static_cast<int32_t>(FName.size()); }

  // The name of a built-in name code (0x06 is "Print_Area"); empty for a text that is no
  // built-in code.
  static u16 BuiltInName(u16v code);
  // The text as an XML workbook stores it: a built-in code as "_xlnm." and its name, any
  // other text unchanged.
  static u16 XlsxInternalName(u16v name);

  int32_t OptionFlags() const { return FOptionFlags; }
  void SetOptionFlags(int32_t optionFlags) { FOptionFlags = optionFlags; }
  // Both the function bit (0x0002) and the procedure bit (0x0008) are set.
  bool Get_IsAddin() const { return (FOptionFlags & 0x000A) == 0x000A; }
  bool Get_HasFormulaData() const;

  TParsedTokenList& Tokens() { return FTokens; }
  const TParsedTokenList& Tokens() const { return FTokens; }
  // Takes a formula parsed after the record was made (defined names of XML workbooks).
  void SetTokens(std::unique_ptr<TParsedTokenList> tokens);

  const u16& Comment() const { return Texts().Comment; }
  void SetComment(u16v comment);
  const u16& Shortcut() const { return Texts().Shortcut; }
  // 0-based sheet of the name's scope; -1 for a workbook-wide name.
  int32_t SheetIndex() const { return FSheetIndex; }
  // For the list only, which keeps its records sorted by scope.
  void SetSheetIndex(int32_t sheetIndex) { FSheetIndex = sheetIndex; }
  const u16& CustomMenu() const { return Texts().CustomMenu; }
  const u16& Description() const { return Texts().Description; }
  const u16& HelpTopic() const { return Texts().HelpTopic; }
  const u16& StatusBar() const { return Texts().StatusBar; }

  // The record's position in its name list, kept by the list's name cache.
  int32_t NamePos() const { return FNamePos; }
  void SetNamePos(int32_t pos) { FNamePos = pos; }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  // The record's texts, or a shared empty set when it has none.
  const TNameTexts& Texts() const;

  int32_t FRecordId;
  int32_t FOptionFlags;
  int32_t FSheetIndex;
  int32_t FNamePos = 0;
  u16 FName;
  TParsedTokenList FTokens;
  std::unique_ptr<TNameTexts> FTexts;  // null while every text is empty
};

// NAMECMT: the comment of a defined name, given to the name list and then dropped.
class TNameCmtRecord : public TUnwrittenRecord {
 public:
  static constexpr int32_t NameCmtRecordId = 0x0894;
  // 12 bytes of future-record header and the two length words.
  static constexpr int32_t FixedSize = 16;

  // A body shorter than its fixed part raises reader message 14.
  TNameCmtRecord(int32_t recordId, std::span<const uint8_t> body);
  TNameCmtRecord(u16v name, u16v comment) : FComment(comment), FName(name) {}

  const u16& Comment() const { return FComment; }
  const u16& Name() const { return FName; }

  int32_t Get_GetId() const override { return NameCmtRecordId; }

 protected:
  // Never stored, so never copied: the copy is none.
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  u16 FComment;
  u16 FName;
};

}  // namespace moravex
