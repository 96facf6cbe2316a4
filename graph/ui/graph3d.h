#pragma once
// The 3-D graph of the analysis and diode-array windows (CWGraph3D1): a data set of values by
// time and wavelength, shown either as a surface (Qt DataVisualization, which needs OpenGL) or
// as a colour map (QCustomPlot). The surface is created only when a usable OpenGL context exists
// on this display; without one (the offscreen platform, a display without GL) the colour map
// stands in for it.
//
// Axes: 1 time, 2 wavelength, 3 value. Each keeps its minimum, maximum, caption, automatic tick
// division and major tick interval exactly as given; the display shows them as well as it can.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <span>
#include <vector>

class QCustomPlot;
class QImage;

namespace graph {

class Graph3D : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTimeAxis = 1;
  static constexpr int kWavelengthAxis = 2;
  static constexpr int kValueAxis = 3;

  enum class View { Surface, ColorMap };

  explicit Graph3D(QWidget* parent = nullptr);
  ~Graph3D() override;

  // True when OpenGL works here: never on the offscreen platform nor before the application
  // object exists; otherwise a context is created and made current once, and the answer kept.
  static bool surfaceAvailable();

  // The surface (when available) or the colour map. The surface itself is made the first time
  // the graph is visible with data in the surface view.
  void setView(View view);
  View view() const;
  bool showsSurface() const;
  // The surface (and with it OpenGL) exists.
  bool surfaceCreated() const;

  // values[w * times.size() + t] is the value at wavelength w and time t; both axes ascending.
  // A set whose matrix does not match its axes is refused (false) and the graph is emptied.
  // The matrix is read, not kept: the graph holds its axes, its display and its value range.
  bool setData(const std::vector<double>& times, const std::vector<double>& wavelengths,
               std::span<const double> values);
  void clearData();
  bool hasData() const;

  void setAxisMinimum(int axis, double min);
  void setAxisMaximum(int axis, double max);
  double axisMinimum(int axis) const;
  double axisMaximum(int axis) const;
  void setAxisCaption(int axis, const QString& caption);
  QString axisCaption(int axis) const;
  void setAxisAutoTickDivision(int axis, bool on);
  bool axisAutoTickDivision(int axis) const;
  void setAxisMajorTickInterval(int axis, double step);
  double axisMajorTickInterval(int axis) const;
  // The axis set once to the extent of the data (the finite values for the value axis);
  // nothing without data.
  void autoScaleAxis(int axis);

  // Camera of the surface, in degrees; kept for the colour map, which has no camera.
  void setViewAngles(double horizontal, double vertical);
  double horizontalViewAngle() const;
  double verticalViewAngle() const;

  // The default view: zoom back to 100 % and both angles 50 degrees.
  void resetView();

  // Surface drawn filled (true) or as a wire frame; the colour map has one form only.
  void setFilledStyle(bool filled);
  bool filledStyle() const;

  // Widget position of a data point on the colour map (tests click there).
  QPoint colorMapPosition(double time, double wavelength) const;
  // Where the colour map's time axis draws its numbers and caption, in widget coordinates.
  QRect colorMapTimeAxisArea() const;

  // The surface's window container, null while the colour map is shown.
  QWidget* surfaceContainer() const;
  // The surface drawn into an image (empty without the surface).
  QImage renderSurface(const QSize& size);
  // The colour map's plot (graph code only), and the same as a widget.
  QCustomPlot* colorMapPlot() const;
  QWidget* colorMapWidget() const;

 protected:
  void showEvent(QShowEvent* event) override;

 signals:
  // A point picked with a mouse button (Qt::MouseButton value; 1 the left one) and the point under
  // the mouse, in data coordinates: on the surface its selected point, on the colour map the
  // position under the pointer.
  void mouseDown(int button, double time, double wavelength, double value);
  void mouseMove(double time, double wavelength, double value);

 private:
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace graph
