#pragma once
// The 2-D graph of every graph window: numbered plots, numbered cursors and two axes, as the
// graph routines use them. Plot and cursor numbers start at 1; colours are 24-bit values
// R + 256 G + 65536 B. Mouse events come in axis units.
//
// Style codes:
//   line style   0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot
//   point style  0 none, 2 small dot, 14 circle, 16 solid dot, 22 square (other codes: dot)
//   crosshair    0 none, 2 vertical line, 6 horizontal line, 8 both lines
//   snap mode    0 floating, 1 snaps to the nearest data point of the visible plots
//   track mode   1 normal (mouse events), 6 rubber-band zoom (the graph narrows its axes)
// Mouse buttons: 1 left, 2 right, 4 middle. Shift state bits: 1 Shift, 2 Ctrl, 4 Alt.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ui/drawn_data.h"

class QCustomPlot;
class QPixmap;

namespace graph {

class GraphWidgetPrivate;

class GraphWidget : public QWidget, public core::DrawnData {
  Q_OBJECT
 public:
  static constexpr int kXAxis = 1;
  static constexpr int kYAxis = 2;
  static constexpr int kTrackNormal = 1;
  static constexpr int kTrackZoom = 6;

  explicit GraphWidget(QWidget* parent = nullptr);
  ~GraphWidget() override;

  // --- Whole graph ---------------------------------------------------------------------------
  void setPlotAreaColor(std::int32_t color);
  std::int32_t plotAreaColor() const;
  void setFrameColor(std::int32_t color);  // around the plot area
  std::int32_t frameColor() const;
  void setTrackMode(int mode);
  int trackMode() const;

  // --- Plots (numbers 1..plotCount) ----------------------------------------------------------
  int plotCount() const;
  void removeAllPlots();
  int addPlot();           // appended; returns its number. New plots are visible.
  void removePlot(int n);  // the plots after it move down by one
  bool hasPlot(int n) const;
  // A name that identifies the plot for as long as it exists, whatever its number.
  QString plotName(int n) const;

  void setPlotVisible(int n, bool visible);
  bool plotVisible(int n) const;
  void setPlotLineColor(int n, std::int32_t color);
  std::int32_t plotLineColor(int n) const;
  void setPlotLineStyle(int n, int style);
  int plotLineStyle(int n) const;
  void setPlotLineWidth(int n, int width);
  int plotLineWidth(int n) const;
  void setPlotPointStyle(int n, int style);
  int plotPointStyle(int n) const;
  void setPlotPointColor(int n, std::int32_t color);
  std::int32_t plotPointColor(int n) const;
  // Every point drawn down to the base value (clipped to the plot area) in the fill colour.
  void setPlotBaseValue(int n, double base);
  double plotBaseValue(int n) const;
  void setPlotFillToBase(int n, bool on);
  bool plotFillToBase(int n) const;
  void setPlotFillColor(int n, std::int32_t color);
  std::int32_t plotFillColor(int n) const;

  void clearPlot(int n);
  // Replaces the plot's data by count pairs (x[j], y[j]), j = 0..count-1, in the given order.
  void plotXY(int n, const double* x, const double* y, int count);
  // The same from 1-based arrays, samples first..last (clipped to the arrays).
  void plotXY(int n, const std::vector<double>& X, const std::vector<double>& Y, std::int32_t first,
              std::int32_t last);
  int plotPointCount(int n) const;
  double plotX(int n, int i) const;  // i from 1
  double plotY(int n, int i) const;

  // --- Cursors (numbers 1..cursorCount) ------------------------------------------------------
  int cursorCount() const;
  void removeAllCursors();
  int addCursor();  // visible, enabled, floating, at (0, 0)

  void setCursorCrosshairStyle(int n, int style);
  int cursorCrosshairStyle(int n) const;
  void setCursorPointStyle(int n, int style);
  int cursorPointStyle(int n) const;
  void setCursorSnapMode(int n, int mode);
  int cursorSnapMode(int n) const;
  void setCursorColor(int n, std::int32_t color);
  std::int32_t cursorColor(int n) const;
  void setCursorVisible(int n, bool visible);
  bool cursorVisible(int n) const;
  void setCursorEnabled(int n, bool enabled);
  bool cursorEnabled(int n) const;
  double cursorX(int n) const;
  double cursorY(int n) const;
  // Moves the cursor; in snap mode 1 it lands on the data point nearest (x, y) on screen.
  void moveCursorTo(int n, double x, double y);
  // Plot the cursor is snapped to, 0 when floating; and the sample (from 1) it sits on.
  int cursorSnappedPlot(int n) const;
  int cursorSnappedPoint(int n) const;

  // --- Axes (kXAxis, kYAxis) -----------------------------------------------------------------
  // Limits are kept exactly as given (a reversed or empty pair included); the display shows
  // them as well as it can.
  void setAxisRange(int axis, double min, double max);
  void setAxisMinimum(int axis, double min);
  void setAxisMaximum(int axis, double max);
  double axisMinimum(int axis) const;
  double axisMaximum(int axis) const;
  void setAxisLog(int axis, bool log);
  bool axisLog(int axis) const;
  void setAxisAutoTickDivision(int axis, bool on);
  bool axisAutoTickDivision(int axis) const;
  void setAxisMajorTickInterval(int axis, double step);
  double axisMajorTickInterval(int axis) const;
  void setAxisCaption(int axis, const QString& caption);
  QString axisCaption(int axis) const;
  // Tick labels: ".####" up to 4 decimals, "e" exponent notation, "" the decimals the step needs.
  void setAxisLabelFormat(int axis, const QString& format);
  QString axisLabelFormat(int axis) const;
  void setAxisMajorGrid(int axis, bool on);
  bool axisMajorGrid(int axis) const;
  void setAxisGridColor(int axis, std::int32_t color);
  std::int32_t axisGridColor(int axis) const;
  void setAxisColor(int axis, std::int32_t color);
  std::int32_t axisColor(int axis) const;

  // The tick labels the axis showed at its last drawing, lowest first.
  QStringList axisTickLabels(int axis) const;

  // Makes this graph and `other` (placed at the same left and width, one above the other) keep
  // their plot areas' left and right edges together, so that an X value falls at the same
  // pixel column in both whatever their Y labels' widths.
  void shareXGeometry(GraphWidget& other);

  // Pixel position of an axis value inside this widget, and back (tests, overlays).
  double axisToPixel(int axis, double value) const;
  double pixelToAxis(int axis, double pixel) const;
  // The highest point (global y) of the visible plots' data between the global x `left` and
  // `right`, data beyond the plot area at its edge.
  std::optional<int> drawnTop(int left, int right) const override;

  // --- Drawing -------------------------------------------------------------------------------
  // Changes redraw at the next turn of the event loop; replotNow draws at once.
  void replotNow();
  QPixmap toPixmap(int width = 0, int height = 0);
  // The underlying plot, for printing and image copies inside the graph code only.
  QCustomPlot* customPlot() const;

 signals:
  // Presses and moves in normal track mode. Plot and cursor indexes count from 0.
  void plotAreaMouseDown(int button, int shift, double x, double y);
  void plotAreaMouseMove(int button, int shift, double x, double y);
  void plotMouseDown(int button, int shift, double x, double y, int plotIndex, int pointIndex);
  void plotMouseMove(int button, int shift, double x, double y, int plotIndex, int pointIndex);
  void cursorMouseDown(int button, int shift, double x, double y, int cursorIndex);
  void cursorMouseMove(int button, int shift, double x, double y, int cursorIndex);
  // The rubber band narrowed the axes (zoom track mode).
  void zoomed();

 private:
  friend class GraphWidgetPrivate;
  std::unique_ptr<GraphWidgetPrivate> d_;
};

}  // namespace graph
