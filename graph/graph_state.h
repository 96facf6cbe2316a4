#pragma once
// Module-level state of the graph-window framework shared by all graph windows.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/data3d.h"
#include "data/plot_set.h"

namespace graph {

// --- Graph colours (24-bit values R + 256 G + 65536 B) -------------------------------------
inline constexpr std::int32_t kDefaultPlotAreaColor = 7231054;
inline constexpr std::int32_t kDefaultGraphColor = 16769242;
inline constexpr std::array<std::int32_t, data::kMaxSlots + 1> kDefaultTraceColors = {
    0, 12189695, 8781696, 16760973, 255, 65535, 16776960, 16777215, 16711935, 52224, 12632319};
inline constexpr std::int32_t kDefaultBaseLineColor = 16777215;
inline constexpr std::int32_t kDefaultBlankColor = 12;
inline constexpr std::int32_t kDefaultGridColor = 16744576;
inline constexpr std::int32_t kVertLineColor = 255;

inline std::int32_t gPlotAreaColor = kDefaultPlotAreaColor;
inline std::int32_t gGraphColor = kDefaultGraphColor;
inline std::array<std::int32_t, data::kMaxSlots + 1> gTraceColors = kDefaultTraceColors;  // 1..10
inline std::int32_t gBaseLineColor = kDefaultBaseLineColor;
inline std::int32_t gBlankColor = kDefaultBlankColor;
inline std::int32_t gGridColor = kDefaultGridColor;
inline std::int32_t gCursorColor = 15790320;  // derived from gPlotAreaColor (UpdateCursorColor)

// --- Zoom mode -------------------------------------------------------------------------------
// False only while ZoomModeOff releases the main window's Zoom button, so that the button's own
// handler does not take the release for a user's ZoomOut.
inline std::int16_t gZoomClickEnabled = -1;

// --- Printing --------------------------------------------------------------------------------
// Print options (bits: 1 graph and comments, 2 the print dialog was cancelled, 4 colour); the
// last confirmed choice, for the run only.
inline std::int16_t gPrintOptions = 3;

// --- Plot exchange -------------------------------------------------------------------------
// The buffer through which traces leave a window for a new analysis window or for the save
// dialog: a PlotSet holding the traces in the units of their files (no milli factor, wavelengths
// not wavenumbers), with the markers the chart recorder hands over and the save dialog's choice.
// Empty (PlotCount 0) at start-up and between uses: a writer fills it and at once opens the
// window or dialog that reads it, which empties it again (ClearPlotExchange).
struct PlotExchange : data::PlotSet {
  std::vector<float> Markers = std::vector<float>(1, 0.0f);  // 1-based, file units
  std::int16_t MarkerCount = 0;
  std::array<std::int16_t, data::kMaxSlots + 1> Selected{};  // by legend position, -1 chosen
  std::int16_t SelectedCount = 0;
  // The 3-D data set a window hands to the analysis window it opens (with Save3D set): a copy
  // taken by the sender, none when it holds no data set.
  std::optional<data::Data3D> Set3D;
};
inline PlotExchange gPlotExchange;

// Empties the exchange buffer: no trace, names and headers empty, arrays released, no marker.
void ClearPlotExchange();

// Puts every value above back to its start-of-process value (tests).
void ResetGraphState();

}  // namespace graph
