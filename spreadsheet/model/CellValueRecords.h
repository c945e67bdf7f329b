// The records that hold one cell's value: numbers (NUMBER, RK), Booleans and errors
// (BOOLERR), the shared blank, and text that arrives inline (LABEL, RSTRING, and text
// made by the readers).
//
// Bodies start with row, column and XF number (2 bytes each); the loaders read those
// themselves. A body too short for a field a record reads raises reader message 14.
#pragma once

#include <cstdint>
#include <optional>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/model/CellRecord.h"

namespace moravex {

class TNumberRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x0203;
  // The double at offset 6.
  explicit TNumberRecord(const TxBaseRecord& body);
  explicit TNumberRecord(double value) : FValue(value) {}
  int32_t Get_GetId() const override { return Id; }
  TCellValue GetValue(const ICellList* cells) const override;
  double Value() const { return FValue; }

 private:
  double FValue;
};

class TRKRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x027E;
  // The RK value at offset 6.
  explicit TRKRecord(const TxBaseRecord& body);
  // A value without RK form raises core message 1 (callers ask IsRK first).
  explicit TRKRecord(double value);
  int32_t Get_GetId() const override { return Id; }
  int32_t CellType() const override { return 1; }
  TCellValue GetValue(const ICellList* cells) const override;
  uint32_t RK() const { return FRK; }

  static double GetValue(uint32_t rk) { return DecodeRK(rk); }
  // The RK form of a value, or none: the float form is tried before the integer form, at
  // factor 1 and then 100.
  static std::optional<uint32_t> EncodeRK(double value);
  static bool IsRK(double value) { return EncodeRK(value).has_value(); }

 private:
  uint32_t FRK;
};

class TBoolErrRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x0205;
  // Value byte at 6, error flag at 7.
  explicit TBoolErrRecord(const TxBaseRecord& body);
  explicit TBoolErrRecord(bool value) : FValue(value ? 1 : 0), FIsError(0) {}
  explicit TBoolErrRecord(TVadFormulaErrorValue error) : FValue(static_cast<uint8_t>(error)), FIsError(1) {}
  TBoolErrRecord(uint8_t value, uint8_t errorFlag) : FValue(value), FIsError(errorFlag) {}
  int32_t Get_GetId() const override { return Id; }
  TCellValue GetValue(const ICellList* cells) const override;
  // A code that is none of the eight error values reads as #N/A.
  static TVadFormulaErrorValue ErrCodeToVadFormulaErrorValue(uint8_t code);

 private:
  uint8_t FValue;
  uint8_t FIsError;
};

// The one blank record every blank cell shares; releasing it never frees it.
class TBlankRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x0201;
  static TBlankRecord& Shared();
  int32_t Get_GetId() const override { return Id; }
  int32_t CellType() const override { return 2; }
  bool ReleaseRecVirt() override { return false; }
};

// A LABEL record as read: the body is kept and its string decoded when asked.
class TLabelRecord : public TCellRecord {
 public:
  static constexpr int32_t Id = 0x0204;
  explicit TLabelRecord(const TxBaseRecord& body) : FBody(body.Data()) {}
  int32_t Get_GetId() const override { return Id; }
  TCellValue GetValue(const ICellList* cells) const override;

 protected:
  // The string at offset 6 (16-bit count) and the offset just after it.
  u16 ReadText(int64_t& end) const;
  TBytes FBody;
};

// A LABEL with rich-text runs: after the string a 16-bit run count and 4 bytes a run.
class TRStringRecord : public TLabelRecord {
 public:
  static constexpr int32_t Id = 0x00D6;
  using TLabelRecord::TLabelRecord;
  int32_t Get_GetId() const override { return Id; }
  TCellValue GetValue(const ICellList* cells) const override;
};

// Text made by the readers (a formula's text result, an XLSX string) kept as it is.
class TxLabelRecord : public TCellRecord {
 public:
  explicit TxLabelRecord(u16 text) : FText(std::move(text)) {}
  int32_t Get_GetId() const override { return TLabelRecord::Id; }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return TCellValue(FText); }

 private:
  u16 FText;
};

}  // namespace moravex
