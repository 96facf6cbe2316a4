/*
 * Turns button presses and clicks on a 3-D graph into new view angles and a chosen slice. No angle
 * is kept here: a step reads both from the graph, moves one and sets the pair. The slice goes to
 * the window's own fields and its text box.
 */
#include "graph/ui/slice_3d_controller.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/data3d.h"
#include "graph/ui/graph3d.h"
#include "graph/window_events.h"

namespace graph {

namespace {

constexpr int kLeftButton = 1;
constexpr int kPickDigits = 4;

// "Processing data" in the main window's status line for as long as the graph redraws.
class ProcessingNotice {
 public:
  // Lives on the stack of a handler, so the message goes when the handler returns, after the graph
  // call.
  ProcessingNotice() { emit WindowSignals().statusMessageShown("Processing data"); }
  ~ProcessingNotice() { emit WindowSignals().statusMessageHidden(); }
  ProcessingNotice(const ProcessingNotice&) = delete;
  ProcessingNotice& operator=(const ProcessingNotice&) = delete;
};

double nextAngle(double angle, int index) {
  const auto whole = static_cast<std::int16_t>(core::RoundHalfEven(angle));
  return data::NextViewAngle(whole, static_cast<std::int16_t>(index));
}

}  // namespace

Slice3DController::Slice3DController(Graph3D& graph, QAbstractButton& byTime, QLineEdit& at,
                                     SliceFields slice, QObject* parent)
    : QObject(parent), graph_(graph), byTime_(byTime), at_(at), slice_(slice) {}

void Slice3DController::stepHorizontalAngle(int index) {
  ProcessingNotice notice;
  graph_.setViewAngles(nextAngle(graph_.horizontalViewAngle(), index), graph_.verticalViewAngle());
}

void Slice3DController::stepVerticalAngle(int index) {
  ProcessingNotice notice;
  graph_.setViewAngles(graph_.horizontalViewAngle(), nextAngle(graph_.verticalViewAngle(), index));
}

void Slice3DController::restoreDefaultView() {
  ProcessingNotice notice;
  graph_.resetView();
}

void Slice3DController::pick(int button, double time, double wavelength) {
  if (button != kLeftButton) return;
  const bool byTime = byTime_.isChecked();
  // The option is read at the press, so switching it affects the next pick. The field gets a
  // float, the box four significant digits; the pointer for the chosen kind must not be null.
  const double at = byTime ? time : wavelength;
  *(byTime ? slice_.time : slice_.wavelength) = static_cast<float>(at);
  at_.setText(QString::fromStdString(core::FormatSignificant(at, kPickDigits, false)));
}

}  // namespace graph
