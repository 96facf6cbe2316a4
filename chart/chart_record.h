#pragma once
// The chart recorder's record files: one binary trace file per recorded signal 1..4, created at
// Run in the private temporary folder, grown by the values of each data event and completed at
// the end of the run.
//
// A file is created exclusively (never through a link, never over a file that appeared since the
// question was asked), and only ever seen with its whole header. The values of a data event are
// buffered and written at its end; a file only ever grows at its end while recording, so a crash
// leaves the values already written intact. Completion writes the comment, the markers and the
// point count in place, from two values on; the point count is the number of whole values the file
// holds.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart_run.h"
#include "data/data_set_header.h"
#include "data/le_bytes.h"

namespace chart {

// The size of a record file of n values.
constexpr std::int64_t ChartRecordFileSize(std::int64_t n) {
  return 1039 + 4 * n;
}
// A record file is completed and read back from this size on (two values).
inline constexpr std::int64_t kChartRecordMinimumSize = 1044;

// The name of the next record file in `folder` (prefix letters, counter in four digits, ".tmp",
// lower case) that no file has yet; the counter moves past it. Empty when every name is taken.
std::string NextChartRecordName(const std::string& folder, const std::string& letters,
                                std::int16_t& counter);

// Gives the record files in `folder` that a crash left incomplete (a point count of 0 over two
// values or more) the point count of the whole values they hold, cutting a value written in
// part, so that they read back as traces. Any other file is left alone. Returns the paths of
// the files completed.
std::vector<std::string> RecoverChartRecords(const std::string& folder);

class ChartRecordFiles : public ChartRecordSink {
 public:
  ChartRecordFiles();
  ~ChartRecordFiles() override;
  ChartRecordFiles(const ChartRecordFiles&) = delete;
  ChartRecordFiles& operator=(const ChartRecordFiles&) = delete;

  // Creates the file of signal 1..4 and writes its header (no markers, point count 0, step
  // `period`, first time 0). False, with the system's reason in `error`, when it cannot be made;
  // nothing is left behind then.
  bool open(int signal, const std::string& path, const data::DataSetHeader& header, float period,
            std::string& error);
  bool isOpen(int signal) const;
  const std::string& path(int signal) const;

  // Buffers one value of signal 1..4 (nothing for a signal without a file).
  void append(int signal, float value) override {
    if (signal < 1 || signal > 4) return;
    File& f = files_[static_cast<std::size_t>(signal)];
    if (f.end - f.cursor < 4 && !grow(f)) return;  // no file: nothing to keep
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(f.cursor, &value, 4);
    } else {
      data::StoreF32(f.cursor, value);
    }
    f.cursor += 4;
  }
  void appendValues(int signal, const double* values, std::size_t n) override;
  // Writes the buffered values at the end of each file. On the first failure: false, with the
  // file and the system's reason in `error`; that file keeps only whole values.
  bool flush(std::string& error);

  // Whole values held by the file of a signal.
  std::int64_t valuesIn(int signal) const;

  // Closes the file of a signal; when it holds two values or more, reopens it and writes the
  // comment, the markers and its point count in place. False (with the reason) when the
  // completion could not be written.
  bool complete(int signal, const std::string& comment, const data::MarkerList& markers,
                std::string& error);
  // Closes every file without completing it.
  void closeAll();

 private:
  struct File {
    int fd = -1;
    std::string path;
    std::int64_t values = 0;             // whole values written
    std::vector<unsigned char> pending;  // the values that wait for the next flush
    unsigned char* cursor = nullptr;     // end of the waiting values in pending
    unsigned char* end = nullptr;        // end of pending (null while no file is open)
    std::size_t used() const {
      return cursor ? static_cast<std::size_t>(cursor - pending.data()) : 0;
    }
    data::DataSetHeader header;
    float period = 0;
  };
  // Room for `bytes` more; false when the signal has no open file.
  static bool grow(File& f, std::size_t bytes = 4);
  std::array<File, 5> files_;  // 1..4
};

}  // namespace chart
