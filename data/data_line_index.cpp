#include "data/data_line_index.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <thread>

#include "data/ascii_text.h"
#include "data/trace_data.h"

namespace data {
namespace {
constexpr std::size_t kIndexedFiles = 16;
// Below the size of the readers that share one large buffer: that stays with the program's own
// reads while the scan runs.
constexpr std::size_t kScanChunk = 64 * 1024;
// The scanning thread's niceness, above the program's own 0.
constexpr int kScanNice = 10;
// Lines between two looks at the stop flag and two reports of the lines done.
constexpr std::int64_t kScanReport = 1 << 12;

// Scans held at their start by a test.
struct Hold {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
};
// Never destroyed: scans are stopped, and indexes let go of theirs, at the end of the program.
Hold& hold() {
  static Hold& h = *new Hold;
  return h;
}

}  // namespace

class XScan {
 public:
  explicit XScan(const DataLineIndex& index)
      : path_(index.path),
        stamp_(index.stamp),
        dataStart_(index.dataStart),
        lines_(index.lines),
        stride_(index.stride) {}
  XScan(const XScan&) = delete;
  XScan& operator=(const XScan&) = delete;

  // Asks the scan to end as soon as it can; it then ends incomplete.
  void stop() {
    {
      // Under the hold's lock, so that a scan held at its start sees the stop.
      std::lock_guard lock(hold().mutex);
      stop_.store(true, std::memory_order_relaxed);
    }
    hold().released.notify_all();
  }
  // The scan itself, on the scanning thread.
  void run() {
    complete_ = scan();
    std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
  }
  // Waits up to ms for the end of the scan; true once it has ended.
  bool waitFor(int ms) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
  }
  bool done() {
    std::lock_guard lock(mutex_);
    return done_;
  }
  int percent() const {
    const std::int64_t n = linesDone_.load(std::memory_order_relaxed);
    return lines_ > 0 ? static_cast<int>(std::min<std::int64_t>(100, n * 100 / lines_)) : 100;
  }
  // After done(): whether every line was read, and what was found.
  bool complete() const { return complete_; }
  std::vector<std::int64_t>& offsets() { return offsets_; }
  std::vector<double>& maxBefore() { return maxBefore_; }

 private:
  bool scan() {
    {
      Hold& h = hold();
      std::unique_lock lock(h.mutex);
      h.released.wait(lock, [&] { return !h.held || stop_.load(std::memory_order_relaxed); });
      if (stop_.load(std::memory_order_relaxed)) return false;
    }
    TextLineReader in(kScanChunk);
    if (!in.open(path_) || !(in.stamp() == stamp_) || !in.seek(dataStart_)) return false;
    const auto points = static_cast<std::size_t>((lines_ - 1) / stride_ + 1);
    offsets_.reserve(points);
    maxBefore_.reserve(points);
    double most = -std::numeric_limits<double>::infinity();
    std::string_view text;
    std::int64_t line = 1, untilMark = 0, untilReport = kScanReport;
    for (; line <= lines_; ++line) {
      if (untilMark == 0) {
        offsets_.push_back(in.tell());
        maxBefore_.push_back(most);
        untilMark = stride_;
      }
      --untilMark;
      if (!in.next(text) || text.empty()) return false;
      most = std::max(most, ReadKeyNumber(text));
      if (--untilReport == 0) {
        untilReport = kScanReport;
        linesDone_.store(line, std::memory_order_relaxed);
        if (stop_.load(std::memory_order_relaxed)) return false;
      }
    }
    linesDone_.store(lines_, std::memory_order_relaxed);
    return !in.failed();
  }

  const std::string path_;
  const FileStamp stamp_;
  const std::int64_t dataStart_, lines_, stride_;
  std::vector<std::int64_t> offsets_;
  std::vector<double> maxBefore_;
  bool complete_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> linesDone_{0};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
};

namespace {

// One thread runs every scan, one after the other: it is started by the first scan and kept,
// since starting a thread at each open would cost the open more than what it does after its
// reads.
class ScanThread {
 public:
  static ScanThread& get() {
    static ScanThread worker;
    return worker;
  }
  ~ScanThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      if (current_) current_->stop();
      for (const auto& scan : queue_) scan->stop();
    }
    wake_.notify_all();
    thread_.join();
  }
  void add(std::shared_ptr<XScan> scan) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(scan));
    }
    wake_.notify_all();
  }

 private:
  ScanThread() : thread_([this] { loop(); }) {}
  void loop() {
    // Below the program's own thread: a scan waking up must not take the processor from the
    // window that is drawing or answering the user (a zoom that waits for it leaves it free).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kScanNice);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (queue_.empty()) return;  // quitting with nothing left
      current_ = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      current_->run();
      lock.lock();
      current_.reset();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<XScan>> queue_;
  std::shared_ptr<XScan> current_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace

XScanTicket::XScanTicket(std::shared_ptr<XScan> scan) : scan(std::move(scan)) {}
XScanTicket::~XScanTicket() {
  if (scan) scan->stop();
}

std::int64_t DataLineStride(std::int64_t lines) {
  return std::max<std::int64_t>(1, lines / kDecimatedPoints);
}

DataLineIndex* DataLineIndexCache::find(const std::string& path, const FileStamp& stamp,
                                        std::int64_t lines) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (it->path != path) continue;
    if (it->stamp == stamp && it->lines == lines && !it->offset.empty()) {
      files_.splice(files_.begin(), files_, it);
      return &files_.front();
    }
    files_.erase(it);
    return nullptr;
  }
  return nullptr;
}

DataLineIndex& DataLineIndexCache::put(DataLineIndex index) {
  files_.remove_if([&](const DataLineIndex& i) { return i.path == index.path; });
  if (files_.size() >= kIndexedFiles) files_.pop_back();
  files_.push_front(std::move(index));
  return files_.front();
}

void DataLineIndexCache::clear() {
  files_.clear();
}

DataLineIndexCache& DataLineIndexes() {
  static DataLineIndexCache cache;
  return cache;
}

void ForgetDataLineIndexes() {
  std::lock_guard lock(DataLineIndexes().mutex());
  DataLineIndexes().clear();
  testing::HoldXScans(false);
}

void StartXScan(DataLineIndex& index) {
  if (index.lines < 1 || index.stride < 1) return;
  auto scan = std::make_shared<XScan>(index);
  index.scan = std::make_shared<XScanTicket>(scan);
  ScanThread::get().add(std::move(scan));
}

bool XScanRunning(const DataLineIndex& index) {
  return index.scan && !index.scan->scan->done();
}

bool FinishXScan(DataLineIndex& index, const std::function<void(int percent)>& progress) {
  if (index.scan) {
    const std::shared_ptr<XScanTicket> ticket = std::move(index.scan);
    XScan* scan = ticket->scan.get();
    while (!scan->done()) {
      if (progress) progress(scan->percent());
      scan->waitFor(100);
    }
    if (scan->complete()) {
      index.offset = std::move(scan->offsets());
      index.maxBefore = std::move(scan->maxBefore());
    }
  }
  const auto points = static_cast<std::size_t>((index.lines - 1) / index.stride + 1);
  return index.maxBefore.size() >= points && index.offset.size() >= points;
}

namespace testing {
void HoldXScans(bool held) {
  Hold& h = hold();
  {
    std::lock_guard lock(h.mutex);
    h.held = held;
  }
  h.released.notify_all();
}
}  // namespace testing

}  // namespace data
