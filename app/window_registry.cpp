/*
 * Keeps track of the open graph windows by kind and slot, creates them through the factory
 * registered for their kind and frees their slots again. Opening marks the slot and updates the
 * count before the factory runs, so a window's load code already finds its slot taken and may even
 * release it. The in-use flags decide whether a slot is open; the pointer tables and the
 * highest-slot counts follow them. All this state is global and is changed without a lock.
 */
#include "app/window_registry.h"

#include <array>
#include <utility>

#include "app/installed_devices.h"
#include "app/wait_cursor.h"
#include "platform/msgbox.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace app {
namespace {

// Built on first use, so a factory can be registered even during static initialisation. Entry 0 is
// spare, as kinds start at 1.
std::array<WindowFactory, kWindowKinds + 1>& factories() {
  static std::array<WindowFactory, kWindowKinds + 1> f;
  return f;
}

bool validKind(std::int16_t kind) {
  return kind >= 1 && kind <= kWindowKinds;
}

// The kind is used as an index unchecked, so callers validate it first. Slot 0 exists but is not
// handed out.
std::vector<std::int16_t>& inUse(std::int16_t kind) {
  auto& table = gWindowInUse[kind];
  if (table.empty()) table.assign(kInitialWindowSlots + 1, 0);
  return table;
}

// The slot count is the highest slot in use: enumerations over 1..count then reach every open
// window whatever order they were closed in.
void deriveWindowCount(std::int16_t kind) {
  const auto& table = inUse(kind);
  std::int16_t highest = 0;
  // With slots 1 and 3 in use the count is 3, not 2; when slot 3 closes it drops to 1.
  for (std::size_t s = 1; s < table.size(); ++s) {
    if (table[s] != 0) highest = static_cast<std::int16_t>(s);
  }
  gWindowCount[kind] = highest;
}

void markSlot(std::int16_t kind, std::int16_t slot, bool used) {
  // Both tables grow to hold the slot, so it can index either afterwards: slot 5 in a table of
  // five entries makes it six.
  auto& table = inUse(kind);
  if (static_cast<std::size_t>(slot) >= table.size()) table.resize(slot + 1, 0);
  table[slot] = used ? kTrue : kFalse;
  auto& windows = WindowsOfMode(kind);
  if (static_cast<std::size_t>(slot) >= windows.size()) windows.resize(slot + 1, nullptr);
}

// Loads the window in its reserved slot; on failure the slot is given back.
graph::GraphWindow* loadInSlot(std::int16_t kind, std::int16_t slot) {
  graph::GraphWindow* window = WindowsOfMode(kind)[slot];
  if (!window && factories()[kind]) window = factories()[kind](slot);
  if (!window) {
    markSlot(kind, slot, false);
    deriveWindowCount(kind);
    return nullptr;
  }
  // A window whose load code closed it again has already given its slot back.
  if (!WindowSlotInUse(kind, slot)) return nullptr;
  // The table is looked up again because the factory may have opened other windows and resized it,
  // which would leave an earlier reference dangling.
  WindowsOfMode(kind)[slot] = window;
  return window;
}

}  // namespace

WindowFactory RegisterWindowFactory(std::int16_t kind, WindowFactory factory) {
  if (!validKind(kind)) return {};
  // The previous factory goes back to the caller, who can restore it later; registering an empty
  // one makes the kind unavailable.
  return std::exchange(factories()[kind], std::move(factory));
}

bool HasWindowFactory(std::int16_t kind) {
  return validKind(kind) && bool(factories()[kind]);
}

std::vector<graph::GraphWindow*>& WindowsOfMode(std::int16_t kind) {
  switch (kind) {
    case graph::kGlobalModeWindow:
      return gGlobalModeWindows;
    case graph::kKineticsWindow:
      return gKineticsWindows;
    case graph::kSpectraWindow:
      return gSpectraWindows;
    case graph::kChartWindow:
      return gChartWindows;
    case graph::kDiodeArrayWindow:
      return gDiodeArrayWindows;
    // Any kind not named above lands here, even one out of range, so the range check is up to the
    // caller.
    default:
      return gAnalysisWindows;
  }
}

// Starts the kind again at slot 1 and drops its old pointers, so it suits a kind with no open
// window, as OpenModeWindow checks.
graph::GraphWindow* CreateModeWindow(std::int16_t kind) {
  if (!validKind(kind)) return nullptr;
  gNewWindowIndex[kind] = 1;
  gNewWindowMode = kind;
  WindowsOfMode(kind).assign(2, nullptr);
  markSlot(kind, 1, true);
  deriveWindowCount(kind);
  return loadInSlot(kind, 1);
}

graph::GraphWindow* OpenModeWindow(std::int16_t kind) {
  if (!validKind(kind)) return nullptr;
  WaitCursorGuard hourglass;
  if (NoWindowOfModeOpen(kind)) return CreateModeWindow(kind);
  // Only analysis windows may be open several at a time.
  if (kind != graph::kAnalysisWindow) {
    platform::MsgBox("Device already open");
    return nullptr;
  }
  gNewWindowMode = graph::kAnalysisWindow;
  const auto& table = inUse(kind);
  std::int16_t slot = 0;
  // The lowest free slot is taken: with 1 and 3 in use, the new window gets 2. If none is free,
  // the table's size is the next index, and markSlot extends the table to it.
  for (std::size_t s = 1; s < table.size(); ++s) {
    if (table[s] == 0) {
      slot = static_cast<std::int16_t>(s);
      break;
    }
  }
  if (slot == 0) slot = static_cast<std::int16_t>(table.size());
  gNewWindowIndex[kind] = slot;
  markSlot(kind, slot, true);
  deriveWindowCount(kind);
  return loadInSlot(kind, slot);
}

graph::GraphWindow* OpenSpectraWindow() {
  // The window is opened whether or not this attempt connects the device.
  if (gZel250Installed != 0 && spectro::gZel250Connected == 0)
    spectro::Spectrometers().InitZel250();
  return OpenModeWindow(graph::kSpectraWindow);
}

bool NoWindowOfModeOpen(std::int16_t kind) {
  if (!validKind(kind)) return true;
  for (std::int16_t v : inUse(kind)) {
    if (v != 0) return false;
  }
  return true;
}

// True means that no window of any kind is counted as open. Releasing a slot twice is harmless to
// the total, since the second call finds the flag at 0.
bool ReleaseWindowSlot(std::int16_t kind, std::int16_t slot) {
  if (validKind(kind) && slot >= 1) {
    auto& table = inUse(kind);
    if (static_cast<std::size_t>(slot) < table.size() && table[slot] != 0) {
      auto& windows = WindowsOfMode(kind);
      if (static_cast<std::size_t>(slot) < windows.size()) {
        // Compared before the slot is emptied, while the pointer is still at hand.
        if (windows[slot] && windows[slot] == gAcquisitionForm) gAcquisitionForm = nullptr;
        windows[slot] = nullptr;
      }
      table[slot] = kFalse;
      deriveWindowCount(kind);
      if (gOpenWindowCount > 0) --gOpenWindowCount;
      // The active kind and slot name an open window or nothing: a later window in the same
      // slot must be seen as a new activation.
      if (gActiveWindowMode == kind && gActiveWindowIndex == slot) {
        gActiveWindowMode = kNoActiveWindow;
        gActiveWindowIndex = kNoActiveWindow;
      }
    }
  }
  if (gOpenWindowCount == 0) {
    gActiveWindowMode = kNoActiveWindow;
    gActiveWindowIndex = kNoActiveWindow;
  }
  return gOpenWindowCount == 0;
}

bool WindowSlotInUse(std::int16_t kind, std::int16_t slot) {
  if (!validKind(kind) || slot < 1) return false;
  const auto& table = inUse(kind);
  return static_cast<std::size_t>(slot) < table.size() && table[slot] != 0;
}

// Also null while a reserved slot's window is still loading, because loadInSlot enters the pointer
// after the factory returns.
graph::GraphWindow* WindowAt(std::int16_t kind, std::int16_t slot) {
  if (!WindowSlotInUse(kind, slot)) return nullptr;
  const auto& windows = WindowsOfMode(kind);
  return static_cast<std::size_t>(slot) < windows.size() ? windows[slot] : nullptr;
}

std::vector<std::pair<std::int16_t, graph::GraphWindow*>> OpenWindowsOfMode(std::int16_t kind) {
  std::vector<std::pair<std::int16_t, graph::GraphWindow*>> open;
  if (!validKind(kind)) return open;
  for (std::int16_t s = 1; s <= gWindowCount[kind]; ++s) {
    if (graph::GraphWindow* w = WindowAt(kind, s)) open.emplace_back(s, w);
  }
  return open;
}

// Forgets the windows without closing or deleting them; the registered factories stay.
void ResetWindowRegistry() {
  for (std::int16_t kind = 0; kind <= kWindowKinds; ++kind) {
    gWindowInUse[kind].assign(kind == 0 ? 0 : kInitialWindowSlots + 1, 0);
    gWindowCount[kind] = 0;
    gNewWindowIndex[kind] = 0;
    if (kind >= 1) WindowsOfMode(kind).assign(1, nullptr);
  }
  gNewWindowMode = 0;
  gOpenWindowCount = 0;
  gActiveWindowMode = kNoActiveWindow;
  gActiveWindowIndex = kNoActiveWindow;
  gAcquisitionForm = nullptr;
  gCallerForm = nullptr;
}

}  // namespace app
