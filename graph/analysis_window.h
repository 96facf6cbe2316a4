#pragma once
// What the analysis window offers the main window, the shared graph routines, the file loading
// and the export and fit dialogs.
//
// Logic may include this header.

#include <cstdint>
#include <string>
#include <vector>

#include "data/file_selection.h"

namespace graph {

class GraphWidget;

class AnalysisWindow {
 public:
  virtual ~AnalysisWindow() = default;

  // The main window's vertical-lines ribbon, and the lines redrawn after a move or a layout.
  virtual void bVertLines() = 0;
  virtual void UpdateVertLines(std::int16_t Showvertlines, GraphWidget* graphid) = 0;
  // The X unit of the window's traces: a file is added only in the same unit.
  virtual std::string GetUnitX() = 0;
  // The loading dialog's Load and Add, of the files chosen.
  virtual void LoadExternal(const data::FileSelection& files) = 0;
  virtual void AddExternal(const data::FileSelection& files) = 0;
  // The active trace for an export: its X and Y (1-based) and its header's point count. False
  // when the window has no trace to give.
  virtual bool GetExportParam(std::vector<double>& x, std::vector<double>& y,
                              std::int32_t& numpts) = 0;
  // Enables or greys one fit command ("mSimplex", "mOrder2", "mSplx").
  virtual void SetFitCommandEnabled(const std::string& item, bool enabled) = 0;
};

}  // namespace graph
