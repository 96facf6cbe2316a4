#pragma once
// One simplex run as the fit windows make it: the locked parameters fixed at their start
// values, a start simplex of unit steps around the start vector, the run, and its lowest vertex.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fit/fit_records.h"
#include "fit/simplex_engine.h"

namespace fit {

struct FitRunResult {
  bool NoFreeParameters = false;   // every parameter locked: nothing was run
  std::vector<double> Params;      // by model parameter, 1-based: the lowest vertex
  std::vector<double> BestVertex;  // the lowest vertex in position order (locked values included)
  std::vector<std::int16_t> ParamIndex;  // position of each model parameter
  std::int16_t FreeCount = 0;
  std::int16_t ParamCount = 0;
  std::int16_t EvalCount = 0;
};

// Start and Locked are 1-based by model parameter (ParamCount of them).
FitRunResult RunFit(const FitData& Data, std::string_view Model, const std::vector<double>& Start,
                    const std::vector<bool>& Locked, const std::int16_t& StopRequest,
                    const SimplexDisplay& Display);

// Standard deviations of the last run by model parameter (1-based); false when none.
bool RunDeviations(const FitRunResult& Run, const FitData& Data, std::string_view Model,
                   std::vector<double>& ByParameter);

}  // namespace fit
