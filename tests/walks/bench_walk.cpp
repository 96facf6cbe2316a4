#include "bench_walk.h"

#include <QApplication>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "test_paths.h"

namespace walk {

void BenchWalk::run(const std::vector<std::string>& options,
                    const std::function<void(User&)>& script) {
  namespace fs = std::filesystem;
  fxtest::TempDir dir, lockDir;
  folder_ = dir.path().string();
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());

  std::vector<std::string> arguments = {"fxqtr200", "--sim-bench"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  {
    app::InstrumentBench bench;
    app::InstallWindowHandlers(bench);
    ScreenWatch watch;
    ASSERT_TRUE(
        app::StartProgram(bench, arguments, {folder_, std::nullopt, lockDir.path().string()}));

    std::atomic<bool> done{false};
    constexpr int kEndSeconds = 30;
    std::mutex endMutex;
    std::condition_variable ended;
    bool left = false;  // the program's loop has returned
    std::thread user([&] {
      User u;
      try {
        script(u);
        // The screen as the walk leaves it, once what its last step set off has settled.
        u.settle();
      } catch (const WalkStopped& stopped) {
        std::string boxes;
        for (const QString& box : u.boxesShown()) boxes += "  " + box.toStdString() + "\n";
        ADD_FAILURE() << "the walk stopped: " << stopped.what() << "\nwindows shown:\n"
                      << u.windows() << "message boxes shown:\n"
                      << boxes;
      }
      done = true;
      Post([] { QCoreApplication::exit(0); });
      // A program held in a wait that nothing ends (an instrument armed for a trigger that
      // never came) never leaves its loop: the walk fails now rather than at the test's timeout.
      std::unique_lock<std::mutex> lock(endMutex);
      if (!ended.wait_for(lock, std::chrono::seconds(kEndSeconds), [&] { return left; })) {
        std::fprintf(stderr,
                     "FAILED: the program did not leave its event loop within %d s of the walk's "
                     "end: a wait still holds it\n",
                     kEndSeconds);
        std::fflush(nullptr);
        std::_Exit(1);
      }
    });
    const app::startMDI* window = app::startMDI::instance();
    if (!window || !window->isUnloaded()) QApplication::exec();
    {
      const std::lock_guard<std::mutex> lock(endMutex);
      left = true;
    }
    ended.notify_all();
    // The program may end (File > Exit) before the walk does, which still looks at the screen:
    // the loop goes on waiting for events, so that the walk's waits are answered.
    while (!done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    user.join();
    watch.look();
    for (const std::string& w : watch.outside()) ADD_FAILURE() << "beyond the screen: " << w;
    for (const std::string& n : watch.decimalCommas())
      ADD_FAILURE() << "a number shown with the session's decimal comma: " << n;
    app::EndSession();
    app::StopSimBench();
    QCoreApplication::processEvents();
  }
  fs::current_path(previous);
}

}  // namespace walk
