// The walker's own waits: one for what never comes ends by the walk's own end, with the line of
// the walk, the step it waited at and what it waited for; a walk held where no wait of its own
// ends it (the program's thread held) is reported and ended before the test's runner stops it;
// the pointer moves only once the window manager has answered what the program asked of it.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

TEST_F(BenchWalk, WaitInVainSaysWhere) {
  run({}, [&](User& u) {
    u.menu({"&Option", "&Install", "&Device..."});
    const Find ok = Named("OK", "InstallDevice");
    u.waitForControl(ok);
    struct Case {
      const char* step;
      const char* waitedFor;
      std::function<void()> act;
      int line;
    };
    const auto never = [] { return false; };
    const Case cases[] = {
        {"click Absent in InstallDevice", "Absent in InstallDevice to show, enabled",
         [&] { u.click(Named("Absent", "InstallDevice")); }, __LINE__},
        {"wait", "a window that never shows",
         [&] { u.waitFor(never, "a window that never shows", Wait::Run); }, __LINE__},
        {"answer Yes", "a message box", [&] { u.answer("Yes", Wait::Instrument); }, __LINE__},
    };
    for (const Case& c : cases) {
      // Not the allowance of its kind (a run's is minutes): the walk's end comes first.
      const NearerEnd soon(std::chrono::seconds(2));
      std::string why;
      try {
        c.act();
      } catch (const WalkStopped& stopped) {
        why = stopped.what();
      }
      ASSERT_FALSE(why.empty()) << c.step << " went through";
      const std::string line = "walker_bounds_test.cpp:" + std::to_string(c.line) + ", ";
      EXPECT_EQ(why.rfind(line + c.step + ": waited ", 0), 0u) << why;
      EXPECT_NE(why.find(std::string(" for ") + c.waitedFor + ", to the walk's own end"),
                std::string::npos)
          << why;
    }
    // The walk's end is back where it was: the walk goes on.
    u.click(ok);
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
  });
}

// A window that opens with a caption its button cuts, or with one control over another: the
// walk's first wait for a control of it stops, naming the window and the fault; a window that
// opens well is looked at once and lets the walk go on.
TEST_F(BenchWalk, WindowOpenedUnfitStopsTheWalk) {
  run({}, [&](User& u) {
    const struct {
      const char* what;
      QRect second;  // where the second button stands
      int firstWidth;
      const char* said;
    } cases[] = {
        {"a caption cut", QRect(200, 10, 90, 30), 30, "\"Record the dark spectrum\" needs "},
        {"a button over another", QRect(60, 10, 90, 30), 190, "first (10,10 190 x 30) over second"},
        {"nothing amiss", QRect(220, 10, 90, 30), 190, nullptr},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      QPointer<QWidget> plant;
      OnGui([&] {
        plant = new QWidget(nullptr, Qt::Window);
        plant->setObjectName(QStringLiteral("Planted"));
        plant->setAttribute(Qt::WA_DeleteOnClose);
        plant->resize(320, 60);
        auto* first = new QPushButton(QStringLiteral("Record the dark spectrum"), plant);
        first->setObjectName(QStringLiteral("first"));
        first->setGeometry(10, 10, c.firstWidth, 30);
        auto* second = new QPushButton(QStringLiteral("Show"), plant);
        second->setObjectName(QStringLiteral("second"));
        second->setGeometry(c.second);
        plant->show();
      });
      std::string why;
      try {
        u.waitForControl(Named("second", "Planted"));
      } catch (const WalkStopped& e) {
        why = e.what();
      }
      if (c.said) {
        EXPECT_NE(why.find("Planted"), std::string::npos) << why;
        EXPECT_NE(why.find("opened with what a user cannot read or hit"), std::string::npos) << why;
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
      } else {
        EXPECT_EQ(why, "");
      }
      OnGui([&] {
        if (plant) plant->close();
      });
      u.waitFor([&] { return plant.isNull(); }, "the planted window to go");
    }
  });
}

// The window manager held while the editor is minimised, and let go only once the walk waits
// for it or moves the pointer: twm lays the icon where the pointer is when it answers, and a walk
// that pointed at the Device menu before the answer found the icon over it.
TEST_F(BenchWalk, MinimiseAnsweredBeforeThePointerMoves) {
  const char* wm = std::getenv("FLUXORA_WALK_WM_PID");
  ASSERT_TRUE(wm) << "run under with_wm twm";
  const pid_t twm = static_cast<pid_t>(std::atoi(wm));
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.settle();

    struct Held {
      std::atomic<pid_t> pid;
      QObject* watch = nullptr;
      explicit Held(pid_t p) : pid(p) { ::kill(p, SIGSTOP); }
      void letGo() {
        if (const pid_t p = pid.exchange(0); p > 0) ::kill(p, SIGCONT);
      }
      ~Held() {
        letGo();
        OnGui([this] { delete watch; });
      }
    } held(twm);
    const QPoint pointer = Gui<QPoint>([] { return QCursor::pos(); });
    OnGui([&] {
      held.watch = new QObject;
      QObject::connect(
          QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, held.watch,
          [&held, pointer] {
            if (held.pid == 0) return;
            if (WhereTheWalkIs().find("waiting for the window manager") != std::string::npos ||
                QCursor::pos() != pointer)
              held.letGo();
          });
    });
    u.click(Named("bsequence"));
    u.settle();
    u.menu({"&Device", "&Peltier temperature controller"});
    u.waitForControl(Named("tref", "TempReg"));
  });
}

// Run by its own CTest entry only (walks.ProgramHeldIsReported), which looks for the guard's
// report: the program's thread waits for what never comes and answers the walk no more.
TEST_F(BenchWalk, DISABLED_ProgramHeldIsReported) {
  run({}, [&](User& u) {
    Post([] {
      std::mutex mutex;
      std::condition_variable never;
      std::unique_lock<std::mutex> lock(mutex);
      never.wait(lock, [] { return false; });
    });
    u.menu({"&Option", "&Install", "&Device..."});
  });
}

}  // namespace
}  // namespace walk
