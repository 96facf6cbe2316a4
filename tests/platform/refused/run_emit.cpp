// Sends of a run's signal that must not compile, one case at a time (RUN_EMIT_CASE), built by
// tests/scripts/compile_refusals_test.py with the flags of the run's own library. Case 0 is the
// run's own send, which compiles: the other cases fail on what they show alone.

#include "acq/kinetics_run.h"
#include "platform/run_life.h"

namespace {

// A run in miniature, with its own life and one signal.
class MiniRun {
 public:
  void signal(const platform::RunLife<MiniRun>::Emit&) {}
  void send();

 private:
  platform::RunLife<MiniRun> life_;
};

#if RUN_EMIT_CASE == 0
// The run's own life sends its own signal inside its call.
void MiniRun::send() { (void)life_.call([&](const auto& e) { signal(e); }); }
#elif RUN_EMIT_CASE == 1
// A helper's own life sends the kinetics run's signal.
void MiniRun::send() {}
class Helper {
 public:
  void send(acq::KineticsRun& run) {
    (void)life_.call([&](const auto& e) { emit run.autoSaveDue(false, e); });
  }

 private:
  platform::RunLife<Helper> life_;
};
#elif RUN_EMIT_CASE == 2
// A helper makes a life of the kinetics run's kind to send its signals.
void MiniRun::send() {}
void HelperSends(acq::KineticsRun& run) {
  platform::RunLife<acq::KineticsRun> life;
  (void)life.call([&](const auto& e) { emit run.autoSaveDue(false, e); });
}
#elif RUN_EMIT_CASE == 3
// A helper derives a life of the kinetics run's kind.
void MiniRun::send() {}
struct HelperLife : platform::RunLife<acq::KineticsRun> {};
#elif RUN_EMIT_CASE == 4
// The run keeps its Emit's address, to send after the call.
const void* kept = nullptr;
void MiniRun::send() {
  (void)life_.call([&](const platform::RunLife<MiniRun>::Emit& e) { kept = &e; });
}
#elif RUN_EMIT_CASE == 5
// The run keeps a copy of its Emit.
void MiniRun::send() {
  (void)life_.call([&](const platform::RunLife<MiniRun>::Emit& e) {
    static const platform::RunLife<MiniRun>::Emit copy = e;
    signal(copy);
  });
}
#elif RUN_EMIT_CASE == 6
// A send with an Emit made outside any life.
void MiniRun::send() {}
void HelperSends(acq::KineticsRun& run) {
  emit run.autoSaveDue(false, platform::RunLife<acq::KineticsRun>::Emit{});
}
#else
#error "RUN_EMIT_CASE names no case"
#endif

}  // namespace
