#pragma once
// Threads that a library keeps for the life of the process, to share its work among the
// processors without paying a thread's start at each call (up to a tenth of a millisecond, as
// long as a megabyte of a file takes to read). Every library that keeps threads keeps them in a
// KeptThreads, which holds the one rule for all of them:
// - started when first wanted (start()), and kept;
// - batch threads, which a wake-up never lets take the processor from a running thread; those
//   that work while no one waits for them also run below the thread that started them;
// - absent from a process forked from the one that started them (the child has none of the
//   threads, and a lock may belong to one of them): there they count as none, take no work,
//   and the caller does the work itself. That keeps the pool safe in the child, not the library
//   that uses it: no library takes its own locks around a fork, so a lock another thread of the
//   parent held at the fork (a zoom's hold on the line-index cache, data::DataLineIndexes())
//   stays held in the child for ever. A process forks only while no other thread is inside
//   such a library;
// - at exit, in the process that started them, their work is called off and they are joined; a
//   forked child leaves them alone.

#include <memory>

namespace platform {

// The processors this process may run on (a program started on some of them stays there).
unsigned UsableProcessors();

// The processors this process may run on that the machine's other runnable threads leave free
// at this moment, the caller's own included: at least 1. Work shared among threads asks it, since
// a helper that waits for a busy processor makes the work slower than the caller alone.
unsigned IdleProcessors();
// The same from the figures: `usable` processors of the process, `online` of the machine,
// `runnable` threads of the machine running or ready to at this moment, the caller included, and
// `load` the machine's load over the last minute. The others are the more of the two counts (a
// moment's count alone misses a load that comes and goes), taken as spread over the machine's
// processors.
unsigned IdleProcessorsOf(unsigned usable, unsigned online, unsigned runnable, double load);

// Work that kept threads run: each thread it is handed to calls run() once.
class KeptWork {
 public:
  virtual ~KeptWork() = default;
  virtual void run() = 0;
  // Asks the work to end as soon as it can: it was withdrawn, the test ended or the program
  // ends. From any thread, possibly more than once, possibly while run() is under way.
  virtual void callOff() {}
};

enum class KeptPriority {
  Helping,     // helps a thread that waits for the work (that thread's priority)
  Background,  // works while no one waits (below the priority of the thread that started it)
};

class KeptThreads {
 public:
  KeptThreads(unsigned most, KeptPriority priority);
  ~KeptThreads();
  KeptThreads(const KeptThreads&) = delete;
  KeptThreads& operator=(const KeptThreads&) = delete;

  // Starts threads until `wanted` run (at most the pool's most), and returns how many this
  // process has: fewer when the system refuses a thread, none in a forked child.
  unsigned start(unsigned wanted);
  // How many threads this process has: none before the first start and in a forked child.
  unsigned count() const;
  // Hands the work to `copies` threads: the next ones free each run it once. Nothing runs it in
  // a process that has no threads.
  void hand(std::shared_ptr<KeptWork> work, unsigned copies = 1);
  // Takes back the copies of the work that no thread has begun, and calls it off.
  void withdraw(const std::shared_ptr<KeptWork>& work);
  // Calls off every work handed or under way, and waits until every thread is free.
  void callOffAll();

 private:
  struct State;
  // Freed at exit only in the process that started the threads: in a forked child its locks
  // and waits may belong to threads the child does not have.
  State* state_;
};

}  // namespace platform
