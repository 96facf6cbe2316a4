#pragma once
// Binary trace files written for a test and loaded into a new analysis window as the user loads
// them (through the load command), so that a long one is a huge trace read from its file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ui/analysis_window.h"
#include "data/data_state.h"
#include "data/trace_file.h"
#include "graph/load_dispatch.h"
#include "graph/window_registry.h"
#include "test_paths.h"

namespace fxtest {

// A binary trace of these points, X in s (unless said) and Y in volts: of one step from the first
// X, or with an X per point (step 0).
inline void WriteBinaryTrace(const std::string& path, const std::vector<double>& x,
                             const std::vector<double>& y, float step = 0,
                             const std::string& xUnit = "s") {
  data::DataSetHeader h;
  h.XUnit = xUnit;
  h.YUnit = "Volts";
  data::TracePointWriter out;
  ASSERT_TRUE(out.open(path, data::kBinaryTraceFile, h, {}, static_cast<std::int32_t>(x.size()),
                       step, x.front(), step == 0)
                  .ok());
  for (std::size_t i = 0; i < x.size(); ++i) out.writePoint(x[i], y[i]);
  ASSERT_TRUE(out.commit().ok());
}

// The files `names` of `dir` (their data set for threeD) loaded through the load command into
// `into` in place of what it holds, else into a new analysis window: the window, or null.
inline analysis::Graph1* LoadInNewWindow(const TempDir& dir, const std::vector<std::string>& names,
                                         analysis::Graph1* into = nullptr, bool threeD = false) {
  data::gFilePath = dir.path().string();
  graph::DispatchLoadCommand(graph::kLoadFileCommand,
                             data::FileSelection{data::gFilePath, names, threeD}, into ? -1 : 0,
                             into, data::gLoadInNewWindow);
  const auto windows = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
  return windows.empty() ? nullptr : dynamic_cast<analysis::Graph1*>(windows.back().second);
}

}  // namespace fxtest
