#pragma once
// How every import hands its traces over: slots 1..n of graph::gPlotExchange, then a new
// analysis window, which takes the exchange while it loads.

#include <string>
#include <vector>

#include "data/data_set_header.h"

namespace io {

struct ImportedTrace {
  std::vector<double> X = std::vector<double>(1, 0.0);  // 1-based
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::int32_t PointCount = 0;
  std::string FileName;
  data::DataSetHeader Header;
};

// Empties the exchange (no header of an earlier transfer stays), then fills slots 1..n in
// order, SlotOrder 1..n and PlotCount n. At most ten traces are taken.
void PutInPlotExchange(std::vector<ImportedTrace> traces);

// Opens the new analysis window that takes the exchange.
void OpenImportWindow();

}  // namespace io
