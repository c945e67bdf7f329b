// What the QFX writer's two halves share (the document and account blocks,
// OFXAccountBlocks.cpp; the transactions' records, OFXParser.cpp): the program-wide state they
// write under and the rule that tells a bank reference written as a FITID.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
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

// Whether Part, a split part of a line written as records of their own, is a record: a part
// of amount 0 moves no money, and is written as nothing.
inline bool SplitPartIsRecord(const TParsedTransaction& Part) { return Part.SplitAmount() != 0; }
// The amount T's record writes: a split part's own amount, else the line's.
inline double RecordAmount(const TParsedTransaction& T) { return T.SplitPart() ? T.SplitAmount() : T.Amount(); }
// The payee and memo that Part, a split part of Parent written as a record of its own, is
// written with: the parent's payee and the part's category, and its own memo or else the
// parent's with the category.
u16 SplitPartPayee(const TParsedTransaction& Parent, const TParsedTransaction& Part);
u16 SplitPartMemo(const TParsedTransaction& Parent, const TParsedTransaction& Part);
// The day d, as yyyymmdd, that a repeated reference's FITID is made distinct with; 0 when d is
// not written as itself (no date, or one outside the years 1 to 9999).
uint32_t IdentifierDay(TDateTime d);
// The code page the file's header declares for the encoding setting: the one its bytes are in.
int DeclaredCodePage();

}  // namespace moravex::ofx_writer
