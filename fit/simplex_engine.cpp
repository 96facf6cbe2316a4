/*
 * Computes the sum of squared residuals of a named model over 1-based data, minimises it with a
 * downhill simplex, and turns the curvature at a solution into standard deviations. A model name
 * is first resolved to a kind; parameter k is then read through an index that gives its position
 * in the value vector, free parameters sitting at positions 1 to the free count and locked ones
 * above. Each simplex move goes through trialPoint, objective and tryVertex, which keep the
 * vertices, their values and the coordinate sums in step with one another. The deviations combine
 * the objective at the solution with the inverse of the normal matrix. Custom models read the
 * global gFormulaCode, so the formula has to be in place there before an evaluation.
 */
#include "fit/simplex_engine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/numeric.h"
#include "fit/block_exp.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit/lu_decomp.h"
#include "fit/shared_squares.h"
#include "platform/msgbox.h"

namespace fit {

namespace {

// Errors travel through this code as pointers to these fixed texts, with nullptr for success, so
// nobody owns or frees them.
constexpr const char* kOverflow = "Overflow";
constexpr const char* kDivisionByZero = "Division by zero";
constexpr const char* kOutOfRange = "Subscript out of range";

enum class ModelKind { None, Exponential, SecondOrder, Custom };

// The match is exact, case included. An unmatched name gives None, which objective does not
// report: the model then counts as 0 at each point and the squares are those of the scaled Y
// values.
ModelKind modelOf(std::string_view name) {
  if (name == "Exponential") return ModelKind::Exponential;
  if (name == "Second Order") return ModelKind::SecondOrder;
  if (name == "Custom") return ModelKind::Custom;
  return ModelKind::None;
}

// A NaN fails this comparison just as an infinity does, so one test rejects both.
inline bool finite(double v) {
  return std::fabs(v) <= DBL_MAX;
}

// Every model parameter 1..count has a position inside the parameter vector.
bool mapsUsable(std::span<const double> values, const std::vector<std::int16_t>& index,
                std::int16_t count) {
  // Slot 0 is unused, so the size must exceed the count: 3 parameters need an index of at least 4
  // entries.
  if (count < 0 || index.size() <= static_cast<std::size_t>(count)) return false;
  for (std::int16_t k = 1; k <= count; ++k) {
    const std::int16_t p = index[static_cast<std::size_t>(k)];
    // Position 0 is refused along with those past the end, which is what lets param read without a
    // check of its own.
    if (p < 1 || static_cast<std::size_t>(p) >= values.size()) return false;
  }
  return true;
}

// Two lookups: with index[2] = 3, parameter 2 is values[3]. Nothing is checked here, so callers
// must have passed mapsUsable or built an index that fits.
inline double param(std::span<const double> values, std::span<const std::int16_t> index, int k) {
  return values[static_cast<std::size_t>(index[static_cast<std::size_t>(k)])];
}

// Model values at x[0..n-1] into out. Returns the error's text, or nullptr.
const char* modelBlock(ModelKind model, std::span<const double> values,
                       std::span<const std::int16_t> index, std::int16_t count, const double* x,
                       std::size_t n, double* out) {
  switch (model) {
    case ModelKind::Exponential: {
      // Parameter 1 is the offset and parameter 2 the slope; either counts as 0 when the model has
      // too few parameters.
      const double b = count >= 1 ? param(values, index, 1) : 0.0;
      const double a = count >= 2 ? param(values, index, 2) : 0.0;
      for (std::size_t p = 0; p < n; ++p) out[p] = a * x[p] + b;
      // The remaining parameters go in pairs, and the bound keeps i + 1 within the count. With
      // count = 5 the loop runs for 3 and 4, and parameter 5 has no partner and is not read.
      for (int i = 3; i <= count - 1; i += 2) {
        AddExponential(x, n, param(values, index, i), param(values, index, i + 1), out);
      }
      return nullptr;
    }
    case ModelKind::SecondOrder: {
      // mapsUsable only vouches for parameters up to count, so the four reads below need this test
      // first.
      if (count < 4) return kOutOfRange;
      const double a = param(values, index, 1);
      const double b = param(values, index, 2);
      const double c = param(values, index, 3);
      const double d = param(values, index, 4);
      bool zero = false;
      for (std::size_t p = 0; p < n; ++p) {
        // A zero denominator is replaced by 1 so that the loop can run to its end without a
        // division by zero; the flag then makes the whole block an error, whatever was written to
        // out. With d = -0.5, x = 2 gives such a point.
        const double den = d * x[p] + 1;
        zero |= den == 0;
        out[p] = a * x[p] + b + c / (den == 0 ? 1.0 : den);
      }
      return zero ? kDivisionByZero : nullptr;
    }
    case ModelKind::Custom:
      // A formula that returns false is not an error here: all n values become 0 and the
      // evaluation goes on.
      if (!EvaluateFormulaPoints(gFormulaCode, x, n, values, index, out)) {
        for (std::size_t p = 0; p < n; ++p) out[p] = 0;
      }
      return nullptr;
    case ModelKind::None:
      break;
  }
  for (std::size_t p = 0; p < n; ++p) out[p] = 0;
  return nullptr;
}

// sq[p] = ((y[p] - m[p]) * s)^2 for p = 0..n-1: products after a difference, nothing a processor
// could fuse, so every copy gives the same bits.
FIT_VECTOR_CLONES void squaredResiduals(const double* y, const double* m, std::size_t n, double s, double* sq) {
  for (std::size_t p = 0; p < n; ++p) {
    const double r = (y[p] - m[p]) * s;
    sq[p] = r * r;
  }
}

// The multi-exponential model of a block and its squared residuals into m and sq, the pending
// squares added meanwhile. False where an exponential leaves the normal range (nothing done).
bool exponentialSquares(std::span<const double> values, std::span<const std::int16_t> index,
                        std::int16_t count, const double* x, const double* y, std::size_t n,
                        double s, double* m, double* sq, OrderedSum& pending) {
  // Sixteen pairs reach up to parameter 34. A 17th pair, first met at 36 parameters, returns false
  // before m is touched, and the caller falls back to modelBlock, which has no such limit.
  constexpr int kMostTerms = 16;
  double c[kMostTerms], k[kMostTerms];
  std::size_t terms = 0;
  for (int i = 3; i <= count - 1; i += 2) {
    if (terms == kMostTerms) return false;
    c[terms] = param(values, index, i);
    k[terms++] = param(values, index, i + 1);
  }
  const double b = count >= 1 ? param(values, index, 1) : 0.0;
  const double a = count >= 2 ? param(values, index, 2) : 0.0;
  // The straight line has to be in m first, because the exponentials are added on top of it. If
  // the call below returns false, these values do no harm: modelBlock assigns m afresh before it
  // adds anything.
  for (std::size_t p = 0; p < n; ++p) m[p] = a * x[p] + b;
  return AddExponentialsAndSquares(x, y, n, c, k, terms, s, m, sq, pending);
}

// On failure value is kFailedObjective, so a caller that compares values alone, as the simplex
// does, can leave error unread.
struct Objective {
  double value;
  const char* error;  // nullptr on success
};

// The squared residuals of one block of the multi-exponential model or the user formula into sq
// (models that fail on no block: a point the formula fails on counts as 0), while `pending` adds
// the squares before them (all of them by the return). The caller alone and each block of a
// shared evaluation go this one way, so that both give the same bits.
void modelSquares(ModelKind model, FormulaCode& code, std::span<const double> values,
                  std::span<const std::int16_t> index, std::int16_t count, const double* x,
                  const double* y, std::size_t n, double s, double* sq, OrderedSum& pending) {
  // Room for one block, so n must not exceed kFormulaBlock; both callers cut their points to that
  // length.
  double m[kFormulaBlock];
  if (model == ModelKind::Custom) {
    if (!EvaluateFormulaPoints(code, x, n, values, index, m, &pending)) {
      for (std::size_t p = 0; p < n; ++p) m[p] = 0;
    }
  } else if (exponentialSquares(values, index, count, x, y, n, s, m, sq, pending)) {
    // The squares are already in sq and the pending ones added, so the common ending below must
    // not run for this path.
    return;
  } else {
    // This may run on a helper thread. The exponential case of modelBlock does not touch
    // gFormulaCode, which is why the fallback needs no copy of the formula.
    modelBlock(ModelKind::Exponential, values, index, count, x, n, m);
  }
  squaredResiduals(y, m, n, s, sq);
  // The fallback above is not given the pending squares, so whatever is still unadded has to be
  // finished here to keep the promise that none is left on return.
  pending.addAll();
}

// Block b of a shared evaluation.
void blockSquares(const SquaresJob& job, FormulaCode& code, std::size_t b, double* sq,
                  OrderedSum& pending) {
  // Blocks count from 0 and job.x already points at the first point. If a block held 100 points,
  // block 2 of 250 points would start at offset 200 and be cut to 50.
  const std::size_t first = b * kFormulaBlock;
  modelSquares(job.formula ? ModelKind::Custom : ModelKind::Exponential, code, job.valueSpan(),
               job.indexSpan(), job.count, job.x + first, job.y + first,
               std::min<std::size_t>(kFormulaBlock, job.points - first), job.scale, sq, pending);
}

// The objective of the multi-exponential model or the user formula with its blocks shared among
// helper threads, where they pay; false where the caller works alone.
bool sharedObjective(std::span<const double> values, const std::vector<std::int16_t>& index,
                     std::int16_t count, const FitData& data, ModelKind model, double& sum) {
  // Other kinds can fail on a block and must hand back an error text, for which a shared job has
  // no place; it only tells a formula from the exponential model.
  if (model != ModelKind::Exponential && model != ModelKind::Custom) return false;
  const auto n = static_cast<std::size_t>(data.PointCount);
  const unsigned threads = SquaresThreadsFor(n);
  // The job carries its values and index in fixed arrays, so a longer vector than kMostValues must
  // stay with the caller; this test is what keeps the two copies below within bounds.
  if (threads < 2 || values.size() > SquaresJob::kMostValues ||
      index.size() > SquaresJob::kMostValues) {
    return false;
  }
  SquaresJob job;
  job.formula = model == ModelKind::Custom;
  // The data vectors are 1-based while the job's points count from 0, hence the step past slot 0.
  // The job borrows these arrays, so the data must stay unchanged until the call returns.
  job.x = data.X.data() + 1;
  job.y = data.Y.data() + 1;
  job.points = n;
  job.scale = ResidualFactor(data);
  job.count = count;
  job.valueCount = values.size();
  job.indexCount = index.size();
  std::copy(values.begin(), values.end(), job.values.begin());
  std::copy(index.begin(), index.end(), job.index.begin());
  return SharedSquaresSum(job, &blockSquares, gFormulaCode, threads, sum);
}

// Checks the index map and the data sizes first, since everything below reads without checks, then
// tries the shared evaluation and otherwise runs the blocks on this thread. The value is in the
// scaled units of ResidualFactor, not in the data's own.
Objective objective(std::span<const double> values, const std::vector<std::int16_t>& index,
                    std::int16_t count, const FitData& data, ModelKind model) {
  if (!mapsUsable(values, index, count)) return {kFailedObjective, kOutOfRange};
  const std::int32_t n = data.PointCount;
  if (n < 0 || data.X.size() <= static_cast<std::size_t>(n) ||
      data.Y.size() <= static_cast<std::size_t>(n)) {
    return {kFailedObjective, kOutOfRange};
  }
  // A false return leaves shared without a value, so it is read only inside this branch.
  if (double shared; sharedObjective(values, index, count, data, model, shared)) {
    // One test at the end is enough: squares are not negative, so a sum that has left the finite
    // range cannot come back into it.
    if (!finite(shared)) return {kFailedObjective, kOverflow};
    return {shared, nullptr};
  }
  const double s = ResidualFactor(data);
  double m[kFormulaBlock];
  // The squares of a block are added, in their order, while the next block's model is worked
  // out (see OrderedSum); those of the last block at the end.
  double squares[2][kFormulaBlock];
  OrderedSum sum;
  // Flipping b between 0 and 1 gives each block the buffer that the pending sum is not reading.
  // With a single buffer, the new squares would overwrite the previous block's before they were
  // added.
  for (std::int32_t first = 1, b = 0; first <= n; first += kFormulaBlock, b ^= 1) {
    const std::size_t len = static_cast<std::size_t>(std::min(kFormulaBlock, n - first + 1));
    const double* x = data.X.data() + first;
    const double* y = data.Y.data() + first;
    double* sq = squares[b];
    if (model == ModelKind::Exponential || model == ModelKind::Custom) {
      modelSquares(model, gFormulaCode, values, index, count, x, y, len, s, sq, sum);
    } else {
      // Other models may fail on a block: the sum so far is checked first, as it comes.
      sum.addAll();
      if (!finite(sum.sum)) return {kFailedObjective, kOverflow};
      if (const char* err = modelBlock(model, values, index, count, x, len, m)) {
        return {kFailedObjective, err};
      }
      squaredResiduals(y, m, len, s, sq);
    }
    sum.addAll();
    if (!finite(sum.sum)) return {kFailedObjective, kOverflow};
    // The pending run may be replaced only once addAll has emptied it; setting these two fields
    // earlier would drop squares from the sum.
    sum.next = sq;
    sum.left = len;
  }
  // The last block's squares were only handed over in the loop, so they are added and tested here.
  sum.addAll();
  if (!finite(sum.sum)) return {kFailedObjective, kOverflow};
  return {sum.sum, nullptr};
}

// Trial point t = Sums * f1 - vertex(Worst) * f2 on the free positions, locked values above.
bool trialPoint(const Matrix& vertices, const std::vector<double>& sums, std::int16_t freeCount,
                std::int16_t paramCount, const std::vector<double>& paramValues, std::int16_t worst,
                double factor, std::vector<double>& t) {
  // Because sums includes the worst vertex, these factors give c + factor * (worst - c), c being
  // the centroid of the other vertices. For two free parameters and coordinates 1, 2 and 6 with 6
  // the worst, sums is 9 and c is 1.5; factor -1 gives f1 = 1, f2 = 2 and t = 9 - 12 = -3, the
  // mirror image of 6 about 1.5.
  const double f1 = (1 - factor) / freeCount;
  const double f2 = f1 - factor;
  t.assign(static_cast<std::size_t>(paramCount) + 1, 0.0);
  bool ok = true;
  for (std::int16_t j = 1; j <= freeCount; ++j) {
    const double v = sums[static_cast<std::size_t>(j)] * f1 - vertices(j, worst) * f2;
    ok &= finite(v);
    t[static_cast<std::size_t>(j)] = v;
  }
  for (std::int16_t j = freeCount + 1; j <= paramCount; ++j) {
    t[static_cast<std::size_t>(j)] = static_cast<std::size_t>(j) < paramValues.size()
                                         ? paramValues[static_cast<std::size_t>(j)]
                                         : 0.0;
  }
  return ok;
}

// Moves the worst vertex to the trial point if that is strictly better, and returns the trial's
// value either way. A coordinate that overflows sets error and is not counted as an evaluation; an
// error inside objective is not passed on, and only its value enters the comparison.
double tryVertex(Matrix& vertices, std::vector<double>& vertexValues, std::vector<double>& sums,
                 std::int16_t freeCount, const std::vector<std::int16_t>& paramIndex,
                 std::int16_t paramCount, const std::vector<double>& paramValues,
                 std::int16_t worst, std::int16_t& evalCount, double factor, const FitData& data,
                 ModelKind model, std::vector<double>& t, const char*& error) {
  if (!trialPoint(vertices, sums, freeCount, paramCount, paramValues, worst, factor, t)) {
    error = kOverflow;
    return kFailedObjective;
  }
  const double y = objective(t, paramIndex, paramCount, data, model).value;
  ++evalCount;
  if (y < vertexValues[static_cast<std::size_t>(worst)]) {
    vertexValues[static_cast<std::size_t>(worst)] = y;
    for (std::int16_t j = 1; j <= freeCount; ++j) {
      // The sum is corrected by the difference while the old coordinate is still in the vertex, so
      // this line must come before the next. Continuing 1, 2 and 6 with t = -3, the sum goes from
      // 9 to 0, which is 1 + 2 - 3.
      sums[static_cast<std::size_t>(j)] += t[static_cast<std::size_t>(j)] - vertices(j, worst);
      vertices(j, worst) = t[static_cast<std::size_t>(j)];
    }
  }
  return y;
}

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

}  // namespace

std::string SumOfSquaresText(double Sum, const FitData& Data) {
  // Written as a negation so that a NaN scale also takes this path. A sum of 0 or one that is not
  // finite has no logarithm to work with below, so it is formatted as it stands.
  if (!(Data.SumScale > 0) || !std::isfinite(Sum) || Sum == 0)
    return core::FormatSignificant(Sum, 4, true);
  const double S = Data.SumScale;
  const double inUnits = Sum * S * S;
  if (std::isfinite(inUnits)) return core::FormatSignificant(inUnits, 4, true);
  // Beyond the largest double: the mantissa and the decimal exponent apart,
  // Sum S^2 = Sum (S / 10^k)^2 10^2k.
  const int k = static_cast<int>(std::floor(std::log10(S)));
  // Taking the power of ten out of S before squaring keeps the product in range. For Sum = 2 and S
  // = 3e160, k is 160, r is 3 and m is 18, so the mantissa is 1.8 with e = 1, and the text ends in
  // e321, from 1 + 2 * 160.
  const double r = S / std::pow(10.0, k);
  const double m = std::fabs(Sum) * r * r;
  int e = static_cast<int>(std::floor(std::log10(m)));
  double mantissa = m / std::pow(10.0, e);
  std::string digits = core::FormatSignificant(mantissa, 4, false);
  // A mantissa such as 9.99997 becomes 10 at four digits, which would read as 10e5 instead of 1e6.
  if (digits == "10") {  // rounded up to the next power of ten
    digits = "1";
    ++e;
  }
  return (Sum < 0 ? "-" : "") + digits + "e" + std::to_string(e + 2 * k);
}

// Largest magnitude in Y from First to Last, both included. A First outside the vector gives 0, a
// Last past the end is cut back, and a Last below First leaves just the value at First.
double MaxAbsValue(const std::vector<double>& Y, std::int32_t First, std::int32_t Last) {
  if (First < 0 || static_cast<std::size_t>(First) >= Y.size()) return 0;
  if (Last >= static_cast<std::int32_t>(Y.size())) Last = static_cast<std::int32_t>(Y.size()) - 1;
  double big = std::fabs(Y[static_cast<std::size_t>(First)]);
  for (std::int32_t i = First + 1; i <= Last; ++i) {
    big = std::max(big, std::fabs(Y[static_cast<std::size_t>(i)]));
  }
  return big;
}

// Evaluates one point as a block of length 1. Each failure, from an unknown model to an overflow,
// comes back as 0, so a caller cannot tell it from a model value that really is 0.
double ModelValue(double x, std::span<const double> ParamValues,
                  const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                  std::string_view Model) {
  const auto model = modelOf(Model);
  if (model == ModelKind::None || !mapsUsable(ParamValues, ParamIndex, ParamCount)) return 0;
  double out = 0;
  if (modelBlock(model, ParamValues, ParamIndex, ParamCount, &x, 1, &out) != nullptr ||
      !finite(out)) {
    return 0;
  }
  return out;
}

// The result is in scaled units, and SumOfSquaresText is what brings it back to the data's. On
// failure it is kFailedObjective, with a message only if ShowErrors is not 0.
double SumOfSquares(std::span<const double> ParamValues,
                    const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                    const FitData& Data, std::string_view Model, std::int16_t ShowErrors) {
  const Objective o = objective(ParamValues, ParamIndex, ParamCount, Data, modelOf(Model));
  if (o.error != nullptr && ShowErrors != 0) warn(o.error, platform::kAppTitle);
  return o.value;
}

// Swaps parameter k with the one at the last free position, then shortens the free range by one.
// ParamIndex goes from parameter to position and ParamAtPos from position to parameter, and they
// must stay inverse to each other. Locking parameter 1 of three free ones in natural order puts it
// at position 3, moves parameter 3 to position 1 and leaves FreeCount at 2.
bool LockParameter(std::int16_t k, std::vector<std::int16_t>& ParamIndex,
                   std::vector<std::int16_t>& ParamAtPos, std::int16_t& FreeCount, double Value,
                   std::vector<double>& ParamValues) {
  const auto F = FreeCount;
  const auto inside = [](std::int32_t i, std::size_t size) {
    return i >= 1 && static_cast<std::size_t>(i) < size;
  };
  // Both groups of checks come before the first write, so a false return leaves every argument as
  // it was. A FreeCount of 0 is refused here, and a parameter already locked is refused by the
  // posK > F test below.
  if (!inside(k, ParamIndex.size()) || !inside(F, ParamAtPos.size()) ||
      !inside(F, ParamValues.size())) {
    return false;
  }
  const std::int16_t t = ParamAtPos[static_cast<std::size_t>(F)];
  const std::int16_t posK = ParamIndex[static_cast<std::size_t>(k)];
  if (!inside(t, ParamIndex.size()) || !inside(posK, ParamAtPos.size()) ||
      !inside(posK, ParamValues.size()) || posK > F) {
    return false;
  }
  ParamIndex[static_cast<std::size_t>(t)] = posK;
  ParamIndex[static_cast<std::size_t>(k)] = F;
  ParamAtPos[static_cast<std::size_t>(F)] = k;
  ParamAtPos[static_cast<std::size_t>(posK)] = t;
  // The displaced parameter's value must be moved before Value takes its place. When k is already
  // at the last free position, both lines address the same slot, and this order is what leaves
  // Value in it.
  ParamValues[static_cast<std::size_t>(posK)] = ParamValues[static_cast<std::size_t>(F)];
  ParamValues[static_cast<std::size_t>(F)] = Value;
  FreeCount = static_cast<std::int16_t>(F - 1);
  return true;
}

// Adds up each free coordinate over all vertices. Entries above FreeCount are left alone, and
// MinimiseSimplex depends on that because it keeps the locked values there.
void VertexSums(const Matrix& Vertices, std::vector<double>& Sums, std::int16_t FreeCount,
                std::int16_t VertexCount) {
  if (Sums.size() <= static_cast<std::size_t>(FreeCount)) {
    Sums.resize(static_cast<std::size_t>(FreeCount) + 1, 0.0);
  }
  for (std::int16_t j = 1; j <= FreeCount; ++j) {
    double sum = 0;
    for (std::int16_t v = 1; v <= VertexCount; ++v) sum += Vertices(j, v);
    Sums[static_cast<std::size_t>(j)] = sum;
  }
}

// One simplex move for callers outside the loop. The text in error is written only when a trial
// coordinate overflows, so it must be cleared beforehand if it is to be tested afterwards.
double TryVertex(Matrix& Vertices, std::vector<double>& VertexValues, std::vector<double>& Sums,
                 std::int16_t FreeCount, const std::vector<std::int16_t>& ParamIndex,
                 std::int16_t ParamCount, const std::vector<double>& ParamValues,
                 std::int16_t Worst, std::int16_t& EvalCount, double Factor, const FitData& Data,
                 std::string_view Model, std::string* error) {
  std::vector<double> t;
  const char* err = nullptr;
  const double y = tryVertex(Vertices, VertexValues, Sums, FreeCount, ParamIndex, ParamCount,
                             ParamValues, Worst, EvalCount, Factor, Data, modelOf(Model), t, err);
  if (err != nullptr && error != nullptr) *error = err;
  return y;
}

// Each pass ranks the vertices, tests the stopping rules, then reflects the worst vertex and
// expands, contracts or shrinks according to the result. VertexValues must already hold the
// objective of every vertex, and EvalCount goes on from the caller's number. The vertices are not
// sorted on return, so the best one has to be looked up in VertexValues.
SimplexOutcome MinimiseSimplex(Matrix& Vertices, std::vector<double>& VertexValues,
                               std::int16_t FreeCount, const std::vector<std::int16_t>& ParamIndex,
                               std::int16_t ParamCount, const std::vector<double>& ParamValues,
                               double Tolerance, std::int16_t& EvalCount, std::int16_t Budget,
                               const FitData& Data, std::string_view Model,
                               const std::int16_t& StopRequest, const SimplexDisplay& Display,
                               DisplayPace& Pace, double RelativeSpread) {
  const std::int16_t F = FreeCount;
  const std::int16_t M = static_cast<std::int16_t>(F + 1);
  const char* error = nullptr;
  // One column per vertex and one row per parameter, locked ones included, because a shrink writes
  // all of those rows. F of at least 1 also guarantees the two vertices that the ranking starts
  // from.
  if (F < 1 || ParamCount < F || Vertices.Rows() < ParamCount || Vertices.Cols() < M ||
      VertexValues.size() <= static_cast<std::size_t>(M)) {
    error = kOutOfRange;
  }
  const ModelKind model = modelOf(Model);
  std::vector<double> sums(static_cast<std::size_t>(std::max<std::int16_t>(ParamCount, 0)) + 1,
                           0.0);
  std::vector<double> trial;
  if (error == nullptr) {
    VertexSums(Vertices, sums, F, M);
    // The part of sums above F holds the locked values, which the shrink step copies into the
    // vertices it rebuilds.
    for (std::int16_t j = F + 1; j <= ParamCount; ++j) {
      sums[static_cast<std::size_t>(j)] = static_cast<std::size_t>(j) < ParamValues.size()
                                              ? ParamValues[static_cast<std::size_t>(j)]
                                              : 0.0;
    }
  }
  auto val = [&](std::int16_t i) -> double& { return VertexValues[static_cast<std::size_t>(i)]; };
  const bool paced = Display.Interval.count() > 0;
  auto now = [&Display] {
    return Display.Clock ? Display.Clock() : std::chrono::steady_clock::now();
  };

  while (error == nullptr) {
    // Best, worst and next-worst vertex.
    std::int16_t b = 1;
    std::int16_t w = 1;
    // The worst and next-worst must start as different vertices, and the i != w test below keeps
    // them so. For values 3, 5, 4 the start is w = 2, n = 1, and the third value then makes n = 3.
    // With one free parameter, n is also the best vertex.
    std::int16_t n = 2;
    if (!(val(1) > val(2))) {
      w = 2;
      n = 1;
    }
    for (std::int16_t i = 1; i <= M; ++i) {
      if (val(i) < val(b)) b = i;
      if (val(i) > val(w)) {
        n = w;
        w = i;
      } else if (val(i) > val(n) && i != w) {
        n = i;
      }
    }
    // Converged when the values hardly differ (a variance that is not a number stops too).
    double mean = 0;
    for (std::int16_t i = 1; i <= M; ++i) mean += val(i);
    mean /= M;
    double variance = 0;
    for (std::int16_t i = 1; i <= M; ++i) variance += (val(i) - mean) * (val(i) - mean);
    variance /= M;
    // Tolerance is a limit on the variance, so it is in squared units of the objective: 1e-6
    // stands for a standard deviation of 1e-3 among the vertex values.
    if (!(variance >= Tolerance)) break;
    // Off when RelativeSpread is 0 or less. With 1e-3, values between 100 and 100.05 stop the run,
    // since 0.05 is within 0.1.
    if (RelativeSpread > 0 && val(w) - val(b) <= RelativeSpread * std::fabs(val(b))) break;
    // Tested once per pass, so the count can end above the budget. With Budget = 100, F = 3 and 99
    // evaluations done, a pass that reflects, contracts and shrinks ends at 104.
    if (EvalCount >= Budget) break;
    // Without an interval each pass is shown. With one, the first is shown at once and later ones
    // when the interval has passed; Pace belongs to the caller, so the timing can carry over from
    // one run to the next.
    bool show = !paced || !Pace.Shown;
    if (!show) {
      const auto t = now();
      show = t - Pace.Last >= Display.Interval;
    }
    if (show) {
      if (paced) {
        Pace.Shown = true;
        Pace.Last = now();
      }
      if (Display.SetCaption) Display.SetCaption(SumOfSquaresText(val(b), Data));
      if (Display.ProcessEvents) Display.ProcessEvents();
    }
    // StopRequest is a reference, read again on each pass, so a request raised while the events
    // above are processed ends the run before another evaluation. A copy taken at the start would
    // miss it.
    if (StopRequest != 0) break;

    const double y = tryVertex(Vertices, VertexValues, sums, F, ParamIndex, ParamCount, ParamValues,
                               w, EvalCount, -1.0, Data, model, trial, error);
    if (error != nullptr) break;
    // The reflected point beats the best, so it has already replaced vertex w, and factor 2 steps
    // on from there: with the centroid at 1.5 and the vertex now at -3, the next trial is at -7.5.
    // If that is no better than the reflected point, the reflected point stays.
    if (y <= val(b)) {
      tryVertex(Vertices, VertexValues, sums, F, ParamIndex, ParamCount, ParamValues, w, EvalCount,
                2.0, Data, model, trial, error);
    } else if (y >= val(n)) {
      // Read after the reflection, so it is the reflected value if that one was accepted and the
      // old worst otherwise. The contraction therefore starts from the better of the two and has
      // to improve on it.
      const double z = val(w);
      const double yc = tryVertex(Vertices, VertexValues, sums, F, ParamIndex, ParamCount,
                                  ParamValues, w, EvalCount, 0.5, Data, model, trial, error);
      if (error != nullptr) break;
      if (yc >= z) {
        // Shrink every vertex halfway towards the best one.
        for (std::int16_t i = 1; i <= M; ++i) {
          // The best vertex stays where it is, both as the target of the halving and so that its
          // value need not be worked out again.
          if (i == b) continue;
          auto column = Vertices.Column(i);
          for (std::int16_t j = 1; j <= F; ++j) {
            column[static_cast<std::size_t>(j)] =
                0.5 * (column[static_cast<std::size_t>(j)] + Vertices(j, b));
          }
          for (std::int16_t j = F + 1; j <= ParamCount; ++j) {
            // objective reads the column itself as the value vector, so the locked positions have
            // to hold their values too.
            column[static_cast<std::size_t>(j)] = sums[static_cast<std::size_t>(j)];
          }
          val(i) = objective(column, ParamIndex, ParamCount, Data, model).value;
        }
        // One evaluation for each vertex except the best, which makes F of the F + 1.
        EvalCount = static_cast<std::int16_t>(EvalCount + F);
        // Nearly all vertices have moved, so the sums are built anew; the next trial point would
        // be wrong with the old ones.
        VertexSums(Vertices, sums, F, M);
      }
    }
  }
  // The flag depends on the count alone, whichever test ended the loop.
  return {EvalCount >= Budget, error};
}

// The two messages are independent and both can appear. The number shown is
// kMaxSimplexEvaluations, which is the budget RunSimplex passes, not the one a direct caller of
// MinimiseSimplex may have chosen.
void ReportSimplexOutcome(const SimplexOutcome& Outcome) {
  if (Outcome.BudgetReached) {
    warn("Max number of iterations (" + std::to_string(kMaxSimplexEvaluations) +
             ") has been reached",
         "Simplex");
  }
  if (Outcome.Error != nullptr) warn(Outcome.Error, "Simplex");
}

void RunSimplex(Matrix& Vertices, std::vector<double>& VertexValues, std::int16_t FreeCount,
                const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                const std::vector<double>& ParamValues, double Tolerance, std::int16_t& EvalCount,
                const FitData& Data, std::string_view Model, const std::int16_t& StopRequest,
                const SimplexDisplay& Display) {
  // The count restarts at 0 and the pace is new, so each run has the full budget and shows its
  // first caption at once.
  EvalCount = 0;
  DisplayPace pace;
  ReportSimplexOutcome(MinimiseSimplex(Vertices, VertexValues, FreeCount, ParamIndex, ParamCount,
                                       ParamValues, Tolerance, EvalCount, kMaxSimplexEvaluations,
                                       Data, Model, StopRequest, Display, pace));
}

// Fills A with J^T J, J being the scaled derivatives of the model by free position. Gradient, if
// wanted, receives J^T r with r the scaled data minus model, which is minus half the derivative of
// the sum of squares, so solving A * step = Gradient gives a step downhill. Returns an error text
// or nullptr.
const char* NormalMatrix(std::span<const double> ParamValues,
                         const std::vector<std::int16_t>& ParamIndex, std::int16_t FreeCount,
                         std::int16_t ParamCount, const FitData& Data, std::string_view Model,
                         Matrix& A, std::vector<double>* Gradient) {
  const std::int16_t F = FreeCount;
  const std::int32_t N = Data.PointCount;
  const ModelKind model = modelOf(Model);
  if (F <= 0 || N <= 0 || ParamCount < F || !mapsUsable(ParamValues, ParamIndex, ParamCount) ||
      Data.X.size() <= static_cast<std::size_t>(N)) {
    return kOutOfRange;
  }
  // Jacobian of the model (residuals up to sign and scale) by central differences.
  const std::size_t points = static_cast<std::size_t>(N);
  std::vector<double> P(ParamValues.begin(), ParamValues.end());
  // One run of points per free parameter, laid end to end, so the products below walk through
  // contiguous memory.
  std::vector<double> J(points * static_cast<std::size_t>(F));
  std::vector<double> plus(points);
  std::vector<double> minus(points);
  const double* x = Data.X.data() + 1;
  for (std::int16_t j = 1; j <= F; ++j) {
    // j is a position, not a parameter number; modelBlock finds the parameter that sits there
    // through ParamIndex. A value of 200 is moved by 2e-4 either way, and a value of 0 by 1e-9.
    const double p = P[static_cast<std::size_t>(j)];
    // Relative steps, but none below 1e-9: a parameter that has come to rest near 0 (a slope or
    // offset the data do not have, left at a rounding residue) must still move the model.
    const double h = 1e-6 * std::max(std::fabs(p), 1e-3);
    const char* err = nullptr;
    P[static_cast<std::size_t>(j)] = p + h;
    err = modelBlock(model, P, ParamIndex, ParamCount, x, points, plus.data());
    P[static_cast<std::size_t>(j)] = p - h;
    if (err == nullptr) err = modelBlock(model, P, ParamIndex, ParamCount, x, points, minus.data());
    // Put back from the saved copy, since adding h again could leave a rounding difference that
    // the later columns and the gradient would inherit.
    P[static_cast<std::size_t>(j)] = p;
    if (err != nullptr) return err;
    double* col = J.data() + static_cast<std::size_t>(j - 1) * points;
    const double factor = ResidualFactor(Data) / (2 * h);
    for (std::size_t i = 0; i < points; ++i) col[i] = (plus[i] - minus[i]) * factor;
  }
  // Replaced only after every derivative has been worked out, so a failure among them leaves the
  // caller's matrix as it was.
  A = Matrix(F, F);
  for (std::int16_t k = 1; k <= F; ++k) {
    const double* ck = J.data() + static_cast<std::size_t>(k - 1) * points;
    // The matrix is symmetric: the lower half is computed and each sum is written to both places.
    for (std::int16_t l = 1; l <= k; ++l) {
      const double* cl = J.data() + static_cast<std::size_t>(l - 1) * points;
      double sum = 0;
      for (std::size_t i = 0; i < points; ++i) sum += ck[i] * cl[i];
      A(k, l) = A(l, k) = sum;
    }
  }
  if (Gradient != nullptr) {
    const double* y = Data.Y.data() + 1;
    if (const char* err = modelBlock(model, P, ParamIndex, ParamCount, x, points, plus.data()))
      return err;
    // The buffer of the last forward step is reused for the residuals. They carry the same factor
    // as the columns of J, which the products below need.
    for (std::size_t i = 0; i < points; ++i) plus[i] = (y[i] - plus[i]) * ResidualFactor(Data);
    Gradient->assign(static_cast<std::size_t>(F) + 1, 0.0);
    for (std::int16_t k = 1; k <= F; ++k) {
      const double* ck = J.data() + static_cast<std::size_t>(k - 1) * points;
      double sum = 0;
      for (std::size_t i = 0; i < points; ++i) sum += ck[i] * plus[i];
      (*Gradient)[static_cast<std::size_t>(k)] = sum;
    }
  }
  return nullptr;
}

// Writes one deviation per position, not per parameter number, with 0 at the locked positions, and
// returns -1 on success. On any failure it returns 0 and leaves Deviations untouched.
std::int16_t StandardDeviations(std::span<const double> ParamValues,
                                const std::vector<std::int16_t>& ParamIndex, std::int16_t FreeCount,
                                std::int16_t ParamCount, std::vector<double>& Deviations,
                                const FitData& Data, std::string_view Model) {
  const std::int16_t F = FreeCount;
  const std::int32_t N = Data.PointCount;
  const char* kTitle = "Standart deviation";
  if (F <= 0 || ParamCount < F) return 0;
  if (N <= F) {
    // The residual variance S0 / (N - F) needs more points than free parameters.
    warn("The range holds no more points than free parameters: no deviation.", kTitle);
    return 0;
  }
  {
    // The check below wants values and locks by parameter number, so the position order is undone
    // here. With F = 2 and ParamIndex[1] = 3, parameter 1 takes the value at position 3 and is
    // marked locked.
    std::vector<double> byParameter(static_cast<std::size_t>(ParamCount) + 1, 0.0);
    std::vector<bool> locked(byParameter.size(), false);
    for (std::int16_t k = 1; k <= ParamCount; ++k) {
      const auto p = static_cast<std::size_t>(ParamIndex[static_cast<std::size_t>(k)]);
      byParameter[static_cast<std::size_t>(k)] = p < ParamValues.size() ? ParamValues[p] : 0.0;
      locked[static_cast<std::size_t>(k)] = p > static_cast<std::size_t>(F);
    }
    if (UndeterminedWithoutVariation(Data, Model, byParameter, locked)) {
      warn(std::string(kWithoutVariationText), kTitle);
      return 0;
    }
  }
  const ModelKind model = modelOf(Model);
  const Objective base = objective(ParamValues, ParamIndex, ParamCount, Data, model);
  if (base.error != nullptr) {
    warn(base.error, kTitle);
    return 0;
  }

  Matrix A;
  if (const char* err =
          NormalMatrix(ParamValues, ParamIndex, F, ParamCount, Data, Model, A, nullptr)) {
    warn(err, kTitle);
    return 0;
  }
  const char* kUndetermined =
      "The parameters cannot all be determined from these data: no deviation.";
  Matrix C;
  // A matrix that cannot be inverted means that some combination of the free parameters hardly
  // moves the model, so no single deviation can be given.
  if (!InvertMatrix(A, C, F)) {
    warn(kUndetermined, kTitle);
    return 0;
  }
  // The residual scale cancels out: this variance carries its square and the inverse matrix one
  // over its square. For a sum of 8 with 10 points and 2 free parameters the variance is 1, and a
  // diagonal entry of 0.04 gives a deviation of 0.2.
  const double variance = base.value / (N - F);
  std::vector<double> result(static_cast<std::size_t>(ParamCount) + 1, 0.0);
  for (std::int16_t j = 1; j <= F; ++j) {
    // The absolute value keeps the root defined if rounding has left a diagonal entry slightly
    // below 0.
    const double dev = std::sqrt(std::fabs(C(j, j)) * variance);
    if (!finite(dev)) {
      warn(kOverflow, kTitle);
      return 0;
    }
    result[static_cast<std::size_t>(j)] = dev;
  }
  // The caller's vector grows when needed but does not shrink, and entries above ParamCount keep
  // their contents.
  if (Deviations.size() < result.size()) Deviations.resize(result.size(), 0.0);
  for (std::int16_t j = 1; j <= ParamCount; ++j) {
    Deviations[static_cast<std::size_t>(j)] = result[static_cast<std::size_t>(j)];
  }
  return -1;
}

namespace {

// The model's values at the data's X for these parameter values (1-based by parameter): false
// when it cannot be evaluated there or gives values without a number.
bool ValuesAt(ModelKind model, const std::vector<double>& values, const FitData& data,
              std::vector<double>& out) {
  // Values arrive in parameter order here, so each parameter's position is its own number. Slot 0
  // is unused, which makes the count one less than the size.
  const auto count = static_cast<std::int16_t>(values.size() - 1);
  std::vector<std::int16_t> index(values.size());
  for (std::int16_t k = 0; k <= count; ++k) index[static_cast<std::size_t>(k)] = k;
  const auto n = static_cast<std::size_t>(data.PointCount);
  out.assign(n, 0.0);
  if (modelBlock(model, values, index, count, &data.X[1], n, out.data()) != nullptr) return false;
  return std::all_of(out.begin(), out.end(), [](double v) { return finite(v); });
}

// Whether a and b are one value but for rounding, `scale` being the size of the values they
// were worked out from.
bool SameButForRounding(double a, double b, double scale) {
  // The second term matters when a and b are small differences of large numbers: at a scale of
  // 1000 it allows 1e-6 even if both are close to 0.
  return std::fabs(a - b) <= 1e-7 * (std::fabs(a) + std::fabs(b)) + 1e-9 * scale;
}

}  // namespace

// True means that data whose Y values are all equal cannot fix the free parameters. False is also
// the answer for varying Y, unusable sizes, an unknown model or no free parameter, so it only says
// that this check raises no objection.
bool UndeterminedWithoutVariation(const FitData& Data, std::string_view Model,
                                  const std::vector<double>& Values,
                                  const std::vector<bool>& Locked) {
  const std::int32_t n = Data.PointCount;
  if (n < 1 || Data.Y.size() <= static_cast<std::size_t>(n) ||
      Data.X.size() <= static_cast<std::size_t>(n) || Values.size() < 2)
    return false;
  for (std::int32_t i = 2; i <= n; ++i)
    if (Data.Y[static_cast<std::size_t>(i)] != Data.Y[1]) return false;
  const ModelKind model = modelOf(Model);
  if (model == ModelKind::None) return false;
  // Holds parameter numbers, and its order is also that of effect below. A parameter beyond the
  // end of Locked counts as free.
  std::vector<std::size_t> free;
  for (std::size_t k = 1; k < Values.size(); ++k)
    if (k >= Locked.size() || !Locked[k]) free.push_back(k);
  if (free.empty()) return false;
  // Such data determine the free parameters when the model moves by a fixed amount per unit of
  // each (its effect does not hang on any parameter's value: an offset, a slope, an amplitude
  // behind a locked rate, any term of a formula linear in them) and no combination of those
  // effects leaves the model unchanged over the X. A parameter whose effect hangs on the values
  // (a rate, whose effect the data can bring to nothing with its amplitude) is not determined.
  // The effects are taken over steps at the values given and at values moved by other steps, and
  // must agree; a model that cannot be evaluated there is taken as undetermined.
  std::vector<double> step(Values.size(), 0.0), moved = Values;
  for (const std::size_t k : free) {
    // Half the value, but at least 0.5, so that a parameter at 0 moves too. A value of 4 gets a
    // step of 2 and is moved to 5.236.
    step[k] = 0.5 * std::max(std::fabs(Values[k]), 1.0);
    moved[k] += 0.618 * step[k];
  }
  std::vector<std::vector<double>> effect(free.size());
  std::vector<double> at, plus, twice;
  // Values must come first: its pass stores the effects that the pass at moved compares with.
  const std::vector<double>* const bases[] = {&Values, &moved};
  for (const std::vector<double>* base : bases) {
    if (!ValuesAt(model, *base, Data, at)) return true;
    for (std::size_t j = 0; j < free.size(); ++j) {
      const std::size_t k = free[j];
      std::vector<double> p = *base;
      p[k] += step[k];
      if (!ValuesAt(model, p, Data, plus)) return true;
      p[k] += step[k];
      if (!ValuesAt(model, p, Data, twice)) return true;
      std::vector<double> e(at.size());
      for (std::size_t i = 0; i < at.size(); ++i) {
        const double scale =
            std::max({std::fabs(at[i]), std::fabs(plus[i]), std::fabs(twice[i])}) / step[k];
        // The effect per unit of the parameter. Two steps must give twice the change of one, and
        // scale is divided by the step as well so that the rounding allowance is in the same
        // units.
        e[i] = (plus[i] - at[i]) / step[k];
        if (!SameButForRounding((twice[i] - at[i]) / step[k], 2 * e[i], scale) ||
            (base == &moved && !SameButForRounding(e[i], effect[j][i], scale)))
          return true;
      }
      if (base == &Values) effect[j] = std::move(e);
    }
  }
  // The effects independent over the X: each keeps a part that the ones before it do not give.
  std::vector<std::vector<double>> basis;
  // Each effect loses its projections on the earlier ones and joins the basis if something
  // remains. For an offset and a slope with both X equal to 2, the effects (1, 1) and (2, 2) leave
  // nothing, so the pair is undetermined; with X of 1 and 2, (1, 2) leaves (-0.5, 0.5).
  for (std::vector<double>& e : effect) {
    double norm = 0;
    for (const double v : e) norm += v * v;
    norm = std::sqrt(norm);
    // An effect of 0 throughout means that the parameter does not move the model at these X; the
    // negated form also catches a NaN.
    if (!(norm > 0)) return true;
    // The second pass removes what rounding left of the earlier directions in the first, which
    // matters when effects are almost parallel.
    for (int pass = 0; pass < 2; ++pass)
      for (const std::vector<double>& b : basis) {
        double dot = 0;
        for (std::size_t i = 0; i < e.size(); ++i) dot += e[i] * b[i];
        for (std::size_t i = 0; i < e.size(); ++i) e[i] -= dot * b[i];
      }
    double left = 0;
    for (const double v : e) left += v * v;
    left = std::sqrt(left);
    if (!(left > 1e-9 * norm)) return true;
    // The projections above do not divide by the length of b, so each basis vector must have
    // length 1.
    for (double& v : e) v /= left;
    basis.push_back(std::move(e));
  }
  return false;
}

}  // namespace fit
