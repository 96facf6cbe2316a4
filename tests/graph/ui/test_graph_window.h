#pragma once
// A graph window with nothing of its own: it records the calls that the shared routines make
// on it, and a stand-in main window offers the ribbons and read-outs that they reach by name.

#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <vector>

#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/graph_window_init.h"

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

// The main window's controls that the graph code reaches by name.
class FakeMainWindow : public QMainWindow {
 public:
  FakeMainWindow() {
    setObjectName("startMDI");
    setWindowTitle(" FXQTR V1.08");
    for (const char* name :
         {"Zoom", "bMouseCursor", "ScaleX", "ScaleY", "ScaleXY", "ScaleAllX", "ScaleAllY",
          "ScaleAllXY", "bSavePlus", "scanbutton", "bVertLines", "Checkvm"}) {
      auto* b = new QToolButton(this);
      b->setObjectName(name);
      b->setCheckable(true);
      b->setEnabled(false);
    }
    for (const char* name : {"CoordX", "CoordY", "ZoomCoordX", "ZoomCoordY"}) {
      auto* l = new QLabel(this);
      l->setObjectName(name);
      l->setVisible(false);
    }
  }
  QToolButton* button(const char* name) { return findChild<QToolButton*>(name); }
};

}  // namespace fxtest
