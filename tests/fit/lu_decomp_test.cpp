/*
 * Checks matrix inversion on small known inverses, on singular input and on a larger generated
 * matrix. Matrices are indexed from 1, and a message box recorder stands by wherever a box, or the
 * absence of one, is part of the result. Two kinds of singular input are kept apart: a row of
 * zeros is refused with a message, while a pivot that only vanishes during elimination still
 * yields an inverse with huge entries.
 */
#include "fit/lu_decomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "msgbox_answerer.h"

namespace {

// Builds a square matrix, shifting the zero-based rows to indices from 1; each row must hold as
// many values as there are rows.
fit::Matrix fromRows(const std::vector<std::vector<double>>& rows) {
  const auto n = static_cast<std::int32_t>(rows.size());
  fit::Matrix m(n, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= n; ++j) m(i, j) = rows[i - 1][j - 1];
  }
  return m;
}

TEST(InvertMatrix, SmallCases) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> a;
    std::vector<std::vector<double>> inverse;
  };
  const Case cases[] = {
      {"one by one", {{5}}, {{0.2}}},
      {"leading zero needs a row interchange", {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}},
      {"general 3 x 3", {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}, {{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::MsgBoxAnswerer boxes;
    fit::Matrix a = fromRows(c.a);
    fit::Matrix y;
    const auto n = static_cast<std::int16_t>(c.a.size());
    ASSERT_TRUE(fit::InvertMatrix(a, y, n));
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(y(i, j), c.inverse[i - 1][j - 1], 1e-12);
    }
    EXPECT_TRUE(boxes.shown().empty());
  }
}

// Singular only during elimination: the zero pivot becomes 1e-20, no message, huge values.
TEST(InvertMatrix, ZeroPivotIsReplacedSilently) {
  fxtest::MsgBoxAnswerer boxes;
  // The second row is twice the first, so elimination leaves 4 - 2 * 2 = 0 as second pivot.
  // Dividing by its 1e-20 substitute gives entries around 1e20, above the 1e18 bound yet far from
  // overflow.
  fit::Matrix a = fromRows({{1, 2}, {2, 4}});
  fit::Matrix y;
  ASSERT_TRUE(fit::InvertMatrix(a, y, 2));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_GT(std::fabs(y(1, 1)), 1e18);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_TRUE(std::isfinite(y(i, j)));
  }
}

TEST(InvertMatrix, AllZeroRowIsSingular) {
  for (const auto& rows : {std::vector<std::vector<double>>{{1, 0, 0}, {0, 0, 0}, {0, 0, 3}},
                           std::vector<std::vector<double>>{{0}}}) {
    fxtest::MsgBoxAnswerer boxes;
    fit::Matrix a = fromRows(rows);
    // Kept to show that a refused matrix comes back unchanged.
    const fit::Matrix before = a;
    fit::Matrix y;
    EXPECT_FALSE(fit::InvertMatrix(a, y, static_cast<std::int16_t>(rows.size())));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Singular Matrix.");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::None);
    for (int i = 1; i <= a.Rows(); ++i) {
      for (int j = 1; j <= a.Cols(); ++j) EXPECT_EQ(a(i, j), before(i, j));
    }
  }
}

TEST(InvertMatrix, WellConditionedFourteenByFourteen) {
  const int n = 14;
  fit::Matrix a(n, n);
  unsigned seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps, so the fixed seed gives the same matrix on each run; the
    // remainder 0 to 2000 maps to -1.0 to 1.0.
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
  };
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a(i, j) = next();
    // Leaves each diagonal entry at least 19 in size against at most 13 for the rest of its row,
    // so the matrix is surely invertible; the alternating sign gives pivots of both signs.
    a(i, i) += 20 * (i % 2 ? 1 : -1);
  }
  // The inversion gets a copy, because the product check below needs the original entries.
  fit::Matrix work = a;
  fit::Matrix y;
  ASSERT_TRUE(fit::InvertMatrix(work, y, n));
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      double sum = 0;
      for (int k = 1; k <= n; ++k) sum += a(i, k) * y(k, j);
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-10) << i << "," << j;
    }
  }
}

}  // namespace
