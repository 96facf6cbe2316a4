/*
 * Writes the text shown for a fit and picks round bounds and steps for an axis. FitReport chooses
 * a layout from the model's name, then appends each parameter with its optional deviation, and the
 * X origin last. RoundAxisRange works apart from it: it settles the step first and derives the
 * bounds from that step.
 */
#include "fit/fit_report.h"

#include <cmath>

#include "core/numeric.h"

namespace fit {

namespace {

std::string V(double x) {
  return core::FormatSignificant(x, 4, true);
}

// Gives an empty string when there are no deviations, so callers append it unconditionally; an
// index past the vector's end reads as 0.
std::string Dev(const FitReportValues& v, std::size_t j) {
  if (v.DeviationCount <= 0) return {};
  const double d = j < v.Deviations.size() ? v.Deviations[j] : 0.0;
  return " (" + V(d) + ")";
}

double At(const std::vector<double>& a, std::size_t i) {
  return i < a.size() ? a[i] : 0.0;
}

}  // namespace

std::string FitReport(const FitReportValues& v) {
  std::string r;
  const std::string& m = v.Model;
  if (m == "Simplex" || m == "Pade-Laplace" || m == "e") {
    const int n = v.ExpCount;
    if (n == 1)
      r = "Exponential : a*x+b + c1*exp(-k1*x)";
    else if (n == 2)
      r = "Multi-exponential : a*x+b + c1*exp(-k1*x) + c2*exp(-k2*x)";
    else
      r = "Multi-exponential : a*x+b + c1*exp(-k1*x) + ... + c" + std::to_string(n) + "*exp(-k" +
          std::to_string(n) + "*x)";
    // Deviations go by model parameter: offset is 1 and slope 2, so a takes index 2 and b index 1;
    // c1 and k1 then take 3 and 4.
    r += "\r\na=" + V(v.Slope) + Dev(v, 2) + "  b=" + V(v.Offset) + Dev(v, 1);
    for (int i = 1; i <= n; ++i) {
      const auto u = static_cast<std::size_t>(i);
      r += "  c" + std::to_string(i) + "=" + V(At(v.Amplitude, u)) + Dev(v, 2 * u + 1) + "  k" +
           std::to_string(i) + "=" + V(At(v.Rate, u)) + Dev(v, 2 * u + 2);
      r += (i == 2 || i == 5) ? "\r\n" : "  ";
    }
  } else if (m == "Second Order" || m == "o") {
    r = "Second Order : a*x+b+c/(1+d*x)\r\n";
    const auto& o = v.Order2;
    if (v.DeviationCount <= 0) {
      r += "a=" + V(o[0]) + "  b=" + V(o[1]) + "\r\nc=" + V(o[2]) + "  d=" + V(o[3]);
    } else {
      // Here the slope is parameter 1 and the offset 2, the reverse of the exponentials.
      r += "a=" + V(o[0]) + Dev(v, 1) + "  " + "b=" + V(o[1]) + Dev(v, 2) + "\r\nc=" + V(o[2]) +
           Dev(v, 3) + "  " + "d=" + V(o[3]) + Dev(v, 4);
    }
  } else if ((m == "Custom" || m == "u") && v.Formula) {
    const UserFormula& f = *v.Formula;
    r = f.Name + " : " + f.Formula + "\r\n";
    for (int j = 1; j <= f.NbParam; ++j) {
      const auto u = static_cast<std::size_t>(j);
      const std::string name = u < f.ParamName.size() ? f.ParamName[u] : std::string();
      const double value = u < v.FormulaValues.size() ? v.FormulaValues[u] : 0.0;
      r += name + "=" + V(value) + Dev(v, u);
      if (j < f.NbParam) r += j % 3 == 0 ? "\r\n" : "  ";
    }
  } else {
    // An unknown model, or a custom one without its formula, gives no text at all, not even the
    // origin.
    return {};
  }
  if (v.Origin != 0) r += "\r\nx0=" + V(v.Origin);
  return r;
}

RoundedAxis RoundAxisRange(double min, double max, int fewest, int most) {
  RoundedAxis a;
  const double D = max - min;
  // The negated test also catches a reversed range and NaN, which must not reach the logarithm.
  if (!(D > 1e-300)) {
    a.Low = min - 1;
    a.Step = 1;
    a.Count = 3;
    a.High = a.Low + 2;
    return a;
  }
  if (most < 1) most = 1;
  if (fewest < 1) fewest = 1;
  // Where the two limits conflict, most wins.
  if (fewest > most) fewest = most;
  int m = static_cast<int>(std::floor(std::log10(D / most) + 1e-7));
  int t = 1;
  double step = std::pow(10.0, m);
  auto countOf = [&] { return static_cast<long long>(std::floor(D / step + 1e-7)) + 1; };
  long long count = countOf();
  // Each loop moves the step one notch; the bounds keep a degenerate span from looping long.
  for (int guard = 0; count < fewest && guard < 400; ++guard) {
    if (--t <= 0) {
      --m;
      t = 1;
    }
    step = t * std::pow(10.0, m);
    count = countOf();
  }
  for (int guard = 0; count > most && guard < 400; ++guard) {
    if (++t >= 10) {
      ++m;
      t = 1;
    }
    step = t * std::pow(10.0, m);
    count = countOf();
  }
  double low = std::floor(min / step + 1e-7) * step;
  while (min < low) low -= step;
  double high = low + static_cast<double>(count - 1) * step;
  while (max + step * 1e-7 > high) high += step;
  a.Low = low;
  a.High = high;
  a.Step = step;
  // Counted again because high may have moved: 0.3..9.7 with 4 to 8 ticks gives step 2 and a count
  // of 5, but the bounds become 0..10, which is 6 ticks.
  a.Count = static_cast<std::int16_t>(std::lround((high - low) / step + 1));
  return a;
}

}  // namespace fit
