#pragma once
// What the activation and closing of graph windows read and write in the application core's
// graph-window registry: the active window's kind and slot, and the release of a slot.

#include <cstdint>

namespace graph {

inline constexpr std::int16_t kNoActiveWindow = -1;

std::int16_t ActiveWindowMode();   // -1 when no graph window is active
std::int16_t ActiveWindowIndex();  // -1 when no graph window is active
void SetActiveWindow(std::int16_t kind, std::int16_t index);

// Gives the slot back and lowers the open-window count; when no graph window is left open the
// active kind and slot become -1. True when that was the last open graph window.
bool ReleaseRegistrySlot(std::int16_t kind, std::int16_t index);

}  // namespace graph
