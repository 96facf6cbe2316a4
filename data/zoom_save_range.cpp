#include "data/zoom_save_range.h"

#include <algorithm>
#include <memory>

#include "core/app_state.h"
#include "core/program_name.h"
#include "data/ascii_trace.h"
#include "data/beside_events.h"
#include "data/binary_trace.h"
#include "platform/msgbox.h"

namespace data {

namespace {

// X of point i of a trace, points asked for in rising order (the caller keeps the one before).
class PointSource {
 public:
  virtual ~PointSource() = default;
  virtual bool x(std::int32_t i, double& out) = 0;
};

class ArraySource : public PointSource {
 public:
  explicit ArraySource(const std::vector<double>& X) : X_(X) {}
  bool x(std::int32_t i, double& out) override {
    if (i < 1 || static_cast<std::size_t>(i) >= X_.size()) return false;
    out = X_[static_cast<std::size_t>(i)];
    return true;
  }

 private:
  const std::vector<double>& X_;
};

// A huge trace's file, read in blocks.
class FileSource : public PointSource {
 public:
  bool open(const std::string& path, std::int16_t kind, std::int32_t n) {
    if (kind == kBinaryTraceFile) {
      binary_ = std::make_unique<BinaryTraceFile>();
      if (binary_->open(path) != TraceFileError::None) return false;
      n_ = std::min(n, binary_->pointCount());
      firstX_ = binary_->storedFirstX();
      step_ = binary_->step();
    } else {
      // The key lines first, in a few kilobytes: with a step they are all the search reads.
      // With X on every line, the data lines the load counted, read up to the range's end.
      ascii_ = std::make_unique<AsciiTraceFile>();
      if (ascii_->openKeys(path, kKeyLinesChunk) != TraceFileError::None) return false;
      ascii_->setDataLineCount(n);
      n_ = n;
      firstX_ = ascii_->firstX();
      step_ = ascii_->step();
    }
    return true;
  }

  bool x(std::int32_t i, double& out) override {
    if (i < 1 || i > n_) return false;
    // With a step, X is the reader's from the point's index: nothing to read (the copy that
    // follows reads the points and tells a file that holds fewer).
    if (step_ != 0) {
      out = firstX_ + step_ * static_cast<double>(i - 1);
      return true;
    }
    if (i < first_ || i >= first_ + held_) {
      // The next block begins at the point asked: a text file is read on from where the last
      // block ended, where one point back would read it again from its start.
      const std::int32_t start = i;
      const std::int32_t count = std::min(kBlock, n_ - start + 1);
      const bool ok = binary_ ? binary_->readPoints(start, 1, count, X_, Y_)
                              : ascii_->readPoints(start, 1, count, X_, Y_);
      if (!ok) return false;
      first_ = start;
      held_ = count;
    }
    out = X_[static_cast<std::size_t>(i - first_ + 1)];
    return true;
  }

 private:
  static constexpr std::int32_t kBlock = 4096;
  std::unique_ptr<BinaryTraceFile> binary_;
  std::unique_ptr<AsciiTraceFile> ascii_;
  std::int32_t n_ = 0;
  double firstX_ = 0, step_ = 0;
  std::int32_t first_ = 0;
  std::int32_t held_ = 0;
  std::vector<double> X_, Y_;
};

// First and last point inside xMin..xMax (edges with the tolerance); false when a point could
// not be read.
bool searchRange(PointSource& points, std::int32_t n, double xMin, double xMax, std::int32_t& first,
                 std::int32_t& last, double& firstValue) {
  double x = 0, before = 0;
  std::int32_t i = 1;
  if (!points.x(i, x)) return false;
  while (x < xMin && i < n) {
    before = x;
    if (!points.x(++i, x)) return false;
  }
  first = i;
  if (first > 1 && xMin - before < kZoomEdgeTolerance * (x - before)) {
    --first;
    x = before;
  }
  firstValue = x;

  std::int32_t j = first;
  while (j < n && x <= xMax) {
    before = x;
    if (!points.x(++j, x)) return false;
  }
  if (x <= xMax) {
    last = j;
  } else {
    last = j - 1;
    if (j > first && x - xMax < kZoomEdgeTolerance * (x - before)) last = j;
  }
  return true;
}

}  // namespace

ZoomSaveRange FindZoomSaveRange(const std::vector<double>& X, const std::vector<double>& Y,
                                std::int32_t count, const std::string& fileName,
                                DataSetHeader& header, const data::AxisRange& range) {
  const bool huge = header.Decimation != 0;
  if (!huge) header.PointCount = count;
  const std::int32_t n = header.PointCount;

  // The limits as the graph's single-precision axes hold them.
  const double xMin = static_cast<float>(range.XMin);
  const double xMax = static_cast<float>(range.XMax);
  const double firstX = header.FirstX, lastX = header.LastX;
  const bool covers = xMin <= firstX && xMax >= lastX;
  const bool unusable = xMax < firstX || xMin > lastX || xMax <= xMin || lastX <= firstX;

  if (!covers && !unusable && n >= 1) {
    std::int32_t first = 0, last = -1;
    double firstValue = 0;
    bool found = false;
    if (huge) {
      // Through the trace's file, beside the window's events.
      RunBesideEvents([&](const std::atomic<bool>&, std::atomic<int>&) {
        FileSource file;
        found = file.open(fileName, header.FileKind, n) &&
                searchRange(file, n, xMin, xMax, first, last, firstValue);
      });
    } else {
      ArraySource memory(X);
      const auto held = std::min<std::int32_t>(n, static_cast<std::int32_t>(X.size()) - 1);
      found = searchRange(memory, held, xMin, xMax, first, last, firstValue);
    }
    if (found && last - first + 1 >= kMinZoomSavePoints)
      return ZoomSaveRange{first, last, firstValue};
  }

  if (!covers) {
    platform::MsgBox(kZoomTooFewPointsText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, core::ProgramCaption());
  }
  return ZoomSaveRange{1, n, firstX};
}

}  // namespace data
