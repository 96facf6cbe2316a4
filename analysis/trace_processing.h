#pragma once
// Processing of traces held in memory: smoothing and its undo, linear and logarithmic
// resampling, straight base lines (computed three ways, subtracted and added back), and the
// normalised square error of a base line. Arrays are 1-based; point counts are 32-bit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/running_mean.h"
#include "data/plot_set.h"

namespace analysis {

// A trace whose values held were changed in place (smoothed, shifted, a line taken off) no
// longer holds what its file holds: it counts as not saved until it is saved again, as a
// result that never was in a file. Its name stays, so Save still writes to its file, in its
// format.
void MarkChanged(data::DataSet& trace);

// Whether moving a trace's X by dx and its Y by dy (display units, which are the files' times
// perFileX and perFileY) would take a value that single precision held beyond what it holds:
// the header's first and last X, the markers' X (withMarkers), a point held in memory (which a
// save stores in single precision).
bool MoveLeavesSinglePrecision(const data::DataSet& trace, double dx, double dy, double perFileX,
                               double perFileY, bool withMarkers);

// --- Smoothing --------------------------------------------------------------------------------
// The refusal of a smoothing over n points (n odd, n div 2 at least 1), else nothing.
std::optional<std::string> SmoothingRefusal(std::int32_t n);

// Moving mean over n points of Y[1..N]; the window narrows symmetrically towards both ends so
// the first and last points keep their values. False (Y untouched) when n is refused.
bool SmoothTrace(std::vector<double>& Y, std::int32_t N, std::int32_t n);

// What a smoothing keeps for its undo: its own copy of the slot before smoothing (a huge
// trace also keeps the file it was shown from).
struct SmoothingUndo {
  std::int16_t Slot = 0;  // 0: nothing to undo
  std::int32_t PointCount = 0;
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::string FileName;
  data::DataSetHeader Header;
};
void KeepSmoothingUndo(const data::PlotSet& set, int k, SmoothingUndo& undo);
// Smooths slot k of the set, keeping the undo copy. False when refused.
bool SmoothSlot(data::PlotSet& set, int k, std::int32_t n, SmoothingUndo& undo);
// Puts the Y values back, only into the slot and point count smoothed (a huge trace gets its
// file back); true when done.
bool UndoSmoothing(data::PlotSet& set, SmoothingUndo& undo);

// --- Resampling -------------------------------------------------------------------------------
// Means of complete groups of f points (an incomplete last group is dropped). Returns the count.
std::int32_t LinearSample(const std::vector<double>& X, const std::vector<double>& Y,
                          std::int32_t N, std::int32_t f, std::vector<double>& outX,
                          std::vector<double>& outY);

enum class LogSampleError { None, PointsPerDecade, NotEnoughPoints, NegativeFirstX };
// The message of a refusal.
std::string LogSampleMessage(LogSampleError e);
// Points from the first X >= stopTime, re-based to x' = X - stopTime + deadTime (single
// precision), binned by P bins per decade of log10(x'); a point on a bin edge belongs to the
// lower bin; each reached bin gives the means of its x' and Y.
// The binning of LogSample, fed one point at a time from the first point kept.
class LogBinner {
 public:
  LogBinner(std::int32_t P, double stopTime, double deadTime)
      : P_(P), stop_(stopTime), dead_(deadTime) {}
  // The re-based X of a file X, as single precision.
  double rebase(double x) const;
  // The first point kept: false when its re-based X is not above 0.
  bool start(double x, double y);
  void add(double x, double y);
  // Closes the last bin; the means are then in X and Y (1-based).
  void finish();
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);

 private:
  void close();
  std::int32_t P_;
  double stop_, dead_;
  std::int64_t L_ = 0;
  std::int32_t m_ = 1;
  core::RunningMean mx_, my_;  // of the bin being filled
};

LogSampleError LogSample(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t N,
                         std::int32_t P, double stopTime, double deadTime,
                         std::vector<double>& outX, std::vector<double>& outY, std::int32_t& count);

// --- Base lines -------------------------------------------------------------------------------
struct StraightLine {
  float Slope = 0;
  float Offset = 0;
};
// Through the first and last samples of f..l; equal X: slope 0 and the mean of the two ends.
StraightLine LineThroughEnds(const std::vector<double>& X, const std::vector<double>& Y,
                             std::int32_t f, std::int32_t l);
// A line computed over f..l from finite values whose slope or offset lies beyond single precision
// (values near the largest double) cannot be kept: the refusal's text, else nothing.
std::optional<std::string> BaselineRangeRefusal(const std::vector<double>& X,
                                                const std::vector<double>& Y, std::int32_t f,
                                                std::int32_t l, const StraightLine& line);
// The offset at X = 0 of a line whose offset was typed at the X origin, before it is narrowed to
// single precision (which may not hold it).
double OffsetAtZero(float slope, float typedOffset, double origin);
// sum (Y - slope X - offset)^2 / (n spread^2) over f..l; -1 for an empty range.
float NormalizedSquareError(const std::vector<double>& X, const std::vector<double>& Y,
                            std::int32_t f, std::int32_t l, float slope, float offset);
// Y += sign (slope X + offset) over 1..N (sign -1 subtracts, +1 adds back).
void ApplyLine(const std::vector<double>& X, std::vector<double>& Y, std::int32_t N,
               const StraightLine& line, int sign);

// The line subtracted from each slot, so that its undo adds back that very line.
struct SubtractedLines {
  std::array<std::int16_t, data::kMaxSlots + 1> Subtracted{};
  std::array<StraightLine, data::kMaxSlots + 1> Line{};
  std::int16_t Count = 0;
};
enum class BaselineResult { Done, NoActiveSlot, AlreadySubtracted, NotSubtracted };
BaselineResult SubtractLine(data::PlotSet& set, SubtractedLines& lines, const StraightLine& line);
BaselineResult UndoSubtractLine(data::PlotSet& set, SubtractedLines& lines);

}  // namespace analysis
