/*
 * Factors a matrix in place once, then reuses the factors for as many right-hand sides as needed.
 * LUBackSubstitute relies on a successful LUDecompose with the same n, and needs both the
 * overwritten matrix and P. InvertMatrix runs that sequence, solving for one column of the
 * identity at a time.
 */
#include "fit/lu_decomp.h"

#include <cmath>

#include "platform/msgbox.h"

namespace fit {

namespace {
constexpr double kTinyPivot = 1e-20;
}

bool LUDecompose(Matrix& A, std::int16_t n, std::vector<std::int16_t>& P, double& d) {
  d = 1;
  P.assign(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
  if (n < 1 || A.Rows() < n || A.Cols() < n) return false;
  std::vector<double> scale(static_cast<std::size_t>(n) + 1, 0.0);
  // All rows are checked before any element is changed. The scale makes the pivot choice
  // independent of a row's units: multiplying a whole row by 1000 gives it no advantage.
  for (std::int16_t i = 1; i <= n; ++i) {
    double big = 0;
    for (std::int16_t j = 1; j <= n; ++j) {
      const double a = std::fabs(A(i, j));
      if (a > big) big = a;
    }
    if (big == 0) {
      platform::MsgBox("Singular Matrix.");
      return false;
    }
    scale[static_cast<std::size_t>(i)] = 1.0 / big;
  }
  for (std::int16_t j = 1; j <= n; ++j) {
    // Going down the column, each element uses those above it in their final form.
    for (std::int16_t i = 1; i < j; ++i) {
      double sum = A(i, j);
      for (std::int16_t k = 1; k < i; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
    }
    double big = 0;
    std::int16_t pivot = j;
    for (std::int16_t i = j; i <= n; ++i) {
      double sum = A(i, j);
      for (std::int16_t k = 1; k < j; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
      const double figure = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
      // On a tie the lower row wins.
      if (figure >= big) {
        big = figure;
        pivot = i;
      }
    }
    if (pivot != j) {
      // Whole rows are swapped, so the multipliers already stored on the left stay with their row.
      for (std::int16_t k = 1; k <= n; ++k) std::swap(A(pivot, k), A(j, k));
      d = -d;
      // A one-way copy is enough, as row j's scale is not read again.
      scale[static_cast<std::size_t>(pivot)] = scale[static_cast<std::size_t>(j)];
    }
    P[static_cast<std::size_t>(j)] = pivot;
    if (j < n) {
      // Keeps the division finite. The rows (1, 2) and (2, 4) end with such a pivot and still
      // return true, so true does not prove that A is invertible.
      if (A(j, j) == 0) A(j, j) = kTinyPivot;
      const double inverse = 1.0 / A(j, j);
      for (std::int16_t i = j + 1; i <= n; ++i) A(i, j) *= inverse;
    }
  }
  if (A(n, n) == 0) A(n, n) = kTinyPivot;
  return true;
}

void LUBackSubstitute(const Matrix& A, std::int16_t n, const std::vector<std::int16_t>& P,
                      std::vector<double>& b) {
  // Index of the first nonzero value met, 0 until then; the leading zeros of a unit column cost no
  // sums.
  std::int16_t ii = 0;
  for (std::int16_t i = 1; i <= n; ++i) {
    // Interchanges are replayed in the order they were made: P = (2, 2) turns b = (1, 0) into (0,
    // 1) before elimination.
    const std::int16_t p = P[static_cast<std::size_t>(i)];
    double sum = b[static_cast<std::size_t>(p)];
    b[static_cast<std::size_t>(p)] = b[static_cast<std::size_t>(i)];
    if (ii != 0) {
      for (std::int16_t j = ii; j < i; ++j) sum -= A(i, j) * b[static_cast<std::size_t>(j)];
    } else if (sum != 0) {
      ii = i;
    }
    b[static_cast<std::size_t>(i)] = sum;
  }
  // Runs upwards because each unknown needs those after it.
  for (std::int16_t i = n; i >= 1; --i) {
    double sum = b[static_cast<std::size_t>(i)];
    for (std::int16_t j = i + 1; j <= n; ++j) sum -= A(i, j) * b[static_cast<std::size_t>(j)];
    b[static_cast<std::size_t>(i)] = sum / A(i, i);
  }
}

bool InvertMatrix(Matrix& A, Matrix& Y, std::int16_t n) {
  Y = Matrix(n, n);
  for (std::int16_t i = 1; i <= n; ++i) Y(i, i) = 1;
  std::vector<std::int16_t> P;
  double d = 0;
  if (!LUDecompose(A, n, P, d)) return false;
  std::vector<double> column(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::int16_t j = 1; j <= n; ++j) {
    // Column j is still the identity's here, since each pass writes back only its own column.
    for (std::int16_t i = 1; i <= n; ++i) column[static_cast<std::size_t>(i)] = Y(i, j);
    LUBackSubstitute(A, n, P, column);
    for (std::int16_t i = 1; i <= n; ++i) Y(i, j) = column[static_cast<std::size_t>(i)];
  }
  return true;
}

}  // namespace fit
