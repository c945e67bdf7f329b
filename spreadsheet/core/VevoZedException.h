// The base exception of the spreadsheet code.
#pragma once

#include "platform/Errors.h"

namespace moravex {

// Base of every spreadsheet failure, so the converter can catch the whole family around a
// workbook command. The numbered kinds derive from it (EVevoZedCoreException in
// VadMessages.h, EVevoZedXlsAdapterException in XlsMessages.h); it is raised directly only
// where no numbered message fits.
class EVevoZedException : public ERunTimeError {
 public:
  using ERunTimeError::ERunTimeError;
};

}  // namespace moravex
