#include "platform/run_life.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "scripted_clock.h"

namespace {

// The kind of run these lives belong to: only it makes them.
struct TestRun;
using Life = platform::RunLife<TestRun>;
struct TestRun {
  static std::unique_ptr<Life> make() { return std::unique_ptr<Life>(new Life()); }
};

// A run in miniature: its owner may delete it from an event that runs during one of its waits.
struct Owner {
  std::unique_ptr<Life> life = TestRun::make();
  int conditionAsked = 0;
  bool deleteDuringWait = false;
};

TEST(RunLifeTest, AWaitEndsAsGoneWhenItsRunIsDeletedAndNeverAsksItsConditionAgain) {
  struct Case {
    const char* name;
    bool deleteDuringWait;
    bool doneAfterDelete;
    platform::RunWait expected;
  };
  const Case cases[] = {
      {"nothing happens", false, false, platform::RunWait::TimedOut},
      {"the condition comes true", false, true, platform::RunWait::Done},
      {"the run goes", true, false, platform::RunWait::Gone},
      {"the run goes as its condition comes true", true, true, platform::RunWait::Gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::ScriptedClock clock;
    QObject context;
    Owner owner;
    bool done = false;
    clock.callAfter(50, &context, [&] {
      if (c.deleteDuringWait) owner.life.reset();
      done = c.doneAfterDelete;
    });
    int askedAfterGone = 0;
    Life* life = owner.life.get();
    const platform::RunWait result = life->waitUntil(
        clock,
        [&] {
          if (!owner.life) ++askedAfterGone;
          return done;
        },
        200);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(askedAfterGone, 0);
  }
}

TEST(RunLifeTest, ACallSaysWhetherTheRunOutlivedIt) {
  auto life = TestRun::make();
  const platform::RunAlive alive = life->alive();

  EXPECT_TRUE(life->call([] {}));
  EXPECT_EQ(life->call([] { return 7; }), std::optional<int>(7));
  EXPECT_TRUE(alive);

  Life* raw = life.get();
  EXPECT_EQ(raw->call([&] {
    life.reset();
    return 7;
  }),
            std::nullopt);
  EXPECT_FALSE(alive);

  auto second = TestRun::make();
  raw = second.get();
  EXPECT_FALSE(raw->call([&] { second.reset(); }));
}

// A condition handed to a helper that may outlive the run: asked while the run is there, never
// once it has gone, and then false.
TEST(RunLifeTest, AConditionHandedOnIsNotAskedOnceTheRunHasGone) {
  auto life = TestRun::make();
  bool still = true;
  int asked = 0;
  const std::function<bool()> wanted = life->whileHere([&] {
    ++asked;
    return still;
  });
  EXPECT_TRUE(wanted());
  still = false;
  EXPECT_FALSE(wanted());
  EXPECT_EQ(asked, 2);
  still = true;
  life.reset();
  EXPECT_FALSE(wanted());
  EXPECT_EQ(asked, 2);
}

// A Stop, or a Stop and another start, during a call, a wait or a handed condition's helper is
// another turn: each answers false (Gone) though the run is still there, as it does once the run
// has gone; with nothing meanwhile, each goes on.
TEST(RunLifeTest, ACallAWaitAndAHandedConditionAnswerWhetherTheCallerStillHasItsTurn) {
  enum class Meanwhile { Nothing, NextTurn, Deleted };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
    bool holds;
  };
  const Case cases[] = {{"nothing", Meanwhile::Nothing, true},
                        {"a stop or a start", Meanwhile::NextTurn, false},
                        {"the run goes", Meanwhile::Deleted, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto happen = [&](std::unique_ptr<Life>& life) {
      if (c.meanwhile == Meanwhile::NextTurn) life->next();
      if (c.meanwhile == Meanwhile::Deleted) life.reset();
    };
    auto life = TestRun::make();
    EXPECT_EQ(life->call([&] { happen(life); }), c.holds);

    life = TestRun::make();
    EXPECT_EQ(life->call([&] {
      happen(life);
      return 7;
    }),
              c.holds ? std::optional<int>(7) : std::nullopt);

    life = TestRun::make();
    const platform::RunTurn kept = life->turn();
    const std::function<bool()> wanted = life->whileHere([] { return true; });
    happen(life);
    EXPECT_EQ(static_cast<bool>(kept), c.holds);
    EXPECT_EQ(wanted(), c.holds);

    life = TestRun::make();
    fxtest::ScriptedClock clock;
    QObject context;
    bool happened = false;
    clock.callAfter(50, &context, [&] {
      happen(life);
      happened = true;
    });
    int askedAfter = 0;
    Life* raw = life.get();
    const platform::RunWait waited = raw->waitUntil(
        clock,
        [&] {
          askedAfter += happened;
          return false;
        },
        200);
    EXPECT_EQ(waited, c.holds ? platform::RunWait::TimedOut : platform::RunWait::Gone);
    if (!c.holds) {
      EXPECT_EQ(askedAfter, 0);
    }
  }
}

// A flag that says one of the run's calls is under way is cleared however the call ends, and
// left alone once the run has gone with it.
TEST(RunLifeTest, ABusyFlagIsClearedWhenItsCallEndsUnlessTheRunHasGone) {
  struct Run {
    std::unique_ptr<Life> life = TestRun::make();
    bool busy = false;
  };
  auto run = std::make_unique<Run>();
  {
    const platform::RunBusy held = run->life->busy(run->busy);
    EXPECT_TRUE(run->busy);
    run->life->next();
  }
  EXPECT_FALSE(run->busy);

  bool outside = false;
  auto life = TestRun::make();
  {
    const platform::RunBusy held = life->busy(outside);
    life.reset();
    outside = true;  // what a deleted run's flag would hold: never written again
  }
  EXPECT_TRUE(outside);
}

}  // namespace
