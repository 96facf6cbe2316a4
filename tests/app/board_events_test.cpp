// The simulated board's data, error and warning events reach the window that owns the
// acquisition, with the messages the user sees; events without an owner are dropped.

#include "app/board_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "../acq/board_fixture.h"
#include "acq/acquired_block.h"
#include "core/app_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"

namespace {

using namespace app;
using ::testing::ElementsAre;

// An acquisition window that records what the board sends it.
class RecordingWindow : public graph::GraphWindow, public graph::AcquisitionWindow {
 public:
  std::int16_t windowMode() const override { return graph::kKineticsWindow; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  // Only the block's dimensions are kept, which is enough to tell whether a block arrived and in
  // what shape.
  void acquireddata(const acq::AcquiredBlock& block) override {
    blocks.push_back({block.inputCount(), block.scanCount()});
  }
  void DAQError() override { ++errors; }
  void bSetup() override {}

  struct Shape {
    int inputs, scans;
    // ElementsAre compares the recorded shapes with ==, so the type needs this operator.
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> blocks;
  int errors = 0;
};

class BoardEventsTest : public fxtest::BoardFixture {
 protected:
  // The router is attached before the acquisition starts. Two channels and 50 scans per event give
  // the {2, 50} blocks the tests expect, and the continuous mode sets no end to the run. The
  // checks are EXPECT because the fatal ASSERT forms cannot be used in a constructor. No owner is
  // set here; each test that needs one registers its window itself.
  BoardEventsTest() {
    router.attach(&board.analogInput());
    platform::AnalogInput& ai = board.analogInput();
    ai.addChannels({"0,1"});
    ai.setScanRate(1000);
    ai.setScansPerEvent(50);
    ai.setBufferSize(500);
    ai.setStopCondition(platform::kStopContinuous);
    EXPECT_EQ(ai.configure(), platform::kBoardOk);
    EXPECT_EQ(ai.start(), platform::kBoardOk);
  }
  // The global owner points to the window member, which is destroyed right after this body.
  // Without the reset the next test would start with a dangling pointer.
  ~BoardEventsTest() override { graph::gAcquisitionForm = nullptr; }

  BoardEventRouter router;
  RecordingWindow window;
};

TEST(BoardEventMessageTest, FirstLineByKindAndCodeThenContextAndDriverText) {
  struct Case {
    bool warning;
    platform::BoardStatus status;
    const char* text;
  };
  // The overrun text needs both the error kind and the code -10846. Another error code, or a
  // warning with any code, gets the general line with the number in it.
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

TEST_F(BoardEventsTest, DataBlocksReachTheOwnerAsTheyCome) {
  graph::gAcquisitionForm = &window;
  ASSERT_TRUE(board.deliverBlock());
  ASSERT_TRUE(board.deliverBlock());
  // Two deliveries give two separate records; blocks are not merged on their way to the window.
  EXPECT_THAT(window.blocks,
              ElementsAre(RecordingWindow::Shape{2, 50}, RecordingWindow::Shape{2, 50}));
  EXPECT_EQ(window.errors, 0);
}

TEST_F(BoardEventsTest, ErrorsAndWarningsAreShownThenEndTheOwnersAcquisition) {
  graph::gAcquisitionForm = &window;
  fxtest::MsgBoxAnswerer answers;
  board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");
  // A warning ends the acquisition through the same DAQError call as an error, so the count rises
  // for both, to 1 and then to 2.
  EXPECT_EQ(window.errors, 1);
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  EXPECT_EQ(window.errors, 2);

  ASSERT_EQ(answers.shown().size(), 2u);
  const std::string lateText = board.deviceTools().errorText(platform::kBoardDataLate);
  EXPECT_EQ(answers.shown()[0].text,
            "Acquisition warning : 10846\r\n\r\nContext: Analog input "
            "acquisition\r\n" +
                lateText);
  // A reverse search limited to position 0 returns 0 only if the text starts with these words, so
  // this checks the beginning and leaves the rest open.
  EXPECT_EQ(answers.shown()[1].text.rfind("Overrun error : ", 0), 0u);
  for (const auto& box : answers.shown()) {
    EXPECT_EQ(box.buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(box.title, platform::kAppTitle);
  }
}

TEST_F(BoardEventsTest, EventsWithoutAnOwnerAreDropped) {
  fxtest::MsgBoxAnswerer answers;
  ASSERT_TRUE(board.deliverBlock());
  board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  // Without an owner the user sees no message either; the event is dropped before the box, not
  // just before the call to the window.
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_TRUE(window.blocks.empty());
  EXPECT_EQ(window.errors, 0);
}

TEST_F(BoardEventsTest, AnOwnerThatLetsGoWhileTheMessageIsShownIsNotCalled) {
  graph::gAcquisitionForm = &window;
  // This handler stands in for the user's answer and clears the owner while the message is up. The
  // router therefore has to look at the global again once the box returns; a pointer taken before
  // the message could belong to a window that is already gone.
  auto previous = platform::SetMsgHandler([](const platform::MsgRequest&) {
    graph::gAcquisitionForm = nullptr;  // the window closed meanwhile
    return platform::MsgResult::Ok;
  });
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  // The handler is shared by the whole process, so the former one must be back before another test
  // shows a message.
  platform::SetMsgHandler(previous);
  EXPECT_EQ(window.errors, 0);
}

TEST_F(BoardEventsTest, OnlyTheAttachedInputIsHeard) {
  graph::gAcquisitionForm = &window;
  // This undoes the attachment made in the fixture's constructor. The window is still the owner
  // and the board still delivers its block, so the empty list can only come from the missing
  // attachment.
  router.attach(nullptr);
  ASSERT_TRUE(board.deliverBlock());
  EXPECT_TRUE(window.blocks.empty());
}

}  // namespace
