/*
 * Turns the active trace and the vertical lines into the data and start values of a fit, and turns
 * finished parameters back into a curve with residuals. PrepareFit shifts X to the origin X0 and,
 * except for user formulas, divides Y by the scale S; DrawnFit multiplies the scale back in.
 * DrawnFit also stores the exponential or second-order record and raises its drawn flag, which
 * makes the next NewFitSession and PrepareFit keep those parameters instead of estimating.
 * PrepareFit writes the fitted slot and sample range that DrawnFit reads, so it has to run first
 * on the same fields.
 */
#include "analysis/fit_preparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/line_ranges.h"
#include "core/numeric.h"
#include "fit/fit_state.h"
#include "fit/fit_run.h"
#include "fit/formula_compiler.h"
#include "fit/simplex_engine.h"
#include "graph/plot_slots.h"

namespace analysis {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

struct Refusals {
  const char* onFitPlot;
  const char* tooMany;
};

Refusals RefusalsOf(fit::FitModel model) {
  switch (model) {
    case fit::FitModel::SecondOrder:
      return {"The second order method can not be run on fit plot !",
              "Can not run the second order method on more than 8000 points"};
    case fit::FitModel::Exponential:
      return {"Simplex method can not be run on fit plot !",
              "Can not run the Simplex on more than 8000 points"};
    case fit::FitModel::Custom:
      break;
  }
  return {"The simplex method can not be run on fit plot !",
          "Can not run the simplex method on more than 8000 points"};
}

// Tail line of the estimates: between lines 1 and 2 when they give a range, else the last
// quarter (at least two samples). Its offset is moved to the origin.
void TailLine(const data::PlotSet& set, const AnalysisFields& fields, const FitView& view,
              std::int32_t F, std::int32_t L, double X0, float& a, float& b0, std::int32_t& q,
              bool& fromLines) {
  const data::DataSet& s = set.Slot[at(set.ActiveSlot)];
  std::int32_t f1 = 0, l1 = 0;
  float step = 0;
  double origin = 0;
  fromLines =
      view.linesOn && RangeBetweenLines(f1, l1, step, set, fields.VertLines[1], fields.VertLines[2],
                                        origin, view.linesOn, view.range);
  const std::int32_t n = L - F + 1;
  if (!fromLines) {
    // For samples 1..40 the quarter is 10 and the tail 31..40. Five samples would give 1, raised
    // to 2 because a line needs two points.
    const std::int32_t m = std::max<std::int32_t>(n / 4, 2);
    f1 = L - m + 1;
    l1 = L;
  }
  q = f1;
  float bt = 0;
  LinearRegression(s.X, s.Y, f1, l1, a, bt);
  // bt is the line's value at X = 0 and b0 its value at X0: slope 2, bt 1 and X0 3 give 7.
  b0 = static_cast<float>(static_cast<double>(a) * X0 + bt);
}

// Data whose largest value lies beyond this are estimated on their scaled values: their
// estimates in the trace's units would not fit single precision.
constexpr double kSingleLimit = std::numeric_limits<float>::max() / 16;
// Data whose largest value lies below this are estimated on their scaled values too: the
// estimates' smaller terms would fall below the smallest normal single.
constexpr double kSmallSingle = 1e-20;

// S is the fit scale; a user formula's fit has none (S = 1: its parameters are in the trace's
// units).
void Fill(fit::FitData& d, const data::DataSet& s, std::int32_t F, std::int32_t L, double X0,
          double S, bool formula = false) {
  const std::int32_t n = L - F + 1;
  d.X.assign(at(n) + 1, 0.0);
  d.Y.assign(at(n) + 1, 0.0);
  for (std::int32_t i = F; i <= L; ++i) {
    // Sample F lands in element 1, so the fit data count from 1 whatever part of the trace is
    // fitted.
    d.X[at(i - F + 1)] = s.X[at(i)] - X0;
    d.Y[at(i - F + 1)] = s.Y[at(i)] / S;
  }
  d.PointCount = n;
  d.Scale = S;
  d.Origin = X0;
  // Takes the record once its data, count and scale are filled in, so it stays last.
  fit::ChooseSumScale(d, formula);
}

}  // namespace

fit::FitSession NewFitSession(fit::FitModel model) {
  fit::FitSession session(model);
  const fit::ExpFitRecord* drawn = nullptr;
  // The flag decides, not the record: ResetSharedFitState lowers the flag but leaves the old
  // parameters in the record.
  if (model == fit::FitModel::Exponential && gExpFitDrawn != 0) drawn = &fit::gExpFitPrevious;
  if (model == fit::FitModel::SecondOrder && gOrder2FitDrawn != 0) drawn = &fit::gOrder2FitPrevious;
  if (drawn) {
    session.Fit.Param = drawn->Param;
    session.Fit.ExpCount = drawn->ExpCount;
  }
  return session;
}

// An empty string means the session is ready; other text is the refusal to show. The order of the
// checks decides which message wins when several apply.
std::string PrepareFit(fit::FitSession& session, const data::PlotSet& set, AnalysisFields& fields,
                       const FitView& view) {
  const fit::FitModel model = session.Model;
  const Refusals text = RefusalsOf(model);
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k) || set.Slot[at(k)].isFree())
    return "There are not enougth points between vertical lines 0 and 2.";
  if (k == view.fitTraceSlot) return text.onFitPlot;
  float step = 0;
  std::int32_t F = 0, L = 0;
  double X0 = 0;
  if (!RangeBetweenLines(F, L, step, set, fields.VertLines[0], fields.VertLines[2], X0,
                         view.linesOn, view.range))
    return "There are not enougth points between vertical lines 0 and 2.";
  fields.FitFirstIndex = F;
  fields.FitLastIndex = L;
  fit::gFitOrigin = X0;
  const std::int32_t n = L - F + 1;
  // The range and the origin are already stored when this refuses, but FittedSlot still names the
  // earlier trace.
  if (n > kMaxFitSamples) return text.tooMany;

  const data::DataSet& s = set.Slot[at(k)];
  fields.FittedSlot = static_cast<std::int16_t>(k);
  // A user formula works in the trace's own units, so it needs no scale and gets no estimates
  // here.
  if (model == fit::FitModel::Custom) {
    Fill(session.Fit, s, F, L, X0, 1, true);
    return {};
  }
  // Dividing by the largest magnitude brings Y into -1..1: with S = 0.05, a value of 0.02 is
  // fitted as 0.4.
  double S = fit::MaxAbsValue(s.Y, F, L);
  // Data that are not all numbers are refused by Start and Fit; a scale of 1 keeps the values the
  // window's boxes stand for meanwhile (an infinite one would make them 0 or NaN).
  if (S == 0 || !std::isfinite(S)) S = 1;
  // The estimates of data beyond single precision either way are taken on the data divided by
  // S: est holds the values they are taken on, stored() turns an estimate into a parameter in
  // units of S and shown() into the trace's units, whole where single precision cannot hold it.
  const bool scaledEstimates = !(S < kSingleLimit) || S < kSmallSingle;
  data::PlotSet scaledSet;
  if (scaledEstimates) {
    // The whole set is copied because TailLine passes it on to RangeBetweenLines; the fit itself
    // is still filled from the unscaled trace.
    scaledSet = set;
    for (double& y : scaledSet.Slot[at(k)].Y) y /= S;
  }
  const data::PlotSet& estSet = scaledEstimates ? scaledSet : set;
  const data::DataSet& est = estSet.Slot[at(k)];
  // With S = 4, an offset estimated as 2 in trace units is stored as 0.5. Taken on scaled data it
  // already comes out as 0.5 and must not be divided again.
  const auto stored = [&](float v) { return scaledEstimates ? static_cast<double>(v) : v / S; };
  const auto shown = [&](float v) {
    return scaledEstimates ? core::HeldAsSingle(v * S) : static_cast<double>(v);
  };
  float a = 0, b0 = 0;
  std::int32_t q = 0;
  bool fromLines = false;
  TailLine(estSet, fields, view, F, L, X0, a, b0, q, fromLines);

  if (model == fit::FitModel::SecondOrder) {
    fit::ExpFitRecord& r = session.Fit;
    Fill(r, s, F, L, X0, S);
    float ah = 0, bh = 0;
    // Line through the start of the range, a tenth of it but at least two samples: 50 samples use
    // F..F+4. Its slope ah is needed for d below.
    LinearRegression(est.X, est.Y, F, F + std::max<std::int32_t>(n / 10, 2) - 1, ah, bh);
    // The model is a*x + b + c/(d*x + 1), which equals b + c at x = 0, so c is the first value
    // less the tail line's offset.
    const float c = static_cast<float>(est.Y[at(F)] - b0);
    // At x = 0 the model's slope is a - c*d, which solved for d gives this quotient: a = 0, ah =
    // -2 and c = 4 give 0.5. A c of next to nothing would blow up the division, so d is then 0.
    const float d = std::fabs(c) > 1e-38f ? (a - ah) / c : 0.0f;
    gOrder2AutoEstimate = {shown(a), shown(b0), shown(c), d};
    // After a drawn fit the parameters set by NewFitSession stay; the automatic estimates are
    // still published above.
    if (gOrder2FitDrawn != 0) {
      gOrder2StartMode = "2nd Order";
    } else {
      r.Param[1] = stored(a);
      r.Param[2] = stored(b0);
      r.Param[3] = stored(c);
      // d is a ratio of two Y quantities, so S cancels out and it is stored unscaled.
      r.Param[4] = d;
      gOrder2StartMode = "Auto-estimate";
    }
    return {};
  }

  // Without a range from the lines, TailLine left q at the start of the last quarter; the rate
  // wants a point a quarter of the way in. F = 1 and L = 101 give 26.
  if (!fromLines) q = static_cast<std::int32_t>((L - F) / 4 + F);
  float c = 0;
  for (std::int32_t i = F; i <= L; ++i) {
    const auto r = static_cast<float>(est.Y[at(i)] - (static_cast<double>(a) * est.X[at(i)] + b0));
    // Magnitudes are compared but the sign is kept, so a rising exponential gets a negative
    // amplitude: 1, -3, 2 give -3.
    if (std::fabs(r) > std::fabs(c)) c = r;
  }
  std::int16_t err = 0;
  // The rate is 3.01 over the X distance from F to q, so a distance of 2 gives 1.505. Fewer than
  // five samples without lines put q on F, a zero distance that SafeDivide has to take.
  const auto kRate = static_cast<float>(10 * core::SafeDivide(0.301, s.X[at(q)] - s.X[at(F)], err));
  // The order here is offset, slope, rate, amplitude, while Param[1] to Param[4] hold offset,
  // slope, amplitude, rate.
  gExpAutoEstimate = {shown(b0), shown(a), kRate, shown(c)};
  fit::ExpFitRecord& r = session.Fit;
  Fill(r, s, F, L, X0, S);
  if (F < 2) {
    r.OriginCount = 0;
    r.Origins.assign(1, 0.0);
  } else {
    // Origins lists the X of the samples before the range and ends with X0: F = 4 gives samples 1
    // to 3, then X0 in element 4.
    r.OriginCount = F;
    r.Origins.assign(at(F) + 1, 0.0);
    for (std::int32_t i = 1; i < F; ++i) r.Origins[at(i)] = s.X[at(i)];
    r.Origins[at(F)] = X0;
  }
  // A drawn fit comes before a Pade-Laplace result, and that before the automatic estimate. The
  // drawn case leaves Param as NewFitSession set it.
  if (gExpFitDrawn != 0) {
    gExpStartMode = "Simplex";
  } else if (fit::gPadeLaplaceReady != 0) {
    gExpStartMode = "Pade-Laplace";
    r.ExpCount = static_cast<std::int16_t>(std::clamp<int>(fields.FitExpCount, 0, 6));
    for (int i = 1; i <= r.ExpCount; ++i) {
      // Exponential i has its amplitude in Param[2i + 1] and its rate in Param[2i + 2], so the
      // second uses 5 and 6. Amplitudes are in Y units and take the scale; rates do not.
      r.Param[at(2 * i + 1)] = fields.FitAmplitude[at(i)] / S;
      r.Param[at(2 * i + 2)] = fields.FitRate[at(i)];
    }
    r.Param[2] = gPadeLaplaceBaseline[0] / S;
    // The baseline's intercept belongs to X = 0, so slope times X0 moves it to the fit's origin
    // before scaling.
    r.Param[1] = (gPadeLaplaceBaseline[1] + gPadeLaplaceBaseline[0] * X0) / S;
  } else {
    gExpStartMode = "Auto-estimate";
    r.ExpCount = 1;
    r.Param[1] = stored(b0);
    r.Param[2] = stored(a);
    r.Param[3] = stored(c);
    r.Param[4] = kRate;
  }
  return {};
}

FitCurve DrawnFit(const fit::FitSession& session, const data::PlotSet& set,
                  AnalysisFields& fields) {
  FitCurve c;
  // The drawn values as the single-precision fields hold them; a fit of data beyond their
  // range is drawn (and reported) from the whole values.
  std::array<double, 4>& o = c.Order2;
  const fit::FitModel model = session.Model;
  const fit::ExpFitRecord& r = session.Fit;
  const double X0 = r.Origin;
  if (model == fit::FitModel::Exponential) {
    const double S = r.Scale;
    fields.FitExpCount = r.ExpCount;
    for (int i = 1; i <= 10; ++i) {
      // Places beyond the fitted count are written as 0, so that no values of an earlier, larger
      // fit remain in the fields.
      const bool used = i <= r.ExpCount && i <= 6;
      c.Amplitude[at(i)] = used ? core::HeldAsSingle(S * r.Param[at(2 * i + 1)]) : 0.0;
      c.Rate[at(i)] = used ? core::HeldAsSingle(r.Param[at(2 * i + 2)]) : 0.0;
      fields.FitAmplitude[at(i)] = core::ToSingle(c.Amplitude[at(i)]);
      fields.FitRate[at(i)] = core::ToSingle(c.Rate[at(i)]);
    }
    c.Slope = core::HeldAsSingle(S * r.Param[2]);
    // Moves the offset from the origin back to X = 0: a value of 7 at X0 = 3 with slope 2 gives 1.
    c.Offset = core::HeldAsSingle(S * r.Param[1] - c.Slope * X0);
    fields.BaselineSlope[1] = core::ToSingle(c.Slope);
    fields.BaselineOffset[1] = core::ToSingle(c.Offset);
    // The record is kept whole, in units of its own scale, not as the rounded singles shown in the
    // fields.
    fit::gExpFitPrevious = r;
    gExpFitDrawn = -1;
  } else if (model == fit::FitModel::SecondOrder) {
    const double S = r.Scale;
    o = {core::HeldAsSingle(S * r.Param[1]), core::HeldAsSingle(S * r.Param[2]),
         core::HeldAsSingle(S * r.Param[3]), core::HeldAsSingle(r.Param[4])};
    gOrder2FitValues = {o[0], o[1], o[2], o[3]};
    c.Slope = o[0];
    c.Offset = core::HeldAsSingle(o[1] - o[0] * X0);
    fields.BaselineSlope[1] = core::ToSingle(c.Slope);
    fields.BaselineOffset[1] = core::ToSingle(c.Offset);
    fit::gOrder2FitPrevious = r;
    gOrder2FitDrawn = -1;
  } else {
    const int f = fit::gCurrentFormula;
    // Formulas count from 1; with none chosen, the values of the previous custom fit stay.
    if (f >= 1 && static_cast<std::size_t>(f) < fit::gFormulas.size()) {
      const fit::UserFormula& u = fit::gFormulas[at(f)];
      fit::gCustomFitPrevious.Values = u.ParamValue;
      fit::gCustomFitPrevious.Count = u.NbParam;
    }
  }

  const int k = fields.FittedSlot;
  // The parameters above are recorded even if there is no slot to draw on.
  if (!graph::IsSlotNumber(k)) return c;
  const data::DataSet& s = set.Slot[at(k)];
  // The curve may begin before the fitted range: a first index of 20 with 5 extension points
  // starts at 15, and never before sample 1. The end is cut to what the arrays hold.
  const std::int32_t first =
      std::max<std::int32_t>(1, fields.FitFirstIndex - fit::gFitExtensionPoints);
  const std::int32_t last = std::min<std::int32_t>(
      fields.FitLastIndex, static_cast<std::int32_t>(std::min(s.X.size(), s.Y.size())) - 1);
  if (last < first) return c;
  c.Count = last - first + 1;
  c.X.assign(at(c.Count) + 1, 0.0);
  c.Y.assign(at(c.Count) + 1, 0.0);
  c.Residual.assign(at(c.Count) + 1, 0.0);
  const fit::UserFormula* formula =
      fit::gCurrentFormula >= 1 &&
              static_cast<std::size_t>(fit::gCurrentFormula) < fit::gFormulas.size()
          ? &fit::gFormulas[at(fit::gCurrentFormula)]
          : nullptr;
  // Element j holds j, so the formula's parameters are passed in their own order.
  std::vector<std::int16_t> identity;
  if (formula)
    for (int j = 0; j <= formula->NbParam; ++j) identity.push_back(static_cast<std::int16_t>(j));
  for (std::int32_t j = 1; j <= c.Count; ++j) {
    const double X = s.X[at(first + j - 1)];
    const double x = X - X0;
    double y = 0;
    if (model == fit::FitModel::SecondOrder) {
      // Computed from the held values in o, so the curve agrees with the numbers reported. Its
      // offset belongs to the origin, hence x and not X.
      y = o[0] * x + o[1] + o[2] / (o[3] * x + 1);
    } else if (model == fit::FitModel::Custom) {
      y = formula ? fit::ModelValue(x, formula->ParamValue, identity, formula->NbParam, "Custom")
                  : 0;
    } else {
      // Unused places have amplitude 0 and add nothing, so the loop can run over all ten. The
      // exponentials take x from the origin, but the baseline below takes X because c.Offset was
      // moved to X = 0.
      for (int i = 1; i <= 10; ++i) y += c.Amplitude[at(i)] * core::SafeExp(-c.Rate[at(i)] * x);
      y += c.Slope * X + c.Offset;
    }
    // A value that is not finite is drawn as 0, and its residual is then the data value itself.
    if (!std::isfinite(y)) y = 0;
    c.X[at(j)] = X;
    c.Y[at(j)] = y;
    c.Residual[at(j)] = s.Y[at(first + j - 1)] - y;
  }
  return c;
}

}  // namespace analysis
