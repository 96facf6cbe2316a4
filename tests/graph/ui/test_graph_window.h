#pragma once
// A graph window with nothing of its own: it records the calls that the shared routines make
// on it; and a stand-in main window.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <vector>

#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"

namespace fxtest {

class TestGraphWindow : public graph::GraphWindowBase {
 public:
  explicit TestGraphWindow(std::int16_t mode = graph::kAnalysisWindow, float firstX = 0,
                           float lastX = 1000)
      : GraphWindowBase(mode) {
    resize(900, 600);
    graph::InitGraphWindow(*this, nullptr, firstX, lastX);
    this->firstX = firstX;
    this->lastX = lastX;
  }

  void bChgeScale() override { scaleChanges.push_back({state().Previous, state().Current}); }

  struct ScaleChange {
    data::AxisRange previous, current;
  };
  std::vector<ScaleChange> scaleChanges;
  float firstX, lastX;
};

// The user drags the rubber band of the graph's zoom mode from (x1, y1) to (x2, y2), in axis
// units. False when the graph has no plot area to drag in.
inline bool DragZoomRectangle(graph::GraphWidget& g, double x1, double y1, double x2, double y2) {
  QWidget* area = g.findChild<QWidget*>("plotArea");
  if (!area) return false;
  const QPointF from(g.axisToPixel(graph::GraphWidget::kXAxis, x1),
                     g.axisToPixel(graph::GraphWidget::kYAxis, y1));
  const QPointF to(g.axisToPixel(graph::GraphWidget::kXAxis, x2),
                   g.axisToPixel(graph::GraphWidget::kYAxis, y2));
  QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &press);
  QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(area, &release);
  return true;
}

// A stand-in main window: the window the dialogs take as their parent, found through its MDI
// area as the program's, with the program's caption. Its ribbons and read-outs are the state in
// graph::Controls(), which tests read and press directly; what the windows ask of it otherwise
// (the voltmeter, the About box ...) it takes and ignores.
class FakeMainWindow : public QMainWindow {
 public:
  FakeMainWindow() {
    setObjectName("startMDI");
    setWindowTitle(" Fluxora V1.08");
    graph::Controls().setCaption(windowTitle());
    setCentralWidget(new QMdiArea);
    graph::MainWindowHooks& hooks = graph::gMainWindowHooks;
    // A test may put an area of its own in the centre.
    hooks.mdiArea = [this] { return findChild<QMdiArea*>(); };
    hooks.activateVoltmeter = [] {};
    hooks.deactivateVoltmeter = [] {};
    hooks.updateWaveLengths = [] {};
    hooks.focusMainWindow = [] {};
    hooks.setMillivoltCheck = [](std::int16_t) {};
    hooks.updateDeviceButton = [] {};
    hooks.showAboutBox = [](QWidget*) {};
  }
  ~FakeMainWindow() override { graph::gMainWindowHooks = {}; }
};

}  // namespace fxtest
