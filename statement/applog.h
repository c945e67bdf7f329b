// Diagnostic trace of the statement pipeline. Messages go to a string list that a caller
// installs; without one every call returns at once, so the scan can trace every row for
// free in normal use.
//
// The routine lives in its own namespace: a plain moravex::log would hide the C library's
// log() from every unqualified call inside the project namespace.
//
// Program-wide state (GUI thread only, unguarded): the installed list.
#pragma once

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex::applog {

// Installs List (not owned; null removes it). The caller keeps it alive while installed.
void SetLogList(TStringList* List);
// Whether a list is installed, so that callers can skip building costly messages.
bool Enabled();
// Appends the current time (the locale's long time format), ":" and Msg to the installed
// list; does nothing without one.
void log(u16v Msg);

}  // namespace moravex::applog
