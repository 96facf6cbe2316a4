#include "chart/chart_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/vector_clones.h"
#include "data/binary_trace.h"
#include "data/le_bytes.h"
#include "data/temp_folder.h"
#include "platform/safe_write.h"

namespace chart {
namespace {

// The values as the file holds them, little-endian floats, in wide vectors where the processor
// has them: at 10 us four signals hand over 400,000 values a second.
FX_VECTOR_CLONES void StoreFloats(const double* __restrict values, std::size_t n,
                                unsigned char* __restrict out) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<float>(values[i]);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out + 4 * i, &v, 4);
    } else {
      data::StoreF32(out + 4 * i, v);
    }
  }
}

constexpr std::size_t kPendingReserve = 64 * 1024;

// "Cannot <what> file <path>", then why on a line of its own, in the writers' words: a missing
// folder named where a link leads elsewhere.
std::string failure(const char* what, const std::string& path, int err) {
  return std::string("Cannot ") + what + " file " + path + "\r" +
         platform::WriteErrorReason(err, path);
}

bool pwriteAll(int fd, const unsigned char* data, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool validSignal(int signal) {
  return signal >= 1 && signal <= 4;
}

}  // namespace

std::string NextChartRecordName(const std::string& folder, const std::string& letters,
                                std::int16_t& counter) {
  return data::NextFreeTemporaryPath(folder, letters, counter);
}

namespace {

// Completes one record file cut by a crash; false when it is not one or cannot be completed.
bool recoverRecord(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char head[data::fxw::kHeaderSize + 4];
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kChartRecordMinimumSize &&
            ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
            std::memcmp(head, data::fxw::kMagic.data(), data::fxw::kMagic.size()) == 0;
  if (ok) {
    const float step = data::LoadF32(head + data::fxw::kStepAt);
    const double stored = data::LoadF64(head + data::fxw::kPointCountAt);
    ok = stored == 0 && std::isfinite(step) && step > 0;
  }
  if (ok) {
    const std::int64_t values =
        std::min<std::int64_t>((st.st_size - ChartRecordFileSize(0)) / 4, 2147483647);
    unsigned char count[8];
    data::StoreF64(count, static_cast<double>(values));
    // Whole values first, then the count that announces them.
    ok = (st.st_size == ChartRecordFileSize(values) ||
          ::ftruncate(fd, static_cast<off_t>(ChartRecordFileSize(values))) == 0) &&
         ::fdatasync(fd) == 0 && pwriteAll(fd, count, sizeof count, data::fxw::kPointCountAt) &&
         ::fdatasync(fd) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::vector<std::string> RecoverChartRecords(const std::string& folder) {
  std::vector<std::string> recovered;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return recovered;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    const std::string path = folder + "/" + name;
    if (recoverRecord(path)) recovered.push_back(path);
  }
  ::closedir(dir);
  std::sort(recovered.begin(), recovered.end());
  return recovered;
}

ChartRecordFiles::ChartRecordFiles() = default;

ChartRecordFiles::~ChartRecordFiles() {
  closeAll();
}

bool ChartRecordFiles::open(int signal, const std::string& path, const data::DataSetHeader& header,
                            float period, std::string& error) {
  if (!validSignal(signal)) return false;
  File& f = files_[static_cast<std::size_t>(signal)];
  if (f.fd >= 0) ::close(f.fd);
  f = File{};
  // The file appears under its name with its header whole: a crash never leaves it empty.
  const std::string head = data::BinaryHeaderBytes(header, data::MarkerList{}, 0, period, 0.0);
  int err = 0;
  const int fd = platform::CreateFileHolding(path, head, 0600, err);
  if (fd < 0) {
    // A creation refused for want of rights is the folder's refusal, as the writers say it.
    error = failure("create", path, platform::FolderCreateError(err));
    return false;
  }
  f.fd = fd;
  f.path = path;
  f.header = header;
  f.period = period;
  f.pending.resize(kPendingReserve);
  f.cursor = f.pending.data();
  f.end = f.pending.data() + f.pending.size();
  return true;
}

bool ChartRecordFiles::isOpen(int signal) const {
  return validSignal(signal) && files_[static_cast<std::size_t>(signal)].fd >= 0;
}

const std::string& ChartRecordFiles::path(int signal) const {
  static const std::string none;
  return validSignal(signal) ? files_[static_cast<std::size_t>(signal)].path : none;
}

bool ChartRecordFiles::grow(File& f, std::size_t bytes) {
  if (f.fd < 0) return false;
  const std::size_t used = f.used();
  f.pending.resize(std::max({kPendingReserve, f.pending.size() * 2, used + bytes}));
  f.cursor = f.pending.data() + used;
  f.end = f.pending.data() + f.pending.size();
  return true;
}

void ChartRecordFiles::appendValues(int signal, const double* values, std::size_t n) {
  if (signal < 1 || signal > 4) return;
  File& f = files_[static_cast<std::size_t>(signal)];
  if (static_cast<std::size_t>(f.end - f.cursor) < 4 * n && !grow(f, 4 * n)) return;
  StoreFloats(values, n, f.cursor);
  f.cursor += 4 * n;
}

bool ChartRecordFiles::flush(std::string& error) {
  for (std::size_t s = 1; s <= 4; ++s) {
    File& f = files_[s];
    const std::size_t used = f.used();
    if (f.fd < 0 || used == 0) continue;
    std::size_t written = 0;
    const bool ok = platform::WriteAll(
        f.fd, std::string_view(reinterpret_cast<const char*>(f.pending.data()), used), &written);
    const int err = errno;
    f.values += static_cast<std::int64_t>(written / 4);
    f.cursor = f.pending.data();
    if (!ok) {
      // A value written in part is cut off, so the file holds whole values only.
      if (written % 4 != 0) {
        if (::ftruncate(f.fd, static_cast<off_t>(ChartRecordFileSize(f.values))) == 0) {
          ::lseek(f.fd, 0, SEEK_END);
        }
      }
      error = failure("write", f.path, err);
      return false;
    }
  }
  return true;
}

std::int64_t ChartRecordFiles::valuesIn(int signal) const {
  return validSignal(signal) ? files_[static_cast<std::size_t>(signal)].values : 0;
}

bool ChartRecordFiles::complete(int signal, const std::string& comment,
                                const data::MarkerList& markers, std::string& error) {
  if (!validSignal(signal)) return true;
  File& f = files_[static_cast<std::size_t>(signal)];
  if (f.fd < 0) return true;
  ::close(f.fd);
  f.fd = -1;
  f.cursor = f.end = nullptr;
  struct stat st {};
  if (::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const std::int64_t size = st.st_size;
  if (size < kChartRecordMinimumSize) return true;
  // The whole values the file holds: what was written, never more than its length shows.
  const std::int64_t count = std::min<std::int64_t>(f.values, (size - 1039) / 4);

  const int fd = ::open(f.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = failure("complete", f.path, errno);
    return false;
  }
  data::DataSetHeader header = f.header;
  header.Comment = comment;
  const std::string head = data::BinaryHeaderBytes(
      header, markers, static_cast<std::int32_t>(std::min<std::int64_t>(count, 2147483647)),
      f.period, 0.0);
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  using namespace data::fxw;
  // Comment and markers first; the point count last, once the rest is on the disk.
  bool ok = pwriteAll(fd, b + kCommentAt, kCommentWidth, kCommentAt) &&
            pwriteAll(fd, b + kMarkerCountAt, kStepAt - kMarkerCountAt, kMarkerCountAt) &&
            ::fdatasync(fd) == 0 && pwriteAll(fd, b + kPointCountAt, 8, kPointCountAt);
  const int err = errno;
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) {
    error = failure("complete", f.path, err);
    return false;
  }
  return true;
}

void ChartRecordFiles::closeAll() {
  for (std::size_t s = 1; s <= 4; ++s) {
    File& f = files_[s];
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    f.cursor = f.end = nullptr;
  }
}

}  // namespace chart
