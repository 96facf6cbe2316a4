#pragma once
// A small dense matrix of 64-bit floats indexed 1..Rows, 1..Cols (row 0 and column 0 unused),
// stored by columns so that a column is one contiguous 1-based vector.

#include <cstdint>
#include <span>
#include <vector>

namespace fit {

class Matrix {
 public:
  Matrix() = default;
  Matrix(std::int32_t rows, std::int32_t cols)
      : rows_(rows < 0 ? 0 : rows),
        cols_(cols < 0 ? 0 : cols),
        data_(static_cast<std::size_t>(rows_ + 1) * static_cast<std::size_t>(cols_ + 1), 0.0) {}

  std::int32_t Rows() const { return rows_; }
  std::int32_t Cols() const { return cols_; }

  double& operator()(std::int32_t row, std::int32_t col) {
    return data_[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_ + 1) +
                 static_cast<std::size_t>(row)];
  }
  double operator()(std::int32_t row, std::int32_t col) const {
    return data_[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_ + 1) +
                 static_cast<std::size_t>(row)];
  }

  // Column col as a 1-based vector (element 0 unused).
  std::span<double> Column(std::int32_t col) {
    return {data_.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_ + 1),
            static_cast<std::size_t>(rows_ + 1)};
  }
  std::span<const double> Column(std::int32_t col) const {
    return {data_.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_ + 1),
            static_cast<std::size_t>(rows_ + 1)};
  }

 private:
  std::int32_t rows_ = 0;
  std::int32_t cols_ = 0;
  std::vector<double> data_;
};

}  // namespace fit
