#include "platform/run_life.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "scripted_clock.h"

namespace {

// A run in miniature: its owner may delete it from an event that runs during one of its waits.
struct Owner {
  std::unique_ptr<platform::RunLife> life = std::make_unique<platform::RunLife>();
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
    platform::RunLife* life = owner.life.get();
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
  auto life = std::make_unique<platform::RunLife>();
  const platform::RunLife::Alive alive = life->alive();

  EXPECT_TRUE(life->call([] {}));
  EXPECT_EQ(life->call([] { return 7; }), std::optional<int>(7));
  EXPECT_TRUE(alive);

  platform::RunLife* raw = life.get();
  EXPECT_EQ(raw->call([&] {
    life.reset();
    return 7;
  }),
            std::nullopt);
  EXPECT_FALSE(alive);

  auto second = std::make_unique<platform::RunLife>();
  raw = second.get();
  EXPECT_FALSE(raw->call([&] { second.reset(); }));
}

// A condition handed to a helper that may outlive the run: asked while the run is there, never
// once it has gone, and then false.
TEST(RunLifeTest, AConditionHandedOnIsNotAskedOnceTheRunHasGone) {
  auto life = std::make_unique<platform::RunLife>();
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

}  // namespace
