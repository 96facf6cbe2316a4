// The analysis window's scales: the follow-up of every range change, zoom and autoscale.

#include <QCheckBox>
#include <QLineEdit>

#include "analysis/ui/graph1.h"
#include "data/huge_trace.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/overview_bar.h"
#include "graph/ui/slot_plots.h"

namespace analysis {

// Brings whatever depends on the range up to date after Current has been changed. Previous must
// still hold the range from before, as the difference between the two decides what is done.
void Graph1::bChgeScale() {
  const data::AxisRange& now = state_.Current;
  const data::AxisRange& before = state_.Previous;
  const bool xChanged = now.XMin != before.XMin || now.XMax != before.XMax;
  const bool yChanged = now.YMin != before.YMin || now.YMax != before.YMax;
  // The comparison is exact, so calling this again with an unchanged range costs nothing and
  // leaves the focus alone.
  if (!xChanged && !yChanged) return;

  if (xChanged) {
    // Huge traces read the new X range again from their files.
    graph::GraphWidget& g = *CWGraph1;
    data::RereadHugeSlots(state_.Plots, g.axisLog(graph::GraphWidget::kXAxis), false, false, now,
                          before, [&g](int position, const data::DataSet& slot) {
                            // A slot that was read again is redrawn at its own plot position.
                            graph::DrawPlotAt(g, position, slot.X, slot.Y, slot.PointCount, true);
                          });
    if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
    // The overview is left alone while it is being dragged, and when it is not shown.
    if (Fields.OverviewDragging == 0 && Overview.DisplayInfo->isChecked())
      graph::UpdateOverviewBar(Overview, state_.Plots, *CWGraph1);
  }
  // Markers are refreshed for a change of either axis, unlike the steps above, which depend on X
  // alone.
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(0);
  FalseText->setFocus();
}

// Only turns the zoom mode on; ZoomOut is what passes Current and Previous on.
void Graph1::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

void Graph1::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

// The three ScaleAll methods act on the 2D graph whatever the view, while the button methods below
// look at View3D first.
void Graph1::ScaleAllX() {
  graph::AutoscaleAllX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph1::ScaleAllY() {
  graph::AutoscaleAllY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph1::ScaleAllXY() {
  graph::AutoscaleAllXY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

// In the 3D view X is the time axis and Y the wavelength axis, so each is scaled to that data. In
// 2D the active plot sets the range.
void Graph1::ScaleXButton() {
  if (state_.View3D != 0) {
    graph::Scale3DXAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Times, true);
  } else {
    graph::AutoscaleActiveX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

void Graph1::ScaleYButton() {
  if (state_.View3D != 0) {
    graph::Scale3DYAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Wavelengths, true);
  } else {
    graph::AutoscaleActiveY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

// In 3D the two axes are scaled one after the other, while in 2D one call handles both.
void Graph1::ScaleXY() {
  if (state_.View3D != 0) {
    graph::Scale3DXAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Times, true);
    graph::Scale3DYAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Wavelengths, true);
  } else {
    graph::AutoscaleActiveXY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

}  // namespace analysis
