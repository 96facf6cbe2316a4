#include "data/beside_events.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/event_wait.h"
#include "platform/kept_threads.h"

namespace data {
namespace {

// The thread the commands' reads run on, one at a time: a command is one user's action, and a
// second one can only come from a timer of the waiting thread, whose work then waits its turn.
// Kept, since starting a thread at each zoom would cost as much as a small zoom.
platform::KeptThreads& CommandThread() {
  static platform::KeptThreads thread(1, platform::KeptPriority::Helping);
  return thread;
}

class BesideEvents;

// The work the calling thread runs beside events now, for work of its own that reads again.
thread_local BesideEvents* gCurrent = nullptr;

// Work handed to the thread while the thread that hands it waits.
class BesideEvents final : public platform::KeptWork {
 public:
  explicit BesideEvents(const WorkBesideEvents& work) : work_(work) {}
  void run() override {
    {
      // Work of its own that reads again runs here, as part of this work.
      BesideEvents* const before = gCurrent;
      gCurrent = this;
      work_(stop_, percent_);
      gCurrent = before;
    }
    {
      // The waker is woken under the lock: the waiter lets it go only under the lock too.
      std::lock_guard lock(mutex_);
      done_ = true;
      if (waker_) waker_->wake();
    }
    ended_.notify_all();
  }
  // Other work run as part of this one, with its stop and share.
  void runAlso(const WorkBesideEvents& work) { work(stop_, percent_); }
  // The share told; the first one wakes the waiter, which shows it.
  void tell(int percent) {
    if (percent_.exchange(percent, std::memory_order_relaxed) >= 0 || percent < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (waker_) waker_->wake();
    }
    ended_.notify_all();
  }
  // The waiter's waker, woken when the work ends; none once the waiter stops waiting.
  void wakeWith(platform::EventWaker* waker) {
    std::lock_guard lock(mutex_);
    waker_ = waker;
  }
  void callOff() override { stop_.store(true, std::memory_order_relaxed); }
  bool done() {
    std::lock_guard lock(mutex_);
    return done_;
  }
  // Waits at most `ms` for the end, or for a share to show when `share` is set.
  void waitFor(std::chrono::milliseconds ms, bool share) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, ms, [&] { return done_ || (share && percent() >= 0); });
  }
  int percent() const { return percent_.load(std::memory_order_relaxed); }

 private:
  // The caller's: it waits until the work has run.
  const WorkBesideEvents& work_;
  std::atomic<bool> stop_{false};
  std::atomic<int> percent_{-1};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  platform::EventWaker* waker_ = nullptr;
};

}  // namespace

bool InWorkBesideEvents() {
  return gCurrent != nullptr;
}

void TellProgress(int percent) {
  if (gCurrent) gCurrent->tell(percent);
}

void RunBesideEvents(const WorkBesideEvents& work,
                     const std::function<void(int percent)>& progress) {
  if (gCurrent) {
    gCurrent->runAlso(work);
    return;
  }
  auto job = std::make_shared<BesideEvents>(work);
  if (CommandThread().start(1) == 0) {
    job->run();
    return;
  }
  const bool events = platform::RunsApplicationEvents();
  platform::EventWaker waker;
  job->wakeWith(&waker);
  // The job may outlive this call on its thread: it must not wake a waker gone.
  struct Unhook {
    BesideEvents& job;
    ~Unhook() { job.wakeWith(nullptr); }
  } unhook{*job};
  CommandThread().hand(job);
  constexpr auto kEvery = std::chrono::milliseconds(100);
  auto shownAt = std::chrono::steady_clock::time_point::min();
  bool shown = false;
  while (!job->done()) {
    const auto now = std::chrono::steady_clock::now();
    if (progress && job->percent() >= 0 && (!shown || now - shownAt >= kEvery)) {
      progress(job->percent());
      shown = true;
      shownAt = now;
    }
    // Until the end, or the first share to show.
    const bool share = progress && !shown;
    if (events) {
      platform::ProcessEventsUntil([&] { return job->done() || (share && job->percent() >= 0); },
                                   static_cast<int>(kEvery.count()), false);
    } else {
      job->waitFor(kEvery, share);
    }
  }
  // A share the work told is shown, however soon the work ended after it.
  if (progress && !shown && job->percent() >= 0) progress(job->percent());
}

}  // namespace data
