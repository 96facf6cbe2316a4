/*
 * Converts fit parameters between the data's units and the stored ones, and reads and checks the
 * simulation set-up's input. Stored values that scale with Y are divided by S and multiplied by it
 * again for display, while rates and the second-order d pass unchanged. The functions share no
 * state and work on copies, except that the caller's record is filled in place.
 */
#include "fit/start_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/vb_text.h"

namespace fit {

namespace {
std::size_t U(int i) {
  return static_cast<std::size_t>(i);
}
}  // namespace

ExpStartValues AutoExpStart(const std::array<double, 4>& e, int n) {
  ExpStartValues v;
  v.Offset = e[0];
  v.Slope = e[1];
  n = std::clamp(n, 0, 6);
  if (n < 1) return v;
  // Half the n - 1 decades lie below the estimate: with n = 3 and a rate of 5, k1 is 0.5 and the
  // rates become 0.5, 5 and 50.
  const double k1 = e[2] / std::pow(10.0, (n - 1) / 2.0);
  for (int i = 1; i <= n; ++i) {
    v.Ampl[U(i)] = e[3] / n;
    v.Rate[U(i)] = k1 * std::pow(10.0, i - 1);
  }
  return v;
}

ExpStartValues PreviousExpStart(const ExpFitRecord& p, double S, int n) {
  ExpStartValues v;
  v.Offset = S * p.Param[1];
  v.Slope = S * p.Param[2];
  for (int i = 1; i <= std::clamp(n, 0, 6); ++i) {
    // Pairs follow offset and slope: amplitude i sits at 2i + 1, its rate at 2i + 2, so six
    // exponentials end at index 14.
    v.Ampl[U(i)] = S * p.Param[U(2 * i + 1)];
    v.Rate[U(i)] = p.Param[U(2 * i + 2)];
  }
  return v;
}

void StoreExpStart(ExpFitRecord& out, const ExpStartValues& v, int n, double S) {
  n = std::clamp(n, 0, 6);
  // A zero scale counts as 1, which keeps the divisions below finite.
  if (S == 0) S = 1;
  out.ExpCount = static_cast<std::int16_t>(n);
  out.Param[1] = v.Offset / S;
  out.Param[2] = v.Slope / S;
  // Runs over all six pairs, whatever n is, so that no values of an earlier fit stay in the
  // record.
  for (int i = 1; i <= 6; ++i) {
    out.Param[U(2 * i + 1)] = i <= n ? v.Ampl[U(i)] / S : 0;
    out.Param[U(2 * i + 2)] = i <= n ? v.Rate[U(i)] : 0;
  }
}

std::array<double, 5> Order2StartParams(const std::array<double, 4>& s, double S) {
  if (S == 0) S = 1;
  return {0, s[0] / S, s[1] / S, s[2] / S, s[3]};
}

std::vector<double> ShownDeviations(const std::vector<double>& d, int count, double S,
                                    bool exponential) {
  std::vector<double> out(U(std::max(count, 0)) + 1, 0.0);
  for (int k = 1; k <= count; ++k) {
    // A missing, infinite or NaN deviation is shown as 0.
    const double v = U(k) < d.size() && std::isfinite(d[U(k)]) ? d[U(k)] : 0.0;
    // Rates are the even positions from 4 on; position 2 is the slope, which does scale.
    const bool unscaled = exponential ? (k >= 4 && k % 2 == 0) : k == 4;
    out[U(k)] = unscaled ? v : S * v;
  }
  return out;
}

double ReadSimulNumber(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  const char* begin = s.c_str() + i;
  const char* end = nullptr;
  bool beyond = false;
  const double v = core::ParseDoubleC(begin, &end, &beyond);
  // A number beyond the range of a double is the largest of its sign, as every typed number is.
  if (beyond && std::isinf(v)) return std::copysign(std::numeric_limits<double>::max(), v);
  // No number read, NaN, or an infinity not flagged as beyond range gives 0.
  if (end == begin || !std::isfinite(v)) return 0;
  return v;
}

std::optional<std::string> CheckSimulation(double points, double xStep, int tab, double order2C,
                                           double firstX, bool formulaExists) {
  if (points < 10) return std::string("The number of points must be superior at 10 points");
  if (points > 8000) return std::string("The number of points must be inferior at 8000 points");
  // Written as a negation so that a NaN step is refused too.
  if (!(xStep > 0)) return std::string("Time step must be positive");
  if (tab == 1) {
    if (order2C < 0) return std::string("Second order C parameter must be positive");
    if (firstX < 0) return std::string("Second order first X must be positive");
  }
  if (tab == 2 && !formulaExists) return std::string("No formula");
  return std::nullopt;
}

}  // namespace fit
