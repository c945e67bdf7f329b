#include "statement/StatementConverter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "platform/Pulse.h"
#include "statement/AmountHelper.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/LineRoom.h"
#include "statement/OFXParser.h"
#include "statement/ParserCommons.h"
#include "statement/SharedText.h"
#include "statement/StatementLines.h"

namespace moravex {

namespace {

constexpr char16_t kDoNotUse[] = u"Do not use";
constexpr char16_t kQFXExtension[] = u".QFX";
constexpr char16_t kFallbackINTUBID[] = u"3000";

// Account types of the two passes. The order inside a pass only decides membership: rows
// are written in grid order.
constexpr uint8_t kPassOneTypes[] = {ACCOUNT_TYPE_UNKNOWN,    ACCOUNT_TYPE_CHEQUING,  ACCOUNT_TYPE_SAVING,
                                     ACCOUNT_TYPE_CREDITLINE, ACCOUNT_TYPE_CASH,      ACCOUNT_TYPE_ASSET,
                                     ACCOUNT_TYPE_LIABILITY,  ACCOUNT_TYPE_INVESTMENT};
constexpr uint8_t kPassTwoTypes[] = {ACCOUNT_TYPE_CREDITCARD};

// The output is encoded and written whenever this many UTF-16 units of it have gathered, so a
// statement of a million rows never holds its QFX file whole, in any form.
constexpr size_t kChunkUnits = size_t(1) << 19;

std::filesystem::path ToPath(u16v FileName) { return std::filesystem::path(Utf16ToUtf8(FileName)); }

size_t NameStart(u16v FileName) {
  const size_t slash = FileName.find_last_of(u'/');
  return slash == u16v::npos ? 0 : slash + 1;
}

u16 DateOrder(int index) { return TDateHelper::GetDateFormatByIndex(std::max(index, 0)); }

// The extensions compared are ASCII, so the comparison need not depend on the user's locale.
u16 UpperExt(u16v FileName) { return AsciiUpperCase(ExtractFileExt(FileName)); }

// Replaces the first space of every Pattern that follows a character other than a space or
// a tab by a tab. A replacement skips the pattern, so "a   b" gets one tab.
bool TabBeforePattern(u16& s, u16v Pattern) {
  bool changed = false;
  size_t from = 0;
  while (from < s.size()) {
    const size_t k = s.find(Pattern, from);
    if (k == u16::npos) break;
    if (k > 0 && s[k - 1] != u' ' && s[k - 1] != u'\t') {
      s[k] = u'\t';
      changed = true;
      from = k + 2;
    } else {
      from = k + 1;
    }
  }
  return changed;
}

// Marks a scan as running for the life of the scope.
class TBusyScope {
 public:
  explicit TBusyScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TBusyScope() { FFlag = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& FFlag;
};

// The writer formats amounts with the process decimal separator; a QFX file wants ".".
// Whatever ends the save, the user's separator comes back.
class TDecimalPointScope {
 public:
  TDecimalPointScope() : FSaved(FormatSettings().DecimalSeparator) { SetDecimalSeparator(u'.'); }
  ~TDecimalPointScope() { SetDecimalSeparator(FSaved); }
  TDecimalPointScope(const TDecimalPointScope&) = delete;
  TDecimalPointScope& operator=(const TDecimalPointScope&) = delete;

 private:
  char16_t FSaved;
};

// The QFX bytes on their way to the file: the writer's sink puts them in Bytes (encoding the
// lines it makes as text), and after a record that brings the sink to a chunk's size the chunk
// is written to the file (through a temporary file, renamed into place by Finish). Chunks end
// on line ends, so no character is cut.
//
// A file that cannot be written does not stop the writing of the lines: it changes the
// transactions (their check numbers), numbers records and identifiers, and a failed save
// must leave all that as a save does. The failure is kept and raised by Finish.
class TQFXOutput {
 public:
  TQFXOutput(std::filesystem::path Path, u16v Encoding)
      : FPath(std::move(Path)), FCodePage(OutputCodePage(Encoding)) {
    // Sized once: a chunk and the record that ends it.
    Bytes.Room(kChunkUnits + kChunkUnits / 4);
  }

  TOFXByteBuffer Bytes;
  int CodePage() const { return FCodePage; }

  void RecordWritten(TOFXLineSink& Sink) {
    if (Sink.Held() >= kChunkUnits) Flush(Sink);
  }
  void Finish(TOFXLineSink& Sink) {
    Flush(Sink);
    if (FFailure) std::rethrow_exception(FFailure);
    if (!FFile) Open();
    if (FFailure) std::rethrow_exception(FFailure);
    FFile->Commit();
  }

 private:
  void Flush(TOFXLineSink& Sink) {
    Sink.FlushText();
    if (Bytes.Size() == 0) return;
    if (!FFile && !FFailure) Open();
    if (FFailure) {
      Bytes.Clear();
      return;
    }
    try {
      FFile->Write(Bytes.View());
    } catch (...) {
      FFailure = std::current_exception();
      FFile.reset();
    }
    Bytes.Clear();
  }
  void Open() {
    try {
      FFile.emplace(FPath);
      // The UTF-8 choices write a byte-order mark; the single-byte and Japanese files
      // declare their code page in the header instead.
      if (FCodePage == CP_UTF8) FFile->Write(BomOf(CP_UTF8));
    } catch (...) {
      FFailure = std::current_exception();
      FFile.reset();
    }
  }

  std::filesystem::path FPath;
  int FCodePage;
  std::optional<TAtomicFileWriter> FFile;
  std::exception_ptr FFailure;
};

// Only dates of the years 1 to 9999 have a year to change.
bool HasCalendarDate(TDate d) {
  static const TDateTime first = EncodeDate(1, 1, 1);
  static const TDateTime after = EncodeDate(9999, 12, 31) + 1;
  return d != 0 && std::isfinite(d) && d >= first && d < after;
}

TDateTime WithYear(TDateTime d, int Year) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(d, h, n, s, ms);
  // 29 February has no place in a common year; the last day of that February keeps the
  // row in its month.
  if (m == 2 && day == 29 && !IsLeapYear(Year)) day = 28;
  const TDateTime date = EncodeDate(Year, m, day);
  const TDateTime time = EncodeTime(h, n, s, ms);
  // Before 30 December 1899 the day counts down while the time of day still counts up.
  return date >= 0 ? date + time : date - time;
}

}  // namespace

// ---- Files and encodings -----------------------------------------------------------------

std::optional<int> InputCodePage(u16v EncodingItem) {
  // ASCII-only: under a Turkish locale "Unicode" would upper-case to "UNİCODE" and match
  // nothing.
  u16 text = AsciiUpperCase(EncodingItem);
  if (text.empty()) text = u"UTF8";
  static constexpr struct {
    u16v Word;
    int CodePage;
  } kWords[] = {{u"UTF8", CP_UTF8},     {u"WEST", CP_ANSI},   {u"UNICODE", CP_UTF16LE},
                {u"HEBREW", 1255},      {u"JAPAN", 932},      {u"POL", 1250}};
  for (const auto& w : kWords)
    if (Contains(text, w.Word)) return w.CodePage;
  return std::nullopt;
}

int OutputCodePage(u16v EncodingItem) {
  if (EncodingItem == u"Japanese") return 932;
  if (EncodingItem == u"Hebrew") return 1255;
  if (EncodingItem == u"Unicode" || EncodingItem == u"UTF8") return CP_UTF8;
  return CP_ANSI;
}

u16 ExtractFileName(u16v FileName) { return u16(FileName.substr(NameStart(FileName))); }

u16 ExtractFileExt(u16v FileName) {
  const u16v name = FileName.substr(NameStart(FileName));
  const size_t dot = name.find_last_of(u'.');
  return dot == u16v::npos ? u16() : u16(name.substr(dot));
}

u16 ExtractFileDir(u16v FileName) {
  const size_t start = NameStart(FileName);
  if (start == 0) return u16();
  if (start == 1) return u"/";
  return u16(FileName.substr(0, start - 1));
}

void AlignedTextToTabs(u16& Line) {
  // A line that already holds a tab is tab-separated and stays as it is.
  if (Line.find(u'\t') == u16::npos) SpacesToTabs(Line);
}

bool SpacesToTabs(u16& Line) {
  const bool pairs = TabBeforePattern(Line, u"  ");
  const bool dollars = TabBeforePattern(Line, u" $");
  return pairs || dollars;
}

void PrepareLines(TStringList& Lines, bool TxtFile) {
  const char16_t separator = GuessSeparator(Lines, FormatSettings().ListSeparator);
  NormalizeLines(Lines, separator);
  TrimStrings(Lines);
  if (!TxtFile) return;
  for (u16& line : Lines.Items()) AlignedTextToTabs(line);
}

TLineBlock PrepareLines(TLineBlock Lines, bool TxtFile) {
  // The separator guess does not change what the other steps do; it is made all the same, as
  // for a list, so that the candidate list the user sees is the same after either.
  GuessSeparator(Lines, FormatSettings().ListSeparator);
  // Without a quote anywhere, or with quotes that close on the line they open and no line
  // quoted as a whole, no line is unwrapped or joined, and without a blank first line none is
  // dropped: most statements come out as they went in, with no copy made. Reading the lines
  // once to tell costs a fraction of writing and packing them all again.
  if (!TxtFile && (Lines.Empty() || !Lines.Blank(0)) &&
      (!Lines.Holds(u'"') || !MayNeedNormalizing(Lines)))
    return Lines;
  TLineBlock prepared;
  prepared.Reserve(Lines.Bytes(), static_cast<size_t>(Lines.Count()));
  bool leading = true;
  NormalizeLines(Lines, [&](u16& line) {
    // The blank lines at the top go, as TrimStrings drops them.
    if (leading && TrimView(line).empty()) return;
    leading = false;
    if (TxtFile) AlignedTextToTabs(line);
    prepared.Append(line);
  });
  return prepared;
}

u16 ProposeQFXFileName(u16v LoadedFileName) {
  const u16 name = ExtractFileName(LoadedFileName);
  const u16 ext = ExtractFileExt(name);
  u16 base = name.substr(0, name.size() - ext.size());
  // Never propose to overwrite the file that was opened.
  if (AsciiUpperCase(ext) == kQFXExtension) base += u"-new";
  return base + kQFXExtension;
}

u16 WithQFXExtension(u16v ChosenFileName) {
  const u16 ext = ExtractFileExt(ChosenFileName);
  return u16(ChosenFileName.substr(0, ChosenFileName.size() - ext.size())) + kQFXExtension;
}

u16 NormalizeINTUBID(u16v EditText) {
  const u16 text = ReplaceAll(Trim(EditText), u" ", u"");
  // Decimal digits only: the identifier is written as typed, so a hexadecimal form that a
  // looser integer parse would take must not pass.
  size_t digits = 0;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) digits = 1;
  bool valid = digits < text.size();
  for (size_t i = digits; valid && i < text.size(); ++i) valid = IsDigit(text[i]);
  int32_t value = 0;
  if (valid && TryStrToInt(text, value) && value != 0) return text;
  return kFallbackINTUBID;
}

// ---- The loaded statement -----------------------------------------------------------------

TStatementConverter::TStatementConverter() : transactions(FOwnList) {}

TStatementConverter::TStatementConverter(TParsedTransactionList& Transactions)
    : transactions(Transactions) {}

std::optional<TLineBlock> TStatementConverter::ReadFileLines(u16v Name, u16v EncodingItem) {
  const std::optional<int> codePage = InputCodePage(EncodingItem);
  if (!codePage) return std::nullopt;
  TLineBlock read;
  TFileReader file(ToPath(Name));
  DecodeFileLines(file, *codePage, read);
  return read;
}

void TStatementConverter::KeepPrepared(TLineBlock Read, bool TxtFile, int DateOrderIndex, TKnownRefusals& Known) {
  // The lines as read go once prepared: at most two blocks of about the text's size are
  // alive at once, and none is added when the rows are made.
  TLineBlock prepared = PrepareLines(std::move(Read), TxtFile);
  DetectCSVConfig(prepared, DateOrder(DateOrderIndex), conf, &Known);
  lines = std::move(prepared);
}

int TStatementConverter::Scan(const TRowMethod& RowMethod, const TKnownRefusals* Known) {
  TBusyScope busy(FBusy);
  return ScanCSV(lines, conf, &CSVHeader, &transactions, {}, RowMethod, ExtractFileName(FileName), Known);
}

int TStatementConverter::ShowCSVFile(u16v Name, const TLoadOptions& Options, const TRowMethod& RowMethod) {
  if (FBusy) return 0;
  u16 previous = std::exchange(FileName, u16(Name));
  std::optional<TLineBlock> read = ReadFileLines(Name, Options.InputEncoding);
  if (!read) return 0;
  KeepLastFileBefore(std::move(previous));
  return ScanLoaded(std::move(*read), UpperExt(Name) == u".TXT", Options, RowMethod);
}

int TStatementConverter::ScanLoaded(TLineBlock Read, bool TxtFile, const TLoadOptions& Options,
                                    const TRowMethod& RowMethod) {
  int count = 0;
  {
    // What detection learns of the lines serves the first scan only, which follows at once:
    // the window may move the lines away and back later. The room a line is decoded into
    // serves each step from the preparation to that scan.
    TLineRoom::TLoad load;
    TKnownRefusals known;
    KeepPrepared(std::move(Read), TxtFile, Options.DateOrderIndex, known);
    count = Scan(RowMethod, &known);
  }
  if (count > 0) {
    CSVHeader.Insert(0, kDoNotUse);
    PostParse(Options.DuplicateMemoPayee);
  }
  return count;
}

void TStatementConverter::KeepLastFileBefore(u16 PreviousName) {
  if (transactions.empty()) {
    EarlierFiles.clear();
    return;
  }
  if (PreviousName.empty()) return;
  EarlierFiles.push_back(TKeptFile{std::move(PreviousName), std::move(lines), conf, std::move(CSVHeader)});
  lines = TLineBlock();
  CSVHeader.Clear();
}

void TStatementConverter::ReturnToEarlierFile() {
  if (FBusy || EarlierFiles.empty()) return;
  TKeptFile& last = EarlierFiles.back();
  FileName = std::move(last.FileName);
  lines = std::move(last.Lines);
  conf = last.Conf;
  CSVHeader = std::move(last.Header);
  EarlierFiles.pop_back();
}

namespace {

// The stream a sheet's text is saved into: its bytes go to the feed as they are written.
class TLineFeedStream final : public TAppendStream {
 public:
  explicit TLineFeedStream(TUtf8LineFeed& Feed) : FFeed(Feed) {}

 private:
  void Append(std::string_view Bytes) override { FFeed.Take(Bytes); }

  TUtf8LineFeed& FFeed;
};

}  // namespace

TLineBlock TStatementConverter::ReadSheetLines(const TTextProducer& Produce) {
  TUtf8LineFeed feed(2);  // the save's own mark, and one opening the first cell
  TLineFeedStream text(feed);
  Produce(text);
  return feed.Finish();
}

int TStatementConverter::ShowExcelLines(u16v Name, TLineBlock Lines, const TLoadOptions& Options,
                                        const TRowMethod& RowMethod) {
  if (FBusy) return 0;
  FileName = Name;
  ClearTransactions();
  KeepLastFileBefore(u16());  // the rows are gone, and with them every kept file
  return ScanLoaded(std::move(Lines), false, Options, RowMethod);
}

int TStatementConverter::ReloadFile(const TLoadOptions& Options, const std::function<void()>& BetweenFiles) {
  if (FBusy || FileName.empty()) return 0;
  return Rescan(Options, true, BetweenFiles);
}

int TStatementConverter::ReloadCSVFile(const TLoadOptions& Options, const std::function<void()>& BetweenFiles) {
  if (FBusy) return 0;
  return Rescan(Options, false, BetweenFiles);
}

int TStatementConverter::Rescan(const TLoadOptions& Options, bool TestExtension,
                                const std::function<void()>& BetweenFiles) {
  ClearTransactions();
  if (TestExtension) {
    const u16 ext = UpperExt(FileName);
    if (!Contains(ext, u".XLS") && ext != u".CSV" && ext != u".TXT") return 0;
  }
  SetNoBodyDetection(Options.ProcessAsIs);
  const u16 order = DateOrder(Options.DateOrderIndex);
  int count = 0;
  // In the order the files were loaded, as the rows of the first loads came.
  for (TKeptFile& file : EarlierFiles) {
    file.Conf.CDateFormat = order;
    {
      TBusyScope busy(FBusy);
      count += ScanCSV(file.Lines, file.Conf, &file.Header, &transactions, {}, {}, ExtractFileName(file.FileName));
    }
    if (BetweenFiles) BetweenFiles();
  }
  conf.CDateFormat = order;
  count += Scan({});
  if (count > 0) PostParse(Options.DuplicateMemoPayee);
  return count;
}

void TStatementConverter::SetColumnRole(u16 TCSVConfig::*Field, u16v Title) {
  if (FBusy || Field == nullptr) return;
  conf.*Field = Title;
  for (TKeptFile& file : EarlierFiles)
    if (Title.empty() || file.Header.IndexOf(Title) >= 0) file.Conf.*Field = Title;
}

void TStatementConverter::PostParse(bool DuplicateMemoPayee) {
  if (FBusy) return;
  // The pulses may let a window's event loop run: nothing may change the rows meanwhile.
  TBusyScope busy(FBusy);
  // Rows of one merchant share one payee text; a payee cut from the memo (most are) is kept as
  // its pieces instead, and is never made a text of its own.
  TPayeeCleaner cleaner;
  u16 name;
  for (const auto& t : transactions) {
    Pulse();
    t->SetMemoToRawMemo();
    u16v payee;
    if (!t->RawName().empty()) {
      name = CleanupText(t->RawName());
      payee = name;
    } else {
      // the memo read in the form it is kept, without a copy
      payee = t->VisitMemo([&cleaner](auto memo) { return cleaner.Payee(memo); });
    }
    if (!t->SetCleanPayeeInRawMemo(payee, TSharedTextOrPiece::kMostPieces)) t->SetCleanPayee(cleaner.Share(payee));
    if (DuplicateMemoPayee && t->RawMemo().empty()) t->SetMemo(t->Payee());
  }
}

void TStatementConverter::ClearTransactions() {
  if (FBusy) return;
  transactions.clear();
}

bool TStatementConverter::AdjustYear(int Year) {
  if (FBusy || transactions.empty() || Year < 1 || Year > 9999) return false;
  std::vector<TParsedAccount*> accounts;
  std::unordered_set<TParsedAccount*> seen;
  for (const auto& t : transactions) {
    // A row without a date has no month and day to keep; it stays without one.
    if (!HasCalendarDate(t->Date())) continue;
    t->SetDate(WithYear(t->Date(), Year));
    if (TParsedAccount* a = t->Account(); a && seen.insert(a).second) accounts.push_back(a);
  }
  // Re-dating only widens an account's range; its statement period must be that of the
  // dates it now holds, not reach back into the old year.
  for (TParsedAccount* a : accounts) a->RefreshMinMaxDate();
  TDateHelper::DefaultYear = Year;
  return true;
}

void TStatementConverter::ChangeAmountSign() {
  if (FBusy) return;
  for (const auto& t : transactions) {
    const double in = t->AmountIn();
    const double out = t->AmountOut();
    if (in != out) {
      t->SetAmountIn(out);
      t->SetAmountOut(in);
    }
    for (int i = 0; i < t->SplitCount(); ++i) {
      TParsedTransaction* part = t->SplitItem(i);
      if (part && part->SplitAmount() != 0) part->SetSplitAmount(-part->SplitAmount());
    }
  }
}

TStatementConverter::TRecordsToWrite TStatementConverter::RecordsToWrite() const {
  TRecordsToWrite r;
  r.Rows = static_cast<int>(transactions.size());
  for (const auto& T : transactions) {
    if (!TOFXParser::HasRecordToWrite(*T)) continue;
    ++r.Records;
    // Today's date, given to every row of a file without a date column, is no date of the
    // file's either.
    if (!TOFXParser::IsWrittenDate(T->Date()) || !T->HasRawDate()) ++r.Undated;
  }
  return r;
}

bool TStatementConverter::ReadBalance(u16v Text, double& Value) {
  Value = 0;
  return Trim(Text).empty() || TAmountHelper::TryConvertTypedAmount(Text, Value);
}

TQFXSaveResult TStatementConverter::SaveOFXFile(u16v Name, const TQFXSaveOptions& Options) {
  TQFXSaveResult result;
  if (FBusy) {
    result.INTUBID = Options.INTUBID;
    result.Error = "a statement is still being loaded";
    return result;
  }
  // Read under the locale's marks, before the writer's "." comes into force.
  double balance = 0;
  if (!ReadBalance(Options.Balance, balance)) {
    result.INTUBID = Options.INTUBID;
    result.Error = "the balance is not an amount";
    return result;
  }
  const TDecimalPointScope decimalPoint;

  TOFXParser::SetNonNumericChecks(true);
  TOFXParser::SetDeterministicReference(Options.DeterministicReferences);
  if (Options.Currency) TOFXParser::SetDefaultCurrency(*Options.Currency);
  TOFXParser::SetDefaultAccountID(u"1");
  TOFXParser::SetDefaultBankID(Options.BankID);
  TOFXParser::SetBranchID(Options.BranchID);
  TOFXParser::SetEncoding(Options.Encoding);
  TOFXParser::SetBalance(balance);

  result.INTUBID = NormalizeINTUBID(Options.INTUBID);
  try {
    TQFXOutput output(ToPath(Name), Options.Encoding);
    TOFXLineSink sink(output.Bytes, output.CodePage());
    TOFXParser::AddOFXHeader(sink, result.INTUBID);
    TOFXParser::ExpectRecords(transactions.size());
    int counter = 0;
    const auto flush = [&output, &sink] { output.RecordWritten(sink); };
    PrepareOFXAccountType(sink, kPassOneTypes, counter, flush);
    PrepareOFXAccountType(sink, kPassTwoTypes, counter, flush);
    TOFXParser::AddOFXFooter(sink);
    output.Finish(sink);
    result.Saved = true;
  } catch (const std::exception& e) {
    result.Error = e.what();
  }
  return result;
}

void TStatementConverter::PrepareOFXAccountType(TStringList& OFXLines, std::span<const uint8_t> Types,
                                                int& Counter) {
  TOFXLineSink sink(OFXLines);
  PrepareOFXAccountType(sink, Types, Counter, {});
}

void TStatementConverter::PrepareOFXAccountType(TOFXLineSink& OFXLines, std::span<const uint8_t> Types,
                                                int& Counter, const std::function<void()>& AfterRecord) {
  bool firstInPass = true;
  bool accountOpen = false;
  TParsedAccount* current = nullptr;
  uint8_t currentType = ACCOUNT_TYPE_UNKNOWN;
  for (const auto& owned : transactions) {
    TParsedTransaction* T = owned.get();
    if (!TOFXParser::HasRecordToWrite(*T)) continue;
    TParsedAccount* A = T->Account();
    uint8_t type = ACCOUNT_TYPE_UNKNOWN;
    if (A) {
      // The account row's choices stay on the account: they are what the file says.
      if (!A->TargetAccountRawType().empty())
        A->SetAccountType(TParsedAccount::GetAccountType(A->TargetAccountRawType()));
      if (!A->TargetAccountID().empty()) A->SetAccountID(A->TargetAccountID());
      type = A->AccountType();
    }
    if (std::find(Types.begin(), Types.end(), type) == Types.end()) continue;
    ++Counter;
    if (firstInPass) {
      TOFXParser::AddAccountTypeHeader(OFXLines, A);
      firstInPass = false;
    }
    if (!accountOpen || A != current) {
      if (accountOpen) TOFXParser::AddAccountFooter(OFXLines, current);
      current = A;
      currentType = type;
      TOFXParser::AddAccountHeader(OFXLines, A);
      accountOpen = true;
    }
    TOFXParser::AddTransaction(OFXLines, T);
    if (AfterRecord) AfterRecord();
  }
  if (accountOpen) TOFXParser::AddAccountFooter(OFXLines, current);
  if (!firstInPass) {
    TOFXParser::AddAccountTypeFooter(OFXLines, current);
    // The security list belongs after the investment statements it serves.
    if (currentType == ACCOUNT_TYPE_INVESTMENT) TOFXParser::OFXSecurities(OFXLines, TSecurityList{});
  }
}

}  // namespace moravex
