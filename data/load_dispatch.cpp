// The least load road: a "Load File" goes to a new analysis window, which reads the load list
// in its own load code; the other commands do nothing.

#include "data/load_dispatch.h"

#include "app/app_state.h"
#include "app/window_registry.h"

namespace data {

void DispatchLoadCommand(const std::string& command, const std::string&, std::int16_t, QObject*,
                         std::int16_t& newWindow) {
  if (command != "Load File") return;
  newWindow = -1;
  app::OpenModeWindow(graph::kAnalysisWindow);
}

}  // namespace data
