// Fixed message texts of the program's windows.
#pragma once

namespace moravex {

inline constexpr char16_t SCannotSaveToFile[] = u"Cannot save to this file";
inline constexpr char16_t SCannotCopyToClipboard[] = u"Cannot copy to clipboard";
inline constexpr char16_t SCannotOpenFile[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

// Said under SCannotOpenFile when the workbook reader knows why it could not read the file
// (the reader's own message goes to the log).
inline constexpr char16_t SWorkbookEncrypted[] =
    u"The workbook is encrypted with a password to open it, which this program cannot read. "
    u"Save a copy without the password and open that.";
inline constexpr char16_t SWorkbookEncryptionNotRead[] =
    u"The workbook is encrypted in a way this program cannot read, whatever its password. "
    u"Save a copy without encryption and open that.";
inline constexpr char16_t SWorkbookTooOld[] =
    u"The workbook is in an old Excel format this program does not read (an Excel 4 workbook), "
    u"or is an old-format file that is damaged. Save it in a newer Excel format and open that.";
inline constexpr char16_t SWorkbookRefused[] =
    u"The workbook holds a formula or a cell value that this program cannot read.";
inline constexpr char16_t SNotAWorkbook[] =
    u"The file is not a workbook this program reads, or it is damaged.";

// Shown when the balance field holds text that is no amount; the text follows on its own
// line. An empty field is read as 0, and the file then says the balance is 0.
inline constexpr char16_t SBalanceNotAnAmount[] =
    u"The balance is not an amount. Type it as the statement shows it, or leave the field empty "
    u"to write a balance of 0:";

// Shown once per file dialog when some of the files picked have a name no road reads; their
// names follow, one a line.
inline constexpr char16_t SFilesNotRead[] =
    u"These files were not opened: this program reads statements named .csv or .txt and workbooks "
    u"named .xls, .xlsx or .xlsm. Pocket Excel workbooks open when named .xls.";

// Shown when a statement gave no transaction (no table found, empty or not text); the
// file's name follows on its own line.
inline constexpr char16_t SNoTransactionsFound[] = u"No transactions were found in this file:";

// Shown once when the settings file cannot be written; the reason follows on its own line.
inline constexpr char16_t SCannotSaveSettings[] =
    u"Your settings cannot be saved. They are kept until the program closes.";

}  // namespace moravex
