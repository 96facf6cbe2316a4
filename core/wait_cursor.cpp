/*
 * Holds the busy-pointer state in gWaitCursorShown and passes it to an installable handler only
 * when it changes, so repeated calls with the same value never reach the handler.
 */
#include "core/wait_cursor.h"

#include <utility>

#include "core/app_state.h"
#include "platform/process_reset.h"

namespace core {
namespace {

std::function<void(bool)>& handler() {
  static std::function<void(bool)> h;
  return h;
}

const bool kHandlerRegistered =
    platform::RegisterHookSlot<handler>("core wait cursor handler", platform::kResetCore);

}  // namespace

void SetWaitCursor(bool on) {
  if (gWaitCursorShown == on) return;
  // Recorded even when no handler is installed, so WaitCursorShown still answers correctly.
  gWaitCursorShown = on;
  if (handler()) handler()(on);
}

bool WaitCursorShown() {
  return gWaitCursorShown;
}

std::function<void(bool)> SetWaitCursorHandler(std::function<void(bool)> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace core
