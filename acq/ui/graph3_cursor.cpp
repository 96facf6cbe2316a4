// The measuring cursor, the shared graph keys and the Comments window of the kinetics window.
// The window works in pointer mode: a press on the graph finds no plot under a measuring
// cursor, so it only drops the second active curve.

#include "acq/ui/graph3.h"

namespace acq {

void Graph3::HandleGraphKeys(int KeyCode, int Shift) {}

void Graph3::PlaceCursor(int Button, double X, double Y, int CursorNumber) {}

void Graph3::MoveCursor(int Button, double X, double Y) {}

std::int16_t Graph3::FindCursorSample() {
  return 0;
}

void Graph3::ShowCursorReadout(double X, double Y) {}

void Graph3::ToggleComments() {}

}  // namespace acq
