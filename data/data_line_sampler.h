#pragma once
// The load of a huge text trace counts its data lines and keeps every f-th of them, f being the
// count div the points kept: a count that is only known at the end of the file. Reading the
// file twice (count, then take) costs twice what reading it costs, so the lines are taken in the
// same pass as they are counted: the count to come is estimated from a few small reads spread
// over the file and from the lines already passed, and the lines of every factor near the
// estimate are noted on the way. Lines the estimate missed are read afterwards from the nearest
// position noted. The result is always that of the two readings; only its cost depends on the
// estimate.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/text_lines.h"

namespace data {

struct DataLineSample {
  std::int64_t lines = 0;   // data lines counted
  std::int64_t factor = 0;  // lines div kept when more than wholeUpTo lines, else 0
  // offsets[k]: where data line 1 + k x factor starts, for k = 0 .. as far as known (at least
  // the kept lines).
  std::vector<std::int64_t> offsets;
  std::string lastLine;  // the last data line, when asked for
  // Where the data end: the start of the line that ended them (no data), or the end of the file.
  std::int64_t end = 0;
};

// From the start of data line 1: counts the data lines (linescan::IsDataLine with `fields`),
// which end before the first line that is no data or at the end of the file. When there are more
// than wholeUpTo of them, calls onKept (k, text) for k = 0 .. kept - 1 in order with data line 1 +
// k x factor, and keeps the last data line when withLast is set. The reader is left anywhere. False
// on a read error.
bool SampleDataLines(TextLineReader& in, linescan::DataFields fields, std::int64_t wholeUpTo,
                     std::int64_t kept, bool withLast,
                     const std::function<void(std::int64_t, std::string_view)>& onKept,
                     DataLineSample& out);

}  // namespace data
