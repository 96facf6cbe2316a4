#include "fit/shared_squares.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fit/block_exp.h"
#include "fit/formula_compiler.h"
#include "platform/kept_threads.h"
#include "platform/process_reset.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace fit {

std::size_t SquaresJob::blocks() const {
  return (points + kFormulaBlock - 1) / kFormulaBlock;
}

namespace {

constexpr unsigned kMostHelpers = 3;
// Below this many points the blocks of one evaluation take less time than handing them out.
constexpr std::size_t kSharedFrom = 4096;
// How long a helper looks for the next evaluation before it goes back to its pool.
constexpr auto kServeIdle = std::chrono::milliseconds(1);
// How long the idle processors counted stay the answer: the count reads a system file.
constexpr auto kIdleCountKept = std::chrono::milliseconds(50);
// How long the caller waits for a block a helper holds before it works the block out itself: a
// few blocks' time, while a helper that lost its processor may hold it for milliseconds.
constexpr auto kTakeOver = std::chrono::microseconds(5);

// The state of a block, with the evaluation's serial above it: taken by a helper, being
// copied into place by it, done, or taken back by the caller.
enum BlockPhase : std::uint64_t { kHeld = 1, kCopying = 2, kDone = 3, kTakenBack = 0 };
constexpr std::uint64_t Phase(std::uint32_t serial, BlockPhase phase) {
  return std::uint64_t{serial} << 2 | phase;
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Threads the next evaluations use, set by a test (0: as the machine and the points say).
std::atomic<unsigned> gThreadsByTest{0};
// Set by a test: helpers hold the block they took without working it out.
std::atomic<bool> gHelpersHeld{false};

struct Crew;

// One or more helpers serving the evaluations that come, until called off or idle.
class Serving final : public platform::KeptWork {
 public:
  explicit Serving(Crew& crew) : crew_(crew) {}
  void run() override;
  void callOff() override { off_ = true; }
  bool off() const { return off_.load(); }
  // Copies handed and not yet begun.
  std::atomic<unsigned> waiting{0};

 private:
  Crew& crew_;
  std::atomic<bool> off_{false};
};

struct Crew {
  // One shared evaluation at a time.
  std::mutex inUse;
  // Under jobLock: the job as the helpers copy it, and where its blocks go.
  std::mutex jobLock;
  SquaresJob job;
  BlockSquares work = nullptr;
  std::uint32_t serial = 0;
  double* squares = nullptr;
  std::atomic<std::uint64_t>* done = nullptr;  // each block's phase
  // The current evaluation's serial (high half) and its next block not taken (low half).
  std::atomic<std::uint64_t> claim{0};
  // Helpers in an evaluation's blocks: the caller returns only once none is, since a helper whose
  // block was taken back may still read the points, the blocks' phases and its formula's copy.
  std::atomic<unsigned> inside{0};
  // Kept between evaluations (grown under jobLock, before an evaluation is published).
  std::vector<double> squaresBuffer;
  std::unique_ptr<std::atomic<std::uint64_t>[]> doneBuffer;
  std::size_t doneSize = 0;
  // Each helper's own copy of the user formula (a formula keeps its work space in its code).
  std::array<FormulaCode, kMostHelpers> codes;
  std::atomic<unsigned> slotsTaken{0};  // bit i: codes[i] in a helper's hands
  // Helpers serving, and the last work handed (its copies not begun count as coming).
  std::atomic<unsigned> serving{0};
  std::shared_ptr<Serving> latest;
  std::atomic<std::size_t> helperBlocks{0};
  std::atomic<std::size_t> blocksTakenBack{0};
  // The idle processors counted last, and when.
  unsigned idleCounted = 1;
  std::chrono::steady_clock::time_point idleCountedAt{};
  bool idleKnown = false;
  // Last, so that it goes first: its threads are called off and joined before the rest goes.
  platform::KeptThreads helpers{kMostHelpers, platform::KeptPriority::Helping};
};

Crew& TheCrew() {
  static Crew crew;
  return crew;
}

// Takes the blocks of evaluation `serial` that are left, one at a time; false once none is.
inline bool TakeBlock(Crew& crew, std::uint32_t serial, std::size_t blocks, std::size_t& b) {
  std::uint64_t v = crew.claim.load(std::memory_order_acquire);
  for (;;) {
    if ((v >> 32) != serial || (v & 0xffffffffu) >= blocks) return false;
    if (crew.claim.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
      b = static_cast<std::size_t>(v & 0xffffffffu);
      return true;
    }
  }
}

void Serving::run() {
  Crew& crew = crew_;
  waiting.fetch_sub(1);
  if (off()) return;
  crew.serving.fetch_add(1);
  // A slot of its own for the formula's copy.
  unsigned slot = kMostHelpers;
  for (unsigned taken = crew.slotsTaken.load(); slot == kMostHelpers;) {
    unsigned i = 0;
    while (i < kMostHelpers && (taken >> i & 1u)) ++i;
    if (i == kMostHelpers) break;
    if (crew.slotsTaken.compare_exchange_weak(taken, taken | 1u << i)) slot = i;
  }
  if (slot < kMostHelpers) {
    std::uint32_t seen = 0;
    SquaresJob job;
    BlockSquares work = nullptr;
    double* squares = nullptr;
    std::atomic<std::uint64_t>* done = nullptr;
    double own[kFormulaBlock];
    auto idleSince = std::chrono::steady_clock::now();
    unsigned spins = 0;
    OrderedSum none;
    while (!off()) {
      const auto serial =
          static_cast<std::uint32_t>(crew.claim.load(std::memory_order_acquire) >> 32);
      if (serial != seen) {
        crew.inside.fetch_add(1);
        // Pairs with the caller's fence: an evaluation that saw no helper inside has no block left
        // for one that comes in after.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        {
          std::lock_guard lock(crew.jobLock);
          job = crew.job;
          work = crew.work;
          seen = crew.serial;
          squares = crew.squares;
          done = crew.done;
        }
        std::size_t b;
        const std::size_t blocks = job.blocks();
        while (!off() && TakeBlock(crew, seen, blocks, b)) {
          // The block is worked out aside and copied into place only if the caller has not
          // taken it back meanwhile.
          std::uint64_t was = done[b].load(std::memory_order_acquire);
          if (was >> 2 == seen ||
              !done[b].compare_exchange_strong(was, Phase(seen, kHeld), std::memory_order_acq_rel))
            continue;
          while (gHelpersHeld.load() && !off() &&
                 done[b].load(std::memory_order_acquire) == Phase(seen, kHeld))
            Pause();
          work(job, crew.codes[slot], b, own, none);
          std::uint64_t held = Phase(seen, kHeld);
          if (!done[b].compare_exchange_strong(held, Phase(seen, kCopying),
                                               std::memory_order_acq_rel))
            continue;
          const std::size_t first = b * kFormulaBlock;
          std::copy(own, own + std::min<std::size_t>(kFormulaBlock, job.points - first),
                    squares + first);
          done[b].store(Phase(seen, kDone), std::memory_order_release);
          crew.helperBlocks.fetch_add(1, std::memory_order_relaxed);
        }
        crew.inside.fetch_sub(1, std::memory_order_release);
        idleSince = std::chrono::steady_clock::now();
        spins = 0;
        continue;
      }
      Pause();
      if (++spins % 64 == 0 && std::chrono::steady_clock::now() - idleSince > kServeIdle) break;
    }
    crew.slotsTaken.fetch_and(~(1u << slot));
  }
  crew.serving.fetch_sub(1);
}

// Hands serving work to helpers until `helpers` serve or are on their way.
void Muster(Crew& crew, unsigned helpers) {
  const unsigned coming = crew.latest && !crew.latest->off() ? crew.latest->waiting.load() : 0;
  const unsigned present = crew.serving.load() + coming;
  if (present >= helpers) return;
  const unsigned started = crew.helpers.start(helpers);
  if (started <= present) return;
  const unsigned more = std::min(helpers, started) - present;
  auto work = std::make_shared<Serving>(crew);
  work->waiting = more;
  crew.latest = work;
  crew.helpers.hand(work, more);
}

}  // namespace

unsigned SquaresThreadsFor(std::size_t points) {
  if (const unsigned byTest = gThreadsByTest.load()) return byTest;
  if (points < kSharedFrom) return 1;
  Crew& crew = TheCrew();
  std::unique_lock lock(crew.inUse, std::try_to_lock);
  if (!lock) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (!crew.idleKnown || now - crew.idleCountedAt > kIdleCountKept) {
    crew.idleCounted = platform::IdleProcessors();
    crew.idleCountedAt = now;
    crew.idleKnown = true;
  }
  // Helpers already serving run on processors that the count took as busy: theirs are idle to
  // this work, unless the machine's other threads leave none but the caller's.
  if (crew.idleCounted <= 1) return 1;
  return std::min(crew.idleCounted + crew.serving.load(), 1 + kMostHelpers);
}

bool SharedSquaresSum(const SquaresJob& job, BlockSquares work, FormulaCode& code, unsigned threads,
                      double& sum) {
  const std::size_t blocks = job.blocks();
  if (threads < 2 || blocks < 2) return false;
  Crew& crew = TheCrew();
  std::unique_lock inUse(crew.inUse, std::try_to_lock);
  if (!inUse) return false;
  const unsigned helpers = std::min<unsigned>(threads - 1, kMostHelpers);
  if (crew.helpers.start(helpers) == 0) return false;
  std::uint32_t serial;
  double* squares;
  std::atomic<std::uint64_t>* done;
  {
    std::lock_guard lock(crew.jobLock);
    if (crew.squaresBuffer.size() < blocks * kFormulaBlock)
      crew.squaresBuffer.resize(blocks * kFormulaBlock);
    if (crew.doneSize < blocks) {
      crew.doneBuffer = std::make_unique<std::atomic<std::uint64_t>[]>(blocks);
      for (std::size_t b = 0; b < blocks; ++b) crew.doneBuffer[b] = 0;
      crew.doneSize = blocks;
    }
    // Each helper's formula as the caller's: copied where the formula changed.
    if (job.formula) {
      for (FormulaCode& c : crew.codes) {
        if (c.RowCount != code.RowCount || c.ConstantCount != code.ConstantCount ||
            c.CodeRows != code.CodeRows || c.Constants != code.Constants)
          c = code;
      }
    }
    serial = crew.serial + 1;
    if (serial == 0) {  // a serial of 0 is that of blocks never taken
      for (std::size_t b = 0; b < crew.doneSize; ++b) crew.doneBuffer[b] = 0;
      serial = 1;
    }
    crew.serial = serial;
    crew.job = job;
    crew.work = work;
    crew.squares = squares = crew.squaresBuffer.data();
    crew.done = done = crew.doneBuffer.get();
  }
  crew.claim.store(std::uint64_t{serial} << 32, std::memory_order_release);
  Muster(crew, helpers);

  // The caller takes blocks as the helpers do, and adds the squares of those done, in their
  // order, beside its own blocks' work.
  OrderedSum ordered;
  ordered.next = squares;
  std::size_t ready = 0;  // blocks done from the first on
  const auto extend = [&] {
    while (ready < blocks && done[ready].load(std::memory_order_acquire) == Phase(serial, kDone))
      ++ready;
    const std::size_t end = std::min(ready * kFormulaBlock, job.points);
    ordered.left = end - static_cast<std::size_t>(ordered.next - squares);
  };
  std::size_t b;
  while (TakeBlock(crew, serial, blocks, b)) {
    extend();
    work(job, code, b, squares + b * kFormulaBlock, ordered);
    done[b].store(Phase(serial, kDone), std::memory_order_release);
  }
  // The blocks helpers still work out, in their order; one a helper holds too long (it may have
  // lost its processor) the caller takes back and works out itself.
  for (std::size_t next = ready; next < blocks; ++next) {
    const auto since = std::chrono::steady_clock::now();
    for (unsigned spins = 1;; ++spins) {
      std::uint64_t now = done[next].load(std::memory_order_acquire);
      if (now == Phase(serial, kDone)) break;
      if (now != Phase(serial, kCopying) && spins % 16 == 0 &&
          std::chrono::steady_clock::now() - since > kTakeOver &&
          done[next].compare_exchange_strong(now, Phase(serial, kTakenBack),
                                             std::memory_order_acq_rel)) {
        crew.blocksTakenBack.fetch_add(1, std::memory_order_relaxed);
        extend();
        work(job, code, next, squares + next * kFormulaBlock, ordered);
        done[next].store(Phase(serial, kDone), std::memory_order_release);
        break;
      }
      Pause();
      if (spins % 1024 == 0) std::this_thread::yield();
    }
    extend();
    ordered.addAll();
  }
  extend();
  ordered.addAll();
  sum = ordered.sum;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (unsigned spins = 1; crew.inside.load(std::memory_order_acquire) != 0; ++spins) {
    Pause();
    if (spins % 1024 == 0) std::this_thread::yield();
  }
  return true;
}

namespace testing {
void SetObjectiveThreads(unsigned threads) {
  gThreadsByTest = threads;
}
std::size_t HelperBlocks() {
  return TheCrew().helperBlocks.load();
}
void HoldHelpers(bool held) {
  gHelpersHeld = held;
}
std::size_t BlocksTakenBack() {
  return TheCrew().blocksTakenBack.load();
}
}  // namespace testing

namespace {
// Neither a test's choice of threads nor the idle processors it counted run into the next test
// (the helpers still serving are called off with every kept thread's work).
void ResetSharedSquares() {
  gThreadsByTest = 0;
  gHelpersHeld = false;
  Crew& crew = TheCrew();
  std::lock_guard lock(crew.inUse);
  crew.idleKnown = false;
}
const bool kResetRegistered =
    platform::RegisterResettable("fit's helpers", platform::kResetDrivers, &ResetSharedSquares);
}  // namespace

}  // namespace fit
