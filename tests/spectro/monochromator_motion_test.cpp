// What a window or a dialog put off behind a move, through its hold: the clicks go in the order
// they were taken, and a mover let go while one was kept is not touched again.

#include "spectro/monochromator_motion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <string>

#include "core/question_hold.h"
#include "core_app.h"

namespace {

using spectro::MonochromatorMotion;

class HeldBehindAMove : public ::testing::Test {
 protected:
  fxtest::ScopedCoreApp coreApp;
  QObject owner;
  core::QuestionHold hold{owner};
  std::string went;
};

// A handler of the owner (Apply stepping one monochromator, then the other) lets events run: A
// is clicked between its moves and kept; B is clicked during its last move and waits for it.
// The move ends and the handler returns with no event run between: A was taken first and goes
// first.
TEST_F(HeldBehindAMove, TwoClicksGoInTheOrderTheyWereTaken) {
  MonochromatorMotion motion;
  {
    const core::QuestionHold::Asking applying(hold);
    spectro::WhenMonochromatorsStill(motion, hold, [this] { went += "A"; });
    std::optional<MonochromatorMotion::Move> move = motion.begin();
    ASSERT_TRUE(move);
    spectro::WhenMonochromatorsStill(motion, hold, [this] { went += "B"; });
    move.reset();
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(went, "AB");
}

// Two clicks kept through a question go in order after it; the first opens a question of its own
// (a calibration), and a click kept during that one goes after the second, taken before it.
TEST_F(HeldBehindAMove, AClickKeptByTheFirstOnesQuestionGoesAfterTheSecond) {
  MonochromatorMotion motion;
  {
    const core::QuestionHold::Asking asking(hold);
    spectro::WhenMonochromatorsStill(motion, hold, [this, &motion] {
      went += "A";
      spectro::WhenMonochromatorsStill(motion, hold, [this] { went += "C"; });
    });
    spectro::WhenMonochromatorsStill(motion, hold, [this] { went += "B"; });
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(went, "ABC");
}

// The mover goes with its drivers while the owner asked: what the owner kept meanwhile is
// dropped, not asked of the mover that went.
TEST_F(HeldBehindAMove, AMoverGoneWhileAClickWasKeptIsNotTouched) {
  auto motion = std::make_unique<MonochromatorMotion>();
  {
    const core::QuestionHold::Asking asking(hold);
    std::optional<MonochromatorMotion::Move> move = motion->begin();
    ASSERT_TRUE(move);
    spectro::WhenMonochromatorsStill(*motion, hold, [this] { went += "A"; });
    move.reset();
    QCoreApplication::processEvents();  // the question's loop: A is kept
    motion.reset();
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(went, "");
}

}  // namespace
