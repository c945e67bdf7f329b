// A section of a workbook: one substream of a BIFF workbook, opened by a BOF and closed by
// an EOF record. The globals and every sheet are sections; each loads its own substream by
// calling the record loader back, so a section knows the loader by name only.
#pragma once

#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/FutureStorage.h"
#include "spreadsheet/model/SectionRecords.h"

namespace moravex {

class TRecordLoader;

class TBaseSection {
 public:
  TBaseSection() = default;
  TBaseSection(const TBaseSection&) = delete;
  TBaseSection& operator=(const TBaseSection&) = delete;
  virtual ~TBaseSection();

  TBOFRecord* Get_BOF() const { return FBOF.get(); }
  TEOFRecord* Get_EOF() const { return FEOF.get(); }
  // Each frees the record held before.
  void SetBOF(std::unique_ptr<TBOFRecord> record);
  void SetEOF(std::unique_ptr<TEOFRecord> record);
  // Complete once it holds both.
  bool Get_Loaded() const { return FBOF != nullptr && FEOF != nullptr; }
  // Writers need a complete section: reader message 29 otherwise.
  void CheckLoaded() const;

  // Loads the substream whose BOF was just read; the BOF becomes the section's at the end
  // (a failure frees it).
  virtual void LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) = 0;

  // Elements of the section's part that no reader interprets, kept as raw XML for writing
  // only, in file order (within the workbook's budget for them: TOpenXmlReader::KeepXml).
  void AddFutureStorage(TFutureStorageRecord element) { FFutureStorage.push_back(std::move(element)); }
  const std::vector<TFutureStorageRecord>& FutureStorage() const { return FFutureStorage; }

 private:
  std::unique_ptr<TBOFRecord> FBOF;
  std::unique_ptr<TEOFRecord> FEOF;
  std::vector<TFutureStorageRecord> FFutureStorage;
};

}  // namespace moravex
