/*
 * Finds an object's window kind by dynamic_cast; a null pointer gives 0 too.
 */
#include "graph/graph_window.h"

#include <QObject>

namespace graph {

std::int16_t WindowKindOf(const QObject* object) {
  const auto* window = dynamic_cast<const GraphWindow*>(object);
  return window ? window->windowMode() : std::int16_t{0};
}

}  // namespace graph
