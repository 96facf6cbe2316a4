#pragma once
// Trace arithmetic: a.(File 1) + b on one trace (in memory, or from the file of a huge trace
// into a temporary file of the same kind), and a.(File 1) + b.(File 2) or a.(File 1) / (File 2)
// of two traces as one forward pass into a new-grid binary temporary file on File 1's X values
// over the common range. Traces in memory are in display units; files are in file units, and
// the results written to files are in file units.

#include <cstdint>
#include <string>

#include "analysis/temp_results.h"
#include "data/binary_trace.h"
#include "data/plot_set.h"

namespace analysis {

enum class MathOp { Linear, Sum, Ratio };

// The operation names, as the Math menu and the messages give them.
std::string OperationName(MathOp op);

struct MathResult {
  bool ok = false;
  std::string message;  // the text of the failure
  // What the result's single precision could not hold, said once it is shown; empty when it
  // holds every value. The notice names the operation; a caller that makes the result for an
  // operation of its own names it from the narrowing.
  std::string notice;
  data::SingleNarrowing narrowing;
  // What the sources' text files held that single precision, in which their points are read,
  // could not take as it is; the notice says it first.
  std::string readNotice;
  data::DataSet trace;  // in memory: the result; from a file: FileName is its path
  std::int32_t count = 0;
};

// Y -> a Y + b. In memory the result is complete (FileKind 0); a huge source is rewritten into a
// temporary file of its own kind (FileName the path) with `shared` as its markers.
MathResult TransformTraceY(const data::DataSet& source, double a, double b,
                           const data::MarkerList& shared);

// Two traces into a new-grid temporary file (FileName the path, count its points).
MathResult CombineTwoTraces(const data::DataSet& file1, const data::DataSet& file2, MathOp op,
                            double a, double b, const DisplayScale& scale,
                            const data::MarkerList& shared);

// How the average of the window's traces (legend positions 1..PlotCount) is summed. Each step
// writes its sum in single precision: the plain sum, divided by the count at the end, unless
// the sum of the largest values would pass single precision; then step i keeps the running
// mean, (i - 1) / i of the mean so far plus 1 / i of trace i. Values beyond single precision
// cannot be averaged into it at all (a single trace is only copied): the refusal's text.
struct AverageSteps {
  bool RunningMean = false;
  std::string Refusal;  // empty: the average can be taken
  // What holds the sum, or the running mean, of legend positions 1..i: the name under which
  // what its single precision could not hold is said.
  std::string holder(int i) const;
};
AverageSteps PlanAverage(const data::PlotSet& set);

}  // namespace analysis
