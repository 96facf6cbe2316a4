#include "fit/shared_squares.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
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
// How long, beyond kTakeOver, the caller waits for a helper's additions once they could begin,
// for each point they add: several times what the additions take.
constexpr auto kTakeOverPerPoint = std::chrono::nanoseconds(4);

// The points are cut in runs of blocks, one for each thread, the caller's first (lanes). A thread
// works out the blocks of its own lane, the same from one evaluation to the next, so that their
// points and squares stay in its processor's cache: a block whose points another processor read
// last costs half as much again, and squares read from another processor's cache cost as much
// again to write there the next time. A thread that has finished its lane takes the blocks left
// in the others', the first lane's first. The squares of a lane are added, in their order, by the
// thread whose lane it is, from the sum of the lanes before it; the caller takes over a lane whose
// helper has not come or is late.
constexpr unsigned kMostLanes = 1 + kMostHelpers;
// A block's additions, 256 squares in their chain, against its own work (the built-in model).
constexpr double kAddsShare = 0.2;

// The state of a block, with the evaluation's serial above it: being copied into place by the
// helper that worked it out, done, or taken back by the caller. A block taken from its lane and
// not yet in any of these keeps the state of an earlier evaluation.
enum BlockPhase : std::uint64_t { kCopying = 2, kDone = 3, kTakenBack = 0 };
// The state of a lane's additions, likewise: taken by its helper, its sum being published, summed,
// or taken back by the caller.
enum SumPhase : std::uint64_t { kAdding = 1, kPublishing = 2, kSummed = 3, kSumTakenBack = 0 };
constexpr std::uint64_t Phase(std::uint64_t serial, std::uint64_t phase) {
  return serial << 2 | phase;
}
constexpr std::uint64_t SerialOf(std::uint64_t phase) {
  return phase >> 2;
}

// A lane's word: the evaluation's serial (its low bits), then the lane's next block and the end of
// those not taken, counted from the lane's first block. A helper is never more than one evaluation
// behind the caller (the caller returns only once none is in its blocks), so the low bits tell.
constexpr unsigned kLaneBits = 20;
constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLaneBits) - 1;
constexpr std::uint64_t kSerialMask = (std::uint64_t{1} << (64 - 2 * kLaneBits)) - 1;
constexpr std::uint64_t LaneWord(std::uint64_t serial, std::uint64_t front, std::uint64_t end) {
  return (serial & kSerialMask) << (2 * kLaneBits) | front << kLaneBits | end;
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// One turn of a wait that may be long (`turns` counts them): the processor is given up now and
// then, since the thread waited for may need it.
inline void WaitTurn(unsigned turns) {
  Pause();
  if (turns % 1024 == 0) std::this_thread::yield();
}

// A lock that waits by spinning, which the helpers hold together to read the next evaluation's
// job: they come for it at once, and a mutex would put all but one to sleep, to wake tens of
// microseconds later.
class SpinLock {
 public:
  void lock() {
    for (int free = 0; !state_.compare_exchange_weak(free, -1, std::memory_order_acquire); free = 0)
      Pause();
  }
  void unlock() { state_.store(0, std::memory_order_release); }
  void lock_shared() {
    for (int readers = state_.load(std::memory_order_relaxed);;) {
      if (readers >= 0 && state_.compare_exchange_weak(readers, readers + 1,
                                                       std::memory_order_acquire,
                                                       std::memory_order_relaxed))
        return;
      if (readers < 0) {
        Pause();
        readers = state_.load(std::memory_order_relaxed);
      }
    }
  }
  void unlock_shared() { state_.fetch_sub(1, std::memory_order_release); }

 private:
  std::atomic<int> state_{0};  // -1: the caller writes; else the helpers reading
};

// Threads the next evaluations use, set by a test (0: as the machine and the points say).
std::atomic<unsigned> gThreadsByTest{0};
// Set by a test: helpers hold the block they took without working it out, and the sum of their
// lane without publishing it.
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

// Each on a cache line of its own: the thread that takes from a lane or adds it does not wait for
// the line that another thread looks at.
struct alignas(64) Lane {
  std::atomic<std::uint64_t> word{0};
};
struct alignas(64) LaneSum {
  std::atomic<std::uint64_t> phase{0};
  std::atomic<double> sum{0};
};

// Where one evaluation's lanes begin, as every thread copies it.
struct Lanes {
  unsigned count = 0;
  std::array<std::size_t, kMostLanes + 1> start{};  // in blocks; start[count] = the blocks

  // `threads` lanes of `blocks`, the caller's first. Each lane's additions begin when the lanes
  // before it are summed and then go beside its blocks' work: each lane is longer than the one
  // before it by as much as lets its work end with its additions.
  static Lanes Cut(std::size_t blocks, unsigned threads) {
    Lanes lanes;
    lanes.count = std::min<unsigned>(threads, static_cast<unsigned>(blocks));
    std::array<double, kMostLanes + 1> upTo{};
    double length = 1;
    for (unsigned l = 0; l < lanes.count; ++l) {
      upTo[l + 1] = upTo[l] + length;
      length = (l == 0 ? 1 + kAddsShare : length) / (1 - kAddsShare);
    }
    for (unsigned l = 0; l <= lanes.count; ++l) {
      lanes.start[l] = static_cast<std::size_t>(
          static_cast<double>(blocks) * upTo[l] / upTo[lanes.count] + 0.5);
    }
    return lanes;
  }
  // Lane l's first point and the point after its last, of `points`.
  std::size_t firstPoint(unsigned l, std::size_t points) const {
    return std::min(start[l] * kFormulaBlock, points);
  }
  std::size_t endPoint(unsigned l, std::size_t points) const {
    return std::min(start[l + 1] * kFormulaBlock, points);
  }
};

struct Crew {
  // One shared evaluation at a time.
  std::mutex inUse;
  // Under jobLock: the job as the helpers copy it, and where its blocks go.
  SpinLock jobLock;
  SquaresJob job;
  BlockSquares work = nullptr;
  std::uint64_t serial = 0;
  Lanes lanes;
  double* squares = nullptr;
  std::atomic<std::uint64_t>* done = nullptr;  // each block's phase
  // The current evaluation's serial, which helpers look for.
  std::atomic<std::uint64_t> published{0};
  std::array<Lane, kMostLanes> lane;
  std::array<LaneSum, kMostLanes> laneSum;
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
  std::atomic<std::size_t> sumsTakenBack{0};
  // The idle processors counted last, and when.
  unsigned idleCounted = 1;
  std::chrono::steady_clock::time_point idleCountedAt{};
  bool idleKnown = false;
  // Last, so that it goes first: its threads are called off and joined before the rest goes.
  platform::KeptThreads helpers{kMostHelpers, platform::KeptPriority::Helping};
};

// The job's fields that are in use, each written only where it differs: the lines that the
// helpers read and that do not change stay in their caches from one evaluation to the next.
void CopyJob(SquaresJob& to, const SquaresJob& from) {
  const auto put = [](auto& field, const auto& value) {
    if (std::memcmp(&field, &value, sizeof field) != 0) field = value;
  };
  put(to.formula, from.formula);
  put(to.x, from.x);
  put(to.y, from.y);
  put(to.points, from.points);
  put(to.scale, from.scale);
  put(to.count, from.count);
  put(to.valueCount, from.valueCount);
  put(to.indexCount, from.indexCount);
  for (std::size_t i = 0; i < from.valueCount; ++i) put(to.values[i], from.values[i]);
  for (std::size_t i = 0; i < from.indexCount; ++i) put(to.index[i], from.index[i]);
}

Crew& TheCrew() {
  static Crew crew;
  return crew;
}

// Takes the first block of evaluation `serial` left in lane l; false once none is, or once the
// lane serves another evaluation.
inline bool TakeFromLane(Crew& crew, const Lanes& lanes, unsigned l, std::uint64_t serial,
                         std::size_t& b) {
  std::atomic<std::uint64_t>& word = crew.lane[l].word;
  std::uint64_t v = word.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t front = v >> kLaneBits & kLaneMask, end = v & kLaneMask;
    if ((v >> (2 * kLaneBits)) != (serial & kSerialMask) || front >= end) return false;
    if (word.compare_exchange_weak(v, LaneWord(serial, front + 1, end), std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
      b = lanes.start[l] + static_cast<std::size_t>(front);
      return true;
    }
  }
}

// Lane `own` first, then the first block left in the others, in the points' order.
inline bool TakeBlock(Crew& crew, const Lanes& lanes, unsigned own, std::uint64_t serial,
                      std::size_t& b) {
  if (own < lanes.count && TakeFromLane(crew, lanes, own, serial, b)) return true;
  for (unsigned l = 0; l < lanes.count; ++l) {
    if (l != own && TakeFromLane(crew, lanes, l, serial, b)) return true;
  }
  return false;
}

// Publishes lane l's sum, where its additions are still the taker's (`taken`, its phase when it
// took them); false where the caller took them back meanwhile.
inline bool PublishLane(Crew& crew, unsigned l, std::uint64_t serial, std::uint64_t taken,
                        double sum) {
  LaneSum& ls = crew.laneSum[l];
  if (!ls.phase.compare_exchange_strong(taken, Phase(serial, kPublishing),
                                        std::memory_order_acq_rel))
    return false;
  ls.sum.store(sum, std::memory_order_relaxed);
  ls.phase.store(Phase(serial, kSummed), std::memory_order_release);
  return true;
}

// The first block from `from` on, short of `end`, not done in evaluation `serial`.
inline std::size_t FirstNotDone(const std::atomic<std::uint64_t>* done, std::uint64_t serial,
                                std::size_t from, std::size_t end) {
  while (from < end && done[from].load(std::memory_order_acquire) == Phase(serial, kDone)) ++from;
  return from;
}

// A lane's squares added in the points' order onto the sum of the lanes before it, as far as its
// blocks are done: a few at a time beside other work (`sum`), the rest by addAll().
struct LaneAdder {
  OrderedSum sum;
  std::size_t ready = 0;  // the lane's blocks done from its first on
  std::size_t end = 0;    // the block after its last

  void begin(const Lanes& lanes, unsigned l, const double* squares, std::size_t points,
             double from) {
    sum.sum = from;
    sum.next = squares + lanes.firstPoint(l, points);
    sum.left = 0;
    ready = lanes.start[l];
    end = lanes.start[l + 1];
  }
  // Takes in the squares of the blocks done since; true once every block of the lane is.
  bool extend(const std::atomic<std::uint64_t>* done, std::uint64_t serial, const double* squares,
              std::size_t points) {
    ready = FirstNotDone(done, serial, ready, end);
    const auto nextPoint = static_cast<std::size_t>(sum.next - squares);
    sum.left = std::min(ready * kFormulaBlock, points) - nextPoint;
    return ready == end;
  }
};

void Serving::run() {
  Crew& crew = crew_;
  waiting.fetch_sub(1);
  if (off()) return;
  crew.serving.fetch_add(1);
  // A slot of its own for the formula's copy; its lane is the one after the caller's.
  unsigned slot = kMostHelpers;
  for (unsigned taken = crew.slotsTaken.load(); slot == kMostHelpers;) {
    unsigned i = 0;
    while (i < kMostHelpers && (taken >> i & 1u)) ++i;
    if (i == kMostHelpers) break;
    if (crew.slotsTaken.compare_exchange_weak(taken, taken | 1u << i)) slot = i;
  }
  if (slot < kMostHelpers) {
    const unsigned own = slot + 1;
    std::uint64_t seen = 0;
    SquaresJob job;
    BlockSquares work = nullptr;
    double* squares = nullptr;
    std::atomic<std::uint64_t>* done = nullptr;
    Lanes lanes;
    double block[kFormulaBlock];
    auto idleSince = std::chrono::steady_clock::now();
    unsigned spins = 0;
    OrderedSum none;
    while (!off()) {
      const std::uint64_t serial = crew.published.load(std::memory_order_acquire);
      if (serial != seen) {
        crew.inside.fetch_add(1);
        // Pairs with the caller's fence: an evaluation that saw no helper inside has no block left
        // for one that comes in after.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        {
          std::shared_lock lock(crew.jobLock);
          CopyJob(job, crew.job);
          work = crew.work;
          seen = crew.serial;
          lanes = crew.lanes;
          squares = crew.squares;
          done = crew.done;
        }
        // Its lane's additions first, so that the caller knows that it has come.
        std::uint64_t adding = 0;
        if (own < lanes.count) {
          std::uint64_t was = crew.laneSum[own].phase.load(std::memory_order_acquire);
          if (SerialOf(was) < seen &&
              crew.laneSum[own].phase.compare_exchange_strong(was, Phase(seen, kAdding),
                                                              std::memory_order_acq_rel))
            adding = Phase(seen, kAdding);
        }
        std::size_t worked = 0;
        // Once the lanes before its own are summed, its lane's squares are added beside the
        // blocks it works out, as far as they are done in their order.
        LaneAdder mine;
        bool summing = false;
        unsigned waits = 0;
        const auto extend = [&] {
          if (!summing) {
            const LaneSum& before = crew.laneSum[own - 1];
            if (before.phase.load(std::memory_order_acquire) != Phase(seen, kSummed)) return false;
            summing = true;
            mine.begin(lanes, own, squares, job.points,
                       before.sum.load(std::memory_order_relaxed));
          }
          return mine.extend(done, seen, squares, job.points);
        };
        for (;;) {
          std::size_t b;
          const bool allDone = adding != 0 && extend();
          if (!off() && TakeBlock(crew, lanes, own, seen, b)) {
            // The block is worked out aside and copied into place only if the caller has not
            // taken it back meanwhile.
            std::uint64_t was = done[b].load(std::memory_order_acquire);
            if (SerialOf(was) >= seen) continue;
            while (gHelpersHeld.load() && !off() && done[b].load(std::memory_order_acquire) == was)
              Pause();
            work(job, crew.codes[slot], b, block, summing ? mine.sum : none);
            if (!done[b].compare_exchange_strong(was, Phase(seen, kCopying),
                                                 std::memory_order_acq_rel))
              continue;
            const std::size_t first = b * kFormulaBlock;
            std::copy(block, block + std::min<std::size_t>(kFormulaBlock, job.points - first),
                      squares + first);
            done[b].store(Phase(seen, kDone), std::memory_order_release);
            ++worked;
            continue;
          }
          if (adding == 0 || off()) break;
          // No block left to take: its lane's sum once the lanes before it are summed and its
          // blocks (some perhaps another thread's) are done, unless the caller took it back.
          if (crew.laneSum[own].phase.load(std::memory_order_acquire) != adding) break;
          if (summing) {
            mine.sum.addAll();
            if (allDone) {
              while (gHelpersHeld.load() && !off() &&
                     crew.laneSum[own].phase.load(std::memory_order_acquire) == adding)
                Pause();
              PublishLane(crew, own, seen, adding, mine.sum.sum);
              break;
            }
          }
          // Its processor may be the one that the thread adding the lanes before it needs.
          WaitTurn(++waits);
        }
        crew.helperBlocks.fetch_add(worked, std::memory_order_relaxed);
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
  // A lane counts its blocks in kLaneBits: more points than that go alone.
  if (threads < 2 || blocks < 2 || blocks > kLaneMask) return false;
  Crew& crew = TheCrew();
  std::unique_lock inUse(crew.inUse, std::try_to_lock);
  if (!inUse) return false;
  const unsigned helpers = std::min<unsigned>(threads - 1, kMostHelpers);
  if (crew.helpers.start(helpers) == 0) return false;
  std::uint64_t serial;
  double* squares;
  std::atomic<std::uint64_t>* done;
  Lanes lanes;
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
    serial = ++crew.serial;
    CopyJob(crew.job, job);
    crew.work = work;
    crew.squares = squares = crew.squaresBuffer.data();
    crew.done = done = crew.doneBuffer.get();
    crew.lanes = lanes = Lanes::Cut(blocks, helpers + 1);
    for (unsigned l = 0; l < kMostLanes; ++l) {
      const std::size_t length = l < lanes.count ? lanes.start[l + 1] - lanes.start[l] : 0;
      crew.lane[l].word.store(LaneWord(serial, 0, length), std::memory_order_relaxed);
    }
    crew.laneSum[0].phase.store(Phase(serial, kAdding), std::memory_order_relaxed);
  }
  crew.published.store(serial, std::memory_order_release);
  Muster(crew, helpers);

  // The caller works out the blocks of its own lane, adding their squares beside the next one's.
  LaneAdder ordered;
  ordered.begin(lanes, 0, squares, job.points, 0);
  const auto extend = [&] { return ordered.extend(done, serial, squares, job.points); };
  const auto workOut = [&](std::size_t b) {
    extend();
    work(job, code, b, squares + b * kFormulaBlock, ordered.sum);
    done[b].store(Phase(serial, kDone), std::memory_order_release);
  };
  std::size_t b;
  while (TakeFromLane(crew, lanes, 0, serial, b)) workOut(b);

  // Then each lane's sum in turn: the caller takes the blocks left, takes back a block a helper
  // holds too long (it may have lost its processor), and adds a lane whose helper has not come,
  // or whose additions are late, itself.
  using Clock = std::chrono::steady_clock;
  unsigned l = 0;
  std::size_t checked = 0;         // blocks of lane l seen done
  std::size_t waitingFor = blocks;  // the block the caller waits for, and since when
  Clock::time_point blockSince{};
  bool laneReady = false;  // lane l's additions could begin, since then
  Clock::time_point laneSince{};
  for (unsigned spins = 0; l < lanes.count;) {
    LaneSum& ls = crew.laneSum[l];
    if (l == 0) {
      const bool allDone = extend();
      ordered.sum.addAll();
      if (allDone) {
        PublishLane(crew, 0, serial, Phase(serial, kAdding), ordered.sum.sum);
        ++l;
        continue;
      }
    } else if (ls.phase.load(std::memory_order_acquire) == Phase(serial, kSummed)) {
      ++l;
      checked = 0;
      laneReady = false;
      continue;
    }
    if (TakeBlock(crew, lanes, lanes.count, serial, b)) {
      workOut(b);
      continue;
    }
    checked = FirstNotDone(done, serial, std::max(checked, lanes.start[l]), lanes.start[l + 1]);
    if (checked < lanes.start[l + 1]) {
      // A block of lane l that a helper holds.
      if (waitingFor != checked) {
        waitingFor = checked;
        blockSince = Clock::now();
        spins = 0;
      }
      std::uint64_t now = done[checked].load(std::memory_order_acquire);
      if (now != Phase(serial, kCopying) && ++spins % 16 == 0 &&
          Clock::now() - blockSince > kTakeOver &&
          done[checked].compare_exchange_strong(now, Phase(serial, kTakenBack),
                                                std::memory_order_acq_rel)) {
        crew.blocksTakenBack.fetch_add(1, std::memory_order_relaxed);
        workOut(checked);
        continue;
      }
    } else if (l > 0) {
      // Lane l's additions could begin: the caller's where no helper took them, or where the
      // helper that did is late.
      if (!laneReady) {
        laneReady = true;
        laneSince = Clock::now();
        spins = 0;
      }
      std::uint64_t now = ls.phase.load(std::memory_order_acquire);
      const std::size_t points = lanes.endPoint(l, job.points) - lanes.firstPoint(l, job.points);
      const bool late = ++spins % 16 == 0 &&
                        Clock::now() - laneSince > kTakeOver + kTakeOverPerPoint * points;
      if ((SerialOf(now) < serial || (now == Phase(serial, kAdding) && late)) &&
          ls.phase.compare_exchange_strong(now, Phase(serial, kSumTakenBack),
                                           std::memory_order_acq_rel)) {
        if (SerialOf(now) == serial) crew.sumsTakenBack.fetch_add(1, std::memory_order_relaxed);
        LaneAdder adder;
        adder.begin(lanes, l, squares, job.points,
                    crew.laneSum[l - 1].sum.load(std::memory_order_relaxed));
        adder.extend(done, serial, squares, job.points);
        adder.sum.addAll();
        PublishLane(crew, l, serial, Phase(serial, kSumTakenBack), adder.sum.sum);
        continue;
      }
    }
    WaitTurn(spins);
  }
  sum = crew.laneSum[lanes.count - 1].sum.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (unsigned spins = 1; crew.inside.load(std::memory_order_acquire) != 0; ++spins)
    WaitTurn(spins);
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
std::size_t SumsTakenBack() {
  return TheCrew().sumsTakenBack.load();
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
