/*
 * Opens a finished chart record once and makes every check on that one descriptor before the trace
 * is read from it, so the file that was checked is the file that is read.
 */
#include "chart/record_read_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "chart/chart_record.h"
#include "data/binary_trace.h"

namespace chart {

namespace {

data::TraceReadResult skipped(const std::string& path) {
  data::TraceReadResult r;
  r.error = data::TraceFileError::NotRegular;
  r.message = "The record file " + path + " is not read back: it is a link or not a plain file.";
  return r;
}

}  // namespace

std::optional<data::TraceReadResult> ReadBackChartRecord(const std::string& path) {
  // Non-blocking: a pipe put in the record's place must not hold the window.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    // With O_NOFOLLOW, open fails with ELOOP when the last part of the path is a symbolic link.
    if (errno == ELOOP) return skipped(path);
    return data::ReadFailure(data::TraceFileError::Unreadable, path);
  }
  struct stat st {};
  std::optional<data::TraceReadResult> result;
  if (::fstat(fd, &st) != 0) {
    result = data::ReadFailure(data::TraceFileError::Unreadable, path);
  } else if (!S_ISREG(st.st_mode)) {
    result = skipped(path);
  } else if (static_cast<std::int64_t>(st.st_size) >= kChartRecordMinimumSize) {
    result = data::ReadBinaryTrace(fd, path);
  }
  ::close(fd);
  return result;
}

}  // namespace chart
