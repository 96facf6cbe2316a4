#pragma once
// What every graph window tells the save roads the same way: its title for messages, the range
// its graph shows, itself as the dialogs' caller, and its File menu's recent files where it has
// them. A window's view adds its traces and what a save gives back to it.

#include <string>

#include "graph/save_dispatch.h"

namespace graph {

class GraphWindowBase;

class WindowSaveView : public TraceSaveWindow {
 public:
  explicit WindowSaveView(GraphWindowBase& window) : base_(window) {}

  std::string saveCaption() const override;
  data::AxisRange displayedRange() override;
  RecentFilesMenuHost* saveRecentMenu() override;
  QObject* saveCallerObject() override;

 private:
  GraphWindowBase& base_;
};

}  // namespace graph
