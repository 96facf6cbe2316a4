#pragma once
// The binary trace file (.fxw): a fixed header of 1035 bytes, then the points as 32-bit floats,
// Y alone after a first X (constant step) or X and Y pairs (X per point).

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/numeric.h"
#include "data/data_set_header.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

namespace data {

namespace fxw {
inline constexpr std::string_view kMagic = "FLUX-ORA for Windows file";
// Offset and width of each field.
inline constexpr int kXUnitAt = 25, kXUnitWidth = 2;
inline constexpr int kYUnitAt = 27, kYUnitWidth = 20;
inline constexpr int kCommentAt = 47, kCommentWidth = 240;
inline constexpr int kSfTitleAt = 287, kSfTitleWidth = 7;
inline constexpr int kSfSequenceAt = 294, kSfSequenceWidth = 453;
inline constexpr int kSfConfigAt = 747, kSfConfigWidth = 70;
inline constexpr int kMarkerCountAt = 821;
inline constexpr int kMarkersAt = 823;
inline constexpr int kStepAt = 1023;
inline constexpr int kPointCountAt = 1027;
inline constexpr int kHeaderSize = 1035;  // the first X (constant step) or pair 1 starts here
inline constexpr int kFirstYAt = 1039;    // Y of point 1 with a constant step

// Length of a file of n points.
constexpr std::int64_t FileLength(std::int64_t n, bool constantStep) {
  return constantStep ? kFirstYAt + 4 * n : kHeaderSize + 8 * n;
}
}  // namespace fxw

// An open binary trace file whose header has been checked against its length: every point the
// header announces is in the file. Reads points by position.
class BinaryTraceFile {
 public:
  BinaryTraceFile() = default;
  ~BinaryTraceFile();
  BinaryTraceFile(const BinaryTraceFile&) = delete;
  BinaryTraceFile& operator=(const BinaryTraceFile&) = delete;

  // Opens the file and checks the magic, the header, the point count and the length.
  TraceFileError open(const std::string& path);
  // The same checks on a descriptor already open for reading, which the file then owns.
  TraceFileError attach(int fd);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // The open file (-1 when none).
  int descriptor() const { return fd_; }
  // The identity to keep of the file, its digest taken from the bytes read (and the rest).
  FileIdentity kept() const { return read_.kept(fd_); }

  float step() const { return step_; }
  // The first X stored after the header of a constant-step file (0 for X per point).
  float storedFirstX() const { return firstX_; }
  std::int32_t pointCount() const { return count_; }

  // Units, comment, stopped-flow texts (only for an X unit of "s"), XStep and PointCount; the
  // markers when the stored count is 1 to 50 (else Count 0). Other fields are not touched.
  void readHeader(DataSetHeader& header, MarkerList& markers) const;

  // Points first, first + factor, ... (count of them) into X[1..count] and Y[1..count]; the
  // arrays grow when they are too short. With a constant step X is computed from the stored
  // first X. False when a point lies outside 1..pointCount() or a read fails. Points far apart
  // are read one by one, unless `passAll` asks for every byte between the first and the last
  // (a load, which takes the file's digest from what it reads: kept()).
  bool readPoints(std::int32_t first, std::int32_t factor, std::int32_t count,
                  std::vector<double>& X, std::vector<double>& Y, bool passAll = false);
  // The same, every byte of the file's points passing in order: its digest (kept()) is then
  // taken from this read alone.
  bool readPointsPassingWholeFile(std::int32_t first, std::int32_t factor, std::int32_t count,
                                  std::vector<double>& X, std::vector<double>& Y);
  // Reads the file's bytes from where its digest has come (what was read from the start on
  // without a gap) up to point k (pointCount() + 1: the end of the file), for the digest alone.
  // False on a read error.
  bool passBytesBefore(std::int64_t k);
  // Point n as 32-bit floats; with a constant step X = firstX + step x (n - 1).
  bool readPoint(std::int32_t n, float firstX, float& x, float& y);
  // Points first .. first + count - 1 as the file holds them, into x[0..count) and y[0..count),
  // in one read: a constant-step X is the stored first X + step x (k - 1), made single, as
  // readPoints() gives it; x may be null when only Y is wanted. False when a point lies outside
  // 1..pointCount() or the read fails.
  bool readFloats(std::int32_t first, std::int32_t count, float* x, float* y);

  // X per point: reads every pair once for the smallest and largest X and whether any X lies
  // below the one before it, and keeps points 1, 1 + factor, ... (at most `keep` of them) in
  // X[1..] and Y[1..] on the way; kept is how many were.
  bool scanPairs(std::int32_t factor, std::int32_t keep, std::vector<double>& X,
                 std::vector<double>& Y, std::int32_t& kept, float& lowest, float& highest,
                 bool& falls);

 private:
  enum class Pass { Needed, FirstToLast, WholeFile };
  bool readPointsPassing(std::int32_t first, std::int32_t factor, std::int32_t count,
                         std::vector<double>& X, std::vector<double>& Y, Pass pass);
  bool readAt(std::int64_t offset, void* buffer, std::size_t size);
  std::int64_t pointOffset(std::int64_t k) const;
  unsigned char* block();

  int fd_ = -1;
  platform::ReadIdentity read_;
  std::array<unsigned char, fxw::kFirstYAt> head_{};
  float step_ = 0;
  float firstX_ = 0;
  std::int32_t count_ = 0;
  std::unique_ptr<unsigned char[]> block_;
};

// Reads a whole file: up to 8000 points all of them, beyond that 1000 evenly spaced ones
// (Decimation = point count div 1000). FileKind 1, FromMultiY 0; XAscending from the X values.
TraceReadResult ReadBinaryTrace(const std::string& path);
// The same from a descriptor the caller opened and keeps; `path` names the file in messages.
TraceReadResult ReadBinaryTrace(int fd, const std::string& path);

// The 1035 bytes of the header, followed by the first X when the step is not 0. Texts are cut
// and padded with spaces to their widths; the stopped-flow texts only for an X unit of "s";
// at most 50 markers; bytes that hold nothing are zero.
std::string BinaryHeaderBytes(const DataSetHeader& header, const MarkerList& markers,
                              std::int32_t pointCount, float step, double firstX);

// The one way a value of a data file goes into single precision: what that precision cannot
// hold (a finite value beyond its range becomes an infinity, one below its smallest normal value
// becomes 0 or a neighbour that is not it) is counted, and the first few are kept for what the
// save then says.
class SingleNarrowing {
 public:
  // v as the file stores it; `point` (1-based) and whether it is an X name it in the text.
  float operator()(double v, std::int64_t point, bool isX = false) {
    if (Loses(v)) [[unlikely]]
      note(v, static_cast<float>(v), point, isX);
    return static_cast<float>(v);
  }
  // Whether single precision cannot hold v (core::SingleLoses, which a loop of values can call
  // in vectors), leaving what it cannot hold to the narrowing.
  static bool Loses(double v) { return core::SingleLoses(v); }
  std::int64_t lost() const { return lost_; }
  // What `holder` ("The file <path>", "The result of ...") could not hold: how many values, and
  // the first few as they were and as they are stored. Empty when every value is kept.
  std::string text(const std::string& holder) const;
  // The same of a text file whose points a reader takes in single precision: what the file at
  // `path` holds that it could not take as it is.
  std::string readText(const std::string& path) const;

 private:
  void note(double v, float f, std::int64_t point, bool isX);
  std::int64_t lost_ = 0;
  std::string shown_;
};

// Writes points first..last of X and Y (1-based) as a complete file, replacing any file of that
// name only once the new one is complete. `replaces` says what it may replace: a known file only,
// or nothing at all (TracePointWriter::open).
TraceWriteResult WriteBinaryData(const std::string& path, const std::vector<double>& X,
                                 const std::vector<double>& Y, std::int32_t first,
                                 std::int32_t last, const DataSetHeader& header,
                                 const MarkerList& markers,
                                 const platform::MayReplace& replaces = {});

}  // namespace data
