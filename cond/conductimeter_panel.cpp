/*
 * Holds one replaceable routine in a function-local static, built on first use so that the
 * registration can reach it during start-up; with none installed, showing does nothing.
 */
#include "cond/conductimeter_panel.h"

#include <utility>
#include "platform/process_reset.h"

namespace cond {
namespace {

std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}

const bool kHandlerRegistered =
    platform::RegisterHookSlot<handler>("cond setup handler", platform::kResetModes);

}  // namespace

void ShowSetupcond() {
  if (handler()) handler()();
}

std::function<void()> SetSetupcondHandler(std::function<void()> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace cond
