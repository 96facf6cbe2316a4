// The board's data, error and warning events reach the run that listens, with the messages the
// user sees; events that come while nobody listens are dropped.

#include "daq/board_listener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "board_fixture.h"
#include "core_app.h"

namespace daq {
namespace {

using ::testing::ElementsAre;

// The warning flag is looked at before the code: -10846 gets the advice on sampling as an error,
// but the plain numbered line as a warning.
TEST(BoardEventMessageTest, FirstLineByKindAndCodeThenContextAndDriverText) {
  struct Case {
    bool warning;
    platform::BoardStatus status;
    const char* text;
  };
  const Case cases[] = {
      {false, -10846,
       "Overrun error : modify acquisition parameters (sampling period and time) \r\n\r\n"
       "Context: AI read\r\nDriver text"},
      {false, -10401, "Acquisition error : -10401\r\n\r\nContext: AI read\r\nDriver text"},
      {true, 10846, "Acquisition warning : 10846\r\n\r\nContext: AI read\r\nDriver text"},
      // A warning carrying the overrun code is still a warning.
      {true, -10846, "Acquisition warning : -10846\r\n\r\nContext: AI read\r\nDriver text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(BoardEventMessage(c.warning, c.status, "AI read", "Driver text"), c.text);
  }
}

class BoardListenerTest : public fxtest::BoardFixture {
 protected:
  // Starts a continuous run so that deliverBlock has scans to hand out: 50 per event, with room
  // for ten events in the buffer of 500.
  BoardListenerTest() {
    platform::AnalogInput& ai = board.analogInput();
    ai.addChannels({"0,1"});
    ai.setScanRate(1000);
    ai.setScansPerEvent(50);
    ai.setBufferSize(500);
    ai.setStopCondition(platform::kStopContinuous);
    EXPECT_EQ(ai.configure(), platform::kBoardOk);
    EXPECT_EQ(ai.start(), platform::kBoardOk);
  }
  void listen(platform::Board& b) {
    listener.listen(
        b, [this](const platform::VoltBlock& block) { blocks.push_back(block.scanCount()); },
        [this](const std::string& message) { messages.push_back(message); });
  }

  // Members are built in this order and destroyed in reverse, so the listener goes before the
  // QObject it was given, and both go before the board held by the base class.
  fxtest::ScopedCoreApp app;
  QObject run;
  BoardListener listener{run};
  std::vector<int> blocks;
  std::vector<std::string> messages;
};

TEST_F(BoardListenerTest, BlocksErrorsAndWarningsReachTheListenerWithTheirMessages) {
  listen(board);
  ASSERT_TRUE(board.deliverBlock());
  ASSERT_TRUE(board.deliverBlock());
  EXPECT_THAT(blocks, ElementsAre(50, 50));
  board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            "Acquisition warning : 10846\r\n\r\nContext: Analog input acquisition\r\n" +
                board.deviceTools().errorText(platform::kBoardDataLate));
  // A search from the back limited to position 0 is a test of the prefix; the advice and driver
  // text that follow are left out.
  EXPECT_EQ(messages[1].rfind("Overrun error : ", 0), 0u);
}

TEST_F(BoardListenerTest, NothingIsHeardOutsideListenAndStopOrFromAnotherBoard) {
  // This block must be dropped, not kept for later: the empty lists checked at the end cover all
  // the stages of the test.
  ASSERT_TRUE(board.deliverBlock());  // before listen
  listen(board);
  listener.stop();
  EXPECT_FALSE(listener.listening());
  ASSERT_TRUE(board.deliverBlock());
  board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");

  // Listening to another board lets go of the first.
  listen(board);
  // Destroyed at the end of the test body, while the listener, a member of the fixture, has not
  // been stopped.
  sim::SimBoard other;
  listen(other);
  ASSERT_TRUE(board.deliverBlock());
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  EXPECT_TRUE(blocks.empty());
  EXPECT_TRUE(messages.empty());
}

// Stopping from inside the data handler must work while the block is being delivered. The board
// itself goes on: the second deliverBlock still succeeds, yet neither that block nor the error is
// recorded.
TEST_F(BoardListenerTest, ARunThatStopsListeningInItsHandlerHearsNoMore) {
  listener.listen(
      board,
      [this](const platform::VoltBlock& block) {
        blocks.push_back(block.scanCount());
        listener.stop();
      },
      [this](const std::string& m) { messages.push_back(m); });
  ASSERT_TRUE(board.deliverBlock());
  ASSERT_TRUE(board.deliverBlock());
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  EXPECT_THAT(blocks, ElementsAre(50));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace daq
