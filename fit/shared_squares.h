#pragma once
// An objective's squared residuals shared among helper threads kept for the process's life: the
// points go in blocks of kFormulaBlock, each block worked out whole by one thread into a buffer,
// and the squares are added one after the other in the points' order, as a single thread adds
// them: each thread adds the squares of its own run of blocks (its lane) to the sum of the runs
// before it. Each block's values and each addition do not hang on the thread that does them, so
// the sum is the same to the bit whatever the number of helpers.
//
// Helpers pay only where processors are idle (platform::IdleProcessors) and the points are many:
// waking one and handing it its blocks costs microseconds. A helper that has begun serves the
// evaluations that follow, looking for the next rather than sleeping, and goes back to its pool
// after a millisecond without one. A helper that has not begun takes no part: the caller works
// out every block that no helper took and adds every run that no helper took, and takes back a
// block or a run that a helper holds too long; it returns once no helper is left in its blocks,
// since one that lost its processor there may still read the points.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fit {

struct FormulaCode;
struct OrderedSum;

// What one evaluation's blocks need, copied by each helper.
struct SquaresJob {
  static constexpr std::size_t kMostValues = 64;
  bool formula = false;       // the user formula, else the multi-exponential model
  const double* x = nullptr;  // the first point's X and Y
  const double* y = nullptr;
  std::size_t points = 0;
  double scale = 1;        // the residuals' factor
  std::int16_t count = 0;  // the model's parameters
  std::size_t valueCount = 0, indexCount = 0;
  std::array<double, kMostValues> values{};
  std::array<std::int16_t, kMostValues> index{};

  std::span<const double> valueSpan() const { return {values.data(), valueCount}; }
  std::span<const std::int16_t> indexSpan() const { return {index.data(), indexCount}; }
  std::size_t blocks() const;
};

// Works out block b of the job (its points from b * kFormulaBlock) into squares, the block's
// own place, with `code` for a user formula (the thread's own copy), while `pending` adds its
// values (all of them by the return).
using BlockSquares = void (*)(const SquaresJob& job, FormulaCode& code, std::size_t b,
                              double* squares, OrderedSum& pending);

// How many threads, the caller's included, share an evaluation of `points` points: 1 below the
// points where helpers pay or where no processor is idle.
unsigned SquaresThreadsFor(std::size_t points);

// The job's squares added in the points' order into `sum`, its blocks shared among `threads`
// threads, the caller's included; `code` is the caller's compiled formula, which the helpers
// copy. False, with nothing done, where the helpers are in another evaluation's hands or the
// process has none (a forked child): the caller then works alone.
bool SharedSquaresSum(const SquaresJob& job, BlockSquares work, FormulaCode& code, unsigned threads,
                      double& sum);

namespace testing {
// Threads for the next evaluations whatever their points (0: as the machine and the points say).
void SetObjectiveThreads(unsigned threads);
// Blocks worked out by helpers, and put in place, since the process started.
std::size_t HelperBlocks();
// Helpers hold each block they take without working it out, and the sum of their run of blocks
// without publishing it (as a helper that lost its processor), until the caller takes it back,
// or they are called off or let go.
void HoldHelpers(bool held);
// Blocks, and sums of a helper's run of blocks, the caller took back from a helper, since the
// process started.
std::size_t BlocksTakenBack();
std::size_t SumsTakenBack();
}  // namespace testing

}  // namespace fit
