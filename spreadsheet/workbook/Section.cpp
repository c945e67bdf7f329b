/*
 * Shares equal BOF records between sections, supplies the single EOF that every closed section
 * reports, and refuses to let an incomplete section be written.
 */
#include "spreadsheet/workbook/Section.h"

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

TBaseSection::~TBaseSection() = default;

void TBaseSection::ShareBOF(const TBaseSection& other) {
  if (FBOF == nullptr || other.FBOF == nullptr || FBOF == other.FBOF) return;
  // Two BOFs count as the same only with equal ids and equal bytes and neither having a
  // continuation, so a BOF with a continuation is never shared.
  const bool same = FBOF->Get_GetId() == other.FBOF->Get_GetId() && FBOF->Data() == other.FBOF->Data() &&
                    FBOF->Continuation() == nullptr && other.FBOF->Continuation() == nullptr;
  if (same) FBOF = other.FBOF;
}

const TEOFRecord& TBaseSection::SharedEOF() {
  static const TEOFRecord record;
  return record;
}

void TBaseSection::CheckLoaded() const {
  if (!Get_Loaded()) XlsMessages::ThrowException(TXlsErr::SectionNotLoaded);
}

}  // namespace moravex
