#pragma once
// The mouse and view handlers that the analysis and diode-array windows share on their 3-D
// graph: the rotation buttons step a view angle through the ring of NextViewAngle, the
// default-view button restores the default view, each with "Processing data" in the main
// window's status line while the graph redraws; a left click on the plot area chooses the slice
// of the kind the window's option asks for (time when `byTime` is set, else wavelength) and
// writes its coordinate into the window's slice box.

#include <QObject>
#include <cstdint>

class QAbstractButton;
class QLineEdit;

namespace graph {

class Graph3D;

class Slice3DController : public QObject {
 public:
  // The remembered slice of each kind; the window owns them.
  struct SliceFields {
    float* time = nullptr;
    float* wavelength = nullptr;
  };

  // graph: the window's 3-D graph; byTime: the option that chooses the time slice; at: the box
  // showing the chosen coordinate. parent owns the controller.
  Slice3DController(Graph3D& graph, QAbstractButton& byTime, QLineEdit& at, SliceFields slice,
                    QObject* parent);

  // Index 1 lowers the angle, 2 raises it; the current angle is rounded half to even first.
  void stepHorizontalAngle(int index);
  void stepVerticalAngle(int index);
  void restoreDefaultView();

  // A press on the plot area at (time, wavelength); only the left button (1) chooses a slice.
  void pick(int button, double time, double wavelength);

 private:
  Graph3D& graph_;
  QAbstractButton& byTime_;
  QLineEdit& at_;
  SliceFields slice_;
};

}  // namespace graph
