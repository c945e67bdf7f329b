#include "spreadsheet/workbook/Section.h"

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

TBaseSection::~TBaseSection() = default;

void TBaseSection::SetBOF(std::unique_ptr<TBOFRecord> record) { FBOF = std::move(record); }
void TBaseSection::SetEOF(std::unique_ptr<TEOFRecord> record) { FEOF = std::move(record); }

void TBaseSection::CheckLoaded() const {
  if (!Get_Loaded()) XlsMessages::ThrowException(TXlsErr::SectionNotLoaded);
}

}  // namespace moravex
