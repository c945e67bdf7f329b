// The base of the record loaders of every binary workbook format (BIFF8, BIFF5/7, and the
// Excel 2-4 and Pocket Excel streams): each turns its records into BIFF8 record objects or
// bodies and hands them to the one dispatcher it owns, which puts them into the globals or
// the sheet being loaded. What differs between the formats is the framing and the record
// layouts; the loading context (the sheet being loaded, the shared formulas, the id of the
// record before) is the dispatcher's, so the base forwards the sections' calls to it.
#pragma once

#include <memory>

#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/xls/RecordDispatcher.h"

namespace moravex {

class TXlsRecordLoader;

class TBinRecordLoader : public TRecordLoader {
 public:
  TBinRecordLoader(const TBinRecordLoader&) = delete;
  TBinRecordLoader& operator=(const TBinRecordLoader&) = delete;

  void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override {
    FDispatcher->SetWorkbookLoader(workbookLoader);
  }
  void PushCurrentSheet(TSheet& sheet) override { FDispatcher->PushCurrentSheet(sheet); }
  void PopCurrentSheet() override { FDispatcher->PopCurrentSheet(); }
  void EndReadingConditionalFormats() override { FDispatcher->EndReadingConditionalFormats(); }

  TRecordDispatcher& Dispatcher() { return *FDispatcher; }

 protected:
  // biff8Loader: this loader when it reads BIFF8 (only BIFF8 has drawings whose records the
  // dispatcher pulls through it), else null.
  explicit TBinRecordLoader(TXlsRecordLoader* biff8Loader)
      : FDispatcher(std::make_unique<TRecordDispatcher>(*this, biff8Loader)) {}
  ~TBinRecordLoader() override = default;

 private:
  std::unique_ptr<TRecordDispatcher> FDispatcher;
};

}  // namespace moravex
