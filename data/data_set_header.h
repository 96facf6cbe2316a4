#pragma once
// The header every trace carries: X layout, units, texts, decimation, file kind, flags.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace data {

// FileKind values.
inline constexpr std::int16_t kInNoFile = 0;
inline constexpr std::int16_t kBinaryTraceFile = 1;
inline constexpr std::int16_t kAsciiTraceFile = 2;

// A file as it was when a trace was read from it (platform/file_identity.h). A huge trace is
// copied from its file only while the file is still that one, unchanged.
using FileIdentity = platform::FileIdentity;

struct DataSetHeader {
  double XStep = 0;  // 0 when every point has its own X
  std::string XUnit;
  std::string YUnit;
  std::string Comment;     // lines separated by CR LF
  std::string SfTitle;     // stopped-flow mixer; empty without stopped-flow information
  std::string SfSequence;  // lines separated by CR LF
  std::string SfConfig;
  // 0: all points in memory; n >= 1: huge trace, every n-th point. 32 bits: the factor of a file
  // of 32,768,000 points or more does not fit in 16.
  std::int32_t Decimation = 0;
  float FirstX = 0;
  float LastX = 0;
  std::int32_t PointCount = 0;  // points of the whole trace (in its file for a huge trace)
  std::int16_t FileKind = kInNoFile;
  std::int16_t FromMultiY = 0;  // -1 when read from a multi-column ASCII file
  std::int16_t MultiYColumn = 0;  // its column there (1-based) while the file is that one
  std::int16_t XAscending = 0;  // -1 when X is ordered (drawn as a line)
  FileIdentity Source;          // the file the trace was read from, as it was then
};

// The markers stored beside a trace: at most 50 X positions in file units, 1-based.
inline constexpr int kMaxMarkers = 50;
struct MarkerList {
  std::vector<float> X = std::vector<float>(kMaxMarkers + 1, 0.0f);
  std::int16_t Count = 0;
};

}  // namespace data
