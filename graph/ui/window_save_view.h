#pragma once
// What every graph window tells the save roads the same way: its title for messages, the range
// its graph shows, itself as the dialogs' caller, and its File menu's recent files where it has
// them. A window's view adds its traces and what a save gives back to it.

#include <string>
#include <utility>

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

// A window's view over a copy of its traces (SavedSlotsReturn): a save gives back what it
// changed when the legend is rebuilt and when the view goes.
class SlotCopySaveView : public WindowSaveView {
 public:
  SlotCopySaveView(GraphWindowBase& window, data::PlotSet& stored, data::PlotSet copy)
      : WindowSaveView(window), saved_(stored, std::move(copy)) {}
  ~SlotCopySaveView() override { saved_.giveBack(); }

  data::PlotSet& saveTraces() override { return saved_.copy(); }
  void refreshSavedLegend() override {
    saved_.giveBack();
    showSavedNames();
  }

 protected:
  // Shows the names the save gave back. Unset: nothing to show.
  virtual void showSavedNames() {}

 private:
  SavedSlotsReturn saved_;
};

}  // namespace graph
