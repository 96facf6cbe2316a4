#include "data/data_line_index.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <thread>

#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/beside_events.h"
#include "data/line_scan.h"
#include "data/multi_y_file.h"
#include "data/plot_set.h"
#include "data/trace_data.h"
#include "platform/kept_threads.h"
#include "platform/process_reset.h"

namespace data {
namespace {
constexpr std::size_t kIndexedFiles = 16;
// Below the size of the readers that share one large buffer: that stays with the program's own
// reads while the scan runs.
constexpr std::size_t kScanChunk = 120 * 1024;
// Lines between two looks at the stop flag.
constexpr std::int64_t kScanReport = 1 << 12;
// The most blocks a thread taking part in a scan takes at once.
constexpr std::int64_t kRunBlocks = 8;
// Threads that take blocks of a scan, or parts of a range, beside a zoom: one fewer than the
// processors the program may use, so that the zoom's own thread has one too.
constexpr unsigned kMostHelpers = 7;
// How far ahead of the blocks done from the first on the helpers take blocks: this many runs
// for each thread taking part.
constexpr std::int64_t kLeadRuns = 2;

// Scans held by a test: at their start, or inside their first block until a zoom begins.
struct Hold {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  bool inBlockUntilZoom = false;  // armed for the next block the scanning thread starts
  bool heldInBlock = false;       // a scanning thread waits there now
};
// Never destroyed: scans are stopped, and indexes let go of theirs, at the end of the program.
Hold& hold() {
  static Hold& h = *new Hold;
  return h;
}

// The largest X of the next `lines` data lines of `in` (X on every line), into `most`: the lines
// that the reader holds whole, many at a time; a line it cannot hand so, alone. False when one is
// empty or cannot be read, or `stop` is set.
template <class Stop>
bool LargestXOfLines(TextLineReader& in, std::int64_t lines, double& most, Stop stop) {
  for (std::int64_t k = lines; k > 0;) {
    if (stop()) return false;
    const char* from = nullptr;
    const char* to = nullptr;
    if (in.peekLines(from, to)) {
      double largest = 0;
      std::int64_t taken = 0;
      const char* end = nullptr;
      if (!linescan::LargestKey(from, to, std::min(k, kScanReport), largest, taken, end))
        return false;
      in.consume(end);
      most = std::max(most, largest);
      k -= taken;
    } else {
      std::string_view text;
      if (!in.next(text) || text.empty()) return false;
      most = std::max(most, ReadKeyNumber(text));
      --k;
    }
  }
  return !in.failed();
}

}  // namespace

// The scan works through the blocks of lines between two noted positions (the load notes them
// all): any thread may take the next block, so that a zoom that needs the X before its range
// scans them with helpers at its own priority, instead of waiting for the scanning thread, and
// stops once the blocks before its range are done. Meanwhile the scanning thread gives back the
// blocks it holds and waits: below the program's priority, on a busy machine it may hold a block
// for long, and the zoom could not go past it.
class XScan final : public platform::KeptWork {
 public:
  explicit XScan(const DataLineIndex& index)
      : path_(index.path),
        stamp_(index.stamp),
        lines_(index.lines),
        stride_(index.stride),
        blocks_((index.lines - 1) / index.stride + 1),
        offsets_(index.offset.begin(), index.offset.begin() + blocks_),
        run_(runOf(index, blocks_)),
        blockMax_(static_cast<std::size_t>(blocks_)),
        blockDone_(static_cast<std::size_t>(blocks_), 0) {}
  XScan(const XScan&) = delete;
  XScan& operator=(const XScan&) = delete;

  std::int64_t blocks() const { return blocks_; }

  // Asks the scan to end as soon as it can; it then ends incomplete.
  void stop() {
    {
      // Under the hold's lock, so that a scan held at its start sees the stop.
      std::lock_guard lock(hold().mutex);
      stop_.store(true, std::memory_order_relaxed);
    }
    hold().released.notify_all();
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  void callOff() override { stop(); }
  // The scan itself, on the scanning thread.
  void run() override {
    {
      Hold& h = hold();
      std::unique_lock lock(h.mutex);
      h.released.wait(lock, [&] { return !h.held || stop_.load(std::memory_order_relaxed); });
    }
    TextLineReader in(kScanChunk);
    for (;;) {
      {
        // A zoom that waits for blocks takes them with threads at the program's priority: this
        // thread, below it, would only hold blocks that the zoom then waits for.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return zooms_ == 0 || ended() || stopped(); });
      }
      if (!take(in, true)) break;
    }
    std::lock_guard lock(mutex_);
    if (stop_.load(std::memory_order_relaxed)) failed_ = true;
    changed_.notify_all();
  }
  // A zoom waits for blocks of the scan (and takes them itself) between these two: the scanning
  // thread gives back the blocks in its hands and takes no more until the zoom ends.
  void zoomBegins() {
    {
      std::lock_guard lock(mutex_);
      ++zooms_;
      // Under the hold's lock too, so that a scanning thread a test holds in its block sees it.
      std::lock_guard held(hold().mutex);
      yield_.store(true, std::memory_order_relaxed);
      ++zoomsBegun_;
    }
    hold().released.notify_all();
  }
  void zoomEnds() {
    std::lock_guard lock(mutex_);
    if (--zooms_ == 0) yield_.store(false, std::memory_order_relaxed);
    changed_.notify_all();
  }
  // Takes and scans the next run of blocks not yet taken, on the calling thread. False when none
  // is left or the scan has failed.
  // Blocks that the scanning thread gave back to a zoom come first. `yielding`: the scanning
  // thread, which gives back the rest of its run when a zoom begins.
  bool take(TextLineReader& in, bool yielding = false) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    if (std::int64_t b = 0; takeGivenBack(b)) {
      in.setReadLimit(end(b));
      return scanTaken(in, b, yielding) != Scanned::Failed;
    }
    const std::int64_t b = next_.fetch_add(run_, std::memory_order_relaxed);
    if (b >= blocks_) return givenBack();
    const std::int64_t e = std::min(b + run_, blocks_);
    // Only the run's bytes: the threads that share a scan read each byte once between them.
    in.setReadLimit(end(e - 1));
    for (std::int64_t k = b; k < e; ++k) {
      const Scanned s = scanTaken(in, k, yielding);
      if (s == Scanned::Failed) return false;
      if (s == Scanned::GivenBack) {
        giveBack(k + 1, e);
        return true;
      }
    }
    return true;
  }
  // One step of a thread that needs the blocks from the first on: the next run not yet taken;
  // or, when every block is taken or the first block not done lags behind more than the runs
  // `takers` threads hold, that block, which another thread has taken: a scanning thread below
  // the program's priority may wait long for a processor, which a zoom needing that block does
  // not. A block is noted by whichever thread ends it first. False when the scan has ended.
  bool takeFirst(TextLineReader& in, std::int64_t takers) {
    std::int64_t b = 0;
    {
      std::lock_guard lock(mutex_);
      if (ended()) return false;
      b = prefix_;
    }
    if (next_.load(std::memory_order_relaxed) - b <= takers * run_ && take(in)) return true;
    {
      std::lock_guard lock(mutex_);
      std::erase(givenBack_, b);
    }
    in.setReadLimit(end(b));
    return scanTaken(in, b, false) == Scanned::Done;
  }
  // One step of a helper: the next run not yet taken, once it starts less than `lead` blocks
  // after the first not done (waiting until then), so that helpers stop soon after the blocks
  // a zoom waits for. False when none is left, the scan has ended, `off` holds, or `enough`
  // (when set) holds for the largest X of the blocks done from the first on: the helpers stop
  // then by themselves, even when the zoom's own thread has not run since to call them off.
  bool takeNear(TextLineReader& in, std::int64_t lead, const std::function<bool()>& off,
                const std::function<bool(double most)>& enough) {
    {
      std::unique_lock lock(mutex_);
      const auto over = [&] {
        return ended() || stopped() || off() || (enough && enough(prefixMost_));
      };
      changed_.wait(lock, [&] {
        return over() || !givenBack_.empty() ||
               next_.load(std::memory_order_relaxed) - prefix_ < lead;
      });
      if (over()) return false;
    }
    return take(in);
  }
  // Wakes the helpers that wait in takeNear to look at `off` again.
  void wake() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  std::int64_t runBlocks() const { return run_; }
  bool done() {
    std::lock_guard lock(mutex_);
    return ended();
  }
  // Waits until the scan has ended or been stopped, at most until `deadline`.
  bool waitEnded(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return ended() || stopped(); });
  }
  bool failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  int percent() const {
    const std::int64_t n = linesDone_.load(std::memory_order_relaxed);
    return lines_ > 0 ? static_cast<int>(std::min<std::int64_t>(100, n * 100 / lines_)) : 100;
  }
  // The largest X before each position of the blocks done from the first on (one more than
  // those blocks, at most one per position).
  std::vector<double> maxBefore() {
    std::lock_guard lock(mutex_);
    std::vector<double> out;
    double most = -std::numeric_limits<double>::infinity();
    const std::int64_t known = std::min(prefix_ + 1, blocks_);
    out.reserve(static_cast<std::size_t>(known));
    for (std::int64_t b = 0; b < known; ++b) {
      out.push_back(most);
      if (b < prefix_) most = std::max(most, blockMax_[static_cast<std::size_t>(b)]);
    }
    return out;
  }
  // The largest X of the blocks done from the first on.
  double prefixMost() {
    std::lock_guard lock(mutex_);
    return prefixMost_;
  }
  // Whether every block is done.
  bool complete() {
    std::lock_guard lock(mutex_);
    return prefix_ == blocks_;
  }

 private:
  enum class Scanned { Done, Failed, GivenBack };
  bool ended() const { return failed_ || prefix_ == blocks_; }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }
  // Blocks from..to - 1 go back to whichever thread takes the next block.
  void giveBack(std::int64_t from, std::int64_t to) {
    std::lock_guard lock(mutex_);
    for (std::int64_t k = from; k < to; ++k) givenBack_.push_back(k);
    changed_.notify_all();
  }
  // The first block given back, when there is one.
  bool takeGivenBack(std::int64_t& b) {
    std::lock_guard lock(mutex_);
    if (givenBack_.empty()) return false;
    const auto first = std::min_element(givenBack_.begin(), givenBack_.end());
    b = *first;
    givenBack_.erase(first);
    return true;
  }
  bool givenBack() {
    std::lock_guard lock(mutex_);
    return !givenBack_.empty();
  }
  Scanned scanTaken(TextLineReader& in, std::int64_t b, bool yielding) {
    double most = -std::numeric_limits<double>::infinity();
    const Scanned s = scanBlock(in, b, most, yielding);
    if (s == Scanned::GivenBack) {
      giveBack(b, b + 1);
      return s;
    }
    const bool ok = s == Scanned::Done;
    std::lock_guard lock(mutex_);
    if (ok) {
      if (blockDone_[static_cast<std::size_t>(b)] == 0) {
        blockMax_[static_cast<std::size_t>(b)] = most;
        blockDone_[static_cast<std::size_t>(b)] = 1;
        linesDone_.fetch_add(blockLines(b), std::memory_order_relaxed);
      }
      while (prefix_ < blocks_ && blockDone_[static_cast<std::size_t>(prefix_)] != 0) {
        prefixMost_ = std::max(prefixMost_, blockMax_[static_cast<std::size_t>(prefix_)]);
        ++prefix_;
      }
    } else {
      failed_ = true;
      stop_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    return s;
  }
  std::int64_t blockLines(std::int64_t b) const { return std::min(stride_, lines_ - b * stride_); }
  // Where block b's bytes end: the next block's start (0, no limit, for the last block).
  std::int64_t end(std::int64_t b) const {
    return b + 1 < blocks_ ? offsets_[static_cast<std::size_t>(b + 1)] : 0;
  }
  // Blocks a taker takes at once: together about one read of a scan's reader, and few enough
  // that the takers beside a zoom stop soon after its range.
  static std::int64_t runOf(const DataLineIndex& index, std::int64_t blocks) {
    const std::int64_t bytes =
        (index.stamp.Size - index.dataStart) / std::max<std::int64_t>(blocks, 1);
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(kScanChunk) / std::max<std::int64_t>(bytes, 1), 1, kRunBlocks);
  }
  Scanned scanBlock(TextLineReader& in, std::int64_t b, double& most, bool yielding) {
    if (!in.isOpen() && (!in.open(path_) || !(in.stamp() == stamp_))) return Scanned::Failed;
    if (!in.seek(offsets_[static_cast<std::size_t>(b)])) return Scanned::Failed;
    if (yielding) holdInBlockUntilZoom();
    bool gaveBack = false;
    const bool done = LargestXOfLines(in, blockLines(b), most, [&] {
      gaveBack = yielding && yield_.load(std::memory_order_relaxed);
      return stop_.load(std::memory_order_relaxed) || gaveBack;
    });
    if (done) return Scanned::Done;
    return gaveBack && !stop_.load(std::memory_order_relaxed) ? Scanned::GivenBack
                                                              : Scanned::Failed;
  }

  // A test's hold: the scanning thread, inside a block, waits for a zoom to begin.
  void holdInBlockUntilZoom() {
    Hold& h = hold();
    std::unique_lock lock(h.mutex);
    if (!h.inBlockUntilZoom) return;
    h.inBlockUntilZoom = false;
    h.heldInBlock = true;
    h.released.notify_all();
    // Released by a zoom's beginning even when the zoom has ended before this thread, below the
    // program's priority, is given a processor again.
    const std::int64_t begun = zoomsBegun_;
    h.released.wait(lock, [&] { return zoomsBegun_ != begun || stopped(); });
    h.heldInBlock = false;
  }

  const std::string path_;
  const platform::FileIdentity stamp_;
  const std::int64_t lines_, stride_, blocks_;
  const std::vector<std::int64_t> offsets_;
  const std::int64_t run_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> yield_{false};  // a zoom waits: the scanning thread gives its blocks back
  std::atomic<std::int64_t> next_{0};
  std::atomic<std::int64_t> linesDone_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_:
  std::vector<double> blockMax_;
  std::vector<char> blockDone_;
  std::int64_t prefix_ = 0;                                       // blocks done from the first on
  double prefixMost_ = -std::numeric_limits<double>::infinity();  // the largest X in them
  bool failed_ = false;
  int zooms_ = 0;                        // zooms waiting for blocks
  std::int64_t zoomsBegun_ = 0;          // under the hold's lock: zooms begun, for a test's hold
  std::vector<std::int64_t> givenBack_;  // blocks the scanning thread left to others
};

namespace {

// One thread runs every scan, one after the other, below the program's priority: a scan waking
// up must not take the processor from the window that is drawing or answering the user (a zoom
// that waits for it leaves it free). Kept, since starting a thread at each open would cost the
// open more than what it does after its reads.
platform::KeptThreads& ScanThread() {
  static platform::KeptThreads thread(1, platform::KeptPriority::Background);
  return thread;
}

// What helper threads share with the thread that hands it to them.
class HelperWork : public platform::KeptWork {
 public:
  // Takes parts of the work on the calling helper until none is left or it is called off.
  void run() override = 0;
  void callOff() override {
    calledOff_.store(true, std::memory_order_relaxed);
    calledOffNow();
  }

 protected:
  bool calledOff() const { return calledOff_.load(std::memory_order_relaxed); }
  // Tells helpers waiting in the work that it was called off.
  virtual void calledOffNow() {}

 private:
  std::atomic<bool> calledOff_{false};
};

// Threads at the program's own priority that take parts of a zoom's work beside it (the blocks
// of a scan before its range, the lines of its range), so that several processors read the
// file at once, each byte once. Started as first wanted, and kept.
platform::KeptThreads& Helpers() {
  static platform::KeptThreads helpers(kMostHelpers, platform::KeptPriority::Helping);
  return helpers;
}

std::atomic<unsigned> gZoomHelpersByTest{0};

// The helpers a work shared now is handed to: one fewer than the processors idle at this moment,
// so that the zoom's own thread has one too (a helper that waits for a busy processor makes the
// work slower than the zoom alone), and none in a process without them.
unsigned HelpersNow() {
  const unsigned byTest = gZoomHelpersByTest.load();
  const unsigned wanted = byTest ? byTest : platform::IdleProcessors() - 1;
  return wanted ? std::min(wanted, Helpers().start(wanted)) : 0;
}

// `copies` helpers take parts of `work` until it has none left or is withdrawn.
void HelpersBegin(const std::shared_ptr<HelperWork>& work, unsigned copies) {
  if (copies > 0) Helpers().hand(work, copies);
}

// Blocks of a scan for the helpers.
class ScanWork final : public HelperWork {
 public:
  // `enough`: what the zoom waits for (empty: the whole scan), a copy of its own.
  ScanWork(std::shared_ptr<XScan> scan, std::int64_t takers,
           std::function<bool(double most)> enough)
      : scan_(std::move(scan)),
        lead_(kLeadRuns * takers * scan_->runBlocks()),
        enough_(std::move(enough)) {}
  void run() override {
    TextLineReader in(kScanChunk);
    while (scan_->takeNear(
        in, lead_, [this] { return calledOff(); }, enough_)) {
    }
  }

 private:
  void calledOffNow() override { scan_->wake(); }

  std::shared_ptr<XScan> scan_;
  const std::int64_t lead_;
  const std::function<bool(double most)> enough_;
};

// Parts 0 .. count - 1, each run once, by whichever thread takes it first.
class PartsWork final : public HelperWork {
 public:
  PartsWork(std::int64_t count, const std::string& path, const platform::FileIdentity& stamp,
            const std::function<bool(std::int64_t, TextLineReader&)>& part)
      : count_(count), path_(path), stamp_(stamp), part_(part) {}
  void run() override {
    TextLineReader in(kScanChunk);
    run(in, true);
  }
  // Takes parts until none is left; then waits for those that others hold.
  bool runAndWait(TextLineReader& in) {
    run(in, false);
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_ == taken_; });
    return !failed_;
  }

 private:
  void run(TextLineReader& in, bool helper) {
    for (;;) {
      std::int64_t p = 0;
      {
        // Once every part is taken, nothing here is touched again: the caller's path and
        // function may go as soon as the parts taken are done.
        std::lock_guard lock(mutex_);
        if ((helper && calledOff()) || failed_ || next_ >= count_) return;
        p = next_++;
        ++taken_;
      }
      const bool ok = (in.isOpen() || (in.open(path_) && in.stamp() == stamp_)) && part_(p, in);
      std::lock_guard lock(mutex_);
      if (!ok) failed_ = true;
      if (++done_ == taken_) ended_.notify_all();
    }
  }

  const std::int64_t count_;
  const std::string& path_;
  const platform::FileIdentity stamp_;
  const std::function<bool(std::int64_t, TextLineReader&)>& part_;
  std::mutex mutex_;
  std::condition_variable ended_;
  // Under mutex_:
  std::int64_t next_ = 0;
  bool failed_ = false;
  std::int64_t taken_ = 0, done_ = 0;
};

}  // namespace

bool ShareParts(std::int64_t count, const std::string& path, TextLineReader& own,
                const std::function<bool(std::int64_t part, TextLineReader& in)>& part) {
  if (count <= 0) return true;
  auto work = std::make_shared<PartsWork>(count, path, own.stamp(), part);
  const bool shared = count > 1;
  if (shared) HelpersBegin(work, HelpersNow());
  const bool ok = work->runAndWait(own);
  if (shared) Helpers().withdraw(work);
  return ok;
}

XScanTicket::XScanTicket(std::shared_ptr<XScan> scan) : scan(std::move(scan)) {}
XScanTicket::~XScanTicket() {
  if (scan) scan->stop();
}

std::int64_t DataLineStride(std::int64_t lines) {
  return std::max<std::int64_t>(1, lines / kDecimatedPoints);
}

DataLineIndex* DataLineIndexCache::find(const std::string& path,
                                        const platform::FileIdentity& stamp, std::int64_t lines) {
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

DataLineIndex* DataLineIndexCache::kept(const std::string& path) {
  for (DataLineIndex& index : files_)
    if (index.path == path) return &index;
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
  // The blocks start at the positions the load noted; without all of them the zooms read the
  // lines themselves.
  if (static_cast<std::int64_t>(index.offset.size()) < (index.lines - 1) / index.stride + 1) return;
  auto scan = std::make_shared<XScan>(index);
  index.scan = std::make_shared<XScanTicket>(scan);
  HelpersNow();  // started here rather than by the first zoom that waits
  ScanThread().start(1);
  ScanThread().hand(std::move(scan));
}

bool XScanRunning(const DataLineIndex& index) {
  return index.scan && !index.scan->scan->done();
}

int XScanPercent(const DataLineIndex& index) {
  return index.scan ? index.scan->scan->percent() : 100;
}

namespace {
// Takes blocks of the index's scan on this thread until `enough` holds for the largest X of the
// blocks done from the first on, or the scan has ended; then notes in the index the largest X
// before each position so far known.
void HelpXScan(DataLineIndex& index, const std::function<bool(double)>& enough,
               const std::function<void(int percent)>& progress) {
  XScan* scan = index.scan->scan.get();
  // The scanning thread waits while this one takes blocks.
  struct Waiting {
    ~Waiting() {
      if (scan) scan->zoomEnds();
    }
    XScan* scan = nullptr;
  } waiting;
  TextLineReader in(kScanChunk);
  auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  bool helped = false;
  // The helpers and this one.
  const unsigned helpers = HelpersNow();
  const std::int64_t takers = helpers + 1;
  std::shared_ptr<HelperWork> work;
  for (;;) {
    if (scan->done() || (enough && enough(scan->prefixMost()))) break;
    if (progress) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= std::chrono::milliseconds(100)) {
        progress(scan->percent());
        last = now;
      }
    }
    if (!helped) {
      scan->zoomBegins();
      waiting.scan = scan;
      work = std::make_shared<ScanWork>(index.scan->scan, takers, enough);
      HelpersBegin(work, helpers);
      helped = true;
    }
    scan->takeFirst(in, takers);
  }
  if (work) Helpers().withdraw(work);
  if (scan->failed()) return;
  std::vector<double> known = scan->maxBefore();
  if (known.size() > index.maxBefore.size()) index.maxBefore = std::move(known);
}
}  // namespace

bool XScanUntil(DataLineIndex& index, const std::function<bool(double)>& enough,
                const std::function<void(int percent)>& progress) {
  if (!index.scan) return false;
  HelpXScan(index, enough, progress);
  if (index.scan->scan->done()) index.scan.reset();
  return true;
}

bool FinishXScan(DataLineIndex& index, const std::function<void(int percent)>& progress) {
  if (index.scan) {
    HelpXScan(index, {}, progress);
    index.scan.reset();
  }
  const auto points = static_cast<std::size_t>((index.lines - 1) / index.stride + 1);
  return index.maxBefore.size() >= points && index.offset.size() >= points;
}

KeyLines ReadTextKeyLines(TextLineReader& in, TextKeys& keys) {
  keys = TextKeys{};
  std::string_view line;
  if (!in.next(line)) return KeyLines::NotThisKind;
  std::string key, value;
  if (line == kMultiYMagicLine) {
    // Every key line up to "_DATA": the load read them, and a number that holds none is not in
    // the file loaded.
    while (ReadKeyValueLine(in, key, value)) {
      if (key.rfind("_DATA", 0) == 0) return keys.columns >= 1 ? KeyLines::Read : KeyLines::NoData;
      double number = 0;
      if (key == "_NBY" || key == "_DELTAX" || key == "_FIRSTX") {
        if (!ReadDataNumber(value, number)) return KeyLines::NoData;
      }
      if (key == "_NBY") {
        const double columns = core::RoundHalfEven(number);
        if (!(columns >= 1 && columns <= kMaxSlots)) return KeyLines::NoData;
        keys.columns = static_cast<int>(columns);
      }
      if (key == "_DELTAX") keys.step = number;
      if (key == "_FIRSTX") keys.firstX = number;
    }
    return KeyLines::NoData;
  }
  if (line != fxa::kMagicLine) return KeyLines::NotThisKind;
  // The step line comes before "_DATA"; a file without one has X per point. Every search ends at
  // the end of the file.
  bool atData = false;
  while (ReadKeyValueLine(in, key, value)) {
    if (key == "_DELTAT" || key == "_DELTAX") {
      // The load read the step: a file whose step holds no number is not the file loaded.
      if (!ReadDataNumber(value, keys.step)) return KeyLines::NoData;
      break;
    }
    if (key == "_DATA") {
      atData = true;
      break;
    }
  }
  while (!atData && in.next(line)) atData = line == fxa::kDataLine;
  return atData ? KeyLines::Read : KeyLines::NoData;
}

DataLineIndex IndexFromDataStart(const std::string& path, const TextLineReader& in,
                                 std::int64_t lines, const TextKeys& keys) {
  DataLineIndex index;
  index.path = path;
  index.stamp = in.stamp();
  index.lines = lines;
  index.dataStart = in.tell();
  index.keys = keys;
  index.stride = DataLineStride(lines);
  return index;
}

namespace {

std::function<void()>& wholeReadHook() {
  static std::function<void()> hook;
  return hook;
}
const bool kWholeReadHookRegistered = platform::RegisterHookSlot<wholeReadHook>(
    "data whole read hook", platform::kResetData);

// Readers of a whole file read this much at once.
constexpr std::size_t kWholeChunk = 1024 * 1024;

// Passes the next `lines` data lines of `in` (a block of a whole read), from data line `first`
// on, noting the largest X of a file with X on every line in `most` and handing the lines that
// `keep` wants from `next` on over as they pass. False when a line is missing.
template <class Stop>
bool PassBlock(TextLineReader& in, std::int64_t first, std::int64_t lines, bool withX,
               const LinesToKeep& keep, std::size_t& next, double& most, Stop stopped) {
  const std::int64_t end = first + lines;
  for (std::int64_t at = first; at < end;) {
    // Up to the next wanted line in the block, or to the block's end.
    const std::int64_t to = next < keep.count && keep.wanted[next] < end ? keep.wanted[next] : end;
    if (to > at) {
      if (withX) {
        if (!LargestXOfLines(in, to - at, most, stopped)) return false;
      } else if (stopped() || in.skip(to - at) != to - at) {
        return false;
      }
      at = to;
    }
    if (at == end) break;
    std::string_view text;
    if (!in.next(text) || text.empty()) return false;
    if (withX) most = std::max(most, ReadKeyNumber(text));
    keep.visit(at, text);
    ++next;
    ++at;
  }
  return !in.failed();
}

}  // namespace

void WaitUntilSettled(const platform::FileIdentity& id, const std::atomic<bool>& stop) {
  if (!id.known()) return;
  for (;;) {
    const std::int64_t wait = platform::SettledAt(id) - platform::FileClockNow();
    if (wait <= 0 || stop.load(std::memory_order_relaxed)) return;
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(std::min<std::int64_t>(wait, std::int64_t{50000000})));
  }
}

WholeRead IndexWholeFile(const std::string& path, bool multiColumn, std::int64_t lines,
                         DataLineIndex& index, platform::FileIdentity& read,
                         const LinesToKeep& keep,
                         const std::function<void(int percent)>& progress) {
  WholeRead result = WholeRead::Failed;
  RunBesideEvents(
      [&](const std::atomic<bool>& stop, std::atomic<int>&) {
        if (wholeReadHook()) wholeReadHook()();
        const auto stopped = [&] { return stop.load(std::memory_order_relaxed); };
        TellProgress(0);
        // A read begun within the tick of the file's last change could not tell a rewrite made
        // in that tick from a change of its status: it begins after.
        WaitUntilSettled(platform::IdentityOfFile(path), stop);
        TextLineReader in(kWholeChunk);
        if (lines < 1 || !in.open(path)) return;
        TextKeys keys;
        const KeyLines found = ReadTextKeyLines(in, keys);
        if (found == KeyLines::NotThisKind ||
            (found == KeyLines::Read && (keys.columns > 0) != multiColumn))
          result = WholeRead::NotThisKind;
        if (found != KeyLines::Read || result == WholeRead::NotThisKind) return;
        DataLineIndex whole = IndexFromDataStart(path, in, lines, keys);
        const bool withX = keys.step == 0;
        const std::int64_t blocks = (lines - 1) / whole.stride + 1;
        whole.offset.reserve(static_cast<std::size_t>(blocks));
        double most = -std::numeric_limits<double>::infinity();
        std::size_t next = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
          const std::int64_t k = std::min(whole.stride, lines - b * whole.stride);
          whole.offset.push_back(in.tell());
          if (withX) whole.maxBefore.push_back(most);
          if (!PassBlock(in, b * whole.stride + 1, k, withX, keep, next, most, stopped)) return;
          TellProgress(static_cast<int>((b + 1) * 100 / blocks));
        }
        if (next != keep.count) return;
        if (!withX) whole.maxBefore.push_back(-std::numeric_limits<double>::infinity());
        read = in.kept();
        whole.stamp = read;
        index = std::move(whole);
        result = WholeRead::Indexed;
      },
      progress);
  return result;
}

namespace testing {
void SetWholeReadHook(std::function<void()> hook) {
  wholeReadHook() = std::move(hook);
}

void SetZoomHelpers(unsigned helpers) {
  gZoomHelpersByTest = std::min(helpers, kMostHelpers);
}

void ArmXScanHoldInBlock() {
  Hold& h = hold();
  std::lock_guard lock(h.mutex);
  h.inBlockUntilZoom = true;
}

bool WaitForXScanInBlock(std::chrono::milliseconds timeout) {
  Hold& h = hold();
  std::unique_lock lock(h.mutex);
  return h.released.wait_for(lock, timeout, [&] { return h.heldInBlock; });
}

bool WaitForXScanEnd(const std::shared_ptr<XScanTicket>& ticket,
                     std::chrono::milliseconds timeout) {
  return !ticket || ticket->scan->waitEnded(std::chrono::steady_clock::now() + timeout);
}

void HoldXScans(bool held) {
  Hold& h = hold();
  {
    std::lock_guard lock(h.mutex);
    h.held = held;
    if (!held) h.inBlockUntilZoom = false;
  }
  h.released.notify_all();
}
}  // namespace testing

}  // namespace data
