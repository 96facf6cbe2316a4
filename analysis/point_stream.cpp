#include "analysis/point_stream.h"

#include <algorithm>

#include "data/binary_trace.h"
#include "data/trace_file.h"

namespace analysis {

namespace {
// Small enough that a block of X and Y stays in the cache between the read and its use.
constexpr std::int32_t kBlockPoints = 1 << 12;
}

TracePointStream::TracePointStream() = default;
TracePointStream::~TracePointStream() = default;

bool TracePointStream::open(const std::string& path, const data::DataSetHeader& header) {
  count_ = header.PointCount;
  firstX_ = header.FirstX;
  if (header.FileKind == data::kBinaryTraceFile) {
    binary_ = std::make_unique<data::BinaryTraceFile>();
    if (binary_->open(path) != data::TraceFileError::None) return false;
    step_ = binary_->step();
    count_ = std::min(count_, binary_->pointCount());
    return true;
  }
  if (header.FileKind == data::kAsciiTraceFile) {
    text_ = std::make_unique<data::TracePointReader>();
    if (!text_->openAsciiAt(path, 1)) return false;
    step_ = text_->step();
    return true;
  }
  return false;
}

bool TracePointStream::nextFromFile(float& x, float& y) {
  if (given_ >= count_) return false;
  if (text_) {
    if (!text_->readPoint(given_ + 1, firstX_, x, y)) return false;
    ++given_;
    return true;
  }
  if (!binary_) return false;
  if (at_ >= held_) {
    const std::int32_t n = std::min(kBlockPoints, count_ - given_);
    if (n <= 0 || !binary_->readPoints(given_ + 1, 1, n, X_, Y_)) return false;
    held_ = n;
    at_ = 0;
  }
  ++at_;
  ++given_;
  x = static_cast<float>(X_[static_cast<std::size_t>(at_)]);
  y = static_cast<float>(Y_[static_cast<std::size_t>(at_)]);
  return true;
}

}  // namespace analysis
