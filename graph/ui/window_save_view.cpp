/*
 * Answers a save's questions from the window itself, reading title and axis range at each call, so
 * the answers follow the window's current state.
 */
#include "graph/ui/window_save_view.h"

#include "graph/recent_files_menu.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_window_base.h"
#include "platform/text_codec.h"

namespace graph {

std::string WindowSaveView::saveCaption() const {
  return platform::ToCp1252(base_.windowTitle());
}

data::AxisRange WindowSaveView::displayedRange() {
  data::AxisRange range;
  ReadAxisRange(range, *base_.CWGraph1);
  return range;
}

RecentFilesMenuHost* WindowSaveView::saveRecentMenu() {
  // Null when the window's class is not a RecentFilesMenuHost.
  return dynamic_cast<RecentFilesMenuHost*>(&base_);
}

QObject* WindowSaveView::saveCallerObject() {
  return &base_;
}

}  // namespace graph
