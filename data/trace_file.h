#pragma once
// Reading a single-trace file of either kind, and point-by-point access to trace files for
// traces that stay on disk.

#include <cstdint>
#include <memory>
#include <string>

#include "data/binary_trace.h"
#include "data/data_set_header.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

namespace data {

// Tries the binary reader, then the ASCII reader. On failure the message names the path; the
// error is the binary reader's for a file with the binary magic, else the ASCII reader's.
TraceReadResult ReadTraceFile(const std::string& path);

class BinaryTraceFile;
class TextLineReader;

// An open trace file read point by point: a binary file by position, an ASCII file line by line
// from the data line it was opened at.
class TracePointReader {
 public:
  TracePointReader();
  ~TracePointReader();
  TracePointReader(const TracePointReader&) = delete;
  TracePointReader& operator=(const TracePointReader&) = delete;

  // A binary trace file (magic, header and length checked); step() is its stored X step.
  bool openBinary(const std::string& path);
  // A single or multi-column ASCII trace file, placed so that the next point read is data line
  // `line` (1-based). False when there are fewer data lines or no step line before "_DATA".
  bool openAsciiAt(const std::string& path, std::int32_t line);
  void close();

  std::int16_t kind() const { return kind_; }  // kBinaryTraceFile, kAsciiTraceFile or 0
  // The open file's descriptor; -1 when none is open.
  int descriptor() const;
  float step() const { return step_; }

  // Point n. Binary: by position; ASCII: the next line, n only serving for the computed X.
  // With a non-zero step X = firstX + step x (n - 1). False past the end or when not open.
  bool readPoint(std::int32_t n, float firstX, float& x, float& y);
  // True when nothing is left to read (an ASCII file at its end, a binary one never).
  bool atEnd();
  // What single precision could not hold of the values an ASCII file's points were read from.
  const SingleNarrowing& narrowing() const { return narrowing_; }

 private:
  std::int16_t kind_ = 0;
  float step_ = 0;
  std::unique_ptr<BinaryTraceFile> binary_;
  std::unique_ptr<TextLineReader> text_;
  SingleNarrowing narrowing_;
};

// A failed open or commit of a trace file's writer: NameTaken where a file that may replace
// nothing found its name taken, WriteFailed otherwise, with which file and why.
TraceWriteResult WriterFailure(const platform::SafeFileWriter& file);

// Writes a trace file point by point. Nothing replaces the target until commit() succeeds; a
// writer destroyed without commit() leaves the target as it was.
class TracePointWriter {
 public:
  TracePointWriter();
  ~TracePointWriter();
  TracePointWriter(const TracePointWriter&) = delete;
  TracePointWriter& operator=(const TracePointWriter&) = delete;

  // kind kBinaryTraceFile: the binary header for pointCount points with this step and first X;
  // exactly pointCount points must follow. kind kAsciiTraceFile: the ASCII header lines (the
  // step is written as 0 when forceXY is set). step 0 means X per point.
  // A file the program can make again (a temporary result) is written Rebuildable: renamed whole
  // into place, never forced to the disk. A known `replaces` (MayReplaceKnownFile) is the only
  // file the writer may replace: another one there, or a change meanwhile, fails the write. With
  // MayReplace::Nothing() the file is written only where its name is free, to the end: a name
  // taken fails it as TraceFileError::NameTaken.
  TraceWriteResult open(const std::string& path, std::int16_t kind, const DataSetHeader& header,
                        const MarkerList& markers, std::int32_t pointCount, float step,
                        double firstX, bool forceXY,
                        platform::Durability durability = platform::Durability::Flushed,
                        const platform::MayReplace& replaces = {});
  // The next point. With a non-zero step the binary file stores Y alone and an ASCII file Y
  // alone, or (forceXY) X = firstX + step x (n - 1), TAB, Y; with step 0 X and Y.
  void writePoint(double x, double y);
  // The next n points, as writePoint() writes them (a constant-step file ignores x).
  void writePoints(const float* x, const float* y, std::int32_t n);
  std::int32_t written() const { return written_; }
  // Completes the file and puts it in place of the target. Fails, leaving the target as it was,
  // when a write failed or a binary file did not get the announced number of points. The notice
  // says what single precision could not hold as `holder` (empty: "The file <path>").
  TraceWriteResult commit(const std::string& holder = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::int32_t written_ = 0;
};

}  // namespace data
