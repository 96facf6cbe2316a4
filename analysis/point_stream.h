#pragma once
// The points of a huge trace's file in order, read in blocks: binary files many points per read,
// ASCII files line by line through the data layer's reader. X and Y come as single-precision
// values, as the file holds them (a constant-step X computed from its index).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_set_header.h"

namespace data {
class BinaryTraceFile;
class TracePointReader;
}  // namespace data

namespace analysis {

class TracePointStream {
 public:
  TracePointStream();
  ~TracePointStream();
  TracePointStream(const TracePointStream&) = delete;
  TracePointStream& operator=(const TracePointStream&) = delete;

  // The file of a trace of this kind (binary or ASCII) and point count.
  bool open(const std::string& path, const data::DataSetHeader& header);
  float step() const { return step_; }
  // The next point; false past the last one or on a read error. Points of a block already read
  // are handed out here, without a call.
  bool next(float& x, float& y) {
    if (at_ < held_ && given_ < count_) {
      ++at_;
      ++given_;
      x = static_cast<float>(X_[static_cast<std::size_t>(at_)]);
      y = static_cast<float>(Y_[static_cast<std::size_t>(at_)]);
      return true;
    }
    return nextFromFile(x, y);
  }

 private:
  bool nextFromFile(float& x, float& y);

  std::unique_ptr<data::BinaryTraceFile> binary_;
  std::unique_ptr<data::TracePointReader> text_;
  std::vector<double> X_, Y_;
  std::int32_t held_ = 0, at_ = 0;  // points in the block, and the last one given from it
  std::int32_t given_ = 0;          // points given so far
  std::int32_t count_ = 0;
  float firstX_ = 0;
  float step_ = 0;
};

}  // namespace analysis
