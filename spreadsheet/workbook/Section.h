// A section of a workbook: one substream of a BIFF workbook, opened by a BOF and closed by
// an EOF record. The globals and every sheet are sections; each loads its own substream by
// calling the record loader back, so a section knows the loader by name only.
#pragma once

#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/FutureStorage.h"
#include "spreadsheet/model/LazyPart.h"
#include "spreadsheet/model/SectionRecords.h"

namespace moravex {

class TRecordLoader;

class TBaseSection {
 public:
  TBaseSection() = default;
  TBaseSection(const TBaseSection&) = delete;
  TBaseSection& operator=(const TBaseSection&) = delete;
  virtual ~TBaseSection();

  // The BOF the section was read with (or made with), nullptr before.
  const TBOFRecord* Get_BOF() const { return FBOF.get(); }
  // Frees the BOF held before.
  void SetBOF(std::unique_ptr<TBOFRecord> record) { FBOF = std::move(record); }
  // Takes other's BOF instead of its own when the two are the same record: a writer gives
  // every sheet the same BOF, and a workbook may hold thousands of sheets whose own copies
  // would cost more than their cells.
  void ShareBOF(const TBaseSection& other);
  // The EOF that closed the section, nullptr before it arrived. An EOF record has no body,
  // so the section keeps only that it arrived, and every section answers the same record.
  const TEOFRecord* Get_EOF() const { return FEnded ? &SharedEOF() : nullptr; }
  // The section's EOF has arrived.
  void SetEOF() { FEnded = true; }
  // Complete once it holds both.
  bool Get_Loaded() const { return FBOF != nullptr && FEnded; }
  // Writers need a complete section: reader message 29 otherwise.
  void CheckLoaded() const;

  // Loads the substream whose BOF was just read; the BOF becomes the section's at the end
  // (a failure frees it).
  virtual void LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) = 0;

  // Elements of the section's part that no reader interprets, kept as raw XML for writing
  // only, in file order (within the workbook's budget for them: TOpenXmlReader::KeepXml).
  void AddFutureStorage(TFutureStorageRecord element) { FFutureStorage.Edit().push_back(std::move(element)); }
  const std::vector<TFutureStorageRecord>& FutureStorage() const { return FFutureStorage.Get(); }

 private:
  static const TEOFRecord& SharedEOF();

  // Shared with other sections whose BOF is the same (ShareBOF); never written through.
  std::shared_ptr<const TBOFRecord> FBOF;
  bool FEnded = false;
  // Most sections keep no element: the list is made with the first.
  TLazyPart<std::vector<TFutureStorageRecord>> FFutureStorage;
};

}  // namespace moravex
