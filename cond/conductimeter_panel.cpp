#include "cond/conductimeter_panel.h"

#include <utility>

namespace cond {
namespace {

std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}

}  // namespace

void ShowSetupcond() {
  if (handler()) handler()();
}

std::function<void()> SetSetupcondHandler(std::function<void()> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace cond
