/*
 * Keeps one replaceable handler in a function-local static, built on first use, and calls it for
 * each beep; an empty handler is skipped.
 */
#include "platform/beep.h"

#include <utility>

#include "platform/process_reset.h"

namespace platform {
namespace {
std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}
const bool kHandlerRegistered = RegisterHookSlot<handler>("platform beep handler", kResetPlatform);

}  // namespace

void Beep() {
  if (handler()) handler()();
}

std::function<void()> SetBeepHandler(std::function<void()> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace platform
