// Layout detection of a delimited statement: where the table starts, whether it has a header
// line, and which column plays which role. Column titles are matched against multilingual
// phrase tables first (GuessColumnsByNames); the values in the rows then fill the roles that
// are still open (GuessColumnsByContent). Names win over content.
//
// Program-wide state (GUI thread only, unguarded): the no-body-detection switch. Detection
// also teaches the date recogniser the file's date order through its date tests.
#pragma once

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/CSVConfig.h"
#include "statement/KnownRefusals.h"
#include "statement/LineBlock.h"

namespace moravex {

// Fills Config for the prepared Lines; DateFormat is the date order the user chose. The
// date recogniser takes the dot as a date separator again first, as a scan does: what an
// earlier file's lines taught it must not decide this file's date column.
void DetectCSVConfig(const TStringList& Lines, u16v DateFormat, TCSVConfig& Config);
// The same for lines kept in a block. Refusals, when given, receives the fields of the rows
// whose text the date recogniser refused while the columns were guessed by their content, for
// the scan of the same lines (ScanCSV) to skip; it is cleared first.
void DetectCSVConfig(const TLineBlock& Lines, u16v DateFormat, TCSVConfig& Config,
                     TKnownRefusals* Refusals = nullptr);

// "Process as is": with the switch on, the table starts at the first line and has no header
// line. Takes effect at the next detection.
void SetNoBodyDetection(bool Value);

// 0-based index of the line where the table starts (its header line when it has one).
int DetectBody(const TStringList& Lines, char16_t Separator);
// Whether line StartLine (1-based) reads as a header line.
bool isWithHeader(const TStringList& Lines, char16_t Separator, int StartLine);
bool isWithHeader(const TLineBlock& Lines, char16_t Separator, int StartLine);
// Fills Header with one title per column: the header line's titles (empty ones named
// Field1, Field2 ... by position), or Field1, Field2 ... without a header line; duplicates
// get their 0-based position appended. At most 16384 columns (the widest worksheet) get a
// title. False (Header empty) when the table starts past the end of the text.
bool GetHeader(const TStringList& Lines, TStringList& Header, const TCSVConfig& Config);
bool GetHeader(const TLineBlock& Lines, TStringList& Header, const TCSVConfig& Config);
// Gives roles to columns by their titles; clears the role mapping first.
void GuessColumnsByNames(const TStringList& Lines, TCSVConfig& Config);
void GuessColumnsByNames(const TLineBlock& Lines, TCSVConfig& Config);
// Gives the still open roles to columns by their values; true when every column ended up
// with a role.
bool GuessColumnsByContent(const TStringList& Lines, TCSVConfig& Config);
// One letter per field: EmptyLetter for an empty field, D a date, N a whole number,
// F a number with a fraction or decimal separator, S anything else.
void ParseTypes(const TStringList& Fields, char16_t EmptyLetter, u16& Types);
// Appends every non-empty role field of Config to List.
void GetConfigStrings(const TCSVConfig& Config, TStringList& List);

}  // namespace moravex
