/*
 * Keeps the trace's enabled flag and handler in one state built on first use.
 */
#include "spreadsheet/core/VevoZedTrace.h"

#include <utility>

namespace moravex {

namespace {

// Enabled from the start but with no handler, so reports go nowhere until SetHandler installs one.
struct TTraceState {
  bool Enabled = true;
  TVevoZedTrace::THandler Handler;
};

TTraceState& State() {
  static TTraceState state;
  return state;
}

}  // namespace

// A null info is dropped.
void TVevoZedTrace::Write(std::unique_ptr<TVevoZedErrorInfo> info) {
  if (info && Get_HasListeners()) State().Handler(*info);
}

bool TVevoZedTrace::Get_HasListeners() { return State().Enabled && static_cast<bool>(State().Handler); }

bool TVevoZedTrace::Enabled() { return State().Enabled; }
void TVevoZedTrace::SetEnabled(bool enabled) { State().Enabled = enabled; }
void TVevoZedTrace::SetHandler(THandler handler) { State().Handler = std::move(handler); }

}  // namespace moravex
