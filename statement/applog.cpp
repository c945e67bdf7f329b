/*
 * Keeps one program-wide pointer to a list that a caller installs, and appends a line of time,
 * colon and message to it; without a list, log returns before reading the clock.
 */
#include "statement/applog.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace moravex::applog {

namespace {

TStringList*& LogList() {
  static TStringList* list = nullptr;
  return list;
}

}  // namespace

void SetLogList(TStringList* List) { LogList() = List; }

bool Enabled() { return LogList() != nullptr; }

void log(u16v Msg) {
  TStringList* list = LogList();
  if (!list) return;
  const TFormatSettings& fs = FormatSettings();
  u16 line = FormatDateTime(fs.LongTimeFormat, Now(), fs);
  line += u':';
  line += Msg;
  list->Add(std::move(line));
}

}  // namespace moravex::applog
