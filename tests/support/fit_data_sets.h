#pragma once
// The fitting data sets that the fit tests and the fitting benchmark share: two- and
// three-exponential decays with noise at 1000 and 10000 points, a second-order decay, and NIST
// StRD Lanczos3. The noise comes from a 32-bit linear congruential generator and the values from
// the C library's exp, so tests/fixtures/make_fit_best_sums.py rebuilds the same numbers and
// writes their best-known residual sums into tests/fixtures/fit_best_sums.txt.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fit/fit_records.h"
#include "fit/fit_run.h"

namespace fxtest {

struct FitDataSet {
  std::string Name;
  std::string Model;          // "Exponential" or "Second Order"
  fit::FitData Data;          // scaled by the largest |Y|, as the fit preparation scales
  std::vector<double> Start;  // 1-based, in the stored (scaled) units
  std::vector<bool> Locked;   // 1-based
};

// Fills Data from x and y, Y divided by the largest |y|.
inline void ScaleInto(fit::FitData& d, const std::vector<double>& x, const std::vector<double>& y) {
  double s = 0;
  for (double v : y) s = std::max(s, std::fabs(v));
  if (s == 0) s = 1;
  d.X = {0};
  d.Y = {0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    d.X.push_back(x[i]);
    d.Y.push_back(y[i] / s);
  }
  d.PointCount = static_cast<std::int32_t>(x.size());
  d.Scale = s;
  fit::ChooseSumScale(d, false);
}

// offset b, slope a, then (amplitude, rate) pairs; noise uniform in +-noise; x = 10 i / points.
inline FitDataSet ExponentialSet(const std::string& name, int points,
                                 const std::vector<double>& truth, double noise) {
  std::vector<double> x, y;
  std::uint32_t seed = 12345;
  for (int i = 0; i < points; ++i) {
    const double xi = 10.0 * i / points;
    double v = truth[0] + truth[1] * xi;
    for (std::size_t k = 2; k + 1 < truth.size(); k += 2)
      v += truth[k] * std::exp(-truth[k + 1] * xi);
    seed = seed * 1103515245u + 12345u;
    v += noise * (static_cast<double>((seed >> 8) % 2001u) / 1000.0 - 1.0);
    x.push_back(xi);
    y.push_back(v);
  }
  FitDataSet set{name, "Exponential", {}, {0}, {false}};
  ScaleInto(set.Data, x, y);
  const double s = set.Data.Scale;
  // Start: amplitudes halved, rates halved and doubled in turn, offset and slope as true.
  for (std::size_t k = 0; k < truth.size(); ++k) {
    const bool rate = k >= 2 && k % 2 == 1;
    const double factor = k < 2 ? 1.0 : rate ? ((k / 2) % 2 ? 0.5 : 2.0) : 0.5;
    set.Start.push_back(truth[k] * factor / (rate ? 1.0 : s));
    set.Locked.push_back(false);
  }
  return set;
}

// a x + b + c / (d x + 1) with a, b, c, d = 0.01, 0.1, 1, 2; noise +-0.005; 1000 points.
inline FitDataSet SecondOrderSet() {
  std::vector<double> x, y;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    const double xi = 10.0 * i / 1000;
    seed = seed * 1103515245u + 12345u;
    const double noise = 0.005 * (static_cast<double>((seed >> 8) % 2001u) / 1000.0 - 1.0);
    x.push_back(xi);
    y.push_back(0.01 * xi + 0.1 + 1.0 / (2.0 * xi + 1) + noise);
  }
  FitDataSet set{"second_order", "Second Order", {}, {0}, {false}};
  ScaleInto(set.Data, x, y);
  const double s = set.Data.Scale;
  set.Start = {0, 0.013 / s, 0.07 / s, 1.3 / s, 1.4};
  set.Locked.assign(5, false);
  return set;
}

// Lanczos3 from the fixture, offset and slope locked at 0, from a start of b1..b6.
inline FitDataSet Lanczos3Set(const std::string& name, const std::string& fixture,
                              const std::vector<double>& b) {
  std::ifstream in(fixture);
  std::vector<double> x, y;
  for (double u, v; in >> u >> v;) x.push_back(u), y.push_back(v);
  FitDataSet set{name, "Exponential", {}, {0, 0, 0}, {false, true, true}};
  ScaleInto(set.Data, x, y);
  for (std::size_t i = 0; i < b.size(); ++i) {
    set.Start.push_back(b[i] / (i % 2 ? 1.0 : set.Data.Scale));
    set.Locked.push_back(false);
  }
  return set;
}

// Every set, in the order of the benchmark's table. lanczos3 is the path of lanczos3.dat.
inline std::vector<FitDataSet> FitDataSets(const std::string& lanczos3) {
  const std::vector<double> two{0.05, 0, 0.6, 3, 0.4, 0.5};
  const std::vector<double> three{0.02, 0, 0.5, 8, 0.3, 2, 0.2, 0.4};
  return {
      Lanczos3Set("lanczos3_start1", lanczos3, {1.2, 0.3, 5.6, 5.5, 6.5, 7.6}),
      Lanczos3Set("lanczos3_start2", lanczos3, {0.5, 0.7, 3.6, 4.2, 4, 6.3}),
      Lanczos3Set("lanczos3_certified", lanczos3,
                  {8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01, 2.9515951832E+00,
                   1.5825685901E+00, 4.9863565084E+00}),
      ExponentialSet("two_exp_1000", 1000, two, 0.005),
      ExponentialSet("two_exp_10000", 10000, two, 0.005),
      ExponentialSet("three_exp_1000", 1000, three, 0.003),
      ExponentialSet("three_exp_10000", 10000, three, 0.003),
      SecondOrderSet(),
  };
}

// The best-known residual sums by set name, from fit_best_sums.txt ("name sum" lines).
inline std::map<std::string, double> BestKnownSums(const std::string& path) {
  std::map<std::string, double> sums;
  std::ifstream in(path);
  std::string name;
  for (double v; in >> name >> v;) sums[name] = v;
  return sums;
}

}  // namespace fxtest
