#pragma once
// Temporary result traces of the processing commands on traces that stay in their files: the
// next temporary name, and the streamed smoothing, base-line change and resamplings of a huge
// binary or ASCII trace into a binary temporary file, read point by point with memory that does
// not grow with the trace. The source file is never changed.

#include <cstdint>
#include <string>

#include "analysis/trace_processing.h"
#include "data/plot_set.h"

namespace analysis {

// <temporary folder>/<two letters><counter "0000">.tmp, lower case; the counter then advances
// (0..9999, back to 0). The folder is made private when missing. Empty when it cannot be made,
// with `failure` (when given) what the command says: kSaveFailureText, and below it why the
// folder cannot be used.
std::string NewTemporaryTracePath(std::string* failure = nullptr);

struct StreamResult {
  bool ok = false;
  std::string message;  // the text of the failure
  // What the result's single precision could not hold, said once it is shown; empty when it
  // holds every value.
  std::string notice;
  std::string path;  // the temporary file written
  std::int32_t count = 0;
};

// How file values become display values: X x fx (or 1e7 / X for wavenumbers), Y x fy.
struct DisplayScale {
  double fx = 1;
  double fy = 1;
  bool wavenumber = false;
  double x(double fileX) const { return wavenumber ? (fileX != 0 ? 1e7 / fileX : 0) : fileX * fx; }
};
DisplayScale ScaleOf(const data::PlotSet& set);

// Same grid as the source, no markers: the moving mean over n points.
StreamResult SmoothHugeTrace(const data::DataSet& slot, std::int32_t n);
// Same grid, the trace's markers: y + sign (slope X + offset), the line given in display units.
StreamResult ApplyLineToHugeTrace(const data::DataSet& slot, const StraightLine& line, int sign,
                                  const DisplayScale& scale);
// New grid: means of complete groups of f points.
StreamResult LinearSampleHugeTrace(const data::DataSet& slot, std::int32_t f);
// New grid: logarithmic bins of the file's X (file units) re-based at stopTime and deadTime.
StreamResult LogSampleHugeTrace(const data::DataSet& slot, std::int32_t P, double stopTime,
                                double deadTime);

// Reads a temporary result into slot k (decimated beyond 8000 points), in the window's display
// units; FileName becomes the path. False, slot untouched, when the file cannot be read.
bool ReadResultIntoSlot(data::PlotSet& set, int k, const std::string& path,
                        const std::string& comment);

}  // namespace analysis
