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

// Notices of one result, each on its own line: the empty ones left out.
std::string JoinedNotices(const std::string& first, const std::string& second);

class TracePointStream {
 public:
  // Points a block read holds: small enough that X and Y stay in the cache between the read
  // and their use.
  static constexpr std::int32_t kBlockPoints = 1 << 12;

  TracePointStream();
  ~TracePointStream();
  TracePointStream(const TracePointStream&) = delete;
  TracePointStream& operator=(const TracePointStream&) = delete;

  // The file of a trace of this kind (binary or ASCII) and point count. A file that is no
  // longer the one the header was read from is not opened, and changed() tells so.
  bool open(const std::string& path, const data::DataSetHeader& header);
  // The file is still the one loaded, as it was: false (and changed() true from then on) once
  // another program replaced or wrote it. A reader checks it after its last point, so that what
  // it made holds no point of another file.
  bool stillAsLoaded();
  bool changed() const { return changed_; }
  // What a reader says when the file at `path` could not be opened or read: no longer the file
  // loaded, or not readable.
  std::string openFailure(const std::string& path) const;
  float step() const { return step_; }
  // The first X a binary file of constant step stores, from which its X are computed (0 for
  // any other file).
  float storedFirstX() const;
  bool binary() const { return binary_ != nullptr; }
  // What the ASCII file at `path` held, among the points read so far, that single precision
  // could not take as it is (SingleNarrowing::readText); empty for a binary file.
  std::string readNotice(const std::string& path) const;
  // The next point; false past the last one or on a read error. Points of a block already read
  // are handed out here, without a call.
  bool next(float& x, float& y) {
    if (at_ < held_) {
      x = X_[static_cast<std::size_t>(at_)];
      y = Y_[static_cast<std::size_t>(at_)];
      ++at_;
      return true;
    }
    return nextFromFile(x, y);
  }
  // The next points, up to n of them, into x[0..) and y[0..) (x may be null when only Y is
  // wanted): how many were there. Fewer than n only past the last point or on a read error
  // (failed() tells which).
  std::int32_t read(float* x, float* y, std::int32_t n);
  bool failed() const { return failed_; }

 private:
  bool nextFromFile(float& x, float& y);
  // Up to n points straight from the file.
  std::int32_t readFromFile(float* x, float* y, std::int32_t n);

  std::unique_ptr<data::BinaryTraceFile> binary_;
  std::unique_ptr<data::TracePointReader> text_;
  std::vector<float> X_, Y_;
  std::int32_t held_ = 0, at_ = 0;  // points in the block, and the next one to give from it
  std::int32_t given_ = 0;          // points taken from the file so far
  std::int32_t count_ = 0;
  float firstX_ = 0;
  float step_ = 0;
  bool failed_ = false;
  bool changed_ = false;
  data::DataSetHeader header_;
};

}  // namespace analysis
