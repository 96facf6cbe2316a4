#include "platform/beep.h"

#include <utility>

namespace platform {
namespace {
std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}
}  // namespace

void Beep() {
  if (handler()) handler()();
}

std::function<void()> SetBeepHandler(std::function<void()> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace platform
