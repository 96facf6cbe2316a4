#pragma once
// The 3-D view of the analysis and diode-array windows: the 3-D graph CWGraph3D1 over the 2-D
// graph's rectangle, and the controls that view adds (second-axis boxes, axis names, rotation
// buttons, default view, value-axis fit), laid out around the graph after the 2-D layout.
//
// Names as the shared code reaches them: CWGraph3D1, Commanddefault, textY3dmin, textY3dmax,
// labelX, labelY, Xrot_1, Xrot_2, yrot_1, yrot_2, Zscale.

#include <QObject>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace graph {

class Graph3D;
class GraphWindowBase;

struct View3DControls {
  Graph3D* CWGraph3D1 = nullptr;
  QPushButton* Commanddefault = nullptr;
  QLineEdit* textY3dmin = nullptr;
  QLineEdit* textY3dmax = nullptr;
  QLabel* labelX = nullptr;
  QLabel* labelY = nullptr;
  std::array<QToolButton*, 3> Xrot{};  // 1 and 2
  std::array<QToolButton*, 3> yrot{};
  QToolButton* Zscale = nullptr;
};

// Builds the 3-D graph and the controls on the window, all hidden. While the window's View3D
// is set, keys typed into its six limit boxes go to Apply3DAxisLimits instead of the 2-D axis
// routine, and Zscale fits the value axis (AutoScale3DZAxis). The rotation buttons and the
// default-view button are left to the window.
View3DControls Create3DViewControls(GraphWindowBase& window);

// The window's resize, after the 2-D layout: the 3-D graph takes the 2-D graph's rectangle;
// in the 3-D view of a maximised window it ends above the bottom row, the controls are placed
// around it and the step and shift buttons hidden; otherwise the 3-D controls are hidden.
void Layout3DView(GraphWindowBase& window, const View3DControls& controls, std::int16_t view3D);

}  // namespace graph
