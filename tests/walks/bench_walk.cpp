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
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "test_paths.h"

namespace walk {
namespace {

// Where the program's thread stands, when a debugger is at hand to tell: the first thread's
// calls, on the error stream.
void PrintProgramThread() {
  if (std::system("command -v gdb >/dev/null 2>&1") != 0) return;
  std::fprintf(stderr, "the program's thread:\n");
  std::fflush(nullptr);
  const std::string look = "gdb -p " + std::to_string(::getpid()) +
                           " -batch -nx -ex 'thread 1' -ex bt 2>/dev/null | grep '^#' >&2";
  (void)std::system(look.c_str());
}

}  // namespace

void BenchWalk::run(const std::vector<std::string>& options,
                    const std::function<void(User&)>& script) {
  run(options, nullptr, script);
}

void BenchWalk::run(const std::vector<std::string>& options,
                    const std::function<void(const std::string& folder)>& prepare,
                    const std::function<void(User&)>& script) {
  namespace fs = std::filesystem;
  fxtest::TempDir dir, lockDir;
  folder_ = dir.path().string();
  // The lock that keeps a second program from sharing the private temporary folder lies in a
  // folder of the walk's own, so that walks run side by side: their temporary folders must then
  // be their own too, or one walk's temporary traces are written over by another's. The
  // system's temporary folder names it, after the start folder is made, whose short path the
  // windows show.
  const char* const systemTemp = std::getenv("TMPDIR");
  const std::optional<std::string> keptTemp =
      systemTemp ? std::optional<std::string>(systemTemp) : std::nullopt;
  ::setenv("TMPDIR", lockDir.path().c_str(), 1);
  struct TempBack {
    const std::optional<std::string>& kept;
    ~TempBack() { kept ? ::setenv("TMPDIR", kept->c_str(), 1) : ::unsetenv("TMPDIR"); }
  } tempBack{keptTemp};
  if (prepare) prepare(folder_);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());

  std::vector<std::string> arguments = {"fxqtr200", "--sim-bench"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  {
    app::InstrumentBench bench;
    app::InstallWindowHandlers(bench);
    ScreenWatch watch;
    std::atomic<bool> done{false};
    std::mutex endMutex;
    std::condition_variable ended;
    bool left = false;  // the program's loop has returned
    bool over = false;  // the walk, the program's end and the session's are through
    // Every wait of the walk ends by the walk's own end; what none of them ends (the program's
    // thread held, so that the walk's questions to it go unanswered, or a program that never
    // leaves its loop) is reported here, naming where the walk is, before the test's runner
    // stops the process without a word.
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(endMutex);
      if (ended.wait_until(lock, Deadline(), [&] { return over; })) return;
      if (!done) {
        std::fprintf(stderr, "FAILED: the walk was held past its deadline %s\n",
                     WhereTheWalkIs().c_str());
        std::fflush(nullptr);
        PrintProgramThread();
      } else {
        std::fprintf(stderr,
                     "FAILED: the program did not leave its event loop after the walk's end: a "
                     "wait still holds it%s\n",
                     left ? " (its loop left; the session's end holds it)" : "");
      }
      std::fflush(nullptr);
      std::_Exit(1);
    });
    const auto end = [&] {
      {
        const std::lock_guard<std::mutex> lock(endMutex);
        over = true;
      }
      ended.notify_all();
      guard.join();
    };
    if (!app::StartProgram(bench, arguments, {folder_, std::nullopt, lockDir.path().string()})) {
      ADD_FAILURE() << "the program did not start with its arguments";
      end();
      fs::current_path(previous);
      return;
    }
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
    end();
  }
  fs::current_path(previous);
}

}  // namespace walk
