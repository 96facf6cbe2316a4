#pragma once
// Values handed between the processing dialogs and the analysis window.

#include <cstdint>

namespace fit {

struct ProcessingParams {
  double MathA = 0;
  double MathB = 0;
  std::int16_t SmoothingPoints = 0;       // points of the moving average
  std::int16_t ReductionFactor = 0;       // source points per new point (linear resampling)
  std::int32_t ReductionSourceCount = 0;  // points of the trace to be resampled
  float StopTime = 0;                     // logarithmic resampling, s
  float DeadTime = 0;                     // s
  std::int16_t PointsPerDecade = 0;
  double CurrentOriginX = 0;  // translation: current and new origins
  double CurrentOriginY = 0;
  double NewOriginX = 0;
  double NewOriginY = 0;
};

}  // namespace fit
