// The road of one conversion without the window around it: a statement file read in the
// input encoding the user chose, its lines prepared and scanned into transactions, the
// payees and memos filled in, the in-place edits of the options (year, amount sign), and the
// QFX file written for the options of the output panel.
//
// TStatementConverter keeps what the main window keeps of the loaded file (its lines, its
// layout, its column titles, its name) and the window's list of transactions, so the
// re-scans that the option controls trigger work on exactly what the last load left. The
// window turns the controls into the small option records below and shows the results; the
// tests drive the same calls.
//
// Program-wide state touched (GUI thread only): the account and security registries, the
// date recogniser (DefaultYear, date orders), the no-body-detection switch, the QFX writer's
// settings, while a file is written the process-wide decimal separator, and while a file is
// loaded the thread's line room (TLineRoom).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/CSVConfig.h"
#include "statement/CSVParser.h"
#include "statement/LineBlock.h"
#include "statement/ParsedTransaction.h"

namespace moravex {

class TOFXLineSink;

// ---- Files and encodings -----------------------------------------------------------------

// The code page in which a statement is read for the text of the input-encoding item:
// the text, upper-cased, is tested for "UTF8", "WEST", "UNICODE", "HEBREW", "JAPAN" and "POL"
// in that order, the first word found deciding. An empty text (no item selected) counts as
// "UTF8". Nothing when no word is found.
std::optional<int> InputCodePage(u16v EncodingItem);
// The code page of a saved QFX file for the text of the output-encoding item, compared
// exactly: "Japanese" 932, "Hebrew" 1255, "Unicode" and "UTF8" UTF-8 (written with its
// byte-order mark), anything else windows-1252.
int OutputCodePage(u16v EncodingItem);

// The file name without its folder, and its extension (from the last "." of the name, the
// dot included; empty when the name has none).
u16 ExtractFileName(u16v FileName);
u16 ExtractFileExt(u16v FileName);
// The folder part, without the final "/"; empty for a bare name.
u16 ExtractFileDir(u16v FileName);

// The aligned-text rule of ".txt" statements for one line: in a first pass every pair of
// spaces that follows a character other than a space or tab has its first space replaced by
// a tab; in a second pass likewise every " $". Returns whether the line changed.
bool SpacesToTabs(u16& Line);
// What a loaded text goes through before detection: the separator guessed with the
// locale's list separator as hint, lines normalised for it, leading blank lines dropped, and
// for a ".txt" file the rule above on every line that holds no tab.
void PrepareLines(TStringList& Lines, bool TxtFile);
// The same for lines kept in a block, giving the prepared lines (Lines itself when no step
// changes any).
TLineBlock PrepareLines(TLineBlock Lines, bool TxtFile);
// The aligned-text rule for a line that holds no tab (a line with one is tab-separated).
void AlignedTextToTabs(u16& Line);

// The name the save dialog proposes for a loaded file (without folder): its name without
// extension, then "-new" when its own extension is ".QFX" (any case), then ".QFX".
u16 ProposeQFXFileName(u16v LoadedFileName);
// The chosen target with its extension replaced by ".QFX" (added when it has none).
u16 WithQFXExtension(u16v ChosenFileName);
// The INTU.BID that is saved and shown in its edit: the trimmed text without any space;
// "3000" when that is not a whole number other than 0.
u16 NormalizeINTUBID(u16v EditText);

// ---- Options -----------------------------------------------------------------------------

// What the input controls say when a file is loaded or scanned again.
struct TLoadOptions {
  u16 InputEncoding = u"UTF8";    // text of the selected input-encoding item ("" = none)
  int DateOrderIndex = 0;         // 0 "m/d/y", 1 "d/m/y", 2 "y/m/d"; -1 (none) counts as 0
  bool ProcessAsIs = false;       // "Process as is"; read by the re-scans only
  bool DuplicateMemoPayee = false;  // "Get missing memo from name"
};

// What the output panel says when a QFX file is saved.
struct TQFXSaveOptions {
  std::optional<u16> Currency;  // selected currency text; none keeps the writer's default
  u16 BankID;                   // BANKID edit
  u16 BranchID;                 // BRANCHID edit
  u16 INTUBID;                  // INTU.BID edit, as typed
  u16 Balance;                  // balance edit, as ReadBalance reads it
  u16 Encoding = u"Western (ANSI)";  // selected output-encoding text (item 0 when none)
  bool DeterministicReferences = false;
};

struct TQFXSaveResult {
  bool Saved = false;
  // The text the INTU.BID edit shows from now on (see NormalizeINTUBID); set even when the
  // file could not be written.
  u16 INTUBID;
  // Why the file was not written (for a log; the window shows its fixed message).
  std::string Error;
};

// ---- The loaded statement -----------------------------------------------------------------

class TStatementConverter {
  // Declared first: `transactions` may refer to it.
  TParsedTransactionList FOwnList;

 public:
  // With a list of transactions of its own.
  TStatementConverter();
  // Working on the caller's list (the window's grid rows); it must outlive the converter.
  explicit TStatementConverter(TParsedTransactionList& Transactions);
  TStatementConverter(const TStatementConverter&) = delete;
  TStatementConverter& operator=(const TStatementConverter&) = delete;

  // What the window keeps of the last file loaded.
  TLineBlock lines;       // its prepared lines; re-scans parse them again
  TCSVConfig conf;        // its layout; the mapping controls change it between re-scans
  TStringList CSVHeader;  // its column titles, "Do not use" first after a load with rows
  u16 FileName;           // its full path, set by every load even when reading fails
  TParsedTransactionList& transactions;  // the rows, in grid order

  // A file loaded before the last one whose rows are still among the rows: what a re-scan
  // needs of it, as the last file's fields above hold it for the last.
  struct TKeptFile {
    u16 FileName;
    TLineBlock Lines;
    TCSVConfig Conf;
    TStringList Header;
  };
  // Those files in the order they were loaded. A load that adds its rows after rows already
  // there moves the last file here (its lines are moved, never copied); a load onto no rows
  // empties it. The re-scans read these files first, each under its own name, then the last.
  std::vector<TKeptFile> EarlierFiles;

  // True while a scan runs. The row method of a first load lets the window's event loop
  // run; every call below that would change the lines or the rows under that scan does
  // nothing while it is true (a save reports failure).
  bool Busy() const { return FBusy; }

  // Loads a ".csv" or ".txt" file: reads and prepares its lines, detects the layout with
  // the chosen date order, and scans the rows, appending them after the rows already
  // there (the file that gave those rows stays kept for re-scans, see EarlierFiles). RowMethod, when given, runs once per row with the row's 0-based index in `lines`
  // (the window's progress; it may let the event loop run, see Busy). On a scan that
  // found rows, "Do not use" goes before the column titles and PostParse runs. Returns the
  // scan's result (the rows added); 0 when the encoding item is unknown (nothing changes).
  // A file that cannot be read raises EFileError and changes nothing but FileName.
  int ShowCSVFile(u16v FileName, const TLoadOptions& Options, const TRowMethod& RowMethod = {});
  // Gathers the lines of a sheet's delimited text into a block: Produce saves the text as
  // UTF-8 into the stream it is given (the workbook API's save as text), which splits it into
  // lines as it comes, never holding it whole; the lines are those of the text read back as a
  // file. The byte-order mark the save writes first is dropped, and so is a U+FEFF opening
  // the sheet's first cell, a byte-order mark left in it by an editor.
  using TTextProducer = std::function<void(TStream& Text)>;
  static TLineBlock ReadSheetLines(const TTextProducer& Produce);
  // Loads the lines that the workbook API renders from a spreadsheet's sheet as ShowCSVFile
  // loads a file's: no encoding and no ".txt" rule, and the rows of earlier files are
  // removed before the scan. RowMethod, when given, runs once per row as in ShowCSVFile.
  int ShowExcelLines(u16v FileName, TLineBlock Lines, const TLoadOptions& Options, const TRowMethod& RowMethod = {});

  // Re-scans after a change of date order or encoding: the rows are removed; when the
  // loaded file is a ".csv", ".txt" or workbook, the no-body-detection switch follows
  // ProcessAsIs and the kept lines of every kept file (EarlierFiles, then the last) are
  // scanned again, each with its layout in the chosen date order and under its own name,
  // PostParse following when rows were found. Nothing when no file name is kept. Returns
  // the rows found. BetweenFiles, when given, runs after the rows of each file but the last:
  // a window that maps the accounts after each file of a load does so here too, so that
  // each file's rows meet the accounts as they did when it was loaded.
  int ReloadFile(const TLoadOptions& Options, const std::function<void()>& BetweenFiles = {});
  // The same without the test of the file name (mapping changes, "Process as is").
  int ReloadCSVFile(const TLoadOptions& Options, const std::function<void()>& BetweenFiles = {});
  // A column role the user corrected: the last file's layout takes Title (empty: no
  // column) for Field, and so does each earlier file whose titles hold Title (any case) or
  // when Title is empty; an earlier file without that column keeps its own choice rather
  // than lose the role.
  void SetColumnRole(u16 TCSVConfig::*Field, u16v Title);
  // The last file's load is undone: the file kept before it becomes the last again. For a
  // caller that restores the rows of a load that came to nothing (see EarlierFiles).
  void ReturnToEarlierFile();

  // Memo := raw memo; Payee := raw name, else the payee cleaned out of the memo; with
  // DuplicateMemoPayee an empty raw memo takes the payee.
  void PostParse(bool DuplicateMemoPayee);
  // Frees every row.
  void ClearTransactions();

  // Gives every dated row the year Year (month, day and time kept; 29 February becomes 28
  // February in a year without it), narrows each account's date range to its rows, and
  // makes Year the year of dates written without one. Nothing when there are no rows or
  // Year is outside 1..9999; returns whether the rows were changed.
  bool AdjustYear(int Year);
  // Swaps every row's money in and money out and negates its split parts' amounts.
  void ChangeAmountSign();

  // What a save would write, for the questions asked before the target is chosen: the rows
  // in the grid, those of them that have a record to write (an amount, or a split part with
  // one; the rest are left out of the file, by the very test PrepareOFXAccountType makes),
  // and how many of those have no date read from the statement: none the file can hold, so
  // that the writer dates them with the moment of writing (see TOFXParser::IsWrittenDate), or
  // today's, given to every row of a file without a date column.
  struct TRecordsToWrite {
    int Rows = 0;
    int Records = 0;
    int Undated = 0;
  };
  TRecordsToWrite RecordsToWrite() const;

  // Writes the QFX file of the rows: the writer's settings from Options, the header, one
  // pass over every account that is not a credit-card account, one over the credit-card
  // accounts, the footer; lines ended by CR LF in the output encoding; written through a
  // temporary file, so a failed save leaves any earlier file as it was. The process decimal
  // separator is "." while it runs and restored on every way out. A balance ReadBalance
  // refuses writes nothing and says so in the result's Error.
  TQFXSaveResult SaveOFXFile(u16v FileName, const TQFXSaveOptions& Options);
  // The closing balance as the user typed it, read under the current locale's marks
  // (TAmountHelper::TryConvertTypedAmount). An empty field reads as 0: the writer then
  // writes each account's own balance, which no statement loaded from text or a workbook
  // sets, so 0. False for text that is no amount.
  static bool ReadBalance(u16v Text, double& Value);

  // Appends the statement blocks of one pass to OFXLines: the rows of the accounts whose
  // type is in Types, each run of consecutive rows of one account as one block. Counter
  // counts the rows written. A row is left out when it has nothing to write: no amount, or
  // for a split transaction no part with an amount.
  void PrepareOFXAccountType(TStringList& OFXLines, std::span<const uint8_t> Types, int& Counter);

 private:
  // Scans `lines` with `conf` into the rows (after those already there). Known: what the
  // detection of these lines just learnt (KeepPrepared), for the scan that follows it.
  int Scan(const TRowMethod& RowMethod, const TKnownRefusals* Known = nullptr);
  // Before a load: when rows are there, the file they came from stays kept (moved to
  // EarlierFiles under PreviousName); when none are, no kept file has rows left and all go.
  void KeepLastFileBefore(u16 PreviousName);
  // The re-scan of every kept file; TestExtension: only when the last file's extension is
  // one a road reads.
  int Rescan(const TLoadOptions& Options, bool TestExtension, const std::function<void()>& BetweenFiles);
  // The lines of FileName in the input encoding (a byte-order mark at the start decides the
  // encoding and is skipped; a file in UTF-8 with letters beyond ASCII is read as UTF-8 when
  // the input encoding is a single-byte code page); nothing when the encoding item names no
  // known encoding. Raises EFileError when the file cannot be read.
  static std::optional<TLineBlock> ReadFileLines(u16v FileName, u16v EncodingItem);
  // Read lines prepared, their layout detected into `conf`, and kept as `lines`; Known
  // receives what the detection learnt of them, for the scan that follows at once.
  void KeepPrepared(TLineBlock Read, bool TxtFile, int DateOrderIndex, TKnownRefusals& Known);
  // The end of a load: Read kept prepared (KeepPrepared), scanned with what its detection
  // learnt, and, when rows came of it, the header's first title and the payee pass added;
  // returns the rows made.
  int ScanLoaded(TLineBlock Read, bool TxtFile, const TLoadOptions& Options, const TRowMethod& RowMethod);
  void PrepareOFXAccountType(TOFXLineSink& OFXLines, std::span<const uint8_t> Types, int& Counter,
                             const std::function<void()>& AfterRecord);

  bool FBusy = false;
};

}  // namespace moravex
