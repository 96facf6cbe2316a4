#include "graph/ui/graph_window_init.h"

#include <QFrame>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <cmath>

#include "core/app_state.h"
#include "graph/axis_ticks.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/mdi_window_state.h"
#include "graph/window_events.h"
#include "platform/ui/colors.h"

namespace graph {

namespace {

constexpr int kCursorCount = 8;
constexpr int kMeasuringCursor = 8;

void SetBackColor(QWidget* w, const QColor& color) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, color);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

void SetupFixedPlots(GraphWidget& graph) {
  graph.removeAllPlots();
  for (int n = 1; n <= kMarkerPlot; ++n) {
    graph.addPlot();
    graph.setPlotVisible(n, false);
  }
  for (int n : {kBaseLinePlot, kReferencePlot}) {
    graph.setPlotLineColor(n, gBaseLineColor);
    graph.setPlotLineStyle(n, 5);
  }
  graph.setPlotPointColor(kMarkerPlot, 255);
  graph.setPlotLineStyle(kMarkerPlot, 0);
  graph.setPlotPointStyle(kMarkerPlot, 2);
  graph.setPlotBaseValue(kMarkerPlot, -1e10);
  graph.setPlotFillToBase(kMarkerPlot, true);
  graph.setPlotFillColor(kMarkerPlot, 255);
}

void SetupCursors(GraphWidget& graph) {
  graph.removeAllCursors();
  for (int n = 1; n <= kCursorCount; ++n) {
    graph.addCursor();
    graph.setCursorVisible(n, false);
    graph.setCursorEnabled(n, false);
    graph.setCursorSnapMode(n, 0);
    graph.setCursorColor(n, gCursorColor);
    graph.setCursorPointStyle(n, 0);
    graph.setCursorCrosshairStyle(n, n == 7 ? 6 : (n == kMeasuringCursor ? 8 : 2));
  }
  for (int n : {6, 7, 8}) graph.moveCursorTo(n, 0, 0);
  graph.setCursorPointStyle(kMeasuringCursor, 14);
}

}  // namespace

QString GraphWindowCaption(int mode, int n) {
  const QString number = QString::number(n);
  switch (mode) {
    case kAnalysisWindow:
      return QStringLiteral("Analyse ") + number;
    case kGlobalModeWindow:
      return QStringLiteral("Global mode") + number;
    case kKineticsWindow:
      return QStringLiteral("Acquire Kinetics ") + number;
    case kSpectraWindow:
      return QStringLiteral("Acquire Spectra ") + number;
    case kChartWindow:
      return QStringLiteral("Chart Recorder ") + number;
    default:
      return QString();
  }
}

void InitGraphWindow(GraphWindowBase& window, GraphWidget* residual, float& firstX, float& lastX) {
  GraphWindowState& s = window.state();
  GraphWidget& graph = *window.CWGraph1;
  const int mode = window.windowMode();

  // The instance slot reserved by the registry.
  if (mode >= 1 && mode <= 6) s.WindowIndex = core::gNewWindowIndex[static_cast<size_t>(mode)];

  // Caption.
  const QString caption = GraphWindowCaption(mode, s.WindowIndex);
  if (!caption.isEmpty()) window.setWindowTitle(caption);

  // The empty display's X range.
  if (firstX == lastX) {
    firstX = 0;
    lastX = 1;
  }
  s.Current.XMin = firstX;
  s.Current.XMax = lastX;

  // The graph right of the control panel.
  s.PanelWidth = static_cast<std::int16_t>(window.ControlPanel->width());
  graph.setGeometry(s.PanelWidth, 0, window.width() - s.PanelWidth, window.height());

  // Plot area and tracking.
  graph.setPlotAreaColor(gPlotAreaColor);
  graph.setTrackMode(GraphWidget::kTrackNormal);
  graph.setAxisLabelFormat(GraphWidget::kYAxis, QStringLiteral(".####"));

  // Fixed plots and cursors.
  SetupFixedPlots(graph);
  SetupCursors(graph);

  // The residual graph of the analysis window.
  if (residual) {
    residual->removeAllPlots();
    residual->addPlot();
    residual->addPlot();
    residual->setPlotAreaColor(gPlotAreaColor);
    residual->setFrameColor(gGraphColor);
  }

  // Main window: scale ribbons, pointer mode, Save +, read-outs.
  Controls().setButtonsEnabled(
      {MainButton::ScaleX, MainButton::ScaleY, MainButton::ScaleXY, MainButton::ScaleAllX,
       MainButton::ScaleAllY, MainButton::ScaleAllXY, MainButton::MouseCursor},
      true);
  Controls().setButtonChecked(MainButton::MouseCursor, false);
  Controls().setButtonEnabled(MainButton::SavePlus, true);
  core::gOpenWindowCount += 1;
  for (MainPanel readout :
       {MainPanel::CoordX, MainPanel::CoordY, MainPanel::ZoomCoordX, MainPanel::ZoomCoordY}) {
    Controls().setPanelVisible(readout, true);
  }

  // Tool tips of the limit boxes.
  window.TextXmin->setToolTip(QStringLiteral("Enter minimum and hit return"));
  window.TextYmin->setToolTip(QStringLiteral("Enter minimum and hit return"));
  window.TextXmax->setToolTip(QStringLiteral("Enter maximum and hit return"));
  window.TextYmax->setToolTip(QStringLiteral("Enter maximum and hit return"));

  // Colours of the window, the graph frame and the axis frames.
  SetBackColor(&window, window.ControlPanel->palette().color(QPalette::Window));
  graph.setFrameColor(gGraphColor);
  SetBackColor(window.Frameleft, platform::BgrToQColor(gGraphColor));
  SetBackColor(window.Framebottom, platform::BgrToQColor(gGraphColor));

  s.CursorIndex = 1;

  // Y limits, then rounded tick steps for both axes; the X limits stay as they are.
  graph.setAxisRange(GraphWidget::kYAxis, s.Current.YMin, s.Current.YMax);
  // A window created without a Y range keeps the graph's own; its ticks follow what is shown.
  s.Current.YMin = graph.axisMinimum(GraphWidget::kYAxis);
  s.Current.YMax = graph.axisMaximum(GraphWidget::kYAxis);
  const double xStep =
      ComputeAxisTicks(s.Current.XMax, s.Current.XMin, graph.axisLog(GraphWidget::kXAxis));
  graph.setAxisAutoTickDivision(GraphWidget::kXAxis, false);
  graph.setAxisMajorTickInterval(GraphWidget::kXAxis, xStep);
  const double yStep =
      ComputeAxisTicks(s.Current.YMax, s.Current.YMin, graph.axisLog(GraphWidget::kYAxis));
  graph.setAxisAutoTickDivision(GraphWidget::kYAxis, false);
  graph.setAxisMajorTickInterval(GraphWidget::kYAxis, yStep);
  graph.setAxisColor(GraphWidget::kXAxis, 0);
  graph.setAxisColor(GraphWidget::kYAxis, 0);

  // Every slot free.
  for (int k = 1; k <= data::kMaxSlots; ++k) s.Plots.Slot[k].FileName.clear();

  // Device menu and Zoom ribbon (the acquisition windows then prepare their instrument).
  emit WindowSignals().deviceMenusNeeded(window);
  Controls().setButtonEnabled(MainButton::Zoom, true);

  // Maximised: the first layout follows from the resize.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    ShowMaximisedInArea(sub);
  } else {
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  }
}

}  // namespace graph
