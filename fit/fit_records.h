#pragma once
// The records in which a fit's data, start values and results are handed between the analysis
// window and the fit windows.

#include <array>
#include <cstdint>
#include <vector>

namespace fit {

// Fitted samples, 1-based (index 0 unused): X relative to Origin, Y divided by Scale. The
// objective multiplies residuals back by Scale, so sums of squares are in the trace's units.
// Data whose squares would overflow or vanish in those units (the largest value beyond what
// can be squared, or small enough that the sums fall below the simplex's tolerance and then
// underflow) keep their sums in units of SumScale, the data's largest value: residuals are
// divided by it, and a sum is shown multiplied by SumScale squared (SumOfSquaresText).
struct FitData {
  std::vector<double> X;
  std::vector<double> Y;
  std::int32_t PointCount = 0;
  double Scale = 1;     // the fit scale S of this data
  double Origin = 0;    // X origin subtracted from every X
  double SumScale = 0;  // 0: sums in the trace's units
};

// What the objective multiplies each residual (in units of Scale) by.
inline double ResidualFactor(const FitData& d) {
  return d.SumScale > 0 ? d.Scale / d.SumScale : d.Scale;
}

// A fit of the multi-exponential or the second-order model.
// "Exponential": Param 1 offset, 2 slope, 2i+1 amplitude and 2i+2 rate of exponential i (offset,
// slope and amplitudes in units of Scale). "Second Order": 1 slope, 2 offset, 3 c (units of
// Scale), 4 d.
struct ExpFitRecord : FitData {
  std::array<double, 15> Param{};  // 1..14
  std::int16_t ExpCount = 0;       // 0..6
  std::vector<double> Origins;     // 1..OriginCount: X before the range (unshifted), then origin
  std::int32_t OriginCount = 0;
};

}  // namespace fit
