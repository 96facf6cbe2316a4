/*
 * Hands out a trace file's points in file order through whichever reader open() made, the binary
 * or the ASCII one. given_ counts the points taken from the file, so given_ + 1 is the next to ask
 * for. next() draws on a block kept in X_ and Y_, while read() empties that block first and then
 * fills the caller's arrays directly. open() must succeed before any reading, and changed_, once
 * set, stays set until another open().
 */
#include "analysis/point_stream.h"

#include <algorithm>

#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/trace_file.h"

namespace analysis {

// Defined here, where the reader types are complete: the header only declares them, and destroying
// a unique_ptr needs the full type.
TracePointStream::TracePointStream() = default;
TracePointStream::~TracePointStream() = default;

bool TracePointStream::open(const std::string& path, const data::DataSetHeader& header) {
  count_ = header.PointCount;
  firstX_ = header.FirstX;
  header_ = header;
  changed_ = false;
  // Another file under the name would be read as this trace, and one cut short or grown would
  // not hold its points where the header says: checked on the file opened, and on a file that
  // no longer opens as the trace's kind.
  bool opened = false;
  if (header.FileKind == data::kBinaryTraceFile) {
    binary_ = std::make_unique<data::BinaryTraceFile>();
    opened = binary_->open(path) == data::TraceFileError::None;
    if (opened) {
      step_ = binary_->step();
      // The smaller count wins, so that no read runs past the points the file holds: a header of
      // 1000 points on a file of 800 gives 800.
      count_ = std::min(count_, binary_->pointCount());
    }
  } else if (header.FileKind == data::kAsciiTraceFile) {
    text_ = std::make_unique<data::TracePointReader>();
    opened = text_->openAsciiAt(path, 1);
    if (opened) step_ = text_->step();
  } else {
    return false;
  }
  if (opened) return stillAsLoaded();
  changed_ = data::SourceFaultOf(path, header_) == data::SourceFault::Changed;
  return false;
}

std::string JoinedNotices(const std::string& first, const std::string& second) {
  return first.empty() || second.empty() ? first + second : first + "\r" + second;
}

std::string TracePointStream::readNotice(const std::string& path) const {
  return text_ ? text_->narrowing().readText(path) : std::string();
}

std::string TracePointStream::openFailure(const std::string& path) const {
  return changed_ ? data::ChangedSinceLoadedText(path) : data::OpenErrorText(path);
}

bool TracePointStream::stillAsLoaded() {
  // Without a reader there is no descriptor to check, and the answer rests on changed_ alone.
  const int fd = binary_ ? binary_->descriptor() : text_ ? text_->descriptor() : -1;
  if (!changed_ && fd >= 0 && !data::StillAsLoaded(fd, header_)) changed_ = true;
  return !changed_;
}

float TracePointStream::storedFirstX() const {
  return binary_ ? binary_->storedFirstX() : 0.0f;
}

std::int32_t TracePointStream::readFromFile(float* x, float* y, std::int32_t n) {
  // Cut to what is left: with 10000 points and 8192 given, a request for 4096 becomes 1808.
  n = std::min(n, count_ - given_);
  if (n <= 0) return 0;
  if (binary_) {
    if (!binary_->readFloats(given_ + 1, n, x, y)) {
      failed_ = true;
      return 0;
    }
    given_ += n;
    data::HugeTraceReadPassed();
    return n;
  }
  if (!text_) {
    failed_ = true;
    return 0;
  }
  float ignored = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!text_->readPoint(given_ + 1, firstX_, x ? x[i] : ignored, y[i])) {
      failed_ = true;
      // The i points before the bad one are already in the arrays and counted in given_, unlike a
      // failed binary read, which gives none.
      return i;
    }
    ++given_;
  }
  data::HugeTraceReadPassed();
  return n;
}

bool TracePointStream::nextFromFile(float& x, float& y) {
  if (X_.empty()) {
    X_.resize(kBlockPoints);
    Y_.resize(kBlockPoints);
  }
  held_ = readFromFile(X_.data(), Y_.data(), kBlockPoints);
  at_ = 0;
  if (held_ == 0) return false;
  x = X_[0];
  y = Y_[0];
  at_ = 1;
  return true;
}

// Block points are already counted in given_, so they must go out before the file is read again,
// or they would be lost from the order. With held_ 4096, at_ 4090 and n 100, 6 come from the block
// and 94 from the file.
std::int32_t TracePointStream::read(float* x, float* y, std::int32_t n) {
  // Points of a block that next() began first.
  const std::int32_t kept = std::min(n, held_ - at_);
  if (kept > 0) {
    if (x) std::copy_n(X_.data() + at_, kept, x);
    std::copy_n(Y_.data() + at_, kept, y);
    at_ += kept;
  }
  return kept + readFromFile(x ? x + kept : nullptr, y + kept, n - kept);
}

}  // namespace analysis
