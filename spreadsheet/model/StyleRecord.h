// Named cell styles: STYLE records, the STYLEEX records that extend them, and the
// workbook's style list, which binds each name to a style XF.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/StringComparers.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VadEncoding.h"

namespace moravex {

class TBiff8XFMap;
enum class TVadErr : int32_t;

// STYLEEX: future-record header (12 bytes), flags at 12 (built-in, hidden, custom built-in),
// category at 13, built-in id at 14, outline level at 15, name length at 16, UTF-16 name at 18,
// then the extended properties.
class TStyleExRecord : public TxBaseRecord {
 public:
  static constexpr int32_t StyleExId = 0x0892;
  using TxBaseRecord::TxBaseRecord;

  bool Get_IsBuiltIn() const { return (GetByte(12) & 0x01) != 0; }
  bool Get_Hidden() const { return (GetByte(12) & 0x02) != 0; }
  bool Get_CustomBuitIn() const { return (GetByte(12) & 0x04) != 0; }
  int32_t Get_Category() const { return GetByte(13); }
  int32_t Get_BuiltInId() const { return GetByte(14); }
  // The built-in name for a built-in style, else the stored name; a name running past the
  // body raises reader message 14.
  u16 Get_Name() const;
  // The bytes after the name when fewer than 7000 remain, else none.
  TBytes Get_XFProps() const;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override {
    return std::make_unique<TStyleExRecord>(id, std::move(data));
  }
};

class TStyleRecord : public TBaseRecord {
 public:
  static constexpr int32_t StyleId = 0x0293;
  static constexpr int32_t MaxNameLength = 255;

  // From a STYLE body (map: translates the XF number; encoding: the name of a BIFF5/7 or
  // BIFF3-4 record). A body too short for the fields read raises reader message 14.
  TStyleRecord(int32_t id, std::span<const uint8_t> body, const TBiff8XFMap* map, const TVadEncoding* encoding);
  // The general constructor; the name must pass ValidateName.
  TStyleRecord(u16v name, int32_t xf, int32_t builtInId, int32_t level, bool hidden, bool customBuiltIn,
               int32_t category);
  static std::unique_ptr<TStyleRecord> CreateBuiltIn(int32_t builtInId, int32_t xf, int32_t level);
  static std::unique_ptr<TStyleRecord> CreateUserDefined(u16v name, int32_t xf, bool hidden);
  static std::unique_ptr<TStyleRecord> CreateFromXlsx(u16v name, int32_t xf, int32_t builtInId, int32_t level,
                                                      bool hidden, bool customBuiltIn);
  // An empty name raises core message 154 and one over 255 characters 155; without
  // raising both give the empty name.
  static bool ValidateName(u16v name, bool raiseErrors, u16& result);

  // Takes hidden, custom, category, built-in id and properties from a STYLEEX record of
  // exactly this name.
  void AddStyleEx(const TStyleExRecord& ext);
  bool IsBuiltInStyle() const { return BuiltInId >= 0; }

  int32_t Get_GetId() const override { return StyleId; }
  // Names ignoring case; 1 against any other kind of record.
  int CompareTo(const TBaseRecord& other) const override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

  u16 Name;
  int32_t Category = 0;
  int32_t XF = 0;
  int32_t BuiltInId = -1;
  int32_t Level = -1;
  bool Hidden = false;
  bool CustomBuiltIn = false;
  TBytes XFProps;
  bool ImplicitOutline = false;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  TStyleRecord() = default;
};

class TStyleRecordList : public TBaseRecordList<TStyleRecord> {
 public:
  TStyleRecordList();
  ~TStyleRecordList() override;

  bool Find(u16v name, TStyleRecord*& style) const;
  bool HasStyle(u16v name) const {
    TStyleRecord* s = nullptr;
    return Find(name, s);
  }
  void AddStyleEx(const TStyleExRecord& ext);
  // The XF of the named style; -1 for an empty or unknown name.
  int32_t GetStyle(u16v name) const;
  // By list position; outside the list core message 156.
  int32_t GetStyle(int32_t position) const;
  u16 GetStyleName(int32_t position) const;
  // XF 0: the "Normal" slot's name; else the last style in list order with that XF.
  u16 GetStyleNameFromXF(int32_t xf) const;
  // Names the style XF, adding the style (sorted) when the name is new.
  void SetStyle(u16v name, int32_t xf);
  // Gives a user-defined style another name. Core message 156 when there is no style
  // oldName, 158 when it is a built-in style, 154 or 155 for an invalid new name, and 157
  // when another style has the new name or it names a built-in style (which the workbook
  // adds when a format first asks for it). A change of letter case only is allowed.
  void RenameStyle(u16v oldName, u16v newName);
  // Removes a user-defined style and returns the style XF it named (the XF stays, so that
  // no other style or cell format is renumbered). Core message 156 when there is no such
  // style, 159 when it is a built-in style.
  int32_t DeleteStyle(u16v name);
  // The outline-level styles (row and column levels 1-7, style XFs 1-14) a BIFF file left out.
  void AddBiff8Outlines();
  TStyleRecord* Get_Normal() const { return FNormal; }

 protected:
  void OnAdd(TStyleRecord* record, int32_t index) override;
  void OnDelete(TStyleRecord* record, int32_t index) override;

 private:
  // The user-defined style of that name, with its list position; raises 156 or builtInError.
  TStyleRecord& FindUserDefined(u16v name, TVadErr builtInError, int32_t& position) const;
  TStyleRecord* FNormal = nullptr;
  TuDictionary<u16, TStyleRecord*> FNames;
};

}  // namespace moravex
