/*
 * Keeps the slot tables in core and the instance arrays here in step while windows open and close.
 * Opening reserves a slot first, then loadInSlot runs the kind's factory and stores the pointer
 * once the load has returned. Until then a slot can be in use with no instance. ReleaseWindowSlot,
 * called from a window's close code, undoes this and also keeps the open-window total and the
 * active window right.
 */
#include "graph/window_registry.h"

#include <array>
#include <string>
#include <utility>

#include "core/installed_devices.h"
#include "core/wait_cursor.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"

namespace graph {
namespace {

// A local static is built at first call, so a factory can be registered during static
// initialisation, whatever the order of the source files. Element 0 is unused, as kinds start at
// 1.
std::array<WindowFactory, core::kWindowKinds + 1>& factories() {
  static std::array<WindowFactory, core::kWindowKinds + 1> f;
  return f;
}

const bool kFactoriesRegistered =
    platform::RegisterHookSlot<factories>("graph window factories", platform::kResetGraph);

bool validKind(std::int16_t kind) {
  return kind >= 1 && kind <= core::kWindowKinds;
}

// The table is filled on first use, with one element more than the slots because index 0 is
// unused. The kind is not checked here; callers do that first.
std::vector<std::int16_t>& inUse(std::int16_t kind) {
  auto& table = core::gWindowInUse[kind];
  if (table.empty()) table.assign(core::kInitialWindowSlots + 1, 0);
  return table;
}

// The slot count is the highest slot in use: enumerations over 1..count then reach every open
// window whatever order they were closed in.
void deriveWindowCount(std::int16_t kind) {
  const auto& table = inUse(kind);
  // With slots 1 and 3 in use the count is 3, and it stays 3 when slot 1 closes. When slot 3
  // closes as well it falls to 0.
  std::int16_t highest = 0;
  for (std::size_t s = 1; s < table.size(); ++s) {
    if (table[s] != 0) highest = static_cast<std::int16_t>(s);
  }
  core::gWindowCount[kind] = highest;
}

// Grows both tables until slot is a valid index in each; loadInSlot indexes the instance array
// without a check and relies on this. The tables are not shrunk when a slot is given back.
void markSlot(std::int16_t kind, std::int16_t slot, bool used) {
  auto& table = inUse(kind);
  if (static_cast<std::size_t>(slot) >= table.size()) table.resize(slot + 1, 0);
  table[slot] = used ? core::kTrue : core::kFalse;
  auto& windows = WindowsOfMode(kind);
  if (static_cast<std::size_t>(slot) >= windows.size()) windows.resize(slot + 1, nullptr);
}

// Loads the window in its reserved slot; on failure the slot is given back. A kind that has no
// factory is a wiring fault, reported by name.
graph::GraphWindow* loadInSlot(std::int16_t kind, std::int16_t slot, const WindowSource& source) {
  graph::GraphWindow* window = WindowsOfMode(kind)[slot];
  if (!window) {
    if (const WindowFactory& factory = factories()[kind]) {
      window = factory(slot, source);
    } else {
      platform::ReportMissingSeam("graph::RegisterWindowFactory(" + std::to_string(kind) + ")");
    }
  }
  // The slot was marked before the factory ran, so a failed load must clear the mark and derive
  // the count again, or the slot would stay taken with no window in it.
  if (!window) {
    markSlot(kind, slot, false);
    deriveWindowCount(kind);
    return nullptr;
  }
  // A window whose load code closed it again has already given its slot back.
  if (!WindowSlotInUse(kind, slot)) return nullptr;
  // The array is indexed afresh here: load code that opened another window may have made it grow,
  // and a reference to the element taken before the call would then dangle.
  WindowsOfMode(kind)[slot] = window;
  return window;
}

}  // namespace

// The previous factory is handed back so that a caller can restore it later. For a kind out of
// range nothing is stored and the result is empty.
WindowFactory RegisterWindowFactory(std::int16_t kind, WindowFactory factory) {
  if (!validKind(kind)) return {};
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
    // Analysis windows end up here, and so does any number without a case. There is no range
    // check, so a wrong kind would reach the analysis array.
    default:
      return gAnalysisWindows;
  }
}

graph::GraphWindow* CreateModeWindow(std::int16_t kind, const WindowSource& source) {
  if (!validKind(kind)) return nullptr;
  core::gNewWindowIndex[kind] = 1;
  core::gNewWindowMode = kind;
  // Drops the pointers held for this kind and leaves index 0 and slot 1. This is right only while
  // no window of the kind is open, which OpenModeWindow checks before it calls.
  WindowsOfMode(kind).assign(2, nullptr);
  markSlot(kind, 1, true);
  deriveWindowCount(kind);
  return loadInSlot(kind, 1, source);
}

graph::GraphWindow* OpenModeWindow(std::int16_t kind, const WindowSource& source) {
  if (!validKind(kind)) return nullptr;
  core::WaitCursorGuard hourglass;
  if (NoWindowOfModeOpen(kind)) return CreateModeWindow(kind, source);
  // Only analysis windows may be open more than once; the other kinds stop here.
  if (kind != graph::kAnalysisWindow) {
    platform::MsgBox("Device already open");
    return nullptr;
  }
  core::gNewWindowMode = graph::kAnalysisWindow;
  const auto& table = inUse(kind);
  std::int16_t slot = 0;
  for (std::size_t s = 1; s < table.size(); ++s) {
    if (table[s] == 0) {
      slot = static_cast<std::int16_t>(s);
      break;
    }
  }
  // No gap was found, so the slot after the last is taken. With slots 1 to 5 in use the table has
  // 6 elements, the new slot is 6, and markSlot grows the table to 7.
  if (slot == 0) slot = static_cast<std::int16_t>(table.size());
  core::gNewWindowIndex[kind] = slot;
  // Marked before the load, so an analysis window opened from within the load code gets another
  // slot.
  markSlot(kind, slot, true);
  deriveWindowCount(kind);
  return loadInSlot(kind, slot, source);
}

bool NoWindowOfModeOpen(std::int16_t kind) {
  if (!validKind(kind)) return true;
  for (std::int16_t v : inUse(kind)) {
    if (v != 0) return false;
  }
  return true;
}

bool ReleaseWindowSlot(std::int16_t kind, std::int16_t slot) {
  if (validKind(kind) && slot >= 1) {
    auto& table = inUse(kind);
    // A second release of the same slot finds it already free and changes nothing, so
    // gOpenWindowCount is lowered once per window.
    if (static_cast<std::size_t>(slot) < table.size() && table[slot] != 0) {
      auto& windows = WindowsOfMode(kind);
      if (static_cast<std::size_t>(slot) < windows.size()) {
        windows[slot] = nullptr;
      }
      table[slot] = core::kFalse;
      deriveWindowCount(kind);
      if (core::gOpenWindowCount > 0) --core::gOpenWindowCount;
      // The active kind and slot name an open window or nothing: a later window in the same
      // slot must be seen as a new activation.
      if (core::gActiveWindowMode == kind && core::gActiveWindowIndex == slot) {
        core::gActiveWindowMode = core::kNoActiveWindow;
        core::gActiveWindowIndex = core::kNoActiveWindow;
      }
    }
  }
  // Runs even when no slot was freed, so an active window is never left named while the total is
  // 0.
  if (core::gOpenWindowCount == 0) {
    core::gActiveWindowMode = core::kNoActiveWindow;
    core::gActiveWindowIndex = core::kNoActiveWindow;
  }
  return core::gOpenWindowCount == 0;
}

bool WindowSlotInUse(std::int16_t kind, std::int16_t slot) {
  if (!validKind(kind) || slot < 1) return false;
  const auto& table = inUse(kind);
  return static_cast<std::size_t>(slot) < table.size() && table[slot] != 0;
}

// Null both for a free slot and for one whose window is still loading, as its pointer is not
// stored yet.
graph::GraphWindow* WindowAt(std::int16_t kind, std::int16_t slot) {
  if (!WindowSlotInUse(kind, slot)) return nullptr;
  const auto& windows = WindowsOfMode(kind);
  return static_cast<std::size_t>(slot) < windows.size() ? windows[slot] : nullptr;
}

std::vector<std::pair<std::int16_t, graph::GraphWindow*>> OpenWindowsOfMode(std::int16_t kind) {
  std::vector<std::pair<std::int16_t, graph::GraphWindow*>> open;
  if (!validKind(kind)) return open;
  for (std::int16_t s = 1; s <= core::gWindowCount[kind]; ++s) {
    if (graph::GraphWindow* w = WindowAt(kind, s)) open.emplace_back(s, w);
  }
  return open;
}

void ResetWindowRegistry() {
  core::ResetWindowTables();
  for (auto* windows : {&gAnalysisWindows, &gGlobalModeWindows, &gKineticsWindows, &gSpectraWindows,
                        &gChartWindows, &gDiodeArrayWindows}) {
    // The pointers are forgotten, not deleted: windows still open are not closed by this.
    windows->assign(1, nullptr);
  }
}

}  // namespace graph
