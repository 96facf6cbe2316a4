#pragma once
// The overview bar of the analysis and chart-recorder windows (ScrollPanel across the top of
// the graph) and the file size labels of their control panel, shown by their DisplayInfo box.
//
// The track ScrollLabel sits at the left of ScrollPanel, so positions along the track and along
// the panel are the same; ScrollRect and ScrollLine1 let the mouse through to the track.

#include <QObject>
#include <cstdint>

#include "data/plot_set.h"

class QCheckBox;
class QFrame;
class QLabel;
class QWidget;

namespace graph {

class GraphWidget;
class GraphWindow;

struct OverviewBarControls {
  QFrame* ScrollPanel = nullptr;
  QLabel* ScrollLabel = nullptr;
  QFrame* ScrollRect = nullptr;
  QFrame* ScrollLine1 = nullptr;
  QCheckBox* DisplayInfo = nullptr;
  QLabel* FileBytes = nullptr;
  QLabel* FilePts = nullptr;
};

// Builds the bar on the window (hidden; the window's layout places ScrollPanel) and the check
// box "Dis&play" with the two labels in `infoParent` (the control panel), all named as above.
OverviewBarControls CreateOverviewBar(QWidget* window, QWidget* infoParent);

// The click of DisplayInfo: the bar only in a maximised window, the labels whenever checked;
// when checked the bar is redrawn and the labels filled. The focus goes to FalseText.
void ShowOverviewBar(bool checked, const OverviewBarControls& bar, GraphWindow& window);

// The window's resize: a maximised window sizes the track and its end line to the panel and
// shows the bar when DisplayInfo is checked; a restored window hides it; a minimised one keeps it.
void LayoutOverviewBar(QWidget* window, const OverviewBarControls& bar);

// Redraws the rectangle and the caption for the graph's X axis: rectangle in the active slot's
// trace colour; hidden with the caption when the active trace's span is empty.
void UpdateOverviewBar(const OverviewBarControls& bar, const data::PlotSet& set,
                       GraphWidget& graph);

// Mouse-move on the track while dragging: moves the rectangle to x - offset (when that is more
// than a pixel away) and the X axis with it, keeping the span, and refreshes the X limit boxes
// and the window's current range. The caller then calls the window's bChgeScale.
void DragOverviewBar(const OverviewBarControls& bar, float x, bool dragging, float offset,
                     GraphWindow& window);

void ShowFileSizeLabels(const OverviewBarControls& bar, const data::PlotSet& set);

// Caption of the track for the view xMin..xMax of the span first..last.
void ShowDisplayedPercent(double first, double last, double xMin, double xMax, QLabel* label);

// Mouse handling of the track for one window: a press on the rectangle starts a drag, each move
// drags the bar and calls the window's bChgeScale, the release ends it.
class OverviewBarDrag : public QObject {
 public:
  OverviewBarDrag(const OverviewBarControls& bar, GraphWindow& window);

  bool dragging() const { return dragging_ != 0; }
  float offset() const { return offset_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OverviewBarControls bar_;
  GraphWindow& window_;
  std::int16_t dragging_ = 0;
  float offset_ = 0;
};

}  // namespace graph
