// Long work on the GUI thread gives the window its chance to repaint. The loops whose length
// grows with the input (the records and rows of a workbook being read, the rows of a sheet
// being written as text, the rows of a statement being scanned or cleaned up) call Pulse()
// once per step. Nothing happens unless a caller has installed a handler for the time of its
// work (TPulseScope); every 64th step reaches that handler, which decides by its own clock
// whether to do anything (the main window lets its event loop run at most once a second).
//
// Code that calls Pulse() must bear the event loop running inside it: the window refuses
// every command that would change what the work uses while it is busy.
#pragma once

#include <cstdint>
#include <functional>

namespace moravex {

using TPulseHandler = std::function<void()>;

namespace pulse_detail {
// The handler installed on this thread (null: none), and the steps counted since it was.
extern thread_local const TPulseHandler* Handler;
extern thread_local uint32_t Steps;
}  // namespace pulse_detail

// The steps a handler waits for: a clock read per record of a workbook would cost more than
// the record.
constexpr uint32_t kPulseSteps = 64;

inline void Pulse() {
  if (pulse_detail::Handler != nullptr && ++pulse_detail::Steps % kPulseSteps == 0) (*pulse_detail::Handler)();
}

// Installs Handler on this thread for the life of the scope; the handler installed before
// comes back at its end. Handler runs on the thread that calls Pulse(); an exception it
// throws ends the work that pulsed.
class TPulseScope {
 public:
  explicit TPulseScope(TPulseHandler Handler);
  ~TPulseScope();
  TPulseScope(const TPulseScope&) = delete;
  TPulseScope& operator=(const TPulseScope&) = delete;

 private:
  TPulseHandler FHandler;
  const TPulseHandler* FBefore;
  uint32_t FStepsBefore;
};

}  // namespace moravex
