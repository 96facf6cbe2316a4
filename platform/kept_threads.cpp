#include "platform/kept_threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process_reset.h"

namespace platform {

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned IdleProcessorsOf(unsigned usable, unsigned online, unsigned runnable, double load) {
  usable = std::max(usable, 1u);
  online = std::max(online, usable);
  const unsigned lasting =
      load >= 1 && load < 1e6 ? static_cast<unsigned>(load) : 0;  // whole processors
  const unsigned others = std::max(runnable > 0 ? runnable - 1 : 0, lasting);
  // The others' share of this process's processors, rounded up.
  const unsigned busy =
      static_cast<unsigned>((static_cast<unsigned long long>(others) * usable + online - 1) / online);
  return busy < usable ? usable - busy : 1;
}

unsigned IdleProcessors() {
  const unsigned usable = UsableProcessors();
  // The fourth field of the load is "running/threads", the running ones counted now.
  std::FILE* f = std::fopen("/proc/loadavg", "re");
  if (!f) return usable;
  double load1 = 0, load5 = 0, load15 = 0;
  unsigned runnable = 0, threads = 0;
  const int got = std::fscanf(f, "%lf %lf %lf %u/%u", &load1, &load5, &load15, &runnable, &threads);
  std::fclose(f);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (got != 5 || online < 1) return usable;
  return IdleProcessorsOf(usable, static_cast<unsigned>(online), runnable, load1);
}

namespace {
// How far below the thread that started it a background thread runs.
constexpr int kBackgroundNice = 10;
}  // namespace

struct KeptThreads::State {
  State(unsigned most, KeptPriority priority) : most(most), priority(priority) {}

  void loop(std::size_t slot) {
    // Woken by work, a thread waits for a free processor or the end of a time slice rather
    // than take the processor from the thread that handed it the work.
    const sched_param normal{};
    ::sched_setscheduler(0, SCHED_BATCH, &normal);
    if (priority == KeptPriority::Background) {
      // Below the program's own threads: a scan waking up must not take the processor from
      // the window that is drawing or answering the user.
      const auto self = static_cast<id_t>(::gettid());
      ::setpriority(PRIO_PROCESS, self,
                    std::min(19, ::getpriority(PRIO_PROCESS, self) + kBackgroundNice));
    }
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return quit || !queue.empty(); });
      if (quit) return;
      running[slot] = std::move(queue.front());
      queue.pop_front();
      const std::shared_ptr<KeptWork> work = running[slot];
      lock.unlock();
      work->run();
      lock.lock();
      running[slot].reset();
      if (idle()) free.notify_all();
    }
  }
  bool idle() const {
    return queue.empty() &&
           std::all_of(running.begin(), running.end(), [](const auto& w) { return !w; });
  }
  // Empties the queue and calls off what was in it and what runs. Under the lock, released
  // for the calls (a work's callOff takes its own locks).
  void callOffEverything(std::unique_lock<std::mutex>& lock) {
    std::vector<std::shared_ptr<KeptWork>> off(queue.begin(), queue.end());
    queue.clear();
    for (const auto& w : running)
      if (w) off.push_back(w);
    lock.unlock();
    for (const auto& w : off) w->callOff();
    lock.lock();
  }

  const unsigned most;
  const KeptPriority priority;
  // The process that started the threads (0: none started yet); read without the lock, which
  // a forked child must not take.
  std::atomic<pid_t> owner{0};
  std::atomic<unsigned> started{0};
  std::mutex mutex;
  std::condition_variable wake, free;
  // Under mutex:
  std::deque<std::shared_ptr<KeptWork>> queue;
  std::vector<std::shared_ptr<KeptWork>> running;  // one slot per thread
  bool quit = false;
  std::vector<std::thread> threads;
};

namespace {

// Every pool of the process, for the reset between tests. Never destroyed: a pool may go at
// exit after it.
struct Pools {
  std::mutex mutex;
  std::vector<KeptThreads*> all;
};
Pools& pools() {
  static Pools& p = *new Pools;
  return p;
}

// A test's work must not run into the next test.
const bool kResetRegistered = RegisterResettable("kept threads' work", kResetPlatform, [] {
  std::vector<KeptThreads*> all;
  {
    std::lock_guard lock(pools().mutex);
    all = pools().all;
  }
  for (KeptThreads* p : all) p->callOffAll();
});

}  // namespace

KeptThreads::KeptThreads(unsigned most, KeptPriority priority) : state_(new State(most, priority)) {
  (void)kResetRegistered;
  std::lock_guard lock(pools().mutex);
  pools().all.push_back(this);
}

KeptThreads::~KeptThreads() {
  const pid_t owner = state_->owner.load();
  if (owner != 0 && owner != ::getpid()) return;  // a forked child: the state stays as it was
  {
    std::lock_guard lock(pools().mutex);
    std::erase(pools().all, this);
  }
  {
    std::unique_lock lock(state_->mutex);
    state_->quit = true;
    state_->callOffEverything(lock);
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->threads) t.join();
  delete state_;
}

unsigned KeptThreads::start(unsigned wanted) {
  State& s = *state_;
  const pid_t self = ::getpid();
  const pid_t owner = s.owner.load();
  if (owner != 0 && owner != self) return 0;
  wanted = std::min(wanted, s.most);
  if (s.started.load() >= wanted) return s.started.load();
  std::lock_guard lock(s.mutex);
  s.owner = self;
  s.running.reserve(s.most);  // the threads' slots never move
  while (s.threads.size() < wanted) {
    const std::size_t slot = s.threads.size();
    s.running.emplace_back();
    try {
      s.threads.emplace_back([&s, slot] { s.loop(slot); });
    } catch (const std::system_error&) {
      s.running.pop_back();  // the work goes on with the threads that did start
      break;
    }
  }
  s.started = static_cast<unsigned>(s.threads.size());
  return s.started.load();
}

unsigned KeptThreads::count() const {
  const pid_t owner = state_->owner.load();
  return owner == ::getpid() ? state_->started.load() : 0;
}

void KeptThreads::hand(std::shared_ptr<KeptWork> work, unsigned copies) {
  if (count() == 0 || copies == 0) return;
  {
    std::lock_guard lock(state_->mutex);
    for (unsigned i = 0; i < copies; ++i) state_->queue.push_back(work);
  }
  if (copies == 1)
    state_->wake.notify_one();
  else
    state_->wake.notify_all();
}

void KeptThreads::withdraw(const std::shared_ptr<KeptWork>& work) {
  if (count() != 0) {
    std::lock_guard lock(state_->mutex);
    std::erase(state_->queue, work);
    if (state_->idle()) state_->free.notify_all();
  }
  work->callOff();
}

void KeptThreads::callOffAll() {
  if (count() == 0) return;
  std::unique_lock lock(state_->mutex);
  state_->callOffEverything(lock);
  state_->free.wait(lock, [&] { return state_->idle(); });
}

}  // namespace platform
