// The measuring cursor, the shared graph keys and the Comments window of the kinetics window.
// The graph's presses work on the slots as stored; the keys and the Comments window on the
// curves of the view (in the averages view the average slots 5..8, whose active and second slot
// come back as channel numbers).

#include <QLineEdit>

#include "acq/ui/kinetics_window.h"
#include "graph/measuring_cursor.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/measuring_cursor.h"

namespace acq {

namespace {

constexpr int kAverageOffset = 4;

// The window has no vertical marker lines.
struct NoVertLines {
  std::int16_t selected = -1;
  graph::VertLinePositions x{};
};

bool IsGraphKey(int KeyCode) {
  return KeyCode == graph::kKeyLeft || KeyCode == graph::kKeyUp || KeyCode == graph::kKeyRight ||
         KeyCode == graph::kKeyDown || KeyCode == graph::kKeyDelete || KeyCode == 'W';
}

}  // namespace

void Graph3::HandleGraphKeys(int KeyCode, int Shift) {
  // Other keys do nothing in the shared handler: no copy of the curves for them.
  if (!IsGraphKey(KeyCode)) return;
  if (!averagesShown()) {
    graph::HandleGraphKeyDown(KeyCode, Shift, *this, state_.Plots);
    return;
  }
  data::PlotSet view = viewSlotSet();
  graph::HandleGraphKeyDown(KeyCode, Shift, *this, view);
  takeBackView(view);
}

void Graph3::PlaceCursor(int Button, double X, double Y, int CursorNumber) {
  NoVertLines lines;
  graph::PlaceCursorOrVertLine(*this, *CWGraph1, Button, X, Y, CursorNumber, 0, lines.selected,
                               lines.x, state_.ReferenceX, state_.ReferenceY);
}

void Graph3::MoveCursor(int Button, double X, double Y) {
  NoVertLines lines;
  graph::MoveCursorOrVertLine(*this, *CWGraph1, Button, X, Y, 0, lines.selected, lines.x,
                              state_.ReferenceX, state_.ReferenceY);
}

std::int16_t Graph3::FindCursorSample() {
  return graph::FindCursorSample(*CWGraph1, state_.CursorIndex, state_.Plots);
}

void Graph3::ShowCursorReadout(double X, double Y) {
  graph::ShowCursorReadout(X, Y, state_.ReferenceX, state_.ReferenceY);
}

void Graph3::ToggleComments() {
  const data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot + (set.ActiveSlot >= 1 && averagesShown() ? kAverageOffset : 0);
  graph::ToggleCommentsWindow(k, set.PlotCount, set, FalseText);
}

}  // namespace acq
