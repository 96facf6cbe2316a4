/*
 * Holds the one WindowEvents object, built at the first call.
 */
#include "graph/window_events.h"

namespace graph {

WindowEvents& WindowSignals() {
  static WindowEvents events;
  return events;
}

}  // namespace graph
