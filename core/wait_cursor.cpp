#include "core/wait_cursor.h"

#include <utility>

namespace core {
namespace {

bool& shown() {
  static bool on = false;
  return on;
}

std::function<void(bool)>& handler() {
  static std::function<void(bool)> h;
  return h;
}

}  // namespace

void SetWaitCursor(bool on) {
  if (shown() == on) return;
  shown() = on;
  if (handler()) handler()(on);
}

bool WaitCursorShown() {
  return shown();
}

std::function<void(bool)> SetWaitCursorHandler(std::function<void(bool)> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace core
