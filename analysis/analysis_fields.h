#pragma once
// The fields of one analysis window besides those every graph window keeps
// (graph::GraphWindowState: the traces Plots, the displayed range Current and the previous one
// Previous, the cursor sample CursorIndex, the vertical-line mode VertLinesShown, the slot of a
// shown fit curve ResidualSlot, and View3D). Grouped by the work that owns them; a group that
// later work fills is declared here with its start values.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/trace_processing.h"
#include "data/data3d.h"
#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "graph/trace_markers.h"

namespace analysis {

// One of the five vertical lines: X in display units; EdgeState 0 free, 1 at the left end,
// 2 at the right end of the displayed range.
struct VertLine {
  double X = 0;
  std::int16_t EdgeState = 0;
};

struct AnalysisFields {
  // --- Markers ------------------------------------------------------------------------------
  // Per slot 1..10 the samples its markers sit on (MarkerIndex(k) is SlotMarkers[k].MarkerIndex);
  // the markers themselves stay with the slot (data::DataSet::Markers, file units).
  std::array<graph::MarkerPoints, data::kMaxSlots + 1> SlotMarkers;
  // Markers common to the traces of a multi-column file (Count = SharedMarkerCount).
  data::MarkerList SharedMarkers;
  // The markers drawn on the active trace as graph plot 3 (MarkerPlotX, MarkerPlotY and
  // MarkerPlotIndex).
  graph::MarkerPoints MarkerPlot;
  std::int16_t SelectedMarker = 0;

  // --- Removed plot (Undo of Erase, undo of a smoothing) -------------------------------------
  data::RemovedPlot RemovedPlot;
  std::vector<std::int32_t> RemovedMarkerIndex = std::vector<std::int32_t>(1, 0);

  // --- Display state --------------------------------------------------------------------------
  std::int16_t GridOn = 0;
  std::int16_t ZeroAxisOn = 0;
  std::int16_t FullNameView = 0;
  std::int16_t OverviewDragging = 0;
  float OverviewDragOffset = 0;
  float PanelDragX = 0;
  float PanelDragY = 0;
  std::int16_t SwallowKeyPress = 0;  // Ctrl was down at the last key: drop the next character
  std::int16_t FirstActivation = 0;  // -1 until the first activation has run
  // Zoom-area state handed to the save roads; this window never sets ZoomAreaFlag.
  std::int16_t ZoomAreaFlag = 0;
  std::int16_t SaveZoomArea = 0;
  data::AxisRange SaveZoomRange;

  // --- Vertical lines --------------------------------------------------------------------------
  std::array<VertLine, 5> VertLines{};
  std::int16_t SelectedVertLine = -1;

  // --- Base line -----------------------------------------------------------------------------
  std::array<float, 3> BaselineSlope{};   // 1..2
  std::array<float, 3> BaselineOffset{};  // 1..2
  float BaselineSquareError = -1;
  std::int32_t BaselineFirstIndex = -1;
  std::int32_t BaselineLastIndex = -1;
  std::array<std::int16_t, 3> BaselineShown{};  // 1..2
  // Per slot the line subtracted from it (BaselineSubtracted, SubtractedCount).
  SubtractedLines Subtracted;
  std::int16_t BaselineComputed = 0;

  // --- Smoothing --------------------------------------------------------------------------------
  SmoothingUndo Smoothing;

  // --- Fit display ------------------------------------------------------------------------------
  std::int32_t FitFirstIndex = 0;
  std::int32_t FitLastIndex = 0;
  std::int16_t FittedSlot = 0;
  std::int16_t FitExpCount = 0;
  std::array<float, 11> FitAmplitude{};  // 1..10
  std::array<float, 11> FitRate{};       // 1..10
  std::vector<double> ResidualX = std::vector<double>(1, 0.0);
  std::vector<double> ResidualY = std::vector<double>(1, 0.0);
  double ResidualMin = 0;
  double ResidualMax = 0;
  std::int16_t ResidualFirst = 1;

  // --- 3-D data set ---------------------------------------------------------------------------
  std::int16_t Is3D = 0;     // 1 while the window holds a data set instead of traces
  data::Data3D Data;         // Wavelengths, Times, the matrix and Header3D (Data.Header)
  std::string FileName3D;    // empty when the set came from another window
  std::int16_t Saved3D = 0;  // -1 while the set is in a file
  float SliceTime = 0;
  float SliceWavelength = 0;
  std::int32_t SliceTimeIndex = 0;
  std::int32_t SliceWavelengthIndex = 0;
  std::int32_t SliceTimeEndIndex = 0;
  std::int32_t SliceWavelengthEndIndex = 0;
};

}  // namespace analysis
