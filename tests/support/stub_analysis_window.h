#pragma once
// The analysis window's commands doing nothing, alone or on a window without widgets; a test
// overrides the command it watches.
#include <cstdint>
#include <string>
#include <vector>

#include "graph/analysis_window.h"
#include "graph/graph_window.h"

namespace fxtest {

class StubAnalysisCommands : public graph::AnalysisWindow {
 public:
  void bVertLines() override {}
  void UpdateVertLines(std::int16_t, graph::GraphWidget*) override {}
  std::string GetUnitX() override { return {}; }
  void LoadExternal(const data::FileSelection&) override {}
  void AddExternal(const data::FileSelection&) override {}
  bool GetExportParam(std::vector<double>&, std::vector<double>&, std::int32_t&) override {
    return false;
  }
  void SetFitCommandEnabled(const std::string&, bool) override {}
};

class StubAnalysisWindow : public graph::GraphWindow, public StubAnalysisCommands {
 public:
  std::int16_t windowMode() const override { return graph::kAnalysisWindow; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
};

}  // namespace fxtest
