// The statement scan: prepared lines of a delimited statement, read with a detected (and
// possibly user-corrected) TCSVConfig, become TParsedTransaction objects attached to accounts
// of the account registry.
//
// Ownership follows the statement model: the scan appends the transactions it keeps to the
// caller's owning list; each is attached to (referred to by) a registered account, made when
// no registered account carries its label. Rows that give no transaction are freed at once.
//
// Program-wide state touched (GUI thread only): the account and security registries, and the
// date recogniser's preferred and confirmed orders and dot-separator flag.
#pragma once

#include <functional>

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/CSVConfig.h"
#include "statement/KnownRefusals.h"
#include "statement/LineBlock.h"
#include "statement/ParsedTransaction.h"

namespace moravex {

// Called once with the column titles, before the first row.
using THeaderMethod = std::function<void(const TStringList& Header)>;
// Called for every row that is read, before it is converted: the row's 0-based line index in
// Lines, the column titles, the row's fields under them (padded to the titles' count; those
// past the last title, which no column reads, are not handed on), the layout and the label
// given to ScanCSV. The result carries no meaning to the scan. An exception ends the
// scan and reaches its caller; the rows kept until then stay in the output list.
using TRowMethod = std::function<bool(int Row, const TStringList& Header, const TStringList& Fields,
                                      const TCSVConfig& Config, u16v ALabel)>;

// Scans Lines (only its leading blank lines are deleted) with Config. Header, when given,
// receives the column titles. Transactions, when given, receives the kept transactions
// after those already in it; without it only the methods run. ALabel is the file name
// (without folder) given to accounts made for these rows. Returns the number of transactions
// appended by this call.
//
// After the walk, and only over the transactions this call appended: when the type column
// marked some rows as credits and none as debits, the unmarked rows become money out; when
// the dates proved another day-month order than the preferred one, that order becomes the
// preferred one and the rows' dates are read again in it.
int ScanCSV(TStringList& Lines, const TCSVConfig& Config, TStringList* Header,
            TParsedTransactionList* Transactions, const THeaderMethod& HeaderMethod,
            const TRowMethod& RowMethod, u16v ALabel);
// The same over lines kept in a block, which must hold no leading blank line (PrepareLines
// leaves none): the block is not changed, and a row's index is its index in the block. Known,
// when given, holds what detection of these same lines learnt (DetectCSVConfig): the fields
// it marks are not offered to the date recogniser again while the marks still hold.
int ScanCSV(const TLineBlock& Lines, const TCSVConfig& Config, TStringList* Header,
            TParsedTransactionList* Transactions, const THeaderMethod& HeaderMethod,
            const TRowMethod& RowMethod, u16v ALabel, const TKnownRefusals* Known = nullptr);

// Fills the fresh transaction T from one row (Fields padded to Header's count) and attaches
// it to its account (made with file name FileName when none carries its label). Row is not
// used. Returns whether the row is a transaction: it has a date, an amount or a quantity.
bool RowToTransaction(int Row, const TStringList& Header, const TStringList& Fields,
                      const TCSVConfig& Config, u16v FileName, TParsedTransaction& T);

}  // namespace moravex
