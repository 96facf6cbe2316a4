/*
 * Holds the active graph window's kind and slot as a pair, both reset once a release finds the
 * open-window count at zero.
 */
#include "graph/registry_link.h"

#include "app/app_state.h"

namespace graph {

namespace {
std::int16_t activeMode = kNoActiveWindow;
std::int16_t activeIndex = kNoActiveWindow;
}  // namespace

std::int16_t ActiveWindowMode() {
  return activeMode;
}

std::int16_t ActiveWindowIndex() {
  return activeIndex;
}

void SetActiveWindow(std::int16_t kind, std::int16_t index) {
  activeMode = kind;
  activeIndex = index;
}

bool ReleaseRegistrySlot(std::int16_t kind, std::int16_t index) {
  // Stops at zero, so a surplus release still clears the pair and returns true.
  if (app::gOpenWindowCount > 0) --app::gOpenWindowCount;
  if (app::gOpenWindowCount == 0) SetActiveWindow(kNoActiveWindow, kNoActiveWindow);
  return app::gOpenWindowCount == 0;
}

}  // namespace graph
