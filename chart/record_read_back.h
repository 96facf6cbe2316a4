#pragma once
// Reading a chart record file back at the end of its run.

#include <optional>
#include <string>

#include "data/trace_data.h"

namespace chart {

// The trace of a completed record file, read from one descriptor opened without following a
// link: what was put in the record's place during the run (a link, a pipe, a folder) is never
// read. Nothing (nullopt) when the file is gone or too short to have been completed; a failed
// result with a message naming the file when it is not a plain file or cannot be read.
std::optional<data::TraceReadResult> ReadBackChartRecord(const std::string& path);

}  // namespace chart
