#pragma once
// The registry of graph windows: which slots of each kind hold an open window, which window is
// being created, and how a window of each kind is made.
//
// A window kind registers a factory once (RegisterWindowFactory). OpenModeWindow reserves a slot
// (gNewWindowIndex[kind], gWindowInUse set) and calls the factory with what the window is opened
// on, which creates the window, runs its load code (the window reads gNewWindowIndex[kind] as its
// slot) and puts it on screen. The
// window's close code calls ReleaseWindowSlot. The instance tables are here; the slot tables
// (gWindowInUse, gWindowCount, gNewWindowIndex) live in core/app_state.h.
//
// Slots: kinds 2 to 6 have one window at most, always in slot 1. Analysis windows take the lowest
// free slot; gWindowCount[kind] is the highest slot in use, so closing a window in a low slot
// never hides a window in a higher one and a slot still held is never handed out again.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "data/file_selection.h"
#include "graph/graph_window.h"

namespace graph {

// Instances by slot, 1-based (index 0 unused); an element is null while its slot holds no window.
inline std::vector<GraphWindow*> gAnalysisWindows = std::vector<GraphWindow*>(1);
inline std::vector<GraphWindow*> gGlobalModeWindows = std::vector<GraphWindow*>(1);
inline std::vector<GraphWindow*> gKineticsWindows = std::vector<GraphWindow*>(1);
inline std::vector<GraphWindow*> gSpectraWindows = std::vector<GraphWindow*>(1);
inline std::vector<GraphWindow*> gChartWindows = std::vector<GraphWindow*>(1);
inline std::vector<GraphWindow*> gDiodeArrayWindows = std::vector<GraphWindow*>(1);

// What the road that opens a window hands it: the files of a load, which a new analysis window
// reads in place of what it would show otherwise. Empty for every other opening.
struct WindowSource {
  data::FileSelection Files;
};

// Creates and loads a window of a kind in the slot the registry reserved (also in
// gNewWindowIndex[kind]), on what its opener handed; returns it, or null when it could not be
// made.
using WindowFactory =
    std::function<graph::GraphWindow*(std::int16_t slot, const WindowSource& source)>;

// Sets the factory of a kind (1..6) and returns the previous one.
WindowFactory RegisterWindowFactory(std::int16_t kind, WindowFactory factory);
bool HasWindowFactory(std::int16_t kind);

// Opens a window of the kind on what `source` holds. Kinds 2 to 6 that are already open are
// refused with "Device already open". Returns the new window, or null when refused or when it
// could not be made (its slot is then free again).
graph::GraphWindow* OpenModeWindow(std::int16_t kind, const WindowSource& source = {});
// Creates the first window of the kind, in slot 1.
graph::GraphWindow* CreateModeWindow(std::int16_t kind, const WindowSource& source = {});
// True when no slot of the kind holds an open window.
bool NoWindowOfModeOpen(std::int16_t kind);

// Called by a window's close code: frees its slot, lowers gOpenWindowCount and derives the slot
// count again; when it was the active window or the last open graph window the active kind and
// slot become -1. Returns true when no graph window is left open.
bool ReleaseWindowSlot(std::int16_t kind, std::int16_t slot);

// The instance array of a kind (gAnalysisWindows ... gDiodeArrayWindows), 1-based.
std::vector<graph::GraphWindow*>& WindowsOfMode(std::int16_t kind);
bool WindowSlotInUse(std::int16_t kind, std::int16_t slot);
// The open windows of a kind with their slots, lowest slot first.
std::vector<std::pair<std::int16_t, graph::GraphWindow*>> OpenWindowsOfMode(std::int16_t kind);
// The window in a slot, or null.
graph::GraphWindow* WindowAt(std::int16_t kind, std::int16_t slot);

// Empty registry: 5 free slots per kind, no window, no active window. Factories stay.
void ResetWindowRegistry();

}  // namespace graph
