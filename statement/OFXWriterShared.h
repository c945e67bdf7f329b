// What the QFX writer's two halves share (the document and account blocks,
// OFXAccountBlocks.cpp; the transactions' records, OFXParser.cpp): the program-wide state they
// write under and the rule that tells a bank reference written as a FITID.
#pragma once

#include "platform/TextUtils.h"
#include "statement/FileIdentifiers.h"
#include "statement/OFXWriterSettings.h"
#include "statement/ParsedTransaction.h"

namespace moravex::ofx_writer {

// The FITIDs given out in the file being written (see TFileIdentifiers): one set for the
// program, cleared when a file starts.
TFileIdentifiers& FileIdentifiers();
// The writer's settings (WriterSettings()).
TWriterSettings& Settings();

// True when the chosen OFX / QFX target program is the one at position. A position is only
// real once its list has been filled, so an unfilled list never selects anything.
bool OFXTarget(int position);
bool QFXTarget(int position);
// The "Domínio Contábil" target: its own date form, language and check numbers (see
// OFXDateToStr, AddOFXHeader, AddAccountHeader and AddTransaction).
bool DominioContabil();

// Out := the FITID that T's bank reference gives, as its line shows it; false when T's
// identifier is made instead: always-generated references are on, or the reference is nothing
// but markup and blanks, which would leave the record without the FITID every reader requires.
bool WrittenReference(const TParsedTransaction& T, u16& Out);

}  // namespace moravex::ofx_writer
