/*
 * Keeps one pulse handler per thread and lets scopes nest: each scope saves the handler and step
 * count it replaces, then restores both when it ends.
 */
#include "platform/Pulse.h"

#include <utility>

namespace moravex {

namespace pulse_detail {
thread_local const TPulseHandler* Handler = nullptr;
thread_local uint32_t Steps = 0;
}  // namespace pulse_detail

TPulseScope::TPulseScope(TPulseHandler Handler)
    : FHandler(std::move(Handler)), FBefore(pulse_detail::Handler), FStepsBefore(pulse_detail::Steps) {
  // An empty handler installs none, so Pulse() does nothing inside this scope.
  pulse_detail::Handler = FHandler ? &FHandler : nullptr;
  pulse_detail::Steps = 0;
}

TPulseScope::~TPulseScope() {
  pulse_detail::Handler = FBefore;
  pulse_detail::Steps = FStepsBefore;
}

}  // namespace moravex
