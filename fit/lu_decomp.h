#pragma once
// Crout LU decomposition with implicit partial pivoting, and the inverse of a small square
// matrix built from it column by column (the deviations of fitted parameters).

#include <cstdint>
#include <vector>

#include "fit/matrix.h"

namespace fit {

// Replaces the n x n matrix A by its LU form (L below the diagonal with a unit diagonal, U on
// and above it, rows in permuted order), fills P(1..n) with the row interchanged at each step
// and d with the parity of the interchanges. A zero pivot becomes 1e-20. A row that is entirely
// zero shows "Singular Matrix." and returns false with A unchanged.
bool LUDecompose(Matrix& A, std::int16_t n, std::vector<std::int16_t>& P, double& d);

// Solves A x = b for the factors and permutation that LUDecompose left; b (1-based) is the
// right-hand side on entry and the solution on return.
void LUBackSubstitute(const Matrix& A, std::int16_t n, const std::vector<std::int16_t>& P,
                      std::vector<double>& b);

// Y = the inverse of A (A is overwritten by its LU form). False, after "Singular Matrix.", when a
// row of A is entirely zero; Y then holds no inverse and must not be used.
bool InvertMatrix(Matrix& A, Matrix& Y, std::int16_t n);

}  // namespace fit
