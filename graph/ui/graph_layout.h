#pragma once
// Placing a graph window's controls at every resize: the control panel at the left, the 2-D
// graph to its right and, around the graph, the axis limit boxes with their step and shift
// buttons, the overview bar and the value panels of the vertical marker lines. Also the drag of
// the analysis window's control panel.
//
// Besides the GraphWindowBase members, the layout reaches by name, where the window has them:
// the legend panel "Framefile", the overview bar "ScrollPanel" (overview flag) and the value
// panels "PanelVert_0" .. "PanelVert_4" (VertLinesShown).

#include <QObject>
#include <QPoint>
#include <cstdint>

#include "platform/units.h"

class QRubberBand;
class QWidget;

namespace graph {

class GraphWidget;
class GraphWindowBase;

// The outer-size thresholds of a graph window, 2500, 3500 and 7000 twips, in pixels.
inline constexpr double kMinWindowSize = 2500.0 / platform::kTwipsPerPixel;
inline constexpr double kPanelMinHeight = 3500.0 / platform::kTwipsPerPixel;
inline constexpr double kPanelMinWidth = 7000.0 / platform::kTwipsPerPixel;

// Lays the window out. graph is its CWGraph1, residual the analysis window's residual graph
// (null for the others); PanelWidth receives the left edge of the graph area. With ResidualSlot
// above 0 the residual graph takes the top fifth of the graph area; with VertLinesShown the
// window's UpdateVertLines is called; the overview flag places ScrollPanel.
void LayoutGraphWindow(GraphWidget& graph, GraphWidget* residual, GraphWindowBase& window,
                       std::int16_t& PanelWidth, std::int16_t VertLinesShown,
                       std::int16_t ResidualSlot, std::int16_t overview);

// Drag states of the windowing toolkit.
inline constexpr int kDragEnter = 0;
inline constexpr int kDragLeave = 1;
inline constexpr int kDragOver = 2;

// The dragged panel dropped at (X, Y) in the window's client pixels, less the grab offset; the
// control panel, the axis boxes and the step and shift buttons are enabled again. The panel is
// kept where at least its top-left corner can still be reached.
void DropControlPanel(QWidget& panel, float X, float Y, float grabX, float grabY,
                      GraphWindowBase& window);
// A drag that leaves the window (state kDragLeave) ends with a drop at (X, Y); other states do
// nothing here.
void EndControlPanelDrag(QWidget& panel, float X, float Y, int state, float grabX, float grabY,
                         GraphWindowBase& window);

// Lets the user drag a control panel with the left mouse button, pressed on the panel itself
// (not on one of its buttons). While the drag lasts an outline follows the mouse and the axis
// boxes and buttons are disabled; releasing the button drops the panel there, leaving the
// window drops it where the mouse left. The window learns of the drop through dropped().
class ControlPanelDrag : public QObject {
  Q_OBJECT
 public:
  // The grab offset stays 0, so the panel's top-left corner lands on the drop point.
  ControlPanelDrag(QWidget& panel, GraphWindowBase& window);
  ~ControlPanelDrag() override;

  bool dragging() const { return dragging_; }
  float grabX = 0;
  float grabY = 0;

 signals:
  void started();
  void dropped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(const QPoint& at, int state);

  QWidget& panel_;
  GraphWindowBase& window_;
  QRubberBand* outline_ = nullptr;
  bool dragging_ = false;
};

}  // namespace graph
